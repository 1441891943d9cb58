// tarvik-ti86 as its users meet it: its own process behind a real pseudo-terminal, talked to by
// raw bytes and by the tarvik commands.
#include "tests/support/far_ti86.h"
#include "tests/support/program_run.h"
#include "tests/support/recorded_ti86.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ti86_session.h"
#include "tests/support/trace_reader.h"
#include "tests/support/wire_pc.h"
#include "ti86/backup.h"
#include "ti86/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// The PC's end of the pseudo-terminal, raw and unbuffered.
class Line {
  public:
    explicit Line(const std::string &path, speed_t speed = B115200) {
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios settings{};
        tcgetattr(fd_, &settings);
        cfmakeraw(&settings);
        cfsetspeed(&settings, speed);
        tcsetattr(fd_, TCSANOW, &settings);
    }
    ~Line() { close(fd_); }
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;

    // Writes all of bytes as fast as the terminal takes them.
    void Write(const Bytes &bytes) {
        for (size_t at = 0; at < bytes.size();) {
            ssize_t written = write(fd_, bytes.data() + at, bytes.size() - at);
            if (written > 0) at += size_t(written);
        }
    }
    // Writes what the terminal takes of bytes at once; how much that was.
    size_t Fill(const Bytes &bytes) {
        size_t taken = 0;
        for (ssize_t written; taken < bytes.size() && (written = write(fd_, bytes.data() + taken,
                                                                       bytes.size() - taken)) > 0;)
            taken += size_t(written);
        return taken;
    }
    // Writes what the terminal takes of bytes at once, and then the rest; the first part's size.
    size_t WriteNow(const Bytes &bytes) {
        size_t taken = Fill(bytes);
        Write(Bytes(bytes.begin() + long(taken), bytes.end()));
        return taken;
    }
    // Drops what has come and not been read, as a program opening the line does.
    void Flush() { tcflush(fd_, TCIFLUSH); }
    // What comes within the time given, up to count bytes.
    Bytes Read(size_t count, std::chrono::milliseconds within) {
        Bytes got;
        for (auto end = Clock::now() + within; got.size() < count && Clock::now() < end;) {
            uint8_t bytes[4096];
            ssize_t n = read(fd_, bytes, std::min(sizeof bytes, count - got.size()));
            if (n > 0)
                got.insert(got.end(), bytes, bytes + n);
            else
                std::this_thread::sleep_for(1ms);
        }
        return got;
    }

  private:
    int fd_ = -1;
};

// One whole packet from the calculator, or what came of it in time.
Bytes ReadPacket(Line &line) {
    Bytes packet = line.Read(4, 2000ms);
    if (packet.size() < 4) return packet;
    uint8_t command = packet[1];
    bool data = command == 0x06 || command == 0x15 || command == 0x36;
    if (!data) return packet;
    Bytes rest = line.Read(size_t(packet[2] | packet[3] << 8) + 2, 2000ms);
    packet.insert(packet.end(), rest.begin(), rest.end());
    return packet;
}

Bytes Pc(uint8_t command, uint16_t length = 0) {
    return {0x06, command, uint8_t(length), uint8_t(length >> 8)};
}

const Bytes Screen{0x06, 0x6D, 0x00, 0x00};
constexpr size_t ScreenAnswer = 4 + 4 + 1024 + 2; // ACK, then the screen's DATA

