#include "apps/commands/conversations.h"

#include "apps/commands/files.h"
#include "apps/commands/results.h"
#include "parallel/calc.h"
#include "ti86/keys.h"
#include "transfer/backup.h"
#include "transfer/request.h"
#include "transfer/transfer.h"
#include "transfer/varfile.h"
#include "ui/ui.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <strings.h>

namespace fs = std::filesystem;

namespace apps {

namespace {

constexpr long DefaultWaitSeconds = 60; // for the calculator or its user
constexpr uint8_t ProgramType = 0x12;

} // namespace

namespace {

// A plain file in the way, which only --force replaces; anything else there is no file to keep.
bool PlainFileAt(const std::string &path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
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

} // namespace

// A script must not take a listing cut short for the whole.
bool Commands::ListCalculator() {
    host_.Follow("list", 0);
    Outcome listed = ReSearchRemote();
    host_.Stop();
    if (listed.Failed()) Fail("calculator listing", Words(listed.cause));
    return !listed.Failed();
}

// Hands each variable asked for from words[first] on, or every one, to take (its index in the
// listing), in the order asked and once each; a name that is not there, or that matches more
// than one ignoring case, is reported in its turn.
void Commands::ForChosen(size_t first, const std::function<void(int)> &take) {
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

// A file get wrote, as the caller knows it: in the folder asked for, or as -o gave it.
std::string Commands::Shown(const std::string &file) const {
    if (!request_.output.empty() && file == request_.outputPath) return request_.output;
    return request_.dir.empty() ? file : (fs::path(request_.dir) / file).string();
}

// What became of a file to be written about what: its path when written, and otherwise why not.
void Commands::Tell(const Item &item, const std::string &what) {
    if (item.result == Result::Written)
        PrintResult(Shown(item.path));
    else if (item.result == Result::Skipped)
        Fail(Shown(item.path), Exists);
    else if (item.cause == Cause::CannotWrite)
        Fail(Shown(item.path), Words(item.cause));
    else
        Fail(what, Words(item.cause, item.code));
}

void Commands::List() {
    if (!ListCalculator()) return;
    for (int i = 0; i < NumRemote; i++)
        std::cout << Escaped(Remote[i].Name) << '\t' << Trimmed(TypeText(Remote[i].Type)) << '\t'
                  << Remote[i].DataSize << '\n';
    std::cout << "free\t" << FreeMem << '\n';
}

// Each name is asked for as it is written; the listing is fetched, once, only for a name the
// calculator holds nothing of, which may be one of its variables written in another case.
void Commands::Get() {
    bool answering = true;
    if (request_.all) {
        if (!ListCalculator()) return;
        ForChosen(0, [&](int i) {
            if (!answering) return NotAsked(Remote[i].Name);
            GetOne(Remote[i]);
            answering = ReadyForNext();
        });
        return EndConversation();
    }
    std::set<std::string> got; // the names as the calculator has them
    bool listed = false;
    for (const std::string &name : request_.words) {
        if (got.count(name)) continue;
        if (!answering) {
            NotAsked(name);
            continue;
        }
        if (!GetNamedOne(name, got)) {
            if (!listed && !(listed = ListCalculator())) return;
            std::vector<int> found = FindVariable(name);
            if (found.empty())
                Fail(name, "no such variable");
            else if (found.size() > 1)
                Fail(name, "ambiguous: " + Alternatives(found));
            else if (got.insert(Remote[found[0]].Name).second)
                GetOne(Remote[found[0]]);
        }
        answering = ReadyForNext();
    }
    EndConversation();
}

void Commands::Group() {
    std::string file = request_.words[0];
    if (!fs::path(file).has_extension()) file += ".86g";
    if (ReadsAsPath(file)) return Fail(file, NotForDos);
    file = AsFound(file);
    if (std::string missing = MissingFolder(file); !missing.empty()) return Fail(file, missing);
    if (PlainFileAt(file) && !request_.force) return Fail(file, Exists);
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
    host_.Follow(file, total);
    AwaitKept(Shown(file));
    Outcome got = GetGroupFile(file.c_str());
    host_.Stop();
    const Item &item = got.items.front();
    Tell(item, item.name == file ? file : file + ": " + item.name);
    EndConversation();
}

void Commands::Send() {
    for (const std::string &file : request_.words)
        SendOne(file);
    EndConversation();
}

void Commands::Shot() {
    fs::path file = request_.words[0];
    bool png = strcasecmp(file.extension().c_str(), ".png") == 0;
    if (!file.has_extension()) file += ".bmp";
    if (ReadsAsPath(file)) return Fail(file, NotForDos);
    file = AsFound(file);
    if (std::string missing = MissingFolder(file); !missing.empty()) return Fail(file, missing);
    if (PlainFileAt(file) && !request_.force) return Fail(file, Exists);
    host_.Follow("screen", sizeof Image);
    Outcome shot = Capture();
    host_.Stop();
    AwaitKept(file.string());
    if (shot.Failed()) {
        Fail("shot", Words(shot.cause));
    } else if (png ? WriteShotPng(file) : WriteBitmap(file.c_str())) {
        PrintResult(file.string());
    } else {
        Fail(file, "cannot write");
    }
    EndLink(0);
}

void Commands::Receive() {
    long seconds = WaitSeconds();
    std::cerr << "tarvik: waiting " << (seconds ? "up to " + std::to_string(seconds) + " s " : "")
              << "for the calculator to send (LINK, then SEND on the calculator)\n";
    host_.Follow("receive", 0);
    if (AwaitCalc(seconds * 1000ul, false) != Waited::Begun) {
        Fail("receive", "the calculator sent nothing in " + std::to_string(seconds) + " s");
        return;
    }
    Outcome taken = TakeSent(false);
    host_.Stop();
    std::string what = "receive";
    for (const Item &item : taken.items)
        if (item.result == Result::Failed && item.cause != Cause::CannotWrite)
            what = "receive: " + item.name;
    if (!taken.complete && taken.cause != Cause::None)
        Fail(what, Words(taken.cause, taken.code));
    else if (!taken.complete && !reports_.Failed())
        Fail("receive", "the calculator stopped before its end");
    EndConversation();
}

void Commands::Restore() {
    const std::string &file = request_.words[0];
    std::error_code error;
    if (fs::is_directory(file, error)) return Fail(file, "is a directory");
    BackupCheck check = LoadBackup(file.c_str());
    if (check != BackupCheck::Whole) {
        FreeBackup();
        if (check == BackupCheck::Unreadable) return Fail(file, "cannot read");
        return Fail(file, std::string("not a whole backup (") + BackupProblem(check) + ")");
    }
    if (BackupTrailing) reports_.Warn(file, "what follows its end is ignored");
    long seconds = WaitSeconds();
    std::cerr << "tarvik: the calculator's user must agree to the restore there"
              << (seconds ? " (waiting up to " + std::to_string(seconds) + " s)" : "")
              << "; it replaces all of its memory\n";
    host_.Follow(file, 0);
    Outcome restored = RestoreBackup(seconds * 1000ul, false);
    host_.Stop();
    FreeBackup();
    // A calculator that cannot keep a backup (its memory full, or read-only) does not answer
    // the last section either: from here the two look alike.
    if (restored)
        PrintResult(file + ": restored");
    else if (restored.cause == Cause::Refused)
        Fail(file, "refused on the calculator");
    else if (restored.cause == Cause::LastAnswerLost)
        Fail(file, Words(restored.cause) + ", or may not have kept it");
    else
        Fail(file, Words(restored.cause, restored.code));
    EndConversation();
}

void Commands::Keys() {
    Press(request_.words);
}

// The program starts as its user would start it: from a clear home screen, by its name as the
// calculator holds it, found as the other commands find a variable.
void Commands::Run() {
    if (!ListCalculator()) return;
    const std::string &name = request_.words[0];
    std::vector<int> found = FindVariable(name);
    if (found.size() != 1)
        return Fail(name, found.empty() ? "no such variable" : "ambiguous: " + Alternatives(found));
    const VarType &program = Remote[found[0]];
    if (program.Type != ProgramType) {
        std::string type = Trimmed(TypeText(program.Type));
        return Fail(name, "not a program (its type: " +
                              (type.empty() ? "code " + std::to_string(program.Type) : type) + ")");
    }
    std::vector<std::string> keys = {"QUIT", "CLEAR"};
    for (const char *c = program.Name; *c; ++c)
        keys.push_back(std::string(1, *c));
    keys.push_back("ENTER");
    Press(keys);
}

// The keys in turn; the first the calculator does not take ends them.
void Commands::Press(const std::vector<std::string> &keys) {
    for (const std::string &key : keys) {
        Outcome pressed = PressKey(*ti86::KeyCode(key));
        if (pressed) continue;
        Fail(key, pressed.cause == Cause::Refused ? "not taken by the calculator"
                                                  : Words(pressed.cause, pressed.code));
        break;
    }
    EndConversation();
}

long Commands::WaitSeconds() const {
    return request_.wait < 0 ? DefaultWaitSeconds : request_.wait;
}

// What the calculator offers lands as get names it, a backup as -o or the time names it; a file
// in the way (whatever the case of its name, as DOS takes it) is left alone unless --force.
Naming Commands::NameOffer(const VarType &var, char *name, size_t size) {
    std::string file;
    if (var.Type == BackupType) {
        file = request_.output.empty() ? TimedBackupName() : request_.outputPath;
    } else {
        char varFile[PathMax];
        VarFileName(var, varFile, sizeof varFile, FileClash(var));
        file = varFile;
    }
    file = AsFound(file);
    snprintf(name, size, "%s", file.c_str());
    if (PlainFileAt(file) && !request_.force) return Naming::Skipped;
    AwaitKept(Shown(file));
    return Naming::Named;
}

// What cut the receiving short is told once it has ended.
void Commands::Landed(const Item &item) {
    host_.Stop();
    if (item.result != Result::Failed || item.cause == Cause::CannotWrite) Tell(item, "receive");
}

void Commands::GetOne(const VarType &var) {
    char name[PathMax];
    VarFileName(var, name, sizeof name, FileClash(var));
    std::string file = AsFound(name);
    if (PlainFileAt(file) && !request_.force) return Fail(Shown(file), Exists);
    AwaitKept(Shown(file));
    Outcome got = GetVariable(var);
    host_.Stop();
    Item item = got.items.front();
    item.path = AsFound(item.path);
    Tell(item, var.Name);
}

// False when the calculator holds no variable of the name as written.
bool Commands::GetNamedOne(const std::string &name, std::set<std::string> &got) {
    Outcome asked = GetNamed(name.c_str());
    host_.Stop();
    Item item = asked.items.front();
    if (item.cause == Cause::NoSuchVariable) return false;
    got.insert(item.name);
    Tell(item, name);
    return true;
}

void Commands::SendOne(const std::string &path) {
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
    if (!check.warning.empty()) reports_.Warn(path, check.warning);
    if (check.checksumWrong)
        reports_.Warn(path, "its checksum does not match its data; sent all the same");
    Outcome sent = SendFile(path.c_str());
    host_.Stop();
    if (!sent) Fail(path, Words(sent.items.front().cause, sent.items.front().code));
}

} // namespace apps
