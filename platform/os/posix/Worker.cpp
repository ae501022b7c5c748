// The worker's thread on Linux: std::thread, and per side a flag under one mutex with its
// condition variable.
#include "platform/os/Worker.h"

#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

struct TBackgroundWorker::TThread {
    std::thread Thread;
    std::mutex Lock;
    std::condition_variable Woken[2];
    bool Signalled[2] = {false, false};
};

bool TBackgroundWorker::StartThread(TBackgroundWorker* self) {
    // Where the process may run on one processor only, the worker could only take turns
    // with its caller.
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) < 2) return false;
    self->FThread = new TThread;
    try {
        self->FThread->Thread = std::thread([self] { self->Serve(); });
    } catch (const std::system_error&) {
        delete self->FThread;
        self->FThread = nullptr;
        return false;
    }
    return true;
}

void TBackgroundWorker::JoinThread(TThread* thread) {
    thread->Thread.join();
    delete thread;
}

void TBackgroundWorker::Signal(TThread* thread, TSide side) {
    {
        std::lock_guard<std::mutex> hold(thread->Lock);
        thread->Signalled[side] = true;
    }
    thread->Woken[side].notify_one();
}

void TBackgroundWorker::Block(TThread* thread, TSide side) {
    std::unique_lock<std::mutex> hold(thread->Lock);
    thread->Woken[side].wait(hold, [&] { return thread->Signalled[side]; });
    thread->Signalled[side] = false;
}

void TBackgroundWorker::CpuPause() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

void TBackgroundWorker::YieldThread() { std::this_thread::yield(); }

uint64_t TBackgroundWorker::Microseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