// A writer far ahead of the line is held back as a serial port holds it: the terminal takes some
// and then no more until the line has carried it, and the calculator sees what was written no
// sooner than the line carries it.
TEST(FarTi86Line, AWriterAheadOfTheLineIsHeldBack) {
    testsupport::TempDir calc;
    testsupport::FarTi86 ti86(calc.Str());
    ASSERT_NE(ti86.Path(), "");
    Line line(ti86.Path());
    Bytes ahead;
    for (int i = 0; i < 32 * 1024 / 4; i++) // packets the calculator does not answer
        ahead.insert(ahead.end(), {0x06, 0x92, 0x00, 0x00});
    auto start = Clock::now();
    EXPECT_LT(line.WriteNow(ahead), ahead.size());
    line.Write(Screen);
    Bytes answer = line.Read(ScreenAnswer, 10'000ms);
    auto took = Clock::now() - start;
    ASSERT_EQ(answer.size(), ScreenAnswer);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 6),
              (Bytes{0x86, 0x56, 0x00, 0x00, 0x86, 0x15}));
    constexpr auto ByteTime = std::chrono::nanoseconds(10'000'000'000 / 115200);
    EXPECT_GE(took, ByteTime * long(ahead.size() + Screen.size() + ScreenAnswer));
}

// The exchanges recorded with a real TI-86, replayed across the pseudo-terminal to one holding
// what it held: its answers are the real one's, byte for byte, and nothing more.
TEST(FarTi86Line, AnswersAsTheRecordedTi86Did) {
    testsupport::TempDir calc;
    {
        pc::VirtualClock clock;
        const ti86::Variable &a = testsupport::RecordedA();
        testsupport::CalculatorHolding(clock, calc.Path(), {{a.type, a.name, a.data}});
    }
    testsupport::FarTi86 ti86(calc.Str(), "free=" + std::to_string(testsupport::RecordedFree));
    ASSERT_NE(ti86.Path(), "");
    Line line(ti86.Path());
    for (const testsupport::Recording &recording : testsupport::RealTi86Recordings()) {
        SCOPED_TRACE(recording.what);
        for (const testsupport::RecordedStep &step : recording.steps) {
            line.Write(step.pc);
            // Anything more than the answer would open the next step's read.
            EXPECT_EQ(line.Read(step.answer.size(), 5000ms), step.answer);
        }
        EXPECT_EQ(line.Read(1, 200ms), Bytes{}) << "nothing after the last answer";
    }
}

// Data damaged on the line is asked for again, and taken when it comes whole.
TEST(FarTi86Line, AsksAgainForDataWithABadChecksum) {
    testsupport::TempDir calc;
    testsupport::FarTi86 ti86(calc.Str());
    ASSERT_NE(ti86.Path(), "");
    Line line(ti86.Path());
    line.Write(testsupport::PcPacket(0xC9, testsupport::PcVarHeader(3, 0x12, "NEW")));
    EXPECT_EQ(ReadPacket(line), testsupport::CalcAck(7));
    EXPECT_EQ(ReadPacket(line), (Bytes{0x86, 0x09, 0x0C, 0x00}));
    line.Write(Pc(0x56));
    const Bytes data = testsupport::PcPacket(0x15, {0x01, 0x00, 0x41});
    Bytes damaged = data;
    damaged[5] ^= 0x10;
    line.Write(damaged);
    EXPECT_EQ(ReadPacket(line), (Bytes{0x86, 0x5A, 0x00, 0x00}));
    line.Write(data);
    EXPECT_EQ(ReadPacket(line), testsupport::CalcAck(3));
    line.Write(Pc(0x92));
    EXPECT_EQ(ti86.Event(), "received NEW");
}

