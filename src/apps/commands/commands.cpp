#include "apps/commands/commands.h"

#include "apps/commands/arguments.h"
#include "apps/commands/command_host.h"
#include "apps/png/png.h"
#include "parallel/calc.h"
#include "pc/machine.h"
#include "shell/link.h"
#include "shell/main.h"
#include "ti86/keys.h"
#include "transfer/backup.h"
#include "transfer/request.h"
#include "transfer/transfer.h"
#include "transfer/varfile.h"
#include "ui/ui.h"
#include "wiring/links.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace apps {

namespace {

constexpr const char *Exists = "file exists (--force replaces it)";

// A plain file as it stood: a file written in place of another is a new one (the program
// renames the finished file into place). Anything else in the way is no file to keep.
struct FileState {
    bool exists = false;
    ino_t inode = 0;
    timespec modified{};
};

FileState StateOf(const std::string &path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return {true, info.st_ino, info.st_mtim};
}

bool Replaced(const FileState &before, const FileState &after) {
    return after.exists && (!before.exists || after.inode != before.inode ||
                            after.modified.tv_sec != before.modified.tv_sec ||
                            after.modified.tv_nsec != before.modified.tv_nsec);
}

// The listing's indexes of name: the variable of that name, or else every one whose name
// matches ignoring case.
std::vector<int> FindVariable(const std::string &name) {
    std::vector<int> blind;
    for (int i = 0; i < NumRemote; i++) {
        if (name == Remote[i].Name) return {i};
        if (strcasecmp(name.c_str(), Remote[i].Name) == 0) blind.push_back(i);
    }
    return blind;
}

// "Ab or AB", "a, A or A_".
std::string Alternatives(const std::vector<int> &found) {
    std::string text;
    for (size_t k = 0; k < found.size(); k++)
        text += (k == 0                  ? ""
                 : k + 1 == found.size() ? " or "
                                         : ", ") +
                std::string(Remote[found[k]].Name);
    return text;
}

// A name as one column of a line: a tab, a line end or another control character, and the
// backslash that would make one ambiguous, written as C writes them.
std::string Escaped(const char *name) {
    std::string text;
    for (; *name; ++name) {
        unsigned char c = static_cast<unsigned char>(*name);
        if (c == '\t')
            text += "\\t";
        else if (c == '\n')
            text += "\\n";
        else if (c == '\\')
            text += "\\\\";
        else if (c < 0x20 || c == 0x7F)
            text += "\\x" + std::string{"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
        else
            text += char(c);
    }
    return text;
}

std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Why the conversation just held failed, as the link's notice said; empty when it did not.
std::string LinkFailure() {
    switch (LastNotice) {
    case Notice::NoSuchVariable:
        return "no such variable";
    case Notice::MemoryFull:
        return "memory full";
    case Notice::Refused:
        return "refused";
    case Notice::TimeOut:
        return "time-out";
    case Notice::NotVarFile:
        return "not a TI-86 variable file";
    case Notice::None:
    case Notice::ListingFull:
        break;
    }
    return "";
}

// The screen's picture as rows of bytes, top to bottom.
std::vector<uint8_t> ImageRows() {
    std::vector<uint8_t> rows;
    for (int y = 0; y < 64; y++)
        for (int c = 0; c < 16; c++)
            rows.push_back(Image[c][y]);
    return rows;
}

// Written whole by the PC's DOS, as the program writes its files.
bool WriteShotPng(const fs::path &target) {
    pc::Dos &dos = pc::Pc().dos;
    std::FILE *file = dos.CreateWhole(target);
    if (!file) return false;
    if (WriteBitsPng(ImageRows(), 128, 64, file)) return dos.KeepWhole(file);
    dos.DropWhole(file);
    return false;
}

// Why a file the user named cannot be written, known before the calculator is asked: the folder
// it is to go in is not there. Empty when it is.
std::string MissingFolder(const fs::path &file) {
    fs::path folder = file.parent_path();
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error)) return "";
    return "cannot write (no such folder " + folder.string() + ")";
}

