/*
 * Gives tests a private working directory, a way to start the engine in it, child processes with
 * captured output and an in-process catch for fatal errors. TempDir changes the current directory
 * of the whole process, so relative names used by the other helpers, such as the configuration
 * startEngine() writes, land there while it lives. Process forks in its constructor; its child is
 * collected by wait() or else killed by the destructor. shell() has one body for POSIX, built on a
 * pipe, and one for Windows that passes output and status through files.
 */
#include "support/test_support.h"

#include "core/engine.h"
#include "core/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <thread>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace QELTest {

namespace {
int g_tempDirCount = 0; // the same sequence in a death-test child as in its parent
}

#ifdef _WIN32
namespace {
// A death-test child is a new process started by the test runner: it finds
// the runner's id in the environment it inherited.
std::string runnerId()
{
    if (const char* id = std::getenv("QEL_TEST_RUNNER_ID"))
        return id;
    // The first call in the runner stores the id, so that children started later inherit it and
    // build the same directory names.
    const std::string id = std::to_string(_getpid());
    _putenv_s("QEL_TEST_RUNNER_ID", id.c_str());
    return id;
}
} // namespace
#endif

TempDir::TempDir()
{
    const bool child = testing::internal::InDeathTestChild();
#ifdef _WIN32
    path_ = (fs::temp_directory_path() / ("qel_test_" + runnerId() + "_" + std::to_string(++g_tempDirCount)))
                .string();
#else
    // A death-test child uses its parent's id: with runner 4242, the first TempDir is
    // /tmp/qel_test_4242_1 in both processes.
    const pid_t runner = child ? getppid() : getpid();
    path_ = "/tmp/qel_test_" + std::to_string(runner) + "_" + std::to_string(++g_tempDirCount);
#endif
    // Only the runner clears the directory; a child doing so would delete files its parent has
    // already put there.
    if (!child)
        fs::remove_all(path_); // left over by an earlier process with the same id
    fs::create_directories(path_);
    // The old directory has to be noted before the switch, since the destructor returns to it.
    previous_ = fs::current_path().string();
    fs::current_path(path_);
}

TempDir::~TempDir()
{
    // The error_code overloads keep this destructor from throwing. The process steps out of the
    // directory before it is removed.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    if (!testing::internal::InDeathTestChild() && !std::getenv("QEL_KEEP_TEST_DIRS"))
        fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& content) const
{
    const fs::path file = fs::path(path_) / name;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
}

void TempDir::linkRepositoryData() const
{
    std::error_code error;
    // Where this makes a symbolic link, an existing data/ makes it fail, so nothing may be written
    // below data/ first. Later writes below it would go through the link into the repository.
    linkPath(fs::path(QEL_SOURCE_DIR) / "data", fs::path(path_) / "data", error);
    if (error)
        throw fs::filesystem_error("cannot link the repository's data", error);
}

void linkPath(const fs::path& from, const fs::path& to, std::error_code& error)
{
#ifdef _WIN32
    fs::copy(from, to, fs::copy_options::recursive, error);
#else
    fs::create_symlink(from, to, error);
#endif
}

std::string windowConfig(int width, int height, bool fullscreen)
{
    std::ostringstream out;
    out << "window_width = " << width << "\n"
        << "window_height = " << height << "\n"
        << "window_bpp = 32\n"
        << "window_zdepth = 24\n"
        << "window_fullscreen = " << (fullscreen ? 1 : 0) << "\n";
    return out.str();
}

