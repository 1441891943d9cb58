// The byte cables' port, the GrayLink on a tty, and the program talking across a real
// pseudo-terminal to tarvik-ti86 as it talks to the built-in calculator.
#include "apps/ti86-pty/pty_ti86.h"
#include "cables/byte_cable.h"
#include "cables/graylink.h"
#include "cables/tty.h"
#include "parallel/calc.h"
#include "state/state.h"
#include "tests/support/far_ti86.h"
#include "tests/support/link_rig.h"
#include "tests/support/pty.h"
#include "tests/support/ti86_session.h"
#include "ti86/memory.h"
#include "wiring/calc_faults.h"
#include "wiring/links.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace button = testsupport::button;

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::CalcSession;
using testsupport::FarTi86;
using testsupport::Pty;

// A cable whose far end is the test: what the program sent, what it flushed, what comes back.
struct FakeTransport : cables::ByteTransport {
    // Bytes only pile up here. Nothing moves to flushed until Flush is called, so a test can tell
    // what the port handed over from what it let go.
    bool Write(const uint8_t *bytes, size_t count) override {
        written.insert(written.end(), bytes, bytes + count);
        return true;
    }
    // Copies everything written since the start, not just what is new, so flushed keeps growing:
    // after a full packet and one more byte it holds PacketBytes + 1 bytes, not 1.
    bool Flush() override {
        flushed = written;
        flushes++;
        return true;
    }
    // Hands over at most max bytes from the front of coming and erases them, so each byte is
    // delivered once and in order. With nothing in coming it returns 0 at once and does not wait.
    size_t Read(uint8_t *bytes, size_t max) override {
        size_t count = std::min(max, coming.size());
        std::copy(coming.begin(), coming.begin() + long(count), bytes);
        coming.erase(coming.begin(), coming.begin() + long(count));
        return count;
    }
    std::string Describe() const override { return "fake cable"; }

    Bytes written, flushed, coming;
    int flushes = 0;
};

struct BytePort : ::testing::Test {
    // Members are initialised before this body runs, so cable already points at the transport. The
    // unique_ptr made here takes ownership, and the machine in rig then holds the port. The tests
    // keep only the bare pointer, which they must not delete or use after the port is gone.
    BytePort() {
        auto port = std::make_unique<cables::ByteCablePort>(
            rig.clock, std::unique_ptr<FakeTransport>(cable), false);
        rig.machine.ports.Attach(1, testsupport::LinkRig::Lpt1, std::move(port), "fake cable");
        // Out and In are globals that the program's own link routines use as port addresses: data
        // at the base, status one above it. They must match the base given to Attach, or ToCalc
        // and FromCalc would talk to another port.
        Out = testsupport::LinkRig::Lpt1;
        In = testsupport::LinkRig::Lpt1 + 1;
    }
    testsupport::LinkRig rig;
    FakeTransport *cable = new FakeTransport;
};

TEST_F(BytePort, WhatTheProgramSendsGoesOutWhenItTurnsToListen) {
    for (uint8_t byte : {0x06, 0x68, 0x00, 0x00})
        ToCalc(int8_t(byte));
    EXPECT_EQ(cable->written, (Bytes{0x06, 0x68, 0x00, 0x00}));
    // Four bytes are fewer than PacketBytes and the test has not moved the clock, so neither of
    // the other reasons to flush applies yet.
    EXPECT_TRUE(cable->flushed.empty()) << "a packet in progress is not cut into pieces";
    // The answer is laid out only after the sending, as a real one would come. Bytes already
    // waiting when an exchange starts may be dropped, as a later test shows.
    cable->coming = {0x86, 0x56, 0x00, 0x00};
    Bytes answer;
    // The first FromCalc is what makes the port flush. All four bytes must then come back in order
    // without the routine giving up.
    for (int i = 0; i < 4; i++)
        answer.push_back(FromCalc());
    EXPECT_EQ(cable->flushed, (Bytes{0x06, 0x68, 0x00, 0x00}));
    EXPECT_EQ(answer, (Bytes{0x86, 0x56, 0x00, 0x00}));
    EXPECT_EQ(TimedOut, 0);
}