constexpr long DefaultWaitSeconds = 60; // for the calculator or its user

// A backup named by the time it came: backup-YYYYMMDD-HHMMSS.86b.
std::string TimedBackupName() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[40];
    strftime(name, sizeof name, "backup-%Y%m%d-%H%M%S.86b", &local);
    return name;
}

// The file a name means to the PC's DOS: an existing file whose name differs only in case is
// that file, and goes by its own name.
std::string AsFound(const std::string &file) {
    std::string found = pc::Pc().dos.TrueName(file);
    if (found.empty()) return file;
    return (fs::path(file).parent_path() / fs::path(found).filename()).string();
}

// DOS reads a backslash or a drive in a name as a path: the file would land elsewhere.
bool ReadsAsPath(const std::string &file) {
    bool drive = file.size() >= 2 && file[1] == ':' && std::isalpha(uint8_t(file[0]));
    return drive || file.find('\\') != std::string::npos;
}

constexpr const char *NotForDos = "the PC reads \\ and a drive (X:) in a name as a path";

} // namespace

// The commands, on a machine whose program has started.
class Commands {
  public:
    Commands(const Request &request, CommandHost &host) : request_(request), host_(host) {}

    bool Failed() const { return failed_; }

    void Fail(const std::string &what, const std::string &why) {
        Warn(what, why);
        failed_ = true;
    }

    // Said, but not a failure.
    void Warn(const std::string &what, const std::string &why) {
        host_.Stop();
        std::cerr << "tarvik: " << what << ": " << why << '\n';
    }

  private:
    // A conversation about what, of total bytes (0: not known), begins: its progress followed,
    // no failure seen yet.
    void Begin(const std::string &what, uint64_t total) {
        LastNotice = Notice::None;
        host_.Follow(what, total);
    }

    // The window shows a listing that another packet cut short as it came; a script must not
    // take it for the whole, so it fails as any unexpected packet does.
    bool ListCalculator() {
        Begin("list", 0);
        ReSearchRemote();
        host_.Stop();
        std::string failure = LinkFailure();
        if (failure.empty() && GenPack[1] != EOT) failure = "time-out";
        if (!failure.empty()) Fail("calculator listing", failure);
        return failure.empty();
    }

    // Hands each variable asked for from words[first] on, or every one, to take (its index in
    // the listing), in the order asked and once each; a name that is not there, or that matches
    // more than one ignoring case, is reported in its turn.
    void ForChosen(size_t first, const std::function<void(int)> &take) {
        if (request_.all) {
            for (int i = 0; i < NumRemote; i++)
                take(i);
            return;
        }
        std::vector<bool> taken(static_cast<size_t>(NumRemote));
        for (size_t w = first; w < request_.words.size(); w++) {
            const std::string &name = request_.words[w];
            std::vector<int> found = FindVariable(name);
            if (found.empty()) {
                Fail(name, "no such variable");
            } else if (found.size() > 1) {
                Fail(name, "ambiguous: " + Alternatives(found));
            } else if (!taken[size_t(found[0])]) {
                taken[size_t(found[0])] = true;
                take(found[0]);
            }
        }
    }

    // A file get wrote, as the caller knows it: in the folder asked for.
    std::string Shown(const std::string &file) const {
        return request_.dir.empty() ? file : (fs::path(request_.dir) / file).string();
    }

    // What became of a conversation that was to write file. The program keeps a file only when
    // all of it came, so a file in place was got whole, even when the link failed after it (on
    // the last acknowledgement).
    void Check(const std::string &what, const std::string &file, const FileState &before) {
        std::string failure = LinkFailure();
        if (Replaced(before, StateOf(file)))
            std::cout << Shown(file) << '\n';
        else if (!failure.empty())
            Fail(what, failure);
        else
            Fail(Shown(file), "cannot write");
    }

