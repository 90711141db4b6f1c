// The demonstration program from the outside: how long from starting the
// process until its loading screen shows and until its first frame shows,
// and the most memory it holds (peak resident set) in its first seconds of
// play. Each run starts the real qel binary in a temporary directory with
// the repository's data/ and qel_conf.txt and watches its window through
// the X server. Needs an X display (run under xvfb-run) and, without a
// sound card, ALSOFT_DRIVERS=null.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int ignoreError(Display*, XErrorEvent*)
{
    return 0; // the program's window goes away when it is stopped
}

// The top-level window of process `pid`, or 0.
Window findWindow(Display* display, pid_t pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return 0;
    Window root, parent, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success && data) {
            if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
                found = children[i];
            XFree(data);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The top-left tenth of the window, where the loading screen has the
// engine's logo and a frame has the scene and the frame-rate label.
std::vector<unsigned long> corner(Display* display, Window window)
{
    std::vector<unsigned long> pixels;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return pixels;
    const int w = std::max(attributes.width * 3 / 10, 1), h = std::max(attributes.height / 10, 1);
    if (XImage* image = XGetImage(display, window, 0, 0, w, h, AllPlanes, ZPixmap)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
    }
    return pixels;
}

bool blank(const std::vector<unsigned long>& pixels)
{
    return std::all_of(pixels.begin(), pixels.end(), [](unsigned long p) { return p == 0; });
}

double differingShare(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    if (a.size() != b.size() || a.empty())
        return 1;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)) > 40) {
                ++n;
                break;
            }
    return static_cast<double>(n) / a.size();
}

// Peak resident memory of a process in MB, from /proc.
double peakMb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

struct Run {
    double loadingMs = -1, firstFrameMs = -1, peak = 0;
};

// Starts the program and watches it; false with a reason on failure.
bool runOnce(Run& run, std::string& error)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/qel_bench_startup_XXXXXX";
    if (!mkdtemp(pattern)) {
        error = "no temporary directory";
        return false;
    }
    std::error_code ec;
    fs::create_symlink(fs::path(QEL_SOURCE_DIR) / "data", fs::path(pattern) / "data", ec);
    fs::copy_file(fs::path(QEL_SOURCE_DIR) / "qel_conf.txt", fs::path(pattern) / "qel_conf.txt", ec);
    Display* display = XOpenDisplay(nullptr);
    if (ec || !display) {
        error = "cannot prepare the run";
        return false;
    }
    XSetErrorHandler(ignoreError);
    int damageEvent, damageError;
    XDamageQueryExtension(display, &damageEvent, &damageError);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(pattern) != 0)
            _exit(127);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(QEL_BINARY, QEL_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }

    Window window = 0;
    while (!window && msSince(start) < 60000) {
        window = findWindow(display, pid);
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool ok = window != 0;
    if (ok) {
        XDamageCreate(display, window, XDamageReportRawRectangles);
        XSync(display, False);
        std::vector<unsigned long> loading;
        // Drawn before the watch began? Then that is the loading screen.
        std::vector<unsigned long> now = corner(display, window);
        if (!blank(now)) {
            loading = now;
            run.loadingMs = msSince(start);
        }
        while (run.firstFrameMs < 0 && msSince(start) < 120000) {
            if (!XPending(display)) {
                pollfd fd{ConnectionNumber(display), POLLIN, 0};
                poll(&fd, 1, 100);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damageEvent + XDamageNotify || reinterpret_cast<XDamageNotifyEvent&>(event).more)
                continue;
            const double at = msSince(start);
            now = corner(display, window);
            if (blank(now))
                continue;
            if (loading.empty()) {
                loading = now;
                run.loadingMs = at;
            } else if (differingShare(now, loading) > 0.2) {
                run.firstFrameMs = at;
            }
        }
        ok = run.firstFrameMs >= 0;
        if (!ok)
            error = "no first frame within two minutes";
    } else {
        error = "the window never appeared";
    }
    if (ok) {
        // A few seconds of play: bodies falling, impact sounds, shaders in use.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        run.peak = peakMb(pid);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    fs::remove_all(pattern, ec);
    return ok;
}

void BM_DemoStartUp(benchmark::State& state)
{
    std::vector<double> loading, first;
    double peak = 0;
    for (auto _ : state) {
        Run run;
        std::string error;
        if (!runOnce(run, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(run.firstFrameMs / 1000);
        loading.push_back(run.loadingMs);
        first.push_back(run.firstFrameMs);
        peak = std::max(peak, run.peak);
    }
    std::sort(loading.begin(), loading.end());
    std::sort(first.begin(), first.end());
    state.counters["loading_screen_ms"] = loading[loading.size() / 2];
    state.counters["first_frame_ms"] = first[first.size() / 2];
    state.counters["peak_rss_mb"] = peak;
}
BENCHMARK(BM_DemoStartUp)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_startup needs an X display: run it under xvfb-run\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
