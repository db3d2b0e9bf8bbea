// A fatal signal ends the program with its crash note and exit code 255.
#include "app/startup/CrashHandler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <string>

namespace qor::gui {
namespace {

// note is a regular expression matched against the dying child's stderr, so its parentheses are
// escaped.
struct TSignalCase {
    int signal;
    const char* note;
};

class CrashHandlerDeathTest : public testing::TestWithParam<TSignalCase> {};

TEST_P(CrashHandlerDeathTest, WritesTheNoteAndEndsWithMinusOne)
{
    // The threadsafe style re-executes the test binary for each death test, so the crash handler
    // is installed in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TSignalCase& c = GetParam();
    // The child installs the handler and raises the signal itself. Exit code 255 is what an exit
    // status of -1 leaves after truncation to eight bits.
    EXPECT_EXIT(
        {
            gInstallCrashHandler();
            std::raise(c.signal);
        },
        testing::ExitedWithCode(255), c.note);
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashHandlerDeathTest,
                         testing::Values(TSignalCase{SIGSEGV, "Cellarium: crashed \\(SIGSEGV, signal 11\\)"},
                                         TSignalCase{SIGFPE, "Cellarium: crashed \\(SIGFPE, signal 8\\)"},
                                         TSignalCase{SIGABRT, "Cellarium: crashed \\(SIGABRT, signal 6\\)"}));

TEST(CrashHandlerDeathTest, AnUnhandledExceptionEndsTheSameWay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::terminate ends by abort, so the note names SIGABRT. The pattern stops after the signal
    // name.
    EXPECT_EXIT(
        {
            gInstallCrashHandler();
            std::terminate();
        },
        testing::ExitedWithCode(255), "Cellarium: crashed \\(SIGABRT");
}

// Deep enough to overflow any stack; not a tail call, so it really nests.
int gRecurse(int depth)
{
    // The 4096-byte volatile array gives each call a real stack frame that cannot be optimized
    // away, so about 2^30 levels use up the stack long before depth reaches zero.
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == 0)
        return frame[0];
    return gRecurse(depth - 1) + frame[0];
}

TEST(CrashHandlerDeathTest, AStackOverflowWritesTheNoteToo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // volatile hides the depth from the compiler, so the recursion cannot be evaluated or removed
    // at compile time.
    volatile int depth = 1 << 30;
    EXPECT_EXIT(
        {
            gInstallCrashHandler();
            gRecurse(depth);
        },
        testing::ExitedWithCode(255), "Cellarium: crashed \\(SIGSEGV, signal 11\\)");
}

TEST(CrashNoteTest, IsCutToTheBufferAndAlwaysTerminated)
{
    char buffer[64];
    // gFormatCrashNote returns the number of bytes written before its terminator. An unknown
    // signal number is named "unknown signal".
    EXPECT_EQ(std::string(buffer, gFormatCrashNote(99, buffer, sizeof buffer)),
              "Cellarium: crashed (unknown signal, signal 99)\n");
    char small[8];
    // An 8-byte buffer holds 7 characters plus the NUL, so the note is cut to 7, and a size of 0
    // writes nothing and returns 0.
    EXPECT_EQ(gFormatCrashNote(SIGSEGV, small, sizeof small), 7u);
    EXPECT_STREQ(small, "Cellari");
    EXPECT_EQ(gFormatCrashNote(SIGSEGV, small, 0), 0u);
}

} // namespace
} // namespace qor::gui
