#pragma once
// What the frame benchmarks share: medians of per-frame times, the
// renderer's stages frame by frame, and where the CPU time goes.
#include "render/renderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <ctime>
#include <dlfcn.h>
#include <filesystem>
#include <ucontext.h>
#endif

inline double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The renderer's stage times of a run of frames, reported as medians.
class StageSeries {
public:
    void add(const QELEngine::RenderStageTimes& t)
    {
        camera_.push_back(t.camera);
        shadows_.push_back(t.shadows);
        window_.push_back(t.windowScene);
        texture_.push_back(t.sceneTexture);
        particles_.push_back(t.particles);
        water_.push_back(t.water);
        bloom_.push_back(t.bloom);
    }
    void report(benchmark::State& state) const
    {
        state.counters["camera_ms"] = median(camera_);
        state.counters["shadows_ms"] = median(shadows_);
        state.counters["window_ms"] = median(window_);
        state.counters["texture_ms"] = median(texture_);
        state.counters["particles_ms"] = median(particles_);
        state.counters["water_ms"] = median(water_);
        state.counters["bloom_ms"] = median(bloom_);
    }

private:
    std::vector<double> camera_, shadows_, window_, texture_, particles_, water_, bloom_;
};

#ifndef _WIN32
// Where the CPU time of a stretch of work goes (Linux): every thread of the process
// (the driver rasterises on threads of its own) gets a timer that samples
// its program counter each millisecond of that thread's CPU time; the
// samples are sorted into the engine's own code (the benchmark program,
// which links the engine statically), the libraries the engine does its own
// work in (physics, sound), the C and C++ run-time libraries, and everything
// else: libGL, the driver and the shader code it compiles on the fly. One
// sampler at a time.

struct CpuSplit {
    double enginePct = 0, librariesPct = 0, runtimePct = 0, driverPct = 0;
    double cpuMs = 0; // CPU time sampled, all threads
    int threads = 0;

    // The shares, the threads and the CPU time per iteration as counters.
    void report(benchmark::State& state) const
    {
        state.counters["engine_pct"] = enginePct;
        state.counters["libraries_pct"] = librariesPct;
        state.counters["runtime_pct"] = runtimePct;
        state.counters["driver_pct"] = driverPct;
        state.counters["threads"] = threads;
        state.counters["cpu_ms_per_frame"] = cpuMs / static_cast<double>(state.iterations());
    }
};

class CpuSampler {
public:
    // Starts sampling every thread that exists now.
    CpuSampler()
    {
        struct sigaction action = {};
        action.sa_sigaction = onTick;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigaction(SIGPROF, &action, nullptr);
        count_ = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            const pid_t tid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
            // The kernel's per-thread CPU clock of another thread of the process.
            const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 4 | 2);
            sigevent event = {};
            event.sigev_notify = SIGEV_THREAD_ID;
            event.sigev_signo = SIGPROF;
            event._sigev_un._tid = tid;
            timer_t timer;
            if (timer_create(clock, &event, &timer) != 0)
                continue;
            const itimerspec tick = {{0, 1000000}, {0, 1000000}};
            timer_settime(timer, 0, &tick, nullptr);
            timers_.push_back(timer);
        }
    }
    ~CpuSampler() { stopTimers(); }
    CpuSampler(const CpuSampler&) = delete;
    CpuSampler& operator=(const CpuSampler&) = delete;

    // Stops sampling and sorts the samples.
    CpuSplit stop()
    {
        stopTimers();
        Dl_info self;
        dladdr(reinterpret_cast<void*>(&onTick), &self);
        size_t engine = 0, libraries = 0, runtime = 0, driver = 0;
        const size_t n = std::min(count_.load(), kMaxSamples);
        for (size_t i = 0; i < n; ++i) {
            Dl_info info;
            const size_t w = static_cast<size_t>(weights_[i]);
            if (!dladdr(samples_[i], &info) || !info.dli_fname) {
                driver += w; // shader code the driver compiled at run time
                continue;
            }
            const std::string file = info.dli_fname;
            auto from = [&](const char* name) { return file.find(name) != std::string::npos; };
            if (info.dli_fbase == self.dli_fbase)
                engine += w;
            else if (from("libBullet") || from("libLinearMath") || from("libopenal") || from("libvorbis") ||
                     from("libogg"))
                libraries += w;
            else if (file.find("libc.so") != std::string::npos || file.find("libstdc++") != std::string::npos ||
                     file.find("libm.so") != std::string::npos)
                runtime += w;
            else
                driver += w;
        }
        CpuSplit split;
        const double ticks = static_cast<double>(engine + libraries + runtime + driver);
        const double total = ticks > 0 ? ticks : 1.0;
        split.enginePct = 100.0 * engine / total;
        split.librariesPct = 100.0 * libraries / total;
        split.runtimePct = 100.0 * runtime / total;
        split.driverPct = 100.0 * driver / total;
        split.cpuMs = ticks;
        split.threads = threads_;
        return split;
    }

private:
    static constexpr size_t kMaxSamples = 1 << 20;
    static inline void* samples_[kMaxSamples];
    static inline int weights_[kMaxSamples]; // ticks a sample stands for, overruns included
    static inline std::atomic<size_t> count_{0};

    static void onTick(int, siginfo_t* info, void* context)
    {
        const size_t i = count_.fetch_add(1, std::memory_order_relaxed);
        if (i < kMaxSamples) {
            samples_[i] = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
            // Ticks that came while a signal was still pending are merged
            // into it; they belong to the same stretch of the same thread.
            weights_[i] = 1 + std::max(info->si_overrun, 0);
        }
    }

    void stopTimers()
    {
        if (!timers_.empty())
            threads_ = static_cast<int>(timers_.size());
        for (timer_t timer : timers_)
            timer_delete(timer);
        timers_.clear();
    }

    std::vector<timer_t> timers_;
    int threads_ = 0;
};
#endif
