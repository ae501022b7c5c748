// A second thread for work that can run beside the caller's (the reader decrypts its next
// input buffer there while the decoder works on the current one): one job at a time, handed
// over and collected through atomic counters. Each side spins a while for the other, with a
// pause instruction per turn, before it blocks: jobs that follow each other closely pay no
// system call at all, where an event per job would cost two calls to Wine's server (10 to
// 20 us each, a good part of what a 16,000-byte job takes). A side that has waited
// SpinMicroseconds blocks, so an idle worker leaves the processor to others (between two
// large files, or during a run of small ones); only a blocked side is signalled.
// Windows: CreateThread and two auto-reset events (the i686 build's run-time has no
// std::thread); Linux: std::thread with a mutex and two condition variables.
#pragma once

#include <atomic>
#include <cstdint>

class TBackgroundWorker {
public:
    // A job must not raise: nothing on the worker's thread could catch it.
    using TJob = void (*)(void* data);
    // How long a side spins for the other before it blocks: more than a job of the reader
    // takes, and more than the decoder takes between two jobs.
    static constexpr uint32_t SpinMicroseconds = 1500;
    // How long of that it only spins; afterwards each round gives the processor to any
    // other thread that waits for it.
    static constexpr uint32_t PauseMicroseconds = 20;

    TBackgroundWorker() = default;
    // Waits for the job in hand, then ends the thread.
    ~TBackgroundWorker();
    TBackgroundWorker(const TBackgroundWorker&) = delete;
    TBackgroundWorker& operator=(const TBackgroundWorker&) = delete;

    // Runs job(data) on the worker's thread, which the first call starts. Only when no job
    // is in hand (after Wait). False when the system would not start a thread, or when the
    // process may run on one processor only: the caller does the work itself then (and
    // every later call is false at once).
    bool Post(TJob job, void* data);
    // Returns once the job posted last has ended, at once when none is in hand; a job that
    // the worker has not started yet is taken back and run here. Everything the job wrote
    // is then seen by the caller, as everything the caller wrote before Post was seen by
    // the job.
    void Wait();
    bool Busy() const { return FFinished.load(std::memory_order_acquire) != FPosted.load(std::memory_order_relaxed); }

private:
    enum TSide { WorkerSide = 0, CallerSide = 1 };

    // Until `value` is no longer `from`: spinning, then blocked on the side's signal.
    void Await(TSide side, const std::atomic<uint32_t>& value, uint32_t from);
    // After `value` changed: wakes the side when it is blocked (or about to block).
    void Notify(TSide side);
    // The worker's thread.
    void Serve();
    // Whichever side claims job number `job` first runs it.
    bool Claim(uint32_t job);

    // The backend's part (posix/Worker.cpp, win32/Worker.cpp): the thread, which runs
    // Serve, and one signal per side, each a flag that Signal sets and Block waits for and
    // clears (a signal given while nobody waits is kept for the next Block).
    struct TThread;
    // Sets FThread before the thread runs Serve (which reads it); false, FThread null, when
    // no thread could be started or the process has one processor only.
    static bool StartThread(TBackgroundWorker* self);
    static void JoinThread(TThread* thread);  // and frees it
    static void Signal(TThread* thread, TSide side);
    static void Block(TThread* thread, TSide side);
    static void CpuPause();
    static void YieldThread();  // to another thread ready to run, if any
    static uint64_t Microseconds();  // a monotonic clock

    TThread* FThread = nullptr;
    bool FNoThread = false;
    TJob FJob = nullptr;
    void* FData = nullptr;
    std::atomic<bool> FStop{false};  // set before the last post
    // Jobs posted and jobs ended (numbered from 1); the worker waits for FPosted to move on,
    // the caller for FFinished to reach it. FPosted is written by the caller only, FFinished
    // by the side that claimed the job (FClaimed).
    std::atomic<uint32_t> FPosted{0};
    std::atomic<uint32_t> FFinished{0};
    std::atomic<uint32_t> FClaimed{0};  // the last job a side took to run
    // Whether a side is blocked or about to block: the other side signals it only then.
    std::atomic<uint32_t> FBlocked[2] = {0, 0};
};
