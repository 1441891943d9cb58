// tarvik receive, restore, keys and run, run as a shell runs them, over a GrayLink across a
// pseudo-terminal to tarvik-ti86, whose user's commands are typed on its standard input: the
// same results as the program's own conversations against the built-in calculator; and the
// wire traces both ends write of every kind of conversation.
#include "cables/virtual_ti86.h"
#include "tests/support/far_ti86.h"
#include "tests/support/graylink_run.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "tests/support/trace_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::Abc;
using testsupport::Entry;
using testsupport::ProgramRun;
using testsupport::ReadBytes;
using testsupport::Str;
using testsupport::VarFile;
using testsupport::X;
using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

namespace {

struct OwnCommands : ::testing::Test {
    testsupport::TempDir dir;
    fs::path pc = dir.Path() / "pc";
    std::unique_ptr<testsupport::FarTi86> far;
    std::string farTrace; // where tarvik-ti86 writes its trace; none when empty

    OwnCommands() {
        fs::create_directories(pc);
        Start("calc", {X, Abc, Str});
    }

    // tarvik-ti86 on a calculator holding just these variables, its memory in folder.
    void Start(const std::string &folder, const std::vector<Entry> &variables,
               const std::string &faults = "") {
        far.reset(); // one calculator at a time on its folder
        fs::path calc = dir.Path() / folder;
        {
            pc::VirtualClock clock;
            cables::VirtualTi86 ti86(clock, calc.string());
            while (!ti86.Variables().empty())
                ti86.Remove(ti86.Variables().front().name);
            for (const Entry &v : variables)
                ti86.Put({v.type, v.name, v.data});
        }
        far = std::make_unique<testsupport::FarTi86>(calc.string(), faults, 0, farTrace);
        ASSERT_FALSE(far->Path().empty());
    }

    ProgramRun Tarvik(std::vector<std::string> args, testsupport::RunOptions options = {}) {
        args.insert(args.end(), {"--lpt", "1"});
        std::map<std::string, std::string> env{
            {"TARVIK_LINK", "lpt1=gray:" + far->Path()},
            {"TARVIK_CALC_FAULTS", ""},
            {"XDG_CONFIG_HOME", (dir.Path() / "config").string()}};
        return testsupport::RunProgram(TARVIK_EXE, args, pc, env, options);
    }

    // tarvik receive, the calculator's user starting the send once tarvik says it waits for it.
    ProgramRun Receive(std::vector<std::string> args, const std::string &command) {
        args.insert(args.begin(), {"receive", "--wait", "20"});
        testsupport::RunOptions options;
        options.watchErr = testsupport::StartWhenWaiting([&] { far->Command(command); });
        return Tarvik(args, options);
    }

    // Every event the calculator has printed by now.
    Names Events() {
        Names events;
        for (std::string e = far->Event(200); !e.empty(); e = far->Event(200))
            events.push_back(e);
        return events;
    }

    Names PcFiles() const { // hidden ones too
        Names names;
        for (const auto &entry : fs::directory_iterator(pc))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// As get names them: the later of two names that differ only in case gets ~1.
TEST_F(OwnCommands, NamesThatDifferOnlyInCaseEachLandInAFile) {
    const Entry upper{0x12, "AB", {1, 0, 'A'}}, mixed{0x12, "Ab", {1, 0, 'B'}};
    Start("cased", {upper, mixed});
    ProgramRun run = Receive({}, "send AB Ab");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "AB.86p\nAb~1.86p\n");
    EXPECT_EQ(ReadBytes(pc / "AB.86p"), VarFile({upper}));
    EXPECT_EQ(ReadBytes(pc / "Ab~1.86p"), VarFile({mixed}));
}

// A file whose name differs only in case is the file a name means to DOS: left alone, as any
// file in the way, unless --force.
TEST_F(OwnCommands, AFileOfTheNameInAnotherCaseIsInTheWay) {
    testsupport::WriteBytes(pc / "abc.86p", {1, 2, 3});
    ProgramRun run = Receive({}, "send ABC");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("tarvik: abc.86p: file exists (--force replaces it)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadBytes(pc / "abc.86p"), (Bytes{1, 2, 3}));
    EXPECT_EQ(PcFiles(), Names{"abc.86p"});
}

TEST_F(OwnCommands, ReceivesOneVariable) {
    ProgramRun run = Receive({}, "send ABC");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ABC.86p\n");
    EXPECT_EQ(ReadBytes(pc / "ABC.86p"), VarFile({Abc}));
    EXPECT_EQ(Events(), Names{"sent ABC"});
}

// Several into -d; one that is there already is skipped and reported, and the rest land.
TEST_F(OwnCommands, ReceivesSeveralAndSkipsAFileThatIsThere) {
    fs::create_directory(pc / "got");
    testsupport::WriteBytes(pc / "got" / "X.86n", {9});
    ProgramRun run = Receive({"-d", "got"}, "send X ABC STR");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "got/ABC.86p\ngot/STR.86s\n");
    EXPECT_NE(run.err.find("tarvik: got/X.86n: file exists (--force replaces it)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadBytes(pc / "got" / "X.86n"), Bytes{9});
    EXPECT_EQ(ReadBytes(pc / "got" / "STR.86s"), VarFile({Str}));
    run = Receive({"-d", "got", "--force"}, "send X");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(pc / "got" / "X.86n"), VarFile({X}));
}

// A file that cannot be written stops the calculator there (EXIT); the next send lands.
TEST_F(OwnCommands, AFileThatCannotBeWrittenStopsTheCalculator) {
    fs::create_directory(pc / "X.86n");
    ProgramRun run = Receive({}, "send X ABC");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("X.86n: cannot write"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(pc / "ABC.86p"));
    run = Receive({}, "send ABC");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(pc / "ABC.86p"), VarFile({Abc}));
}

TEST_F(OwnCommands, ABackupIsRestoredAndComesAgainByteForByte) {
    ProgramRun run = Receive({"-o", "one.86b"}, "backup");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "one.86b\n"); // as given
    ASSERT_EQ(Receive({"-o", "two.86b"}, "backup").status, 0);
    Bytes backup = ReadBytes(pc / "one.86b");
    EXPECT_EQ(ReadBytes(pc / "two.86b"), backup);

