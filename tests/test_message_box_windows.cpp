// The error box of the Windows build is the system's own MessageBoxA: a
// modal dialog with the caption, the text, the error icon and an OK button,
// which returns IDOK when that button is pressed. A second thread of the
// test finds the box and presses OK as a user would.
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

struct BoxSeen {
    bool found = false;
    std::string text; // the texts of its children, one per line
    bool errorIcon = false;
    bool okButton = false;
};

BOOL CALLBACK readChild(HWND child, LPARAM param)
{
    BoxSeen& seen = *reinterpret_cast<BoxSeen*>(param);
    char text[1024] = {};
    GetWindowTextA(child, text, sizeof text);
    seen.text += std::string(text) + "\n";
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (lstrcmpiA(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON &&
        SendMessageA(child, STM_GETICON, 0, 0) != 0)
        seen.errorIcon = true;
    if (GetDlgCtrlID(child) == IDOK)
        seen.okButton = true;
    return TRUE;
}

BOOL CALLBACK closeWindow(HWND window, LPARAM)
{
    PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

} // namespace

TEST(WindowsMessageBox, IsTheSystemBoxWithCaptionTextIconAndOk)
{
    const char* const caption = "QEL engine error";
    const std::string message = "Renderer::create() error: light_shadowsize is '99999'";
    const DWORD boxThread = GetCurrentThreadId();
    BoxSeen seen;
    std::atomic<bool> shown{true};
    std::thread user([&] {
        // Up to 60 s for the box to appear; a box never found is closed
        // anyway, so the test cannot hang.
        for (int i = 0; i < 6000 && shown; ++i) {
            HWND box = FindWindowA(nullptr, caption);
            if (box && GetWindowThreadProcessId(box, nullptr) == boxThread) {
                seen.found = true;
                EnumChildWindows(box, readChild, reinterpret_cast<LPARAM>(&seen));
                SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
                return;
            }
            Sleep(10);
        }
        while (shown) {
            EnumThreadWindows(boxThread, closeWindow, 0);
            Sleep(100);
        }
    });
    const int result = QELEngine::win32::showMessageBox(message.c_str(), caption, true);
    shown = false;
    user.join();

    ASSERT_TRUE(seen.found) << "no window titled '" << caption << "' appeared";
    EXPECT_EQ(result, IDOK);
    EXPECT_NE(seen.text.find(message), std::string::npos) << seen.text;
    EXPECT_TRUE(seen.errorIcon) << "the box shows no icon";
    EXPECT_TRUE(seen.okButton) << "the box has no OK button";
}
