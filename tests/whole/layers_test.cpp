// The layers, read from the sources: each folder under src/ includes headers only from the
// folders its line in the table names, below the front ends no SDL, PNG or Linux device header,
// and in the program outside its console no system header at all: files are opened through the
// PC's DOS file services. A folder holding sources needs its line in the table. Only wiring's
// settings file and the front ends read the environment.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

struct Layer {
    std::string folder; // under src/
    Names sees;         // the folders under src/ whose headers it may include; a folder
                        // names everything inside it too
    Names forbidden;    // beginnings of the other headers it may not include
};

const Names HostOnly = {"SDL", "png", "linux/"};
const Names HostAndSystem = {"SDL", "png", "linux/", "unistd.h", "fcntl.h", "sys/"};

const Layer Layers[] = {
    {"pc", {"pc"}, HostOnly},
    // The program, from the bottom up: each of its folders sees only those on the lines before.
    {"program/console", {"program/console", "pc"}, HostOnly},
    {"program/state", {"program/state", "program/console"}, HostAndSystem},
    {"program/parallel", {"program/parallel", "program/state", "program/console"}, HostAndSystem},
    {"program/ui",
     {"program/ui", "program/parallel", "program/state", "program/console"},
     HostAndSystem},
    {"program/transfer",
     {"program/transfer", "program/ui", "program/parallel", "program/state", "program/console"},
     HostAndSystem},
    {"program/shell", {"program"}, HostAndSystem},
    {"formats", {"formats"}, HostAndSystem},
    {"ti86", {"ti86", "formats"}, HostOnly},
    {"cables", {"cables", "ti86", "pc"}, {"SDL", "png"}},
    {"wiring", {"wiring", "cables", "pc"}, {"SDL", "png"}},
    {"apps/commands", {"apps", "wiring", "cables", "ti86", "formats", "program", "pc"}, {}},
    {"apps/headless", {"apps", "wiring", "cables", "ti86", "formats", "program", "pc"}, {}},
    {"apps/png", {"apps", "wiring", "cables", "ti86", "formats", "program", "pc"}, {}},
    {"apps/ti86-pty", {"apps", "wiring", "cables", "ti86", "formats", "program", "pc"}, {}},
    {"apps/window", {"apps", "wiring", "cables", "ti86", "formats", "program", "pc"}, {}},
};

// The sources that may read the environment: wiring's settings file, and the front ends. A
// folder names everything inside it.
const Names MayReadTheEnvironment = {"wiring/settings.cpp", "apps"};

// The name an #include line names, without its quotes or brackets; empty for other lines.
std::string IncludedName(const std::string &line) {
    size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') return "";
    size_t word = line.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || line.compare(word, 7, "include") != 0) return "";
    size_t open = line.find_first_of("\"<", word + 7);
    if (open == std::string::npos) return "";
    size_t close = line.find_first_of("\">", open + 1);
    return line.substr(open + 1, close == std::string::npos ? close : close - open - 1);
}

bool StartsWithAny(const std::string &name, const Names &beginnings) {
    for (const std::string &beginning : beginnings)
        if (name.starts_with(beginning)) return true;
    return false;
}

const Layer *LayerOf(const std::string &folder) {
    for (const Layer &layer : Layers)
        if (layer.folder == folder) return &layer;
    return nullptr;
}

// The folder of the table whose header name is, or empty for a system or library header. The
// program's own folders include each other without the "program/" in front.
std::string FolderOf(const std::string &name) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) return "";
    std::string folder = name.substr(0, slash);
    if (LayerOf(folder)) return folder;
    if (LayerOf("program/" + folder)) return "program/" + folder;
    return "";
}

bool Inside(const std::string &folder, const std::string &outer) {
    return folder == outer || folder.starts_with(outer + "/");
}

// Why a layer may not include name; empty when it may.
std::string Breach(const Layer &layer, const std::string &name) {
    std::string folder = FolderOf(name);
    if (!folder.empty()) {
        for (const std::string &seen : layer.sees)
            if (Inside(folder, seen)) return "";
        return layer.folder + " may not see " + folder;
    }
    return StartsWithAny(name, layer.forbidden) ? layer.folder + " may not see " + name : "";
}

// A line that calls getenv, outside a comment.
bool ReadsTheEnvironment(const std::string &line) {
    return line.substr(0, line.find("//")).find("getenv") != std::string::npos;
}

std::vector<std::string> BreachesIn(const Layer &layer, const fs::path &source,
                                    const std::string &shown) {
    std::vector<std::string> breaches;
    std::ifstream in(source);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string name = IncludedName(line);
        if (name.empty()) continue;
        std::string why = Breach(layer, name);
        if (!why.empty()) breaches.push_back(shown + ":" + std::to_string(number) + ": " + why);
    }
    return breaches;
}