  public:
    // The commands of the table.
    void List() {
        if (!ListCalculator()) return;
        for (int i = 0; i < NumRemote; i++)
            std::cout << Escaped(Remote[i].Name) << '\t' << Trimmed(TypeText(Remote[i].Type))
                      << '\t' << Remote[i].DataSize << '\n';
        std::cout << "free\t" << FreeMem << '\n';
    }

    void Get() {
        if (!ListCalculator()) return;
        bool answering = true;
        ForChosen(0, [&](int i) {
            if (!answering)
                return Fail(Remote[i].Name, "not asked: the calculator stopped answering");
            GetOne(Remote[i]);
            answering = ReadyForNext();
        });
        EndLink(150);
    }

    void Group() {
        std::string file = request_.words[0];
        if (!fs::path(file).has_extension()) file += ".86g";
        if (ReadsAsPath(file)) return Fail(file, NotForDos);
        file = AsFound(file);
        if (std::string missing = MissingFolder(file); !missing.empty()) return Fail(file, missing);
        FileState before = StateOf(file);
        if (before.exists && !request_.force) return Fail(file, Exists);
        if (!ListCalculator()) return;
        for (int i = 0; i < NumRemote; i++)
            Remote[i].Selected = 0;
        ForChosen(1, [](int i) { Remote[i].Selected = 1; });
        if (CountSelected() == 0) {
            if (request_.all) Fail(file, "the calculator holds no variables");
            return;
        }
        if (!GroupFits()) return Fail(file, "too much for one group file");
        uint64_t total = 0;
        for (int i = 0; i < NumRemote; i++)
            total += Remote[i].Selected ? Remote[i].DataSize : 0;
        Begin(file, total);
        bool created = GetGroupFile(file.c_str());
        host_.Stop();
        if (created)
            Check(file, file, before);
        else
            Fail(file, "cannot write");
        EndLink(150);
    }

    void Send() {
        for (const std::string &file : request_.words)
            SendOne(file);
        EndLink(150);
        Tx(0);
        Rx(0);
    }

    void Shot() {
        fs::path file = request_.words[0];
        bool png = strcasecmp(file.extension().c_str(), ".png") == 0;
        if (!file.has_extension()) file += ".bmp";
        if (ReadsAsPath(file)) return Fail(file, NotForDos);
        file = AsFound(file);
        if (std::string missing = MissingFolder(file); !missing.empty()) return Fail(file, missing);
        FileState before = StateOf(file);
        if (before.exists && !request_.force) return Fail(file, Exists);
        Begin("screen", sizeof Image);
        Capture();
        host_.Stop();
        if (std::string failure = LinkFailure(); !failure.empty()) {
            Fail("shot", failure);
        } else if (!png) {
            WriteBitmap(file.c_str());
            Check("shot", file, before);
        } else if (WriteShotPng(file)) {
            std::cout << file.string() << '\n';
        } else {
            Fail(file, "cannot write");
        }
        EndLink(0);
    }

    void Receive() {
        Receiving = this;
        NameOffer = [](const VarType &var, char *name, size_t size) {
            return Receiving->NameOffered(var, name, size);
        };
        Landed = [](const char *name, bool written) { Receiving->Land(name, written); };
        long seconds = WaitSeconds();
        std::cerr << "tarvik: waiting "
                  << (seconds ? "up to " + std::to_string(seconds) + " s " : "")
                  << "for the calculator to send (LINK, then SEND on the calculator)\n";
        Begin("receive", 0);
        if (AwaitCalc(seconds * 1000ul, false) != Waited::Begun) {
            Fail("receive", "the calculator sent nothing in " + std::to_string(seconds) + " s");
            return;
        }
        bool ended = TakeSent(false);
        host_.Stop();
        std::string failure = LinkFailure();
        if (!ended && !failure.empty())
            Fail("receive", failure);
        else if (!ended && !failed_)
            Fail("receive", "the calculator stopped before its end");
        EndLink(150);
        Tx(0);
        Rx(0);
    }

