// The qel program end to end, and the real modal error box: it must show on
// the display, take a Return key press from xdotool, and the process must
// then end with exit code 1 and the message as the log's last line.
#include "core/engine.h"
#include "core/log.h"
#include "platform/win32.h"
#include "support/test_support.h"
#include "support/x_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace QELEngine;

namespace {

// Waits for the box, checks that it is on screen and dismisses it with Return.
void dismissBoxWithReturn()
{
    ASSERT_NE(QELTest::waitForWindow("QEL engine error"), 0u) << "the error box never appeared";
    EXPECT_NE(QELTest::xdotool("search --onlyvisible --name '^QEL engine error$'"), "");
    ASSERT_TRUE(QELTest::dismissErrorBox());
}

} // namespace

TEST(ErrorBox, MissingConfigurationWithoutAnyWindow)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    QELTest::Process qel({QEL_BINARY}, dir.path());
    dismissBoxWithReturn();
    const QELTest::ProcessResult result = qel.wait(20);
    ASSERT_FALSE(result.timedOut) << "the box did not go away on Return";
    EXPECT_EQ(result.exitCode, 1);
    const std::string message = "Config::create() error: config file 'qel_conf.txt' not found";
    EXPECT_NE(result.output.find(message), std::string::npos) << result.output; // standard error
    const auto lines = QELTest::readLines(dir.path() + "/" + kLogFileName);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), message);
}

// Run only as a child of the next test: a fatal error with the engine's
// window open, shown in the real box.
TEST(ErrorBox, DISABLED_ChildFailsWithTheEngineWindowOpen)
{
    win32::setMessageBoxHandler(nullptr);
    Engine::create(); // configuration written by the parent
    fatalError("Demo::setup() error: failure with the window open");
}

TEST(ErrorBox, WithTheEngineWindowOpen)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    dir.write("qel_conf.txt", QELTest::windowConfig(320, 240));
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    ASSERT_GT(length, 0);
    path[length] = '\0';
    QELTest::Process child({path, "--gtest_also_run_disabled_tests",
                            "--gtest_filter=ErrorBox.DISABLED_ChildFailsWithTheEngineWindowOpen"},
                           dir.path());
    if (QELTest::waitForWindow("QEL engine", child.pid()) == 0) {
        const QELTest::ProcessResult early = child.wait(1);
        FAIL() << "the engine window never appeared; child output:\n" << early.output;
    }
    dismissBoxWithReturn();
    const QELTest::ProcessResult result = child.wait(20);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // The audio device is closed on the way out too: OpenAL's complaint
    // about an open one used to follow every error on standard error.
    EXPECT_EQ(result.output.find("device not closed"), std::string::npos) << result.output;
    const auto lines = QELTest::readLines(dir.path() + "/" + kLogFileName);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Demo::setup() error: failure with the window open");
}