// A tarvik command started in the background; Kill ends it at once.
class Command {
  public:
    Command(const std::vector<std::string> &args, const std::string &link,
            const std::filesystem::path &folder) {
        std::vector<std::string> argv{TARVIK_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = testsupport::Launch(argv, folder, {{"TARVIK_LINK", link}});
    }
    ~Command() { Kill(); }
    Command(const Command &) = delete;
    Command &operator=(const Command &) = delete;
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

// How many of the packet (">REQ", "<VAR"...) or event its trace holds.
size_t Seen(const std::filesystem::path &trace, const std::string &what) {
    testsupport::Trace read = testsupport::ReadTrace(trace);
    std::vector<std::string> packets = read.Packets();
    return size_t(std::count(packets.begin(), packets.end(), what)) + read.Events(what).size();
}

// Waits up to ten seconds for the trace to hold more than count of what.
bool AwaitMore(const std::filesystem::path &trace, const std::string &what, size_t count) {
    for (int i = 0; i < 1000 && Seen(trace, what) <= count; i++)
        std::this_thread::sleep_for(10ms);
    return Seen(trace, what) > count;
}

// A command that died half-way leaves nothing in the next one's way: not its hold on the
// terminal, nor what it wrote or was sent, nor the exchange, which the calculator gives up. It
// is killed at a point of its exchange the calculator's trace shows; the next comes once the
// calculator has given up on it: a byte it sends just as the next flushes its input still
// reaches the next, as on a serial line (what a flush ends of a send is the test below).
TEST(FarTi86Line, ACommandKilledHalfWayLeavesItReadyForTheNext) {
    testsupport::TempDir dir;
    const std::filesystem::path folder = dir.Path() / "calc", trace = dir.Path() / "calc.trace";
    {
        ti86::Memory memory(folder);
        for (int i = 0; i < 60; i++)
            memory.Store({0x12, "P" + std::to_string(i), Bytes(20, uint8_t(i))});
        memory.Store({0x12, "BIG", Bytes(3000, 0x5A)});
    }
    // At a real calculator's pace, so the listing and BIG's data take most of a second.
    testsupport::FarTi86 ti86(folder.string(), "", 60, trace.string());
    ASSERT_NE(ti86.Path(), "");
    const std::string link = "lpt1=gray:" + ti86.Path() + "@115200";
    const std::map<std::string, std::string> env{{"TARVIK_LINK", link}, {"TARVIK_CALC_DIR", ""}};
    auto list = [&] {
        return testsupport::RunProgram(TARVIK_EXE, {"list", "--lpt", "1"}, dir.Path(), env);
    };
    testsupport::ProgramRun whole = list();
    ASSERT_EQ(whole.status, 0) << whole.err;
    struct Case {
        std::vector<std::string> command;
        std::string packet; // killed once the calculator has sent so many more of it
        size_t count;
    } cases[] = {{{"list", "--lpt", "1"}, "<VAR", 20},
                 {{"list", "--lpt", "1"}, "<VAR", 70},
                 {{"get", "BIG", "--lpt", "1", "--force"}, "<ACK", 2}}; // then BIG's data
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command[0] + " killed after " + std::to_string(c.count) + " " + c.packet);
        const size_t before = Seen(trace, c.packet), giveUps = Seen(trace, "giveup");
        Command killed(c.command, link, dir.Path());
        ASSERT_TRUE(AwaitMore(trace, c.packet, before + c.count - 1));
        killed.Kill();
        ASSERT_TRUE(AwaitMore(trace, "giveup", giveUps));
        testsupport::ProgramRun next = list();
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(next.out, whole.out);
    }
}

// A PC that flushes its input while the calculator sends, as a program opening the line does,
// ends that send: what follows the flush is at most what was on its way, not the rest of the
// packet, and the calculator takes the next request at once.
TEST(FarTi86Line, AFlushEndsWhatTheCalculatorWasSending) {
    testsupport::TempDir calc;
    testsupport::FarTi86 ti86(calc.Str(), "", 60); // the screen's data takes half a second
    ASSERT_NE(ti86.Path(), "");
    Line line(ti86.Path());
    line.Write(Screen);
    ASSERT_EQ(line.Read(100, 2000ms).size(), 100u);
    line.Flush();
    const size_t left = ScreenAnswer - 100;
    EXPECT_LT(line.Read(left, 300ms).size(), left / 2);
    line.Write(Screen);
    Bytes answer = line.Read(ScreenAnswer, 2000ms);
    ASSERT_EQ(answer.size(), ScreenAnswer);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 6),
              (Bytes{0x86, 0x56, 0x00, 0x00, 0x86, 0x15}));
}

