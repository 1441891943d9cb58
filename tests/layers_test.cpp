// The layers, read from the sources: each folder under src/ includes headers only from the
// folders at or below it, and the program, the PC and the calculator include no SDL, PNG or
// Linux device header. A new folder under src/ needs its line in the table.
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
    Names sees;         // the folders under src/ whose headers it may include
    Names forbidden;    // beginnings of the other headers it may not include
};

const Names TheProgram = {"shell", "ui", "transfer", "parallel", "console", "pc"};
const Names HostOnly = {"SDL", "png", "linux/"};

const Layer Layers[] = {
    {"shell", TheProgram, HostOnly},
    {"ui", TheProgram, HostOnly},
    {"transfer", TheProgram, HostOnly},
    {"parallel", TheProgram, HostOnly},
    {"console", TheProgram, HostOnly},
    {"pc", {"pc"}, HostOnly},
    {"cable", {"cable", "pc"}, HostOnly},
    {"ti86", {"ti86", "cable", "pc"}, HostOnly},
    {"hosts",
     {"hosts", "shell", "ui", "transfer", "parallel", "console", "ti86", "cable", "pc"},
     {}},
};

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

// Why a layer may not include name; empty when it may. A name beginning with a folder of the
// table is one of ours, any other a system or library header.
std::string Breach(const Layer &layer, const std::string &name) {
    size_t slash = name.find('/');
    std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
    if (LayerOf(folder)) {
        for (const std::string &seen : layer.sees)
            if (seen == folder) return "";
        return layer.folder + " lies below " + folder;
    }
    return StartsWithAny(name, layer.forbidden) ? layer.folder + " may not see " + name : "";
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
    EXPECT_EQ(IncludedName("  #  include \"hosts/links.h\" // why"), "hosts/links.h");
    EXPECT_EQ(IncludedName("// #include <png.h>"), "");
    EXPECT_EQ(IncludedName("#pragma once"), "");
}

TEST(Breach, FindsWhatEachRuleForbids) {
    struct Case {
        const char *folder, *name;
        bool breach;
    } cases[] = {
        {"shell", "ui/ui.h", false},
        {"shell", "hosts/links.h", true},
        {"console", "ti86/link.h", true},
        {"ui", "SDL.h", true},
        {"transfer", "SDL2/SDL.h", true},
        {"pc", "png.h", true},
        {"pc", "linux/ppdev.h", true},
        {"pc", "shell/state.h", true},
        {"pc", "sys/stat.h", false},
        {"ti86", "pc/clock.h", false},
        {"ti86", "transfer/varfile.h", true},
        {"ti86", "parallel/calc.h", true},
        {"hosts", "SDL.h", false},
        {"hosts", "ti86/virtual_ti86.h", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!Breach(*LayerOf(c.folder), c.name).empty(), c.breach)
            << c.folder << " " << c.name;
}

TEST(Layers, EveryFolderHasItsRule) {
    for (const fs::directory_entry &entry : fs::directory_iterator(TARVIK_SOURCE_DIR)) {
        if (!entry.is_directory()) continue;
        std::string folder = entry.path().filename().string();
        EXPECT_NE(LayerOf(folder), nullptr) << folder << " is missing from the layers table";
    }
}

TEST(Layers, EachIncludesOnlyWhatItMaySee) {
    int sources = 0;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(TARVIK_SOURCE_DIR)) {
        std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        fs::path relative = fs::relative(entry.path(), TARVIK_SOURCE_DIR);
        const Layer *layer = LayerOf(relative.begin()->string());
        if (!layer) continue; // reported by EveryFolderHasItsRule
        ++sources;
        for (const std::string &breach : BreachesIn(*layer, entry.path(), relative.string()))
            ADD_FAILURE() << breach;
    }
    EXPECT_GT(sources, 0) << "no sources under " << TARVIK_SOURCE_DIR;
}

} // namespace