TEST(IncludedName, TakesEitherFormAndNothingElse) {
    EXPECT_EQ(IncludedName("#include <SDL.h>"), "SDL.h");
    EXPECT_EQ(IncludedName("  #  include \"wiring/links.h\" // why"), "wiring/links.h");
    EXPECT_EQ(IncludedName("// #include <png.h>"), "");
    EXPECT_EQ(IncludedName("#pragma once"), "");
}

TEST(ReadsTheEnvironment, FindsACallOutsideComments) {
    EXPECT_TRUE(ReadsTheEnvironment("    const char *home = std::getenv(\"HOME\");"));
    EXPECT_TRUE(ReadsTheEnvironment("if (secure_getenv(name)) // why"));
    EXPECT_FALSE(ReadsTheEnvironment("// getenv stays in the settings file"));
    EXPECT_FALSE(ReadsTheEnvironment("int home = 0;"));
}

TEST(Breach, FindsWhatEachRuleForbids) {
    struct Case {
        const char *folder, *name;
        bool breach;
    } cases[] = {
        {"program/shell", "ui/ui.h", false},
        {"program/shell", "transfer/transfer.h", false},
        {"program/transfer", "shell/buttons.h", true},
        {"program/transfer", "ui/ui.h", false},
        {"program/ui", "transfer/transfer.h", true},
        {"program/parallel", "state/signals.h", false},
        {"program/parallel", "ui/ui.h", true},
        {"program/state", "parallel/calc.h", true},
        {"program/console", "state/state.h", true},
        {"program/shell", "wiring/links.h", true},
        {"program/shell", "pc/machine.h", true},
        {"program/console", "pc/machine.h", false},
        {"program/console", "ti86/calculator.h", true},
        {"program/ui", "SDL.h", true},
        {"program/transfer", "SDL2/SDL.h", true},
        {"program/transfer", "unistd.h", true},
        {"program/shell", "sys/stat.h", true},
        {"program/ui", "fcntl.h", true},
        {"program/console", "unistd.h", false},
        {"pc", "png.h", true},
        {"pc", "linux/ppdev.h", true},
        {"pc", "state/state.h", true},
        {"pc", "sys/stat.h", false},
        {"ti86", "pc/clock.h", true},
        {"ti86", "transfer/varfile.h", true},
        {"ti86", "cables/calc_end.h", true},
        {"ti86", "formats/varfile.h", false},
        {"formats", "ti86/variable.h", true},
        {"formats", "transfer/varfile.h", true},
        {"formats", "pc/dos.h", true},
        {"formats", "unistd.h", true},
        {"apps/commands", "formats/contents.h", false},
        {"cables", "ti86/calculator.h", false},
        {"cables", "state/state.h", true},
        {"cables", "wiring/link_plan.h", true},
        {"wiring", "cables/graylink.h", false},
        {"wiring", "ti86/calculator.h", true},
        {"wiring", "apps/png/png.h", true},
        {"apps/window", "SDL.h", false},
        {"apps/commands", "shell/main.h", false},
        {"apps/headless", "cables/virtual_ti86.h", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!Breach(*LayerOf(c.folder), c.name).empty(), c.breach)
            << c.folder << " " << c.name;
}

// Every folder that holds a source, at any depth.
TEST(Layers, EveryFolderHasItsRule) {
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(TARVIK_SOURCE_DIR)) {
        if (entry.is_directory()) continue;
        std::string folder = fs::relative(entry.path().parent_path(), TARVIK_SOURCE_DIR).string();
        EXPECT_NE(LayerOf(folder), nullptr) << folder << " is missing from the layers table";
    }
}

TEST(Layers, EachIncludesOnlyWhatItMaySee) {
    int sources = 0;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(TARVIK_SOURCE_DIR)) {
        std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        fs::path relative = fs::relative(entry.path(), TARVIK_SOURCE_DIR);
        const Layer *layer = LayerOf(relative.parent_path().string());
        if (!layer) continue; // reported by EveryFolderHasItsRule
        ++sources;
        for (const std::string &breach : BreachesIn(*layer, entry.path(), relative.string()))
            ADD_FAILURE() << breach;
    }
    EXPECT_GT(sources, 0) << "no sources under " << TARVIK_SOURCE_DIR;
}

// getenv in a source the table does not name.
TEST(Layers, OnlyTheSettingsAndTheFrontEndsReadTheEnvironment) {
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(TARVIK_SOURCE_DIR)) {
        if (entry.is_directory()) continue;
        std::string relative = fs::relative(entry.path(), TARVIK_SOURCE_DIR).string();
        bool allowed = false;
        for (const std::string &source : MayReadTheEnvironment)
            allowed = allowed || Inside(relative, source);
        if (allowed) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (ReadsTheEnvironment(line))
                ADD_FAILURE() << relative << ":" << number
                              << ": reads the environment; only wiring/settings.cpp and the "
                                 "front ends may";
    }
}

} // namespace