void startEngine(const std::string& extraConfig)
{
    // The unnamed stream closes at the end of this statement, so the configuration is complete on
    // disk before the engine is created.
    std::ofstream("qel_conf.txt") << windowConfig() << extraConfig;
    QELEngine::Engine::create();
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

#ifndef _WIN32
// Child processes and the shell: the tests that use them are left out of
// the Windows build.
Process::Process(const std::vector<std::string>& argv, const std::string& workDir,
                 const std::vector<std::string>& environment)
{
    int pipeFds[2];
    // Without a pipe pid_ stays -1, as it does when fork() fails; wait(), running() and the
    // destructor take that as having no child.
    if (pipe(pipeFds) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // _exit() ends the child without running the exit handlers or flushing the stdio buffers
        // it copied from the test program.
        if (chdir(workDir.c_str()) != 0)
            _exit(127);
        // putenv() keeps the pointer rather than a copy; the strings live until execv() replaces
        // the process.
        for (const std::string& entry : environment)
            putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // There is no search through PATH, so argv[0] must be a path, and a relative one is
        // resolved from workDir. execv() returns only on failure, which then shows as exit code
        // 127.
        execv(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    outputFd_ = pipeFds[0];
    // Reads must not block: drain() has to return when the pipe is empty so that wait() can look
    // at the child and the clock.
    fcntl(outputFd_, F_SETFL, O_NONBLOCK);
}

Process::~Process()
{
    // After wait() the child is already reaped and its id may be in use again, so done_ guards the
    // kill.
    if (pid_ > 0 && !done_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outputFd_ >= 0)
        close(outputFd_);
}

ProcessResult Process::wait(int timeoutSeconds)
{
    ProcessResult result;
    // A second call gets the default result, with exit code -1 and no output.
    if (pid_ <= 0 || done_)
        return result;
    auto drain = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(outputFd_, buffer, sizeof buffer)) > 0)
            result.output.append(buffer, static_cast<size_t>(n));
    };
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        // Emptying the pipe in every round keeps a child that writes a lot from blocking on a full
        // pipe and running into the time limit.
        drain();
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            result.timedOut = true;
            break;
        }
        usleep(10000);
    }
    // Output written between the last round and the child's end is still in the pipe.
    drain();
    done_ = true;
    if (!result.timedOut && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

bool Process::running() const
{
    if (pid_ <= 0 || done_)
        return false;
    siginfo_t info{};
    // WNOWAIT leaves the exit status for wait() to collect. With WNOHANG a child that still runs
    // also gives 0, but leaves si_pid at the zero set above.
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workDir, int timeoutSeconds)
{
    Process process(argv, workDir);
    return process.wait(timeoutSeconds);
}

int shell(const std::string& command, std::string* output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    // The output is read to its end first, so the command is not cut off by a closed pipe while it
    // still writes.
    const int status = pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

#ifdef _WIN32
// The Windows suite runs under Wine, where a Windows program can start the
// host's programs: the command goes to the host's POSIX shell (for convert
// and oggenc, as on Linux), which leaves its output and exit status in files
// of the working directory. A started host program cannot be waited for
// from this side, so the status file is.
int shell(const std::string& command, std::string* output)
{
    static int count = 0;
    const std::string base = "qel_shell_" + std::to_string(_getpid()) + "_" + std::to_string(++count);
    const std::string script = base + ".sh", out = base + ".out", status = base + ".status";
    {
        std::ofstream file(script, std::ios::binary);
        // The status is written under another name and then renamed, so the loop below cannot read
        // it half-written. The parentheses keep an exit inside the command from skipping the echo.
        file << "(" << command << ") >" << out << " 2>&1\necho $? >" << status << ".part && mv " << status
             << ".part " << status << "\n";
    }
    std::string commandLine = "Z:\\bin\\sh " + script;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        fs::remove(script);
        return -1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    int code = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Until the rename the file does not open and code stays -1, which is also the result when the
    // 120 seconds run out.
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(status);
        if (in >> code)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (output)
        *output = readFile(out);
    std::error_code ignored;
    for (const std::string& file : {script, out, status})
        fs::remove(file, ignored);
    return code;
}
#endif

namespace {
// Not derived from std::exception, so a handler for that type on the way out does not stop it.
struct FatalErrorThrown {
    std::string message;
};
[[noreturn]] void throwFatalError(const std::string& message)
{
    throw FatalErrorThrown{message};
}
} // namespace

std::string fatalErrorOf(const std::function<void()>& body)
{
    // Putting the previous handler back afterwards lets calls nest: an inner call restores the
    // outer one's throwing handler.
    const QELEngine::FatalErrorHandler previous = QELEngine::setFatalErrorHandler(throwFatalError);
    std::string message;
    try {
        body();
    } catch (const FatalErrorThrown& fatal) {
        message = fatal.message;
    }
    QELEngine::setFatalErrorHandler(previous);
    return message;
}

int openFileCount()
{
    int count = 0;
#ifdef _WIN32
    // The C runtime's descriptors: every FILE the engine opens has one.
    for (int fd = 0; fd < 2048; ++fd)
        if (_get_osfhandle(fd) != -1)
            ++count;
#else
    // The iterator's own descriptor is counted too, which cancels out when two counts are
    // compared.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
#endif
    return count;
}

bool haveDisplay()
{
#ifdef _WIN32
    return true; // Windows always has its desktop
#else
    // Only the variable is looked at; no connection is tried, so a stale value still counts as a
    // display.
    const char* display = std::getenv("DISPLAY");
    return display && *display;
#endif
}

} // namespace QELTest