TEST_F(BytePort, APacketsWorthOrALongPauseSendsWithoutWaitingToListen) {
    // The byte that completes the packet sends it, with no FromCalc and no move of the clock by
    // the test.
    for (size_t i = 0; i < cables::ByteCablePort::PacketBytes; i++)
        ToCalc(int8_t(i));
    EXPECT_EQ(cable->flushed.size(), cables::ByteCablePort::PacketBytes);
    // One byte more starts a new batch, which is too short to go out by its size.
    ToCalc(0x55);
    rig.clock.Advance(cables::ByteCablePort::HoldMicros);
    // The value 3 leaves both lines released, so this write adds no bit to the data. It only
    // brings the program back to the port after the pause, and the held byte goes out.
    rig.machine.Out(uint16_t(Out), 3); // the program busy with its lines, not listening
    EXPECT_EQ(cable->flushed.size(), cables::ByteCablePort::PacketBytes + 1);
}

// The program's last byte of a conversation, when it then waits for the user.
TEST_F(BytePort, WhatIsHeldGoesOutOnceTheProgramWaitsForInput) {
    ToCalc(0x06);
    EXPECT_TRUE(cable->flushed.empty());
    // No port access is made here: asking for input is enough to push out the held byte.
    rig.machine.PollInput();
    EXPECT_EQ(cable->flushed, (Bytes{0x06}));
}

TEST_F(BytePort, NothingFromTheCableIsATimeOut) {
    ToCalc(0x06);
    FromCalc();
    EXPECT_EQ(TimedOut, 1);
    // TimedOut is a global that stays set until someone clears it, so the test resets it by hand
    // before the next read.
    TimedOut = 0;
    // No ToCalc comes between the two reads, so the byte still belongs to the same exchange and is
    // kept. The next test shows the other case.
    cable->coming = {0x42};
    EXPECT_EQ(FromCalc(), 0x42) << "a late byte is still taken";
}

// An answer that came too late, after the program gave up, is no part of its next exchange.
TEST_F(BytePort, WhatCameWhileTheProgramWasAwayIsDropped) {
    ToCalc(0x06);
    FromCalc();
    ASSERT_EQ(TimedOut, 1);
    TimedOut = 0;
    // These two bytes are the late answer. They lie in the cable before the new exchange begins,
    // and the clock is moved just past GiveUpMicros to count as the program having been away.
    cable->coming = {0x86, 0x56};
    rig.clock.Advance(ti86::Calculator::GiveUpMicros + 1);
    ToCalc(0x06);
    // Added after ToCalc has started the new exchange, so it counts as the new answer. Reading
    // 0x42 first shows that 0x86 and 0x56 were thrown away; had they been kept, FromCalc would
    // return 0x86.
    cable->coming.push_back(0x42);
    EXPECT_EQ(FromCalc(), 0x42);
}

// A cable whose line carries a byte a millisecond on the rig's clock, and whose calculator
// answers ACK a little after the last byte reached it.
struct SlowLine : FakeTransport {
    static constexpr uint64_t ByteMicros = 1000, AnswerMicros = 10'000;
    explicit SlowLine(pc::VirtualClock &clock) : clock(clock) {}

    bool Write(const uint8_t *bytes, size_t count) override {
        reachedAt = std::max(reachedAt, clock.Micros()) + count * ByteMicros;
        return FakeTransport::Write(bytes, count);
    }
    size_t Unsent() const override {
        uint64_t now = clock.Micros();
        return reachedAt > now ? size_t((reachedAt - now + ByteMicros - 1) / ByteMicros) : 0;
    }
    size_t Read(uint8_t *bytes, size_t max) override {
        if (!written.empty() && clock.Micros() >= reachedAt + AnswerMicros && !answered) {
            answered = true;
            coming = {0x86, 0x56, 0x00, 0x00};
        }
        return FakeTransport::Read(bytes, max);
    }
    void Wait(uint64_t micros) override { clock.Advance(std::min(micros, ByteMicros / 4)); }

    pc::VirtualClock &clock;
    uint64_t reachedAt = 0;
    bool answered = false;
};

