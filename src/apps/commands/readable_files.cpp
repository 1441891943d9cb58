/*
 * Shows calculator files as text, makes them from text or a PNG, and takes groups apart or puts
 * them together. View, Pack, Split and Join each build one FileCommands, which holds the machine,
 * the reports and the checked ways to read and write. Helpers tell a failure through Fail and
 * return early, and the exit status is read from the reports at the end, so their results can be
 * ignored there. Variable files are checked before they are decoded, and what is written passes
 * through WriteWhole, which keeps an existing file unless --force is given.
 */
#include "apps/commands/readable_files.h"

#include "apps/commands/command_host.h"
#include "apps/commands/files.h"
#include "apps/commands/reports.h"
#include "apps/png/png.h"
#include "console/dosfiles.h"
#include "formats/contents.h"
#include "formats/varfile.h"
#include "pc/machine.h"
#include "ti86/backup.h"
#include "transfer/backup.h"
#include "transfer/transfer.h"
#include "transfer/varfile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <strings.h>

namespace fs = std::filesystem;

namespace apps {

namespace {

using formats::Variable;
using Bytes = std::vector<uint8_t>;

// 1048576 bytes; PackText refuses a file with even one more.
constexpr size_t LargestText = 1 << 20; // far more than the text of any variable
// Indexed by section number in the order of BackupSection, so the names must stay in that order
// and there must be one for each of the BackupSections.
constexpr const char *SectionNames[] = {"system data", "user memory", "user memory beyond 64 KB",
                                        "variable table"};

// The files are read and written through the PC's DOS, as the program's own are, on a PC with
// no cable wired: nothing here talks to a calculator.
class FileCommands {
  public:
    // The request is kept by reference and must outlive this object.
    explicit FileCommands(const Request &r)
        : request(r), host_(clock_, false), machine_(clock_, host_), reports_(host_) {}

    int Status() const { return reports_.ExitStatus(); }

    // Returns false so that a caller can report and leave in one statement, as in return
    // c.Fail(path, why). Where a pointer or an optional is due, the comma operator calls Fail
    // first and then gives the empty value.
    bool Fail(const std::string &what, const std::string &why) {
        reports_.Fail(what, why);
        return false;
    }

    void Warn(const std::string &what, const std::string &why) { reports_.Warn(what, why); }

    // The file open to read; nullptr, said, when it cannot be.
    std::FILE *Open(const std::string &path) {
        std::error_code error;
        if (fs::is_directory(path, error)) return Fail(path, "is a directory"), nullptr;
        if (!fs::is_regular_file(path, error)) return Fail(path, "no such file"), nullptr;
        std::FILE *file = DosOpenRead(path.c_str());
        if (!file) Fail(path, "cannot read");
        return file;
    }

    // The whole file, at most limit bytes and one more; none when it cannot be read.
    std::optional<Bytes> Read(const std::string &path, size_t limit) {
        std::FILE *file = Open(path);
        if (!file) return std::nullopt;
        // The extra byte tells a file that just fits from one that is too long: with a limit of
        // 1048576, a result of 1048577 bytes means there is more than allowed.
        Bytes bytes(limit + 1);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        // fread also comes back short at the end of the file, so only ferror tells a failed read.
        // It must be asked before fclose, after which the stream is gone.
        bool read = !std::ferror(file);
        std::fclose(file);
        if (!read) return Fail(path, "cannot read"), std::nullopt;
        return bytes;
    }

    // The variables of a variable or group file; none, said, when it is not one.
    std::optional<std::vector<Variable>> Variables(const std::string &path) {
        // Room for the start of the file, the 65535 bytes of data that a 16-bit length can state,
        // and the two bytes of checksum.
        std::optional<Bytes> bytes = Read(path, FileStartSize + 0xFFFF + 2);
        if (!bytes) return std::nullopt;
        // The check reads the file again by its path. A fault ends the work before DecodeFile sees
        // the bytes, while a wrong checksum only warns, so a slightly damaged file can still be
        // looked at.
        VarFileCheck check = CheckVarFile(path.c_str());
        if (check.fault)
            return Fail(path, std::string("not a TI-86 variable file (") + check.fault + ")"),
                   std::nullopt;
        if (check.checksumWrong) Warn(path, "its checksum does not match its data");
        return formats::DecodeFile(*bytes);
    }

