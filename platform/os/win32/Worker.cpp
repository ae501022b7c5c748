// The worker's thread on Windows: CreateThread (the win32 thread model of the i686 run-time
// has no std::thread) and an auto-reset event per side. The job touches no run-time state
// that a thread of CreateThread would lack.
#include "platform/os/Worker.h"

#include "platform/os/win32/WinApi.h"

struct TBackgroundWorker::TThread {
    HANDLE Thread = nullptr;
    HANDLE Woken[2] = {nullptr, nullptr};
    static DWORD WINAPI Run(void* self) {
        static_cast<TBackgroundWorker*>(self)->Serve();
        return 0;
    }
};

namespace {

constexpr SIZE_T WorkerStack = 64 * 1024;  // reserved; the jobs need little

}  // namespace

bool TBackgroundWorker::StartThread(TBackgroundWorker* self) {
    // Where the process may run on one processor only, the worker could only take turns
    // with its caller.
    DWORD_PTR allowed = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &allowed, &system) && (allowed & (allowed - 1)) == 0)
        return false;
    auto* t = new TThread;
    self->FThread = t;
    t->Woken[WorkerSide] = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    t->Woken[CallerSide] = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (t->Woken[WorkerSide] && t->Woken[CallerSide]) {
        t->Thread = ::CreateThread(nullptr, WorkerStack, TThread::Run, self, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    }
    if (t->Thread) return true;
    for (HANDLE h : t->Woken)
        if (h) ::CloseHandle(h);
    delete t;
    self->FThread = nullptr;
    return false;
}

void TBackgroundWorker::JoinThread(TThread* thread) {
    ::WaitForSingleObject(thread->Thread, INFINITE);
    ::CloseHandle(thread->Thread);
    for (HANDLE h : thread->Woken) ::CloseHandle(h);
    delete thread;
}

void TBackgroundWorker::Signal(TThread* thread, TSide side) { ::SetEvent(thread->Woken[side]); }

void TBackgroundWorker::Block(TThread* thread, TSide side) { ::WaitForSingleObject(thread->Woken[side], INFINITE); }

void TBackgroundWorker::CpuPause() { YieldProcessor(); }

void TBackgroundWorker::YieldThread() { ::SwitchToThread(); }

uint64_t TBackgroundWorker::Microseconds() {
    LARGE_INTEGER frequency, count;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&count);
    const auto f = static_cast<uint64_t>(frequency.QuadPart), c = static_cast<uint64_t>(count.QuadPart);
    // Counted in whole microseconds where the counter is that fine (10 MHz on Windows 10 and
    // under Wine), so that the product cannot overflow.
    return f >= 1000000 ? c / (f / 1000000) : c * 1000000 / f;
}
