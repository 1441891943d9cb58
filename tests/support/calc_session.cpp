/*
 * Runs the program against a virtual TI-86 on the emulated printer port, and prepares and inspects
 * the files around it. The constructor loads the calculator and attaches it; the click helpers
 * pass steps to the session and return it, so that calls chain. Run hands the program to the
 * session, while the file helpers work on the PC folder directly.
 */
#include "support/calc_session.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Low byte first, with anything above 16 bits dropped: 70000 (0x11170) is stored as 70 11. The
// checksum in VarFile is thereby taken modulo 65536.
void PutWord(Bytes &bytes, size_t word) {
    bytes.push_back(uint8_t(word));
    bytes.push_back(uint8_t(word >> 8));
}

fs::path Made(const fs::path &folder) {
    fs::create_directories(folder);
    return folder;
}

} // namespace

// Lays out a 53-byte header, the length of the entries, the entries and their checksum. The sum
// covers the entries alone, not the header or the length word.
Bytes VarFile(const std::vector<calc::Variable> &variables) {
    Bytes entries;
    for (const calc::Variable &v : variables) {
        // Counts the bytes from the next word to the end of the name: two for the data length, one
        // for the type, one for the name length, then the name. A two-letter name gives 6.
        PutWord(entries, v.name.size() + 4);
        PutWord(entries, v.data.size());
        entries.push_back(v.type);
        entries.push_back(uint8_t(v.name.size()));
        entries.insert(entries.end(), v.name.begin(), v.name.end());
        PutWord(entries, v.data.size());
        entries.insert(entries.end(), v.data.begin(), v.data.end());
    }
    std::string start = "**TI86**\x1A\x0A";
    Bytes file(start.begin(), start.end());
    file.resize(53, 0);
    PutWord(file, entries.size());
    file.insert(file.end(), entries.begin(), entries.end());
    size_t sum = 0;
    for (uint8_t byte : entries)
        sum += byte;
    PutWord(file, sum);
    return file;
}

// The old folder is saved before the body changes it, and the destructor goes back there. The
// current folder belongs to the whole process, so this affects every relative path meanwhile.
CalcSession::InFolder::InFolder(const fs::path &folder) : saved(fs::current_path()) {
    fs::current_path(Made(folder));
}

CalcSession::InFolder::~InFolder() { fs::current_path(saved); }

CalcSession::CalcSession(const std::vector<calc::Variable> &variables)
    : cwd_(dir_.Path() / "pc") {
    auto ti86 = std::make_unique<calc::VirtualTi86>(session_.clock(),
                                                    Made(dir_.Path() / "calc").string());
    // Names are collected first so that removing variables cannot disturb the list being walked.
    // Afterwards the calculator holds just the variables given.
    std::vector<std::string> samples;
    for (const calc::Variable &v : ti86->Variables())
        samples.push_back(v.name);
    for (const std::string &name : samples)
        ti86->Remove(name);
    for (const calc::Variable &v : variables)
        ti86->Put(v);
    // The plain pointer must be taken before the move, which leaves ti86 null; ownership goes to
    // the ports.
    calc_ = ti86.get();
    session_.machine().ports.Attach(1, 0x378, std::move(ti86), "virtual TI-86");
}

CalcSession::~CalcSession() = default;

Session &CalcSession::Update() { return session_.ClickCell(52, 23); }

// The first click is made without Ctrl and the others with it held. Rows count from 0 at screen
// row 9, so {0, 2} clicks rows 9 and 11; the list must not be empty.
Session &CalcSession::Select(const std::vector<int> &rows) {
    session_.ClickCell(50, 9 + rows.front());
    session_.CtrlDown();
    for (size_t i = 1; i < rows.size(); i++)
        session_.ClickCell(50, 9 + rows[i]);
    return session_.CtrlUp();
}

Session &CalcSession::SelectAll() {
    return session_.RightClick(Session::CellX(50), Session::CellY(9));
}

Session &CalcSession::Get() { return session_.ClickCell(39, 16); }

Session &CalcSession::Group() { return session_.ClickCell(39, 18); }

Session &CalcSession::Settle(std::function<void()> check) {
    return session_.Wait(SettleTicks).Then(std::move(check));
}

void CalcSession::Run() { session_.Run(dir_.Program()); }

std::string CalcSession::Text(int col, int row, int length) const {
    std::string text;
    for (int c = col; c < col + length; c++)
        text += char(session_.Cell(c, row));
    return text;
}

std::vector<std::string> CalcSession::PcFiles() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(PcDir()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as empty.
Bytes CalcSession::Read(const std::string &name) const {
    std::ifstream in(PcDir() / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// call returns.
void CalcSession::Write(const std::string &name, const Bytes &bytes) const {
    std::ofstream(PcDir() / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace testsupport