    void Restore() {
        const std::string &file = request_.words[0];
        std::error_code error;
        if (fs::is_directory(file, error)) return Fail(file, "is a directory");
        BackupCheck check = LoadBackup(file.c_str());
        if (check != BackupCheck::Whole) {
            FreeBackup();
            if (check == BackupCheck::Unreadable) return Fail(file, "cannot read");
            return Fail(file, std::string("not a whole backup (") + BackupProblem(check) + ")");
        }
        long seconds = WaitSeconds();
        std::cerr << "tarvik: the calculator's user must agree to the restore there"
                  << (seconds ? " (waiting up to " + std::to_string(seconds) + " s)" : "")
                  << "; it replaces all of its memory\n";
        Begin(file, 0);
        bool restored = RestoreBackup(seconds * 1000ul, false);
        host_.Stop();
        FreeBackup();
        if (restored)
            std::cout << file << ": restored\n";
        else
            Fail(file, LastNotice == Notice::Refused ? "refused on the calculator" : LinkFailure());
        EndLink(150);
        Tx(0);
        Rx(0);
    }

    void Keys() { Press(request_.words); }

    // The program starts as its user would start it: from a clear home screen, by name.
    void Run() {
        std::vector<std::string> keys = {"QUIT", "CLEAR"};
        for (char c : request_.words[0])
            keys.push_back(std::string(1, c));
        keys.push_back("ENTER");
        Press(keys);
    }

  private:
    // The keys in turn; the first the calculator does not take ends them.
    void Press(const std::vector<std::string> &keys) {
        for (const std::string &key : keys) {
            LastNotice = Notice::None;
            if (PressKey(*ti86::KeyCode(key))) continue;
            Fail(key,
                 LastNotice == Notice::Refused ? "not taken by the calculator" : LinkFailure());
            break;
        }
        EndLink(150);
        Tx(0);
        Rx(0);
    }

    long WaitSeconds() const { return request_.wait < 0 ? DefaultWaitSeconds : request_.wait; }

    // What the calculator offers lands as get names it, a backup as -o or the time names it;
    // a file in the way is left alone unless --force.
    bool NameOffered(const VarType &var, char *name, size_t size) {
        std::string file;
        if (var.Type == BackupType) {
            file = request_.output.empty() ? TimedBackupName() : request_.output;
        } else {
            char varFile[PathMax];
            VarFileName(var, varFile, sizeof varFile);
            file = varFile;
        }
        if (StateOf(file).exists && !request_.force) {
            Fail(Shown(file), Exists);
            return false;
        }
        if (var.Type == BackupType)
            host_.Follow("backup", 0);
        else
            host_.Follow(var.Name, var.DataSize);
        snprintf(name, size, "%s", file.c_str());
        return true;
    }

    void Land(const char *name, bool written) {
        host_.Stop();
        if (written)
            std::cout << Shown(name) << '\n';
        else
            Fail(Shown(name), "cannot write");
    }

    static Commands *Receiving; // whose receive the program's conversation reports to

    void GetOne(const VarType &var) {
        char name[PathMax];
        VarFileName(var, name, sizeof name);
        std::string file = AsFound(name);
        FileState before = StateOf(file);
        if (before.exists && !request_.force) return Fail(Shown(file), Exists);
        Begin(var.Name, var.DataSize);
        GetVariable(var);
        host_.Stop();
        Check(var.Name, file, before);
    }

