#include "core/log.h"

#include "platform/win32.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace QELEngine {

const char* const kLogFileName = "qel_log.txt";

namespace {
FatalErrorHandler g_fatalErrorHandler = nullptr;
bool g_logFailureReported = false;

// A log that cannot be written (a read-only or vanished working directory,
// a full disk) must not go unnoticed, nor flood standard error line by line:
// it is said once per process.
void reportLogFailure(int error)
{
    if (g_logFailureReported)
        return;
    g_logFailureReported = true;
    std::fprintf(stderr, "logMessage() error: cannot write the log '%s': %s; its lines are lost\n", kLogFileName,
                 std::strerror(error));
    std::fflush(stderr);
}
} // namespace

FatalErrorHandler setFatalErrorHandler(FatalErrorHandler handler)
{
    const FatalErrorHandler previous = g_fatalErrorHandler;
    g_fatalErrorHandler = handler;
    return previous;
}

void logMessage(std::string text)
{
    text += '\n';
    // Binary: the log has the same bytes on every system (text mode would
    // write CR LF on Windows).
    FILE* file = std::fopen(kLogFileName, "ab");
    if (!file) {
        reportLogFailure(errno); // the line is lost; logging never fails the caller
        return;
    }
    const bool written = std::fprintf(file, "%s", text.c_str()) >= 0;
    const int writeError = errno;
    if (std::fclose(file) != 0 || !written)
        reportLogFailure(written ? errno : writeError);
}

void fatalError(std::string message)
{
    if (g_fatalErrorHandler) {
        g_fatalErrorHandler(message);
        std::abort(); // a handler that returns breaks every caller's assumption
    }
    logMessage(message);
    // Standard error first: without a display the box cannot show, and the
    // user still needs to see why the program stopped.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    win32::MessageBoxA(nullptr, message.c_str(), "QEL engine error", win32::MB_OK | win32::MB_ICONERROR);
    // Exit code 1: a fatal error is a failure, whatever the caller expected.
    std::exit(1);
}

} // namespace QELEngine
