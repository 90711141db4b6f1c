#pragma once
// Helpers shared by the test programs.
#include <filesystem>
#include <functional>
#include <system_error>
#include <string>
#include <vector>

#ifdef _WIN32
#include <cstdlib>
// POSIX's setenv for the tests that set OpenAL Soft's variables.
inline int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name))
        return 0;
    return _putenv_s(name, value);
}
#endif

namespace QELTest {

// A fresh directory under /tmp that becomes the working directory while the
// object lives (the engine reads "qel_conf.txt" and writes "qel_log.txt"
// there). Removed afterwards unless QEL_KEEP_TEST_DIRS is set.
//
// A death-test child (which re-runs the test body up to the EXPECT_EXIT)
// gets the same directory as its parent, so the parent can read the log the
// child wrote before it died.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes `content` to `name` (relative to the directory), creating
    // parent directories.
    void write(const std::string& name, const std::string& content) const;
    // Makes data/ a link to the repository's run-time content.
    void linkRepositoryData() const;

private:
    std::string path_;
    std::string previous_;
};

// The configuration used by tests that open a window.
std::string windowConfig(int width = 320, int height = 240, bool fullscreen = false);

// Writes "qel_conf.txt" (windowConfig() + extra) into the current directory
// and starts the engine.
void startEngine(const std::string& extraConfig = "");

// A symbolic link at `to` naming `from`; on Windows, where making links
// needs privileges the tests do not have, a (recursive) copy.
void linkPath(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

std::string readFile(const std::string& path);
// Lines of a text file without their line breaks.
std::vector<std::string> readLines(const std::string& path);

struct ProcessResult {
    int exitCode = -1; // -1 when killed by a signal or the time limit
    bool timedOut = false;
    std::string output; // standard output and standard error together
};

// A child process with its output captured; killed if still running when
// the object goes away. `environment` holds "NAME=value" entries set for the
// child only, over the test's own environment.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::string& workDir,
            const std::vector<std::string>& environment = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int pid() const { return pid_; }
    // Waits for the exit, killing the child after `timeoutSeconds`.
    ProcessResult wait(int timeoutSeconds = 30);
    // Whether the child is still running (it is not reaped here).
    bool running() const;

private:
    int pid_ = -1;
    int outputFd_ = -1;
    bool done_ = false;
};

// Runs `argv` in `workDir` to its end, killing it after `timeoutSeconds`.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workDir,
                         int timeoutSeconds = 30);
// Runs a shell command (for xdotool and friends); returns its exit code.
int shell(const std::string& command, std::string* output = nullptr);

// Whether an X display is available; GL and window tests need one.
bool haveDisplay();

// Runs `body` with fatal errors returning here instead of ending the
// process: the message of the fatal error that ended it, or "" when it ran
// to its end. Unlike a death test it runs in this process, so under the
// sanitizers the way out of a reader is checked for leaks too.
std::string fatalErrorOf(const std::function<void()>& body);

// Number of file descriptors this process has open: a reader left through a
// fatal error must not keep its file.
int openFileCount();

} // namespace QELTest

// Skips the current test when there is no X display.
#define QEL_REQUIRE_DISPLAY()                                      \
    do {                                                           \
        if (!QELTest::haveDisplay())                               \
            GTEST_SKIP() << "no X display (run under xvfb-run)";    \
    } while (0)