// Its user's commands on standard input, its events on standard output, one a line, and the PC's
// side of each exchange across the pseudo-terminal.
const ti86::Variable Abc{0x12, "ABC", {0x01, 0x00, 0x41}};

// Its sample variables and ABC.
std::string WithAbc(const testsupport::TempDir &dir) {
    ti86::Memory(dir.Path()).Store(Abc);
    return dir.Str();
}

// A program that wrote far ahead of the line and went away is no part of the next one's
// conversation: the next program's opening (its flush of what it has not read) ends what the line
// still had to carry of it, and its first command is answered at once, at either rate. The junk
// is bytes the calculator takes without a word: an answer already on its way at the flush would
// reach the next program, as on a serial line.
class FarTi86AfterJunk : public ::testing::TestWithParam<unsigned> {};

TEST_P(FarTi86AfterJunk, TheNextCommandWorksAtTheFirstTry) {
    const unsigned baud = GetParam();
    testsupport::TempDir calc, pc;
    testsupport::FarTi86 ti86(WithAbc(calc));
    ASSERT_NE(ti86.Path(), "");
    {
        Line junk(ti86.Path(), baud == 9600 ? B9600 : B115200);
        Bytes bytes(256 * 1024, 0xFF); // more than a terminal takes before its writer waits
        ASSERT_LT(junk.Fill(bytes), bytes.size()) << "the terminal is full";
    }
    const std::string link =
        "lpt1=gray:" + ti86.Path() + (baud == 9600 ? "" : "@" + std::to_string(baud));
    testsupport::ProgramRun list =
        testsupport::RunProgram(TARVIK_EXE, {"list", "--lpt", "1"}, pc.Path(),
                                {{"TARVIK_LINK", link}, {"TARVIK_CALC_DIR", ""}});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("ABC"), std::string::npos) << list.out;
}

INSTANTIATE_TEST_SUITE_P(Bauds, FarTi86AfterJunk, ::testing::Values(9600u, 115200u),
                         [](const auto &info) { return std::to_string(info.param); });

class FarTi86Commands : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    testsupport::FarTi86 ti86{WithAbc(dir)};
    Line line{ti86.Path()};
};

TEST_F(FarTi86Commands, SendsWhatItIsToldToAndSaysSo) {
    ti86.Command("send ABC");
    EXPECT_EQ(ReadPacket(line),
              testsupport::CalcPacket(0x06, testsupport::PcVarHeader(3, 0x12, "ABC")));
    line.Write(Pc(0x56));
    line.Write(Pc(0x09));
    EXPECT_EQ(ReadPacket(line), testsupport::CalcAck(0));
    EXPECT_EQ(ReadPacket(line), testsupport::CalcPacket(0x15, Abc.data));
    line.Write(Pc(0x56));
    EXPECT_EQ(ReadPacket(line), (Bytes{0x86, 0x92, 0x00, 0x00}));
    line.Write(Pc(0x56));
    EXPECT_EQ(ti86.Event(), "sent ABC");
}

// Each variable of its own send that does not go across gets a line: one nobody answers before
// the calculator gives up, and one the PC skips.
TEST_F(FarTi86Commands, SaysWhatItsSendLeftBehind) {
    const Bytes offer = testsupport::CalcPacket(0x06, testsupport::PcVarHeader(3, 0x12, "ABC"));
    ti86.Command("send ABC");
    EXPECT_EQ(ReadPacket(line), offer);
    EXPECT_EQ(ti86.Event(), "not taken ABC (no answer)");

    ti86.Command("send ABC");
    EXPECT_EQ(ReadPacket(line), offer);
    line.Write(Pc(0x56));
    line.Write(testsupport::PcPacket(0x36, {0x02}));
    EXPECT_EQ(ReadPacket(line), testsupport::CalcAck(1));
    EXPECT_EQ(ReadPacket(line), (Bytes{0x86, 0x92, 0x00, 0x00}));
    line.Write(Pc(0x56));
    EXPECT_EQ(ti86.Event(), "skipped ABC");
}

