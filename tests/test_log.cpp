// The log file format and the fatal-error path.
#include "core/log.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>

using namespace QELEngine;

TEST(Log, AppendsOneLinePerMessageAsGiven)
{
    QELTest::TempDir dir;
    logMessage("Renderer::create()");
    logMessage("{");
    logMessage("detail  with  spaces\t");
    logMessage("}\n"); // closes a block with an empty line
    logMessage("");
    // Written with "%s": the text stops at its first NUL, line break included.
    logMessage(std::string("cut\0here", 8));
    EXPECT_EQ(QELTest::readFile(kLogFileName), "Renderer::create()\n{\ndetail  with  spaces\t\n}\n\n\ncut");
}

TEST(Log, KeepsWhatIsAlreadyInTheFile)
{
    QELTest::TempDir dir;
    dir.write(kLogFileName, "earlier\n");
    logMessage("later");
    EXPECT_EQ(QELTest::readFile(kLogFileName), "earlier\nlater\n");
}

TEST(Log, LineThatCannotBeWrittenIsLostNotKept)
{
    QELTest::TempDir dir;
    dir.write(std::string(kLogFileName) + "/blocker", ""); // a directory where the file should be
    logMessage("lost");
    std::filesystem::remove_all(kLogFileName);
    logMessage("next");
    // Nothing is held in memory between calls: the lost line never shows up.
    EXPECT_EQ(QELTest::readFile(kLogFileName), "next\n");
}

TEST(FatalError, LogsShowsAndExitsWithCodeOne)
{
    QELTest::TempDir dir;
    EXPECT_EXIT(
        {
            logMessage("before");
            fatalError("Something::create() error: it broke");
        },
        testing::ExitedWithCode(1), "Something::create\\(\\) error: it broke");
    const auto lines = QELTest::readLines(kLogFileName);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "before");
    EXPECT_EQ(lines[1], "Something::create() error: it broke");
}

TEST(FatalError, HandlerTakesThePlaceOfLogBoxAndExit)
{
    QELTest::TempDir dir;
    EXPECT_EQ(QELTest::fatalErrorOf([] { fatalError("Something::create() error: it broke"); }),
              "Something::create() error: it broke");
    // Millions of fuzzed inputs end this way: none of them may reach the log.
    EXPECT_FALSE(std::filesystem::exists(kLogFileName));
    // The helper put the normal path back.
    EXPECT_EQ(setFatalErrorHandler(nullptr), nullptr);
}

TEST(FatalErrorDeathTest, HandlerThatReturnsAborts)
{
    QELTest::TempDir dir;
#ifdef _WIN32
    const auto aborted = testing::ExitedWithCode(3); // how abort() ends a Windows process
#else
    const auto aborted = testing::KilledBySignal(SIGABRT);
#endif
    // Not exit code 1 either: the callers rely on fatalError not returning.
    EXPECT_EXIT(
        {
            setFatalErrorHandler([](const std::string&) {});
            fatalError("Something::create() error: it broke");
        },
        aborted, "");
}

TEST(Log, LineThatCannotBeWrittenIsReportedOnceOnStandardError)
{
    QELTest::TempDir dir;
    dir.write(std::string(kLogFileName) + "/blocker", ""); // a directory where the file should be
    // The report is made once per process: counted in a fresh one.
    EXPECT_EXIT(
        {
            testing::internal::CaptureStderr();
            for (int i = 0; i < 3; ++i)
                logMessage("lost");
            const std::string errors = testing::internal::GetCapturedStderr();
            std::fputs(errors.c_str(), stderr);
            const std::string report = "logMessage() error: cannot write the log 'qel_log.txt'";
            const std::size_t first = errors.find(report);
            std::exit(first != std::string::npos && errors.find(report, first + 1) == std::string::npos ? 0 : 2);
        },
        testing::ExitedWithCode(0),
#ifdef _WIN32
        // What Windows says of opening a directory as a file.
        "^logMessage\\(\\) error: cannot write the log 'qel_log.txt': Permission denied; its lines are lost\n$");
#else
        "^logMessage\\(\\) error: cannot write the log 'qel_log.txt': Is a directory; its lines are lost\n$");
#endif
}
