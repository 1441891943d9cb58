// tarvik-ti86 as its users meet it: its own process behind a real pseudo-terminal, talked to by
// raw bytes and by the tarvik commands.
#include "tests/support/far_ti86.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "ti86/memory.h"

#include <gtest/gtest.h>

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
    explicit Line(const std::string &path) {
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios settings{};
        tcgetattr(fd_, &settings);
        cfmakeraw(&settings);
        cfsetspeed(&settings, B115200);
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

const Bytes Screen{0x06, 0x6D, 0x00, 0x00};
constexpr size_t ScreenAnswer = 4 + 4 + 1024 + 2; // ACK, then the screen's DATA

// 200 KB written at once used to queue as if the line carried it all, leaving the calculator deaf
// for as long as that takes; now the overrun is lost, and once the calculator has given up on the
// packet the junk began, a clean request is answered.
TEST(FarTi86Line, FastJunkLeavesItDeafNoLongerThanItsGiveUp) {
    testsupport::TempDir calc;
    testsupport::FarTi86 ti86(calc.Str());
    ASSERT_NE(ti86.Path(), "");
    Line line(ti86.Path());
    Bytes junk(200'000);
    for (size_t i = 0; i < junk.size(); i++)
        junk[i] = uint8_t(i * 131 + (i >> 9)); // no packet in it is one the calculator answers
    line.Write(junk);
    std::this_thread::sleep_for(2200ms); // the calculator's give-up time, and a little more
    line.Read(SIZE_MAX, 10ms);           // whatever the junk may have been answered with
    line.Write(Screen);
    Bytes answer = line.Read(ScreenAnswer, 1000ms);
    ASSERT_EQ(answer.size(), ScreenAnswer);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 6),
              (Bytes{0x86, 0x56, 0x00, 0x00, 0x86, 0x15}));
}

// A tarvik command started in the background; Kill ends it at once.
class Command {
  public:
    Command(const std::vector<std::string> &args, const std::string &link) {
        pid_ = fork();
        if (pid_ != 0) return;
        setenv("TARVIK_LINK", link.c_str(), 1);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> argv{const_cast<char *>(TARVIK_EXE)};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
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

// The calculator left inside an exchange by a command that died takes the next command's
// request at once.
TEST(FarTi86Line, ACommandKilledHalfWayLeavesItReadyForTheNext) {
    testsupport::TempDir dir;
    const std::filesystem::path folder = dir.Path() / "calc";
    {
        ti86::Memory memory(folder);
        for (int i = 0; i < 60; i++)
            memory.Store({0x12, "P" + std::to_string(i), Bytes(20, uint8_t(i))});
    }
    // At a real calculator's pace, so the listing takes most of a second.
    testsupport::FarTi86 ti86(folder.string(), "", 60);
    ASSERT_NE(ti86.Path(), "");
    const std::string link = "lpt1=gray:" + ti86.Path() + "@115200";
    const std::map<std::string, std::string> env{{"TARVIK_LINK", link}, {"TARVIK_CALC_DIR", ""}};
    auto list = [&] {
        return testsupport::RunProgram(TARVIK_EXE, {"list", "--lpt", "1"}, dir.Path(), env);
    };
    testsupport::ProgramRun whole = list();
    ASSERT_EQ(whole.status, 0) << whole.err;
    // A command spends its first half second setting up its port; the listing follows.
    for (auto after : {850ms, 1100ms}) {
        SCOPED_TRACE(after.count());
        Command killed({"list", "--lpt", "1"}, link);
        std::this_thread::sleep_for(after);
        killed.Kill();
        testsupport::ProgramRun next = list();
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(next.out, whole.out);
    }
}

} // namespace
