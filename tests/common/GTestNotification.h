// Included before every source of the Windows test programs and of GoogleTest itself
// (tests/CMakeLists.txt). The Windows builds use MinGW's win32 thread model, whose C++
// library has no std::mutex or std::condition_variable (cmake/mingw-i686.cmake says why);
// GoogleTest needs those two for one class only, Notification, which lets its own threads
// wait for a start signal. It takes the class from here when GTEST_HAS_NOTIFICATION_ is set,
// and uses its own Windows mutexes for everything else. Our tests start no thread of
// GoogleTest's; the class works all the same, polling.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
public:
    void Notify() { FNotified = true; }
    void WaitForNotification() {
        while (!FNotified) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::atomic<bool> FNotified{false};
};

}  // namespace testing::internal
