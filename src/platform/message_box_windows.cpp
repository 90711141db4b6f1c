// The system's own modal message box. It gets no owner window: the engine's
// window may be gone or not yet made when a fatal error is shown.
#include "platform/message_box.h"

#include <windows.h>

namespace QELEngine {
namespace win32 {

int showMessageBox(const char* text, const char* caption, bool errorIcon)
{
    const UINT type = MB_OK | (errorIcon ? MB_ICONERROR : 0) | MB_SETFOREGROUND | MB_TASKMODAL;
    const int result = ::MessageBoxA(nullptr, text, caption, type);
    return result != 0 ? result : IDOK;
}

} // namespace win32
} // namespace QELEngine
