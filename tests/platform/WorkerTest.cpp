// The background worker's hand-over: each job runs once, on the worker's thread when the
// worker gets to it first, and otherwise taken back by the caller's Wait; it sees what the
// caller wrote before posting it and hands back what it wrote, whether the sides meet while
// spinning or one of them had blocked (a worker idle for longer than its spin, a job longer
// than the caller's spin); the worker's end waits for the job in hand. A process that may
// run on one processor only gets no worker (the tests skip there).
#include "platform/os/Process.h"
#include "platform/os/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

thread_local int ThreadMark;  // its address tells the threads apart

struct TJobState {
    std::vector<uint32_t> Input;  // written by the caller before each post
    uint64_t Sum = 0;             // written by the job
    int Runs = 0;
    unsigned SleepMs = 0;
    const int* RanOn = nullptr;      // the thread that ran the job
    std::atomic<bool> Started{false};
    bool Ended = false;              // the job's last write, after its sleep

    static void Run(void* data) {
        auto& s = *static_cast<TJobState*>(data);
        s.RanOn = &ThreadMark;
        s.Started = true;
        uint64_t sum = 0;
        for (uint32_t v : s.Input) sum += v;
        s.Sum = sum;
        ++s.Runs;
        if (s.SleepMs) SleepMilliseconds(s.SleepMs);
        s.Ended = true;
    }
};

TEST(BackgroundWorker, RunsEachJobOnceAndHandsItsResultBack) {
    // Longer than the spin of either side: the other side blocks and must be woken.
    constexpr unsigned Long = 3 * TBackgroundWorker::SpinMicroseconds / 1000 + 2;
    struct TCase {
        const char* Name;
        int Jobs;
        bool WaitAtOnce;            // whichever side gets to the job first runs it
        unsigned IdleBeforePostMs;  // the worker blocks meanwhile
        unsigned JobMs;             // the caller's Wait blocks meanwhile
    };
    const TCase cases[] = {
        {"back to back, on the worker", 300, false, 0, 0},
        {"back to back, waited for at once", 300, true, 0, 0},
        {"the worker blocked between jobs", 6, false, Long, 0},
        {"the caller blocked in Wait", 6, false, 0, Long},
        {"both", 4, false, Long, Long},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBackgroundWorker worker;
        TJobState state;
        state.SleepMs = c.JobMs;
        int onWorker = 0;
        for (int job = 0; job < c.Jobs; ++job) {
            if (c.IdleBeforePostMs) SleepMilliseconds(c.IdleBeforePostMs);
            state.Input.assign(1000 + job % 7, static_cast<uint32_t>(job) * 2654435761u);
            const uint64_t expected = static_cast<uint64_t>(state.Input.size()) * state.Input[0];
            state.Started = false;
            if (!worker.Post(TJobState::Run, &state)) {
                ASSERT_EQ(job, 0) << "a worker that started refused a job";
                GTEST_SKIP() << "the process may run on one processor only: no worker";
            }
            if (!c.WaitAtOnce) {
                const uint32_t start = TickCountMilliseconds();
                while (!state.Started.load() && TickCountMilliseconds() - start < 5000) {
                }
            }
            worker.Wait();
            EXPECT_FALSE(worker.Busy());
            ASSERT_EQ(state.Runs, job + 1);
            ASSERT_EQ(state.Sum, expected) << job;
            ASSERT_TRUE(state.Ended) << job;
            state.Ended = false;
            if (state.RanOn != &ThreadMark) ++onWorker;
        }
        worker.Wait();  // nothing in hand: at once
        EXPECT_EQ(state.Runs, c.Jobs);
        if (!c.WaitAtOnce) {
            EXPECT_EQ(onWorker, c.Jobs);
        }
    }
}

TEST(BackgroundWorker, TheEndWaitsForTheJobInHand) {
    TJobState state;
    state.Input.assign(10, 3);
    state.SleepMs = 30;
    {
        TBackgroundWorker worker;
        if (!worker.Post(TJobState::Run, &state)) GTEST_SKIP() << "the process may run on one processor only";
        const uint32_t start = TickCountMilliseconds();
        while (!state.Started.load() && TickCountMilliseconds() - start < 5000) {
        }
        EXPECT_TRUE(worker.Busy());
    }
    EXPECT_TRUE(state.Ended);
    EXPECT_EQ(state.Sum, 30u);
    EXPECT_NE(state.RanOn, &ThreadMark);
    // A worker that never had a job has no thread to end.
    TBackgroundWorker unused;
    unused.Wait();
    EXPECT_FALSE(unused.Busy());
}

}  // namespace
