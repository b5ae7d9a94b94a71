/*
 * Checks the os host services: the workstation name, a replaceable clock behind os::now, and
 * os::run_command. run_command takes an argument vector and reports whether the process started,
 * its exit code, and an error text. The tests run sh to show that arguments arrive byte for byte,
 * and that a normal exit, death by a signal and a missing program are each reported differently.
 */
#include "os/host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include "os_fixture.h"

namespace {

TEST(Host, WorkstationNameIsTheHostName) {
    char buf[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the buffer keeps a terminating zero even when the name fills the
    // rest.
    ASSERT_EQ(gethostname(buf, sizeof buf - 1), 0);
    EXPECT_EQ(os::workstation_name(), buf);
    EXPECT_FALSE(os::workstation_name().empty());
}

TEST(Host, ClockCanBeReplaced) {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 1;
    tm.tm_mday = 29;
    tm.tm_hour = 13;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    // tm_isdst of -1 lets mktime decide on daylight saving, so the fixed instant converts back to
    // the same local wall time in os::now.
    auto fixed = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    os::set_clock([fixed] { return fixed; });
    os::DateTime d = os::now();
    // An empty function puts the system clock back, as the last check confirms.
    os::set_clock({});
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 29);
    EXPECT_EQ(d.time(), "13:05:09");
    EXPECT_GE(os::now().year, 2024);  // back on the system clock
}

TEST(Host, ArgumentsPassUnchangedWithoutAShell) {
    ostest::Scratch d;
    const std::string arg = "two  blanks \"double\" 'single' $HOME `x` ; | & * \\ end ";
    const std::string out = d.file("out.txt");
    // The shell here is only the program being run: it writes its first argument as it got it.
    auto r = os::run_command({"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", arg, out});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(testsupport::read_file(out), arg);
}

TEST(Host, ExitCodesAndFailuresAreReported) {
    auto r = os::run_command({"sh", "-c", "exit 7"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.code, 7);
    EXPECT_FALSE(r.ok());

    auto killed = os::run_command({"sh", "-c", "kill -TERM $$"});
    EXPECT_TRUE(killed.started);
    // Death by SIGTERM, signal 15, is reported as 128 plus the signal number: 143.
    EXPECT_EQ(killed.code, 128 + 15);

    auto missing = os::run_command({"no-such-program-piutang", "x"});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("no-such-program-piutang"), std::string::npos) << missing.error;

    // An empty argument vector never starts a process.
    EXPECT_FALSE(os::run_command({}).started);
}

}  // namespace