    void SendOne(const std::string &path) {
        if (ReadsAsPath(path)) return Fail(path, NotForDos);
        std::error_code error;
        if (fs::is_directory(path, error)) return Fail(path, "is a directory");
        if (!fs::is_regular_file(path, error)) return Fail(path, "no such file");
        FileType entry{};
        snprintf(entry.Name, sizeof entry.Name, "%s", fs::path(path).filename().c_str());
        entry.Type = FileEntry;
        entry.Selected = 1;
        if (!IsVarFile(entry)) return Fail(path, "not a variable or group file");
        if (IsBackupFile(entry.Name)) return Fail(path, "a backup (tarvik restore puts it back)");
        VarFileCheck check = CheckVarFile(path.c_str());
        if (!check.readable) return Fail(path, "cannot read");
        if (check.fault)
            return Fail(path, std::string("not a TI-86 variable file (") + check.fault + ")");
        if (check.checksumWrong)
            Warn(path, "its checksum does not match its data; sent all the same");
        Begin(entry.Name, fs::file_size(path, error) - FileStartSize - 2); // its data section
        bool sent = SendFile(path.c_str());
        host_.Stop();
        std::string failure = LinkFailure();
        if (!sent && failure.empty())
            Fail(path, "cannot read");
        else if (!failure.empty())
            Fail(path, failure);
    }

    const Request &request_;
    CommandHost &host_;
    bool failed_ = false;
};

Commands *Commands::Receiving = nullptr;

namespace {

// What is wrong with how the variables are chosen: by names from words[first] on, or by --all,
// one way.
std::string Choice(const Request &r, size_t first) {
    std::string verb = r.command->verb;
    size_t names = r.words.size() - first;
    if (names == 0 && !r.all) return verb + " needs names or --all";
    if (names > 0 && r.all) return verb + " takes names or --all, not both";
    for (size_t w = first; w < r.words.size(); w++)
        if (r.words[w].empty()) return verb + ": '' is no name";
    return "";
}

// What is wrong with keys as key names: unknown ones, with the names known.
std::string CheckKeys(const std::vector<std::string> &keys, const std::string &what) {
    for (const std::string &key : keys) {
        if (ti86::KeyCode(key)) continue;
        std::string known;
        for (const std::string &name : ti86::KeyNames())
            known += " " + name;
        return what + " '" + key + "' is no key; the keys:" + known + ", and 0xNN for any code";
    }
    return "";
}

std::string CheckRun(const Request &r) {
    if (r.words.size() != 1) return "run takes one NAME";
    const std::string &name = r.words[0];
    bool typed =
        !name.empty() && name.size() <= 8 && std::isalpha(uint8_t(name[0])) &&
        std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(uint8_t(c)); });
    return typed ? "" : "run: '" + name + "' is no program name (1 to 8 letters and digits)";
}