    Start("fresh", {});
    run = Tarvik({"restore", "one.86b"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "one.86b: restored\n");
    EXPECT_NE(run.err.find("the calculator's user must agree"), std::string::npos);
    EXPECT_EQ(Events(), Names{"restored"});
    ASSERT_EQ(Receive({"-o", "three.86b"}, "backup").status, 0);
    EXPECT_EQ(ReadBytes(pc / "three.86b"), backup);
}

TEST_F(OwnCommands, ABackupNamedByTheTime) {
    ProgramRun run = Receive({}, "backup");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.out.size(), std::string("backup-20261225-181502.86b\n").size()) << run.out;
    EXPECT_EQ(run.out.rfind("backup-", 0), 0u);
    EXPECT_TRUE(fs::exists(pc / run.out.substr(0, run.out.size() - 1)));
}

TEST_F(OwnCommands, ARefusedRestore) {
    ASSERT_EQ(Receive({"-o", "b.86b"}, "backup").status, 0);
    EXPECT_EQ(far->Event(), "sent backup");
    far->Command("refuse");
    ProgramRun run = Tarvik({"restore", "b.86b"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("tarvik: b.86b: refused on the calculator"), std::string::npos)
        << run.err;
    EXPECT_EQ(Events(), Names{});
}

// Refused before anything is sent: the calculator sees nothing.
TEST_F(OwnCommands, ABackupFileThatIsNotWholeIsRefused) {
    ASSERT_EQ(Receive({"-o", "b.86b"}, "backup").status, 0);
    Bytes cut = ReadBytes(pc / "b.86b");
    cut.resize(cut.size() - 1);
    testsupport::WriteBytes(pc / "cut.86b", cut);
    ProgramRun run = Tarvik({"restore", "cut.86b"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tarvik: cut.86b: not a whole backup (too short)\n");
    fs::create_directory(pc / "dir.86b");
    run = Tarvik({"restore", "dir.86b"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tarvik: dir.86b: is a directory\n");
}

// As other tools read it: what follows its sum is said and left out, and the backup restored.
TEST_F(OwnCommands, ABackupWithBytesAfterItsEndIsRestored) {
    ASSERT_EQ(Receive({"-o", "b.86b"}, "backup").status, 0);
    Bytes longer = ReadBytes(pc / "b.86b");
    longer.push_back(0);
    testsupport::WriteBytes(pc / "longer.86b", longer);
    ProgramRun run = Tarvik({"restore", "longer.86b"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "longer.86b: restored\n");
    EXPECT_NE(run.err.find("tarvik: longer.86b: what follows its end is ignored\n"),
              std::string::npos)
        << run.err;
}

TEST_F(OwnCommands, KeysArriveInTheOrderSent) {
    ProgramRun run = Tarvik({"keys", "QUIT", "CLEAR", "a", "0x06"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Events(), (Names{"key QUIT", "key CLEAR", "key a", "key ENTER"}));
    run = Tarvik({"run", "abc"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Events(), (Names{"key QUIT", "key CLEAR", "key A", "key B", "key C", "key ENTER"}))
        << "its name as the calculator holds it";
}

// run finds the program as the other commands find a variable, and starts nothing else.
TEST_F(OwnCommands, RunStartsOnlyAProgramItFinds) {
    struct Case {
        const char *name, *said;
    } cases[] = {{"NOPE", "tarvik: NOPE: no such variable\n"},
                 {"X", "tarvik: X: not a program (its type: Number)\n"},
                 {"str", "tarvik: str: not a program (its type: String)\n"}};
    for (const Case &c : cases) {
        ProgramRun run = Tarvik({"run", c.name});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, c.said);
        EXPECT_EQ(Events(), Names{}) << "no key pressed";
    }
}

TEST_F(OwnCommands, AnUnknownKeyIsAUsageError) {
    ProgramRun run = Tarvik({"keys", "ENTR"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("'ENTR' is no key; the keys: RIGHT LEFT UP"), std::string::npos);
}

// Under each fault: no file (not even a hidden half-written one), an honest failure, and the
// next try works.
TEST_F(OwnCommands, AFaultLeavesNoFileAndTheNextTryWorks) {
    for (const char *faults : {"corrupt=21", "silent-after=27"}) {
        SCOPED_TRACE(faults);
        Start("calc", {X, Abc, Str}, faults);
        ProgramRun run = Receive({}, "send ABC");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("tarvik: receive: ABC: "), std::string::npos) << run.err;
        EXPECT_EQ(PcFiles(), Names{});
        Start("calc", {X, Abc, Str});
        run = Receive({}, "send ABC");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadBytes(pc / "ABC.86p"), VarFile({Abc}));
        fs::remove(pc / "ABC.86p");
    }
}

// A backup is no variable file to walk entry by entry.
TEST_F(OwnCommands, SendLeavesABackupToRestore) {
    ASSERT_EQ(Receive({"-o", "b.86b"}, "backup").status, 0);
    ProgramRun run = Tarvik({"send", "b.86b"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tarvik: b.86b: a backup (tarvik restore puts it back)\n");
    EXPECT_EQ(far->Event(), "sent backup");
    EXPECT_EQ(Events(), Names{});
}

// The wire traces of both ends, as a script reads them: each line in the documented form,
// times in order, the conversation's packets in its order, and the same packets on the PC's
// side as on the calculator's.
struct Traces : OwnCommands {
    fs::path pcTrace = dir.Path() / "pc.trace", calcTrace = dir.Path() / "calc.trace";

    Traces() {
        farTrace = calcTrace.string();
        Start("calc", {X, Abc, Str});
    }

    // A packet line without its time.
    static std::string Packet(const testsupport::TraceLine &line) {
        std::string text = line.mark + line.machine + " " + line.name;
        for (const auto &[key, value] : line.fields)
            text += " " + key + "=" + value;
        return text;
    }

    static Names PacketLines(const testsupport::Trace &trace) {
        Names packets;
        for (const testsupport::TraceLine &line : trace.lines)
            if (line.mark != '!') packets.push_back(Packet(line));
        return packets;
    }

    static void ExpectReadable(const testsupport::Trace &trace) {
        EXPECT_EQ(trace.unreadable, Names{});
        for (size_t i = 1; i < trace.lines.size(); i++)
            EXPECT_LE(trace.lines[i - 1].ms, trace.lines[i].ms);
    }
};

TEST_F(Traces, EveryConversationOnBothEnds) {
    const std::string listing = ">REQ <ACK <DATA >ACK <VAR >ACK <VAR >ACK <VAR >ACK <EOT >ACK";
    const std::string request = " >REQ <ACK <VAR >ACK >CTS <ACK <DATA >ACK";
    struct Case {
        Names args;
        std::string calcUser; // what the calculator's user starts, for receive
        std::string packets;
    } cases[] = {
        {{}, "send ABC", "<VAR >ACK >CTS <ACK <DATA >ACK <EOT >ACK"},
        {{"-o", "b.86b"}, "backup", "<VAR >ACK >CTS <ACK <DATA >ACK <DATA >ACK <DATA >ACK"},
        {{"restore", "b.86b"}, "", ">VAR <ACK <CTS >ACK >DATA <ACK >DATA <ACK >DATA <ACK"},
        {{"list"}, "", listing},
        {{"get", "ABC"}, "", request.substr(1)}, // asked by name, without a listing
        {{"group", "g", "ABC", "STR"}, "", listing + request + request},
        {{"send", "X.86n"}, "", ">RTS <ACK <CTS >ACK >DATA <ACK >EOT"},
        {{"shot", "s.png"}, "", ">SCR <ACK <DATA >ACK"},
        {{"keys", "QUIT"}, "", ">CMD <ACK <ACK"},
    };
    testsupport::WriteBytes(pc / "X.86n", VarFile({X}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? c.calcUser : c.args[0]);
        fs::remove(calcTrace);
        Start("calc", {X, Abc, Str});
        Names args = c.args;
        args.insert(args.end(), {"--force", "--trace", pcTrace.string()});
        ProgramRun run = c.calcUser.empty() ? Tarvik(args) : Receive(args, c.calcUser);
        EXPECT_EQ(run.status, 0) << run.err;
        testsupport::Trace onPc = testsupport::ReadTrace(pcTrace);
        // The calculator takes the last bytes a little after the PC has let them go.
        testsupport::Trace onCalc;
        for (int i = 0; i < 500 && onCalc.Packets().size() < onPc.Packets().size(); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            onCalc = testsupport::ReadTrace(calcTrace);
        }
        ExpectReadable(onPc);
        ExpectReadable(onCalc);
        std::string packets;
        for (const std::string &p : onPc.Packets())
            packets += (packets.empty() ? "" : " ") + p;
        EXPECT_EQ(packets, c.packets);
        EXPECT_EQ(PacketLines(onPc), PacketLines(onCalc));
        ASSERT_EQ(onPc.Events("open").size(), 1u);
        EXPECT_EQ(onPc.Events("open")[0].fields["cable"], "GrayLink " + far->Path());
        for (const testsupport::TraceLine &line : onPc.lines)
            EXPECT_NE(line.fields.count("sum") ? line.fields.at("sum") : "ok", "bad");
    }
}

// Where the link failed: the packet, byte, bit and line of a time-out, a damaged packet's sum.
TEST_F(Traces, AFaultShowsWhereTheLinkFailed) {
    struct Case {
        const char *faults;
        std::string packets; // the first ones
        std::string timeout; // the time-out's words, but for how long it took
    } cases[] = {
        {"absent", ">REQ", "way=< packet=ACK byte=1/? bit=0 line=any awaits=pull"},
        // It stops after the first byte of its ACK: 11 bytes of the request, then one.
        {"silent-after=12", ">REQ <", "way=< packet=ACK byte=2/? bit=0 line=any awaits=pull"},
        {"corrupt=10", ">REQ <ACK <DATA", ""}, // a byte of the free memory's data
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.faults);
        fs::remove(calcTrace);
        Start("calc", {X, Abc, Str}, c.faults);
        ProgramRun run = Tarvik({"list", "--trace", pcTrace.string()});
        EXPECT_EQ(run.status, 1);
        testsupport::Trace trace = testsupport::ReadTrace(pcTrace);
        ExpectReadable(trace);
        std::string packets;
        for (const std::string &p : trace.Packets())
            packets += (packets.empty() ? "" : " ") + p;
        EXPECT_TRUE(packets.starts_with(c.packets)) << packets;
        std::vector<testsupport::TraceLine> timeouts = trace.Events("timeout");
        if (c.timeout.empty()) {
            EXPECT_EQ(timeouts.size(), 0u);
            EXPECT_EQ(trace.lines[3].fields["sum"], "bad");
            continue;
        }
        ASSERT_EQ(timeouts.size(), 1u);
        std::map<std::string, std::string> fields = timeouts[0].fields;
        EXPECT_TRUE(fields["after"].starts_with("4.") && fields["after"].ends_with("s"))
            << fields["after"]; // of the 4 s allowed
        fields.erase("after");
        std::string words;
        for (const char *key : {"way", "packet", "byte", "bit", "line", "awaits"})
            words += (words.empty() ? "" : " ") + std::string(key) + "=" + fields[key];
        EXPECT_EQ(words, c.timeout);
        EXPECT_EQ(fields.size(), 6u);
    }
}

// A data packet the calculator took damaged goes again: the trace shows its ERR and the resend
// (on both ends, for the fault damages the byte inside the calculator, past its end's trace).
TEST_F(Traces, AResendIsAnEvent) {
    testsupport::WriteBytes(pc / "X.86n", VarFile({X}));
    fs::remove(calcTrace);
    Start("calc", {X, Abc, Str}, "garble=20"); // a byte of X's data
    ProgramRun run = Tarvik({"send", "X.86n", "--trace", pcTrace.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    testsupport::Trace onPc = testsupport::ReadTrace(pcTrace);
    ExpectReadable(onPc);
    EXPECT_EQ(onPc.Packets(),
              (Names{">RTS", "<ACK", "<CTS", ">ACK", ">DATA", "<ERR", ">DATA", "<ACK", ">EOT"}));
    std::vector<testsupport::TraceLine> resends = onPc.Events("resend");
    ASSERT_EQ(resends.size(), 1u);
    EXPECT_EQ(resends[0].fields["packet"], "DATA");
    EXPECT_EQ(resends[0].fields["try"], "1");
    testsupport::Trace onCalc;
    for (int i = 0; i < 500 && onCalc.Packets().size() < onPc.Packets().size(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        onCalc = testsupport::ReadTrace(calcTrace);
    }
    EXPECT_EQ(PacketLines(onPc), PacketLines(onCalc));
}

} // namespace
