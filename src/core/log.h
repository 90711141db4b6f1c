#pragma once
/// @file
/// The engine's one log file and its fatal-error path.
#include <string>

namespace QELEngine {

/// Name of the log, relative to the working directory. Emptied once by Engine::create.
extern const char* const kLogFileName;

/// Appends `text` and a newline to the log. The file is opened and closed for
/// every line, so everything logged before a crash is on disk.
/// A line that cannot be written is lost; the first such loss of the
/// process is reported on standard error.
void logMessage(std::string text);

/// Logs `message`, writes it to standard error, shows it in a modal box
/// captioned "QEL engine error" and ends the process with exit code 1.
[[noreturn]] void fatalError(std::string message);

/// Seam for fuzzers and tests that must survive a fatal error: an installed
/// handler receives the message in place of the whole path above (no log
/// line, no box, no exit), so that millions of bad inputs neither grow the
/// log nor end the process. It must not return: it throws, and the readers
/// it leaves hold their files and half-built objects in owners that unwind.
/// Null restores the normal path; the previous handler is returned.
using FatalErrorHandler = void (*)(const std::string& message);
/// Installs `handler` (see FatalErrorHandler) and returns the one it replaces.
FatalErrorHandler setFatalErrorHandler(FatalErrorHandler handler);

} // namespace QELEngine
