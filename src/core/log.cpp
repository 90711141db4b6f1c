#include "core/log.h"

#include "platform/win32.h"

#include <cstdio>
#include <cstdlib>

namespace QELEngine {

const char* const kLogFileName = "qel_log.txt";

namespace {
FatalErrorHandler g_fatalErrorHandler = nullptr;
}

FatalErrorHandler setFatalErrorHandler(FatalErrorHandler handler)
{
    const FatalErrorHandler previous = g_fatalErrorHandler;
    g_fatalErrorHandler = handler;
    return previous;
}

void logMessage(std::string text)
{
    text += '\n';
    FILE* file = std::fopen(kLogFileName, "a");
    if (!file)
        return; // the line is lost; logging never fails the caller
    std::fprintf(file, "%s", text.c_str());
    std::fclose(file);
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
