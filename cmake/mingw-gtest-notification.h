// GoogleTest's Notification for the win32 thread model. GoogleTest's own one is built on
// std::mutex and std::condition_variable, which this thread model's libstdc++ lacks; this one is
// a Windows manual-reset event. Force-included ahead of GoogleTest, it takes the place of the
// original through GTEST_HAS_NOTIFICATION_. No <windows.h> here: the test sources stay free of
// its macros.
#pragma once

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
public:
    Notification();
    ~Notification();
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify();
    void WaitForNotification();

private:
    void* event_;
};

}  // namespace internal
}  // namespace testing