    // Writes path whole, as fill writes it, unless a file is there and --force is not given.
    bool WriteWhole(const std::string &path, const std::function<bool(std::FILE *)> &fill) {
        pc::Dos &dos = pc::Pc().dos;
        // A name that DOS would take for a path is refused first, then an existing file, so
        // neither refusal leaves anything created.
        if (ReadsAsPath(path)) return Fail(path, NotForDos);
        if (dos.FileExists(path) && !request.force) return Fail(path, Exists);
        std::FILE *file = dos.CreateWhole(path);
        // The order carries the rule: KeepWhole is reached only after fill has returned true, so a
        // write cut short, as on a full disk, is not kept.
        if (file && fill(file) && dos.KeepWhole(file)) return true;
        if (file) dos.DropWhole(file);
        return Fail(path, "cannot write");
    }

    // The bytes into path; says the file written on standard output.
    bool Write(const std::string &path, const Bytes &bytes) {
        bool written = WriteWhole(path, [&](std::FILE *file) {
            return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        });
        // The name goes to standard output only after success, so that output lists just the files
        // that were written.
        if (written) std::cout << path << '\n';
        return written;
    }

    const Request &request;

  private:
    // Members are built in the order they are declared, and each one here takes those before it:
    // the host needs the clock, the machine needs both, and the reports need the host. Moving one
    // would hand out a reference to something not yet built.
    pc::RealClock clock_;
    CommandHost host_;
    pc::Machine machine_;
    Reports reports_;
};

bool HasExtension(const std::string &path, const char *extension) {
    // The letter case is ignored, so PIC.PNG counts as .png.
    return strcasecmp(fs::path(path).extension().c_str(), extension) == 0;
}

// The file a variable gets on its own in folder: its safe name and its type's extension, as get
// names it.
std::string FileFor(const Variable &variable, const std::string &folder = "") {
    // copy adds no closing zero; the zeroed buffer and the limit of one less than its size make
    // sure there is one.
    char name[BaseNameSize] = {};
    variable.name.copy(name, BaseNameSize - 1);
    VarType var{variable.type, name, uint8_t(variable.name.size()), 0, 0};
    char file[PathMax];
    // The folder is used only in the question of a clash; a caller such as Split puts the folder
    // before the returned name itself.
    VarFileName(var, file, sizeof file, FileClash(var, folder));
    return file;
}

// A variable or group file as get and group write them: no comment, names as they are.
Bytes FileOf(const std::vector<Variable> &variables) {
    return formats::EncodeFile(variables, "", formats::Names::AsTheyAre);
}

std::string Text(const Variable &variable) {
    return formats::HeaderLine(variable) + "\n" + formats::ContentsText(variable);
}

void ShowAll(const std::vector<Variable> &variables) {
    // The blank line goes between variables, so none comes before the first.
    for (size_t k = 0; k < variables.size(); k++)
        std::cout << (k ? "\n" : "") << Text(variables[k]);
}

// A backup's sections, and its variables where it is in the virtual TI-86's own layout.
bool ShowBackup(FileCommands &c, const std::string &path) {
    // LoadBackup leaves its sections in shared globals, which FreeBackup gives up. Every way out
    // below calls it, and the good one does so only after the sections have been copied into
    // backup.
    BackupCheck check = LoadBackup(path.c_str());
    if (check != BackupCheck::Whole) {
        FreeBackup();
        if (check == BackupCheck::Unreadable) return c.Fail(path, "cannot read");
        return c.Fail(path, std::string("not a whole backup (") + BackupProblem(check) + ")");
    }
    ti86::Backup backup;
    for (int s = 0; s < BackupSections; s++) {
        const uint8_t *section = BackupSection[s];
        // A section without bytes stays empty in the copy, but its line is still printed with the
        // length the backup states.
        if (section) backup.sections[size_t(s)].assign(section, section + Backup.Length[s]);
        std::cout << "section " << s + 1 << '\t' << SectionNames[s] << '\t' << Backup.Length[s]
                  << '\n';
    }
    FreeBackup();
    std::optional<std::vector<Variable>> variables = ti86::VariablesOf(backup);
    // Not an error: the sections have been shown, so a backup from a real calculator still counts
    // as viewed.
    if (!variables) {
        std::cout << "(its variables are in the calculator's own layout, which is not read)\n";
        return true;
    }
    std::cout << '\n';
    ShowAll(*variables);
    return true;
}

// The one picture of the variables as a PNG.
bool WritePicturePng(FileCommands &c, const std::vector<Variable> &variables,
                     const std::string &from) {
    // Also serves as the mark that a picture was found. A second one is refused, not chosen
    // between, since --png names a single file; variables of other types are passed over.
    std::optional<Bytes> bits;
    for (const Variable &variable : variables)
        if (variable.type == formats::type::Picture) {
            if (bits) return c.Fail(from, "more than one picture for --png");
            bits = formats::PictureBits(variable.data);
            if (!bits) return c.Fail(from, "its picture is damaged");
        }
    if (!bits) return c.Fail(from, "no picture for --png");
    return c.WriteWhole(c.request.png, [&](std::FILE *file) {
        return WriteBitsPng(*bits, formats::PictureWidth, formats::PictureHeight, file);
    });
}

bool ShowCsv(FileCommands &c, const std::vector<Variable> &variables, const std::string &from) {
    std::optional<std::string> csv;
    // Two cases end in the same message: a file with more or fewer than one variable, and a single
    // variable for which ContentsCsv gives nothing.
    if (variables.size() == 1) csv = formats::ContentsCsv(variables[0]);
    if (!csv) return c.Fail(from, "--csv shows a file of one list, vector or matrix");
    std::cout << *csv;
    return true;
}

void ViewOne(FileCommands &c, const std::string &path) {
    // A backup has its own reader and must be recognized before Variables tests the file as a
    // variable file.
    if (IsBackupFile(path.c_str())) {
        ShowBackup(c, path);
        return;
    }
    std::optional<std::vector<Variable>> variables = c.Variables(path);
    if (!variables) return;
    // CSV takes the place of the text, whereas a PNG is written in addition to it.
    if (c.request.csv) {
        ShowCsv(c, *variables, path);
        return;
    }
    ShowAll(*variables);
    if (!c.request.png.empty()) WritePicturePng(c, *variables, path);
}

// The type and name -o gives: its extension's type, its base name; a name alone gives no type.
struct Target {
    std::optional<uint8_t> type;
    std::string name;
};
// For pics/A.86i this gives the picture type and the name A; for A alone, no type and the name A.
// Without -o both stay empty, and the packing code takes them from the source.
Target TargetOf(const std::string &output) {
    if (output.empty()) return {};
    fs::path path(output);
    return {formats::TypeOfExtension(path.extension().string()),
            (path.has_extension() ? path.stem() : path.filename()).string()};
}

bool PackPicture(FileCommands &c, const std::string &from, const Target &target) {
    std::FILE *file = c.Open(from);
    if (!file) return false;
    std::optional<Bits> png = ReadBitsPng(file);
    // Closed before the result is looked at, so a file that is not a PNG is closed too.
    std::fclose(file);
    if (!png) return c.Fail(from, "not a PNG image");
    // Nothing is scaled or cropped. A full screen shot is 128x64, one row too many, and is refused
    // here.
    if (png->width != formats::PictureWidth || png->height != formats::PictureHeight)
        return c.Fail(from, "is " + std::to_string(png->width) + "x" + std::to_string(png->height) +
                                " pixels; a picture is 128x63");
    // Without -o the PNG's own base name is used: sketch.png becomes the variable sketch, but
    // landscape.png gives nine characters and fails the test below.
    Variable picture{formats::type::Picture,
                     target.name.empty() ? fs::path(from).stem().string() : target.name,
                     formats::PictureData(png->bits)};
    if (picture.name.empty() || picture.name.size() > 8)
        return c.Fail(from, "a name has 1 to 8 characters: use -o");
    if (target.type && *target.type != formats::type::Picture)
        return c.Fail(c.request.output, "a picture goes into a .86i file");
    std::string out = c.request.output.empty() ? FileFor(picture) : c.request.output;
    return c.Write(out, FileOf({picture}));
}

// The variables of a group's text, each by its header, into the group file -o names.
bool PackGroup(FileCommands &c, const std::string &from,
               const std::vector<std::string_view> &texts) {
    std::string out = c.request.output;
    if (out.empty()) return c.Fail(from, "its variables make a group: name it with -o FILE.86g");
    // -o SET becomes SET.86g, while a name with another extension is refused before any text is
    // packed.
    if (!fs::path(out).has_extension()) out += ".86g";
    if (!HasExtension(out, ".86g")) return c.Fail(out, "several variables go into a .86g file");
    std::vector<Variable> variables;
    for (std::string_view text : texts) {
        // No type or name is passed, so each text must bring its own in its header. The first that
        // cannot be packed ends the work with nothing written.
        formats::PackedVariable packed = formats::PackVariable(text, std::nullopt, "");
        std::string what = from + ": " + packed.variable.name;
        if (!packed.error.empty()) return c.Fail(what, packed.error);
        if (packed.rounded) c.Warn(what, "a value of more than 14 digits is rounded");
        variables.push_back(packed.variable);
    }
    // The length of a variable file's data is a 16-bit number: 65535 bytes still fit, 65536 do
    // not.
    if (formats::SectionBytes(variables, formats::Names::AsTheyAre) > 0xFFFF)
        return c.Fail(out, "too much for one group file");
    return c.Write(out, FileOf(variables));
}

bool PackText(FileCommands &c, const std::string &from, const Target &target) {
    std::optional<Bytes> bytes = c.Read(from, LargestText);
    if (!bytes) return false;
    if (bytes->size() > LargestText) return c.Fail(from, "too large for a variable's text");
    // This view and the pieces cut from it point into bytes, which must therefore live until the
    // packing is done.
    std::string_view text(reinterpret_cast<const char *>(bytes->data()), bytes->size());
    std::vector<std::string_view> texts = formats::VariableTexts(text);
    // With --csv the text is taken as one variable, however many pieces VariableTexts finds in it.
    if (texts.size() > 1 && !c.request.csv) return PackGroup(c, from, texts);
    formats::PackedVariable packed;
    if (c.request.csv) {
        // Rows of numbers do not say whether they are a list, a vector or a matrix, so the
        // extension in -o has to.
        if (!target.type) return c.Fail(from, "--csv needs -o NAME.86l, NAME.86v or NAME.86m");
        packed = formats::PackCsv(text, *target.type, target.name);
    } else {
        packed = formats::PackVariable(text, target.type, target.name);
    }
    if (!packed.error.empty()) return c.Fail(from, packed.error);
    if (packed.rounded) c.Warn(from, "a value of more than 14 digits is rounded");
    const Variable &variable = packed.variable;
    std::string out = c.request.output;
    // Three cases: without -o the file is named after the variable; a name without an extension
    // gets the one of its type, so a list packed with -o A goes to A.86l; a full name must suit
    // the type. Both sides of that comparison go through TypeOfExtension, so types that share an
    // extension agree.
    if (out.empty() || !fs::path(out).has_extension())
        out = out.empty() ? FileFor(variable) : out + formats::Extension(variable.type);
    else if (formats::TypeOfExtension(fs::path(out).extension().string()) !=
             formats::TypeOfExtension(formats::Extension(variable.type)))
        return c.Fail(out, "a " + formats::TypeName(variable.type) + " goes into a " +
                               formats::Extension(variable.type) + " file");
    return c.Write(out, FileOf({variable}));
}

} // namespace

// A file that fails does not stop those after it; its failure shows in the exit status. The ==>
// headings appear only when more than one file is named.
int View(const Request &request) {
    FileCommands c(request);
    bool several = request.words.size() > 1;
    for (size_t k = 0; k < request.words.size(); k++) {
        if (several) std::cout << (k ? "\n" : "") << "==> " << request.words[k] << " <==\n";
        ViewOne(c, request.words[k]);
    }
    return c.Status();
}

int Pack(const Request &request) {
    FileCommands c(request);
    const std::string &from = request.words[0];
    Target target = TargetOf(request.output);
    // The source's extension alone decides: .png in any letter case is a picture, everything else
    // is read as text.
    if (HasExtension(from, ".png"))
        PackPicture(c, from, target);
    else
        PackText(c, from, target);
    return c.Status();
}

int Split(const Request &request) {
    FileCommands c(request);
    std::optional<std::vector<Variable>> variables = c.Variables(request.words[0]);
    if (!variables) return c.Status();
    std::error_code error;
    // A folder that cannot be made is not reported here; the error code keeps it from throwing,
    // and the writes into it then tell of their own failure.
    if (!request.dir.empty()) fs::create_directories(request.dir, error);
    for (const Variable &variable : *variables) {
        // Each name is worked out after the file before it was written, so the question of a clash
        // is asked with the earlier files in place. One that cannot be written does not stop the
        // rest.
        fs::path file = fs::path(request.dir) / FileFor(variable, request.dir);
        c.Write(file.string(), FileOf({variable}));
    }
    return c.Status();
}

int Join(const Request &request) {
    FileCommands c(request);
    std::string out = request.words[0];
    if (!fs::path(out).has_extension()) out += ".86g";
    std::vector<Variable> all;
    bool whole = true;
    // The first word is the group to write, so the sources start at 1. They are joined in the
    // order given.
    for (size_t k = 1; k < request.words.size(); k++) {
        const std::string &path = request.words[k];
        std::optional<std::vector<Variable>> variables;
        if (IsBackupFile(path.c_str()))
            c.Fail(path, "a backup goes back whole (tarvik restore), not into a group");
        else
            variables = c.Variables(path);
        // One bad source rules out the group, but the loop goes on so that a single run reports
        // every bad file: with the second of three damaged, the third is still checked and nothing
        // is written.
        whole = whole && variables;
        if (variables) all.insert(all.end(), variables->begin(), variables->end());
    }
    if (!whole) return c.Fail(out, "not written"), c.Status();
    // Measured on all the variables together, since sources that each fit can be too large as one
    // group.
    if (formats::SectionBytes(all, formats::Names::AsTheyAre) > 0xFFFF)
        return c.Fail(out, "too much for one group file"), c.Status();
    c.Write(out, FileOf(all));
    return c.Status();
}

} // namespace apps