// One row a command; the help text lists them in this order.
constexpr Command Table[] = {
    {"list", "",
     "the calculator's variables, one a line:\nNAME<TAB>TYPE<TAB>SIZE, then free<TAB>BYTES\n", 0,
     [](const Request &r) -> std::string { return r.words.empty() ? "" : "list takes no names"; },
     [](Commands &c) { c.List(); }},
    {"get", "NAME... | --all [-d DIR]", "each variable into its own variable file\n", All | Dir,
     [](const Request &r) { return Choice(r, 0); }, [](Commands &c) { c.Get(); }},
    {"group", "FILE NAME... | --all",
     "the variables into one group file (.86g added\nwhen FILE has no extension)\n", All,
     [](const Request &r) {
         if (r.words.empty()) return std::string("group needs a FILE");
         return r.words[0].empty() ? "group: '' is no file name" : Choice(r, 1);
     },
     [](Commands &c) { c.Group(); }},
    {"send", "FILE...", "variable and group files to the calculator\n", 0,
     [](const Request &r) -> std::string {
         return r.words.empty() ? "send needs at least one FILE" : "";
     },
     [](Commands &c) { c.Send(); }},
    {"shot", "FILE",
     "the calculator's screen: a PNG when FILE ends in\n.png, otherwise a BMP (.bmp added when "
     "FILE has\nno extension)\n",
     0,
     [](const Request &r) -> std::string {
         return r.words.size() == 1 ? "" : "shot takes one FILE";
     },
     [](Commands &c) { c.Shot(); }},
    {"receive", "[-d DIR] [-o FILE]",
     "what the calculator sends from its LINK menu:\neach variable into its variable file, a "
     "backup\ninto FILE\n",
     Dir | Output | Wait,
     [](const Request &r) -> std::string {
         return r.words.empty() ? "" : "receive takes no names";
     },
     [](Commands &c) { c.Receive(); }},
    {"restore", "FILE.86b",
     "a backup put back on the calculator, in place of\nall it holds, once its user agrees there\n",
     Wait,
     [](const Request &r) -> std::string {
         return r.words.size() == 1 ? "" : "restore takes one FILE";
     },
     [](Commands &c) { c.Restore(); }},
    {"keys", "KEY...",
     "keys pressed on the calculator, in turn: ENTER,\nF1, UP, A, a, 7, 0xNN... (a wrong name "
     "lists "
     "all)\n",
     0,
     [](const Request &r) {
         return r.words.empty() ? std::string("keys needs at least one KEY")
                                : CheckKeys(r.words, "keys:");
     },
     [](Commands &c) { c.Keys(); }},
    {"run", "NAME", "the program NAME started on the calculator: QUIT,\nCLEAR, its name, ENTER\n",
     0, CheckRun, [](Commands &c) { c.Run(); }},
};

// The folder get writes into, made when missing; the PC's DOS starts there. What is wrong with
// it, or empty.
std::string EnterFolder(const std::string &folder) {
    std::error_code error;
    if (fs::exists(folder, error) && !fs::is_directory(folder, error)) return "not a directory";
    fs::create_directories(folder, error);
    return !error && chdir(folder.c_str()) == 0 ? "" : "cannot write";
}

} // namespace

int RunCommand(int argc, char **argv, const std::string &startPath,
               const wiring::Settings &settings) {
    Request request;
    std::string problem = Parse(argc, argv, Table, request);
    if (request.help) return std::cout << UsageText(Table), 0;
    if (request.version) return std::cout << "tarvik " TARVIK_VERSION "\n", 0;
    if (!problem.empty()) {
        std::cerr << "tarvik: " << problem << "\nTry 'tarvik --help'.\n";
        return 2;
    }
    // A backup's file is named from where the command was given, whatever -d says.
    if (!request.output.empty()) request.output = fs::absolute(request.output).string();
    if (std::string why = request.dir.empty() ? "" : EnterFolder(request.dir); !why.empty()) {
        std::cerr << "tarvik: " << request.dir << ": " << why << '\n';
        return 1;
    }
    pc::RealClock clock;
    CommandHost host(clock, request.force ? CommandHost::Replace : CommandHost::Keep,
                     isatty(STDERR_FILENO));
    pc::Machine machine(clock, host);
    host.CountBits(machine.ports);
    // Nobody watches the lamps, so the virtual TI-86 need not keep a real one's pace.
    wiring::WireLinks(machine, wiring::Pace::Fast, settings);
    RemoteRoom = INT16_MAX; // no pane to fill: every variable the calculator holds
    StartUp(startPath.c_str());
    if (request.lpt != 0 && request.lpt != LptPort) {
        LptPort = int8_t(request.lpt);
        PortInit();
    }
    Commands commands(request, host);
    // A port noted unusable has been told of by the wiring, with the cause and the fix.
    bool unusable = !machine.ports.Port(LptPort) && !machine.ports.Description(LptPort).empty();
    if (machine.ports.Port(LptPort))
        request.command->run(commands);
    else if (!unusable)
        commands.Fail("LPT" + std::to_string(LptPort), "no cable");
    LoseVars();
    return commands.Failed() || unusable ? 1 : 0;
}

} // namespace apps