TEST_F(FarTi86Commands, ABackupRestoredAndRefused) {
    ti86.Command("backup");
    Bytes header = ReadPacket(line);
    ASSERT_EQ(header.size(), 4u + 9 + 2);
    line.Write(Pc(0x56));
    line.Write(Pc(0x09));
    EXPECT_EQ(ReadPacket(line), testsupport::CalcAck(0));
    ti86::Backup backup;
    for (size_t i : {0, 1, 3}) {
        Bytes data = ReadPacket(line);
        ASSERT_GE(data.size(), 6u);
        backup.sections[i].assign(data.begin() + 4, data.end() - 2);
        line.Write(Pc(0x56));
    }
    EXPECT_EQ(Bytes(header.begin() + 4, header.end() - 2), backup.Header());
    EXPECT_EQ(ti86.Event(), "sent backup");

    auto restore = [&] {
        line.Write(testsupport::PcPacket(0x06, backup.Header()));
        EXPECT_EQ(ReadPacket(line), testsupport::CalcAck(9));
        return ReadPacket(line);
    };
    ti86.Command("refuse");
    std::this_thread::sleep_for(50ms); // as its user answers before the PC asks
    EXPECT_EQ(restore(), testsupport::CalcPacket(0x36, {0x01}));
    line.Write(Pc(0x56));
    EXPECT_EQ(restore(), (Bytes{0x86, 0x09, 0x0C, 0x00})) << "only the next one is refused";
    line.Write(Pc(0x56));
    for (const Bytes &section : backup.Sent()) {
        line.Write(testsupport::PcPacket(0x15, section));
        EXPECT_EQ(ReadPacket(line), testsupport::CalcAck(uint16_t(section.size())));
    }
    EXPECT_EQ(ti86.Event(), "restored");
}

TEST_F(FarTi86Commands, TellsOfKeysAndOfWhatItReceives) {
    for (uint16_t key : {0x76, 0x08, 0x28, 0x06}) {
        line.Write(Pc(0x87, key));
        EXPECT_EQ(ReadPacket(line), testsupport::CalcAck(0));
        EXPECT_EQ(ReadPacket(line), testsupport::CalcAck(0));
    }
    line.Write(testsupport::PcPacket(0x06, testsupport::PcVarHeader(2, 0x12, "NEW")));
    EXPECT_EQ(ReadPacket(line), testsupport::CalcAck(7));
    EXPECT_EQ(ReadPacket(line), (Bytes{0x86, 0x09, 0x0C, 0x00}));
    line.Write(Pc(0x56));
    line.Write(testsupport::PcPacket(0x15, {0x00, 0x00}));
    EXPECT_EQ(ReadPacket(line), testsupport::CalcAck(2));
    line.Write(Pc(0x92));
    EXPECT_EQ(ReadPacket(line), testsupport::CalcAck(0));
    for (const char *event : {"key QUIT", "key CLEAR", "key A", "key ENTER", "received NEW"})
        EXPECT_EQ(ti86.Event(), event);
}

TEST_F(FarTi86Commands, WhatItCannotDoGetsOneLineOnStandardError) {
    for (const char *command : {"dance", "send", "backup now", "send ABC NOPE"})
        ti86.Command(command);
    const std::string said = "tarvik-ti86: not a command: dance (send NAME..., backup, refuse)\n"
                             "tarvik-ti86: not a command: send (send NAME..., backup, refuse)\n"
                             "tarvik-ti86: not a command: backup now (send NAME..., backup, "
                             "refuse)\n"
                             "tarvik-ti86: no such variable: NOPE\n";
    for (auto end = Clock::now() + 5s; ti86.Errors().size() < said.size() && Clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ti86.Errors(), said);
    EXPECT_EQ(line.Read(1, 100ms), Bytes{}) << "nothing was sent";
    EXPECT_EQ(ti86.Event(100), "");
}

} // namespace