// A packet that takes the line longer than the program waits for an answer: the port holds the
// program's bits while the line has more than a little on its way, so the program's wait for
// the answer begins about when its last byte has reached the calculator.
TEST(BytePortOnASlowLine, TheWaitForAnAnswerBeginsWhenThePacketIsAcross) {
    testsupport::LinkRig rig;
    auto *line = new SlowLine(rig.clock);
    rig.machine.ports.Attach(
        1, testsupport::LinkRig::Lpt1,
        std::make_unique<cables::ByteCablePort>(rig.clock, std::unique_ptr<SlowLine>(line), false),
        "slow cable");
    Out = testsupport::LinkRig::Lpt1;
    In = testsupport::LinkRig::Lpt1 + 1;
    Bytes data(6000, 0xA5); // 6 s on the line; the program waits 4 s
    uint64_t start = rig.clock.Micros();
    DPacket(0x15, uint16_t(data.size()));
    SendBytes(data.data(), uint16_t(data.size()));
    EXPECT_LE(line->Unsent(), cables::ByteCablePort::MostAhead + 1); // and the byte let go
    EXPECT_GE(rig.clock.Micros() - start,
              (4 + data.size() + 2 - cables::ByteCablePort::MostAhead - 1) * SlowLine::ByteMicros);
    EXPECT_EQ(PacketType(), 0x56);
    EXPECT_EQ(TimedOut, 0);
    EXPECT_EQ(line->written.size(), 4 + data.size() + 2);
}

TEST(GrayLinkTty, RawExclusiveAtItsBaudAndPutBackAtTheEnd) {
    Pty pty;
    termios before = pty.Settings();
    for (unsigned baud : {9600u, 115200u}) {
        std::unique_ptr<cables::ByteTransport> gray = cables::OpenGrayLink(pty.path, baud).port;
        ASSERT_NE(gray, nullptr);
        termios raw = pty.Settings();
        EXPECT_EQ(cfgetospeed(&raw), baud == 9600 ? B9600 : B115200);
        EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), unsigned(CS8));
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(raw.c_oflag & OPOST, 0u);
        EXPECT_TRUE(pty.Exclusive());
        EXPECT_EQ(gray->Describe(),
                  "GrayLink " + pty.path + (baud == 9600 ? "" : " at 115200 baud"));

        uint8_t out[] = {0x06, 0x68, 0x0A};
        gray->Write(out, 3);
        uint8_t seen[8];
        EXPECT_EQ(read(pty.master, seen, sizeof seen), -1) << "held until flushed";
        gray->Flush();
        ASSERT_EQ(read(pty.master, seen, sizeof seen), 3);
        EXPECT_EQ(Bytes(seen, seen + 3), Bytes(out, out + 3));
        ASSERT_EQ(write(pty.master, "\x86\x56\x0d\x0a", 4), 4);
        usleep(1000);
        uint8_t in[8];
        ASSERT_EQ(gray->Read(in, sizeof in), 4u);
        EXPECT_EQ(Bytes(in, in + 4), (Bytes{0x86, 0x56, 0x0D, 0x0A})) << "no byte changed";
        gray.reset();
        termios after = pty.Settings();
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
        EXPECT_FALSE(pty.Exclusive());
    }
}

