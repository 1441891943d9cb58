// Every cable opens the same way: a failure reads the same whichever cable meets it, and a
// device stays locked for as long as one program holds it.
#include "cables/blacklink.h"
#include "cables/graylink.h"
#include "cables/opening.h"
#include "cables/ppdev.h"
#include "tests/support/temp_dir.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using cables::Problem;

// The same missing device named to each cable that takes a device file.
TEST(Opening, AMissingDeviceReadsTheSameOnEveryCable) {
    const std::string path = "/dev/nonexistent";
    Problem gray = cables::OpenGrayLink(path, 9600).problem;
    Problem black = cables::OpenBlackLink(cables::LinuxModem(), path).problem;
    Problem ppdev = cables::OpenPpdev(cables::LinuxPpdev(), path, false).problem;
    EXPECT_EQ(gray.cause, "no such device");
    EXPECT_EQ(black.cause, gray.cause);
    EXPECT_EQ(ppdev.cause, gray.cause);
    EXPECT_EQ(black.fix, gray.fix) << "both are ttys";
}

TEST(Opening, EachFailureInOneVoice) {
    struct Case {
        int error;
        std::string cause, fix;
    };
    const cables::Fixes fixes{"get the right", "plug it in"};
    const Case cases[] = {
        {EACCES, "permission denied", "get the right"},
        {EPERM, "permission denied", "get the right"},
        {EBUSY, "busy, held by another program", "close the other program that has it open"},
        {ENOENT, "no such device", "plug it in"},
        {ENODEV, "the device is gone", "plug it in"},
        {ENXIO, "the device is gone", "plug it in"},
        {EIO, "the device is gone", "plug it in"},
        {ENOTTY, "not a serial port", "name the tty of a serial port"},
        {EINVAL, "invalid argument", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        Problem problem = cables::Explain(c.error, fixes);
        EXPECT_EQ(problem.cause, c.cause);
        EXPECT_EQ(problem.fix, c.fix);
    }
}

// The printer port's device and a BlackLink's tty, as the real calls open them.
TEST(Opening, ADeviceOpenIsLockedUntilClosed) {
    testsupport::TempDir dir;
    dir.File("device");
    const std::string path = (dir.Path() / "device").string();
    struct Opener {
        const char *what;
        std::function<int(const std::string &)> open;
        std::function<int(int)> close;
    };
    const Opener openers[] = {
        {"ppdev", [](const std::string &p) { return cables::LinuxPpdev().Open(p); },
         [](int fd) { return cables::LinuxPpdev().Close(fd); }},
        {"modem", [](const std::string &p) { return cables::LinuxModem().Open(p); },
         [](int fd) { return cables::LinuxModem().Close(fd); }},
    };
    for (const Opener &opener : openers) {
        SCOPED_TRACE(opener.what);
        int first = opener.open(path);
        ASSERT_GE(first, 0);
        errno = 0;
        EXPECT_EQ(opener.open(path), -1);
        EXPECT_EQ(errno, EBUSY);
        opener.close(first);
        int again = opener.open(path);
        EXPECT_GE(again, 0) << "free once the first lets go";
        opener.close(again);
    }
}

} // namespace
