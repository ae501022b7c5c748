// The hand-over between the caller and its worker, shared by both backends.
//
// A side that waits announces it (FBlocked) before it checks the counter one last time and
// blocks; a side that moves a counter checks the announcement after it. Both are sequentially
// consistent, so of the two checks at least one sees the other's write: either the waiter
// finds the new value and does not block, or the mover finds the announcement and signals.
// When both happen, the signal stays set and the waiter's next block returns at once; every
// wake-up checks the counter again, so a spare one costs a turn and nothing else.
#include "platform/os/Worker.h"

TBackgroundWorker::~TBackgroundWorker() {
    if (!FThread) return;
    Wait();
    FStop = true;
    FPosted.store(FPosted.load(std::memory_order_relaxed) + 1);
    Notify(WorkerSide);
    JoinThread(FThread);
}

bool TBackgroundWorker::Post(TJob job, void* data) {
    if (!FThread) {
        if (FNoThread) return false;
        if (!StartThread(this)) {
            FNoThread = true;
            return false;
        }
    }
    FJob = job;
    FData = data;
    FPosted.store(FPosted.load(std::memory_order_relaxed) + 1);
    Notify(WorkerSide);
    return true;
}

void TBackgroundWorker::Wait() {
    if (!FThread) return;
    const uint32_t job = FPosted.load(std::memory_order_relaxed);
    if (FFinished.load(std::memory_order_acquire) == job) return;
    // A job the worker has not started (it did not get a processor meanwhile: the machine's
    // other processors are busy) is done here at once rather than waited for.
    if (Claim(job)) {
        FJob(FData);
        FFinished.store(job, std::memory_order_relaxed);
        return;
    }
    Await(CallerSide, FFinished, job - 1);
}

bool TBackgroundWorker::Claim(uint32_t job) {
    uint32_t before = job - 1;
    return FClaimed.compare_exchange_strong(before, job);
}

void TBackgroundWorker::Await(TSide side, const std::atomic<uint32_t>& value, uint32_t from) {
    if (value.load(std::memory_order_acquire) != from) return;
    // The clock is read every SpinTurns turns only: a pause is some tens of cycles, a
    // clock reading under Wine a call into it. After the first PauseMicroseconds each round
    // also yields the processor: where the other side shares it (the machine's other
    // processors busy with other programs), spinning on would only keep it from running.
    constexpr unsigned SpinTurns = 64;
    const uint64_t start = Microseconds();
    for (;;) {
        for (unsigned turn = 0; turn < SpinTurns; ++turn) {
            CpuPause();
            if (value.load(std::memory_order_acquire) != from) return;
        }
        const uint64_t waited = Microseconds() - start;
        if (waited >= SpinMicroseconds) break;
        if (waited >= PauseMicroseconds) YieldThread();
    }
    for (;;) {
        FBlocked[side].store(1);
        if (value.load() != from) break;
        Block(FThread, side);
    }
    FBlocked[side].store(0, std::memory_order_relaxed);
}

void TBackgroundWorker::Notify(TSide side) {
    if (FBlocked[side].load()) Signal(FThread, side);
}

void TBackgroundWorker::Serve() {
    uint32_t done = 0;
    for (;;) {
        Await(WorkerSide, FPosted, done);
        // The latest job: the caller posts one only after the one before ended, so any
        // between were taken back and run by the caller.
        done = FPosted.load(std::memory_order_acquire);
        if (FStop) return;
        if (!Claim(done)) continue;  // the caller took it back
        FJob(FData);
        FFinished.store(done);
        Notify(CallerSide);
    }
}
