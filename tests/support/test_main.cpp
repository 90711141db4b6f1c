// Test main: fatal errors inside a test process must not wait for a user,
// and death tests re-run the test binary instead of forking a process that
// shares the parent's X connection.
#include "platform/win32.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
int dismissAtOnce(QELEngine::win32::HWND, const char*, const char*, QELEngine::win32::UINT)
{
    return QELEngine::win32::IDOK;
}
} // namespace

int main(int argc, char** argv)
{
    // There is no sound card on the test machines: OpenAL Soft's own null
    // backend stands in (a test may choose the wave backend instead).
    setenv("ALSOFT_DRIVERS", "null", 0);
    QELEngine::win32::setMessageBoxHandler(dismissAtOnce);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