// What the tty took is counted as on its way at the slower of the serial line and a real
// calculator's wire, a pty's own count being always 0.
TEST(GrayLinkTty, WhatItTookIsOnItsWayAtTheLinesPaceOrTheCalculatorsIfSlower) {
    using namespace std::chrono;
    struct Case {
        unsigned baud;
        nanoseconds byte;
    } cases[] = {{9600, nanoseconds(10'000'000'000 / 9600)},
                 {115200, microseconds(8 * ti86::Calculator::RealBitMicros)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.baud);
        Pty pty;
        auto gray = cables::OpenGrayLink(pty.path, c.baud).port;
        ASSERT_NE(gray, nullptr);
        constexpr size_t Count = 200;
        Bytes bytes(Count, 0x55);
        auto before = steady_clock::now();
        gray->Write(bytes.data(), bytes.size());
        gray->Flush();
        auto flushed = steady_clock::now();
        usleep(20'000);
        auto asked = steady_clock::now();
        size_t unsent = gray->Unsent();
        auto answered = steady_clock::now();
        // Added rather than taken away, so a machine slow enough for all to have gone still
        // gets a bound.
        EXPECT_GE(unsent + size_t((answered - before) / c.byte) + 1, Count);
        EXPECT_LE(unsent + size_t((asked - flushed) / c.byte), Count + 1);
    }
}

TEST(GrayLinkTty, ACableThatCannotBeUsedSaysWhy) {
    struct Case {
        std::string path;
        unsigned baud;
        std::string error, fix;
    };
    testsupport::TempDir dir;
    dir.File("plain");
    // The last case fails twice over, since /dev/null is no serial port either. The expected
    // answer names the baud rate, so that complaint must win over the one about the device.
    for (const Case &c : {Case{"/nonexistent/ttyUSB9", 9600, "no such device", "plug"},
                          Case{(dir.Path() / "plain").string(), 9600, "not a serial port", ""},
                          Case{"/dev/null", 12345, "no such baud rate: 12345", "115200"}}) {
        SCOPED_TRACE(c.path);
        cables::Opening<cables::ByteTransport> opening = cables::OpenGrayLink(c.path, c.baud);
        EXPECT_EQ(opening.port, nullptr);
        EXPECT_EQ(opening.problem.cause, c.error);
        // The cause must match in full, but the fix is only searched for a telling word, so its
        // wording can change around it.
        EXPECT_NE(opening.problem.fix.find(c.fix), std::string::npos) << opening.problem.fix;
    }
}

TEST(GrayLinkTty, ATtyTheUserMayNotOpenNamesTheDialoutGroup) {
    // Permission bits do not stop root, so the open below would succeed and the test would mean
    // nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root may open any tty";
    Pty pty;
    // Mode 0 takes the right to open away even from the owner, which is the user running the test.
    // The master is already open and is not affected.
    ASSERT_EQ(chmod(pty.path.c_str(), 0), 0);
    cables::Opening<cables::ByteTransport> opening = cables::OpenGrayLink(pty.path, 9600);
    EXPECT_EQ(opening.port, nullptr);
    EXPECT_EQ(opening.problem.cause, "permission denied");
    EXPECT_NE(opening.problem.fix.find("sudo usermod -aG dialout $USER"), std::string::npos);
}

// Root passes the tty's exclusivity; the lock holds for everyone, until the first lets go.
TEST(GrayLinkTty, ASecondProgramOnTheSameTtyIsToldItIsBusy) {
    Pty pty;
    std::unique_ptr<cables::ByteTransport> first = cables::OpenGrayLink(pty.path, 9600).port;
    ASSERT_NE(first, nullptr);
    // The first cable is still alive in its unique_ptr, so this open meets the lock. Letting that
    // pointer go earlier would make the second open succeed.
    cables::Opening<cables::ByteTransport> second = cables::OpenGrayLink(pty.path, 9600);
    EXPECT_EQ(second.port, nullptr);
    EXPECT_EQ(second.problem.cause, "busy, held by another program");
    EXPECT_EQ(second.problem.fix, "close the other program that has it open");
    first.reset();
    EXPECT_NE(cables::OpenGrayLink(pty.path, 9600).port, nullptr);
}

// What a signal handler calls before the program ends: the tty as it was found, though the
// cable still holds it.
TEST(GrayLinkTty, TheFoundSettingsGoBackOnEveryTtyHeld) {
    // Declared before the cables, so the terminals are destroyed after them and still exist when
    // the cables close.
    Pty first, second;
    termios before = first.Settings();
    auto one = cables::OpenGrayLink(first.path, 9600).port;
    auto two = cables::OpenGrayLink(second.path, 115200).port;
    ASSERT_TRUE(one && two);
    // Shows that opening really changed the settings. Without this, finding the old ones
    // afterwards would prove nothing.
    ASSERT_NE(first.Settings().c_lflag, before.c_lflag);
    cables::RestoreOpenTtys();
    // Both cables are still held by one and two here, so what is seen is the work of
    // RestoreOpenTtys and not of their destructors. The settings in before come from the first
    // terminal only, but both are new and start out alike.
    for (const Pty *pty : {&first, &second}) {
        EXPECT_FALSE(pty->Exclusive()) << "the next program may open it";
        termios after = pty->Settings();
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    }
}

// One scenario against the built-in calculator or tarvik-ti86 across a pty, with the same
// variables and faults.
enum class Far { BuiltIn, Pty };

// What one run leaves behind: both folders as file names with their contents, and the screen text.
// Two runs are alike when all three are equal.
struct Outcome {
    std::map<std::string, Bytes> pc, calc;
    std::string pane; // the calculator's half of the screen at the end
};

// A directory is listed in no fixed order. The map sorts by name, so two folders with the same
// files compare equal.
std::map<std::string, Bytes> Files(const fs::path &folder) {
    std::map<std::string, Bytes> files;
    for (const auto &entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = testsupport::ReadBytes(entry.path());
    return files;
}

// One row of the table below. Play calls the script once for each kind of calculator, so it must
// not keep state from one run to the next. The defaults let a row leave out faults and files.
struct Scenario {
    const char *what;
    std::function<void(CalcSession &)> script;
    std::string faults = "";
    std::map<std::string, Bytes> pcFiles = {};
};

// Sets up the same session for either calculator, lets the script drive it, and collects the
// result. Only the branch on far differs, so a difference between two outcomes comes from the
// calculator or the way it is reached.
Outcome Play(Far far, const Scenario &scenario) {
    using testsupport::Abc, testsupport::L1, testsupport::X;
    CalcSession c({X, L1, Abc, {0x12, "BIG", Bytes(3000, 0x5A)}});
    for (const auto &[name, bytes] : scenario.pcFiles)
        c.Write(name, bytes);
    // Declared outside the branch because the far calculator must go on answering until Run has
    // returned. It comes after c, whose folder it works on, and so is destroyed before it.
    std::unique_ptr<FarTi86> ti86;
    std::ostringstream errors;
    if (far == Far::BuiltIn) {
        // Loaded from its folder as the far one is, so its variables come in the same order.
        auto builtIn = std::make_unique<cables::VirtualTi86>(c.session().clock(), c.CalcDir());
        // Must come before the calculator is moved into Attach, which leaves builtIn empty. The
        // far one gets the same fault text unparsed, when it is started.
        builtIn->SetFaults(wiring::ParseFaults(scenario.faults, errors));
        c.session().machine().ports.Attach(1, 0x378, std::move(builtIn), "virtual TI-86");
    } else {
        ti86 = std::make_unique<FarTi86>(c.CalcDir().string(), scenario.faults);
        EXPECT_NE(ti86->Path(), "");
        wiring::LinkSetting setting;
        setting.messages = &errors;
        setting.plan =
            wiring::ParseLinkPlan("lpt1=gray:" + ti86->Path() + "@115200", "test", errors);
        wiring::WireLinks(c.session().machine(), wiring::Pace::Fast,
                          setting); // the built-in one is gone
    }
    Outcome outcome;
    scenario.script(c);
    c.Settle([&] {
        // Text is taken from column 41 for 40 columns on each of 25 rows, which is columns 41 to
        // 80, the right half of the screen.
        for (int row = 1; row <= 25; row++)
            outcome.pane += c.Text(41, row, 40) + "\n";
    });
    c.Run();
    if (ti86) {
        // The far calculator is stopped before the folders are read, so a file it might still be
        // writing is not caught half done.
        EXPECT_TRUE(ti86->Stop(SIGTERM)) << "ends cleanly";
    }
    EXPECT_EQ(errors.str(), "");
    outcome.pc = Files(c.PcDir());
    outcome.calc = Files(c.CalcDir());
    return outcome;
}

class AcrossAPty : public ::testing::TestWithParam<Scenario> {};

// The built-in run supplies the expected result, so a new scenario needs only a script and no
// expected values of its own.
TEST_P(AcrossAPty, AsWithTheBuiltInCalculator) {
    Outcome builtIn = Play(Far::BuiltIn, GetParam());
    Outcome far = Play(Far::Pty, GetParam());
    EXPECT_EQ(far.pane, builtIn.pane);
    EXPECT_EQ(far.pc, builtIn.pc);
    EXPECT_EQ(far.calc, builtIn.calc);
}

void GetAll(CalcSession &c) {
    c.Update();
    c.SelectAll();
    c.Get();
}

// The files to send are those Play wrote to the PC side from pcFiles, so no Update comes first as
// it does in GetAll.
void SendAll(CalcSession &c) {
    c.session().RightClick(button::LocalList).Click(button::Send);
}

INSTANTIATE_TEST_SUITE_P(
    Graylink, AcrossAPty,
    ::testing::Values(
        Scenario{"list", [](CalcSession &c) { c.Update(); }},
        Scenario{"get one",
                 [](CalcSession &c) {
                     c.Update();
                     // Column 50 lies in the calculator's half of the screen, which starts at 41.
                     c.session().ClickCell(50, 9);
                     c.Get();
                 }},
        Scenario{"get several", GetAll},
        Scenario{"group",
                 [](CalcSession &c) {
                     c.Update();
                     c.SelectAll();
                     c.Group();
                     c.session().Type("GRP").Enter();
                 }},
        Scenario{"send",
                 SendAll,
                 "",
                 {{"ABC.86p", testsupport::VarFile({testsupport::Abc})},
                  {"TWO.86g", testsupport::VarFile({{0x00, "Q", Bytes(10, 7)},
                                                    {0x12, "PRG", Bytes(500, 9)}})}}},
        Scenario{"capture",
                 [](CalcSession &c) {
                     c.session().Click(button::ScrnShot).Click(button::Cancel).Type("SHOT").Enter();
                 }},
        Scenario{"absent", GetAll, "absent"}, Scenario{"silent", GetAll, "silent-after=40"},
        Scenario{"corrupt", GetAll, "corrupt=30"},
        Scenario{"memory full",
                 SendAll,
                 "free=400",
                 {{"BIG.86p", testsupport::VarFile({{0x12, "BIG2", Bytes(600, 1)}})},
                  {"ABC.86p", testsupport::VarFile({testsupport::Abc})}}}),
    [](const auto &info) {
        // Test names may not hold spaces, so each character that is no letter or digit becomes an
        // underscore: "get one" turns into "get_one". Two scenarios must not end up with the same
        // name.
        std::string name = info.param.what;
        for (char &ch : name)
            if (!isalnum(uint8_t(ch))) ch = '_';
        return name;
    });

// Each rate a GrayLink can be set to is the rate tarvik-ti86 carries bytes at.
TEST(FarTi86, EveryRateTheGrayLinkTakesIsPacedAtThatRate) {
    testsupport::TempDir dir;
    ti86::Calculator calc(dir.Str());
    pc::VirtualClock clock;
    // The calculator's side runs inside the test here, not as a program of its own, so its pacing
    // can be asked for directly.
    apps::PtyTi86 pty(clock, calc);
    ASSERT_NE(pty.Path(), "");
    for (unsigned baud : cables::Bauds()) {
        SCOPED_TRACE(baud);
        auto gray = cables::OpenGrayLink(pty.Path(), baud).port;
        ASSERT_NE(gray, nullptr);
        // The ull keeps the product in 64 bits, where 32 would overflow. The division drops the
        // fraction: ten bits a byte at 9600 baud would give 1,041,666 nanoseconds.
        EXPECT_EQ(pty.ByteNanos(), cables::SerialBitsPerByte * 1'000'000'000ull / baud);
    }
}

// The program may close its end and open it again, as often as it is restarted.
TEST(FarTi86, TheTerminalOutlivesTheOtherSide) {
    testsupport::TempDir calc;
    // Started once, outside the loop, so the same process and the same path must serve all three
    // rounds.
    FarTi86 ti86(calc.Str());
    ASSERT_NE(ti86.Path(), "");
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        cables::Opening<cables::ByteTransport> opening = cables::OpenGrayLink(ti86.Path(), 115200);
        ASSERT_NE(opening.port, nullptr) << opening.problem.cause;
        cables::ByteTransport *gray = opening.port.get();
        const uint8_t screen[] = {0x06, 0x6D, 0x00, 0x00}, ack[] = {0x06, 0x56, 0x00, 0x00};
        gray->Write(screen, sizeof screen);
        gray->Flush();
        Bytes got;
        // That is 1034 bytes: a 4-byte ACK, a 4-byte header, 1024 bytes of screen and a 2-byte
        // checksum.
        constexpr size_t Answer = 4 + 4 + 1024 + 2; // ACK, then the screen's DATA
        // Read may return any part of the answer, up to 256 bytes here, so the pieces are
        // gathered. The limit of 2000 rounds with a millisecond's sleep in each makes a silent
        // calculator fail the test after some two seconds instead of hanging it.
        for (int wait = 0; wait < 2000 && got.size() < Answer; wait++) {
            uint8_t bytes[256];
            size_t n = gray->Read(bytes, sizeof bytes);
            got.insert(got.end(), bytes, bytes + n);
            usleep(1000);
        }
        ASSERT_EQ(got.size(), Answer);
        // SCR has no data, so its ACK gives the length 0.
        EXPECT_EQ(Bytes(got.begin(), got.begin() + 6), (Bytes{0x86, 0x56, 0x00, 0x00, 0x86, 0x15}));
        // Acknowledging the screen ends the exchange, so the next round's request does not meet a
        // calculator still waiting for this answer.
        gray->Write(ack, sizeof ack);
        gray->Flush();
    }
    EXPECT_TRUE(ti86.Stop(SIGINT));
}

// What a program wrote last (often the ACK the calculator waits for) reaches the calculator
// though the next one opens the line at once and flushes it: each of these programs presses a
// key and goes.
TEST(FarTi86, WhatWasWrittenLastReachesTheCalculatorThoughTheNextOpensAtOnce) {
    testsupport::TempDir calc;
    FarTi86 ti86(calc.Str());
    ASSERT_NE(ti86.Path(), "");
    const uint8_t enter[] = {0x06, 0x87, 0x06, 0x00};
    for (int program = 0; program < 3; program++) {
        auto gray = cables::OpenGrayLink(ti86.Path(), 9600).port;
        ASSERT_NE(gray, nullptr);
        gray->Write(enter, sizeof enter);
        gray->Flush();
    }
    for (int program = 0; program < 3; program++)
        EXPECT_EQ(ti86.Event(), "key ENTER") << program;
}

} // namespace

namespace {

// The headless program itself, the GrayLink named as a user names it.
TEST(FarTi86, TarvikHeadlessListsItsVariablesAcrossAGrayLink) {
    testsupport::TempDir dir;
    dir.Dir("calc");
    dir.Dir("pc");
    // Stored before the calculator starts, so the variable is already in the folder it is given.
    ti86::Memory(dir.Path() / "calc").Store({0x12, "ACROSS", {1, 2, 3}});
    FarTi86 ti86((dir.Path() / "calc").string());
    ASSERT_NE(ti86.Path(), "");
    // A copy of its own, so its tarvik.ini goes into the test's folder.
    fs::copy_file(TARVIK_HEADLESS_PROGRAM, dir.Path() / "tarvik-headless");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program reads it.
    std::ofstream(dir.Path() / "script") << "click 412 315\nwait 40\ndump list\n";
    // The program runs in the pc folder and finds its copy and the script one level up. The last
    // argument is that upper folder too, and the dump is read from there as list.txt. TARVIK_LINK
    // is set for this one command only.
    std::string command = "cd " + (dir.Path() / "pc").string() +
                          " && TARVIK_LINK=lpt1=gray:" + ti86.Path() +
                          "@115200 ../tarvik-headless ../script ..";
    // Waits for the program to end. The && makes the result nonzero if either the cd or the
    // program fails.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream dump(dir.Path() / "list.txt");
    std::string text((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ACROSS"), std::string::npos) << text;
    EXPECT_TRUE(ti86.Stop(SIGTERM));
}

} // namespace
