// The USB watcher against an emulated device: it hears a device arrive and
// leave, through hotplug events and by polling alike, and stays silent once gone.
#include "UsbWatcher.h"
#include "support/UsbEmulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

namespace ridodi {
void PrintTo(UsbWatcher::Method method, std::ostream* os) {
    *os << (method == UsbWatcher::Method::Polling ? "Polling" : "HotplugOrPolling");
}
} // namespace ridodi

namespace {

using ridodi::UsbWatcher;
using ridodi_test::UsbEmulator;
using ridodi_test::UsbIdentity;
using namespace std::chrono_literals;

// Polling looks once a second; hotplug events come at once.
bool WaitFor(const std::atomic<int>& changes, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (changes == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    return changes > 0;
}

class UsbWatcherTest : public testing::TestWithParam<UsbWatcher::Method> {};

TEST_P(UsbWatcherTest, HearsADeviceArriveAndLeave) {
    UsbEmulator device(UsbIdentity{0x1234, 0x5678, "W1", 1, 7, "3"});
    std::atomic<int> changes{0};
    {
        UsbWatcher watcher([&] { ++changes; }, GetParam());
        EXPECT_EQ(watcher.mode(), GetParam() == UsbWatcher::Method::Polling
                                      ? UsbWatcher::Mode::Polling
                                      : UsbWatcher::Mode::Hotplug);
        device.plug();
        EXPECT_TRUE(WaitFor(changes)) << "arrival";
        std::this_thread::sleep_for(100ms); // the arrival's events, all of them
        changes = 0;
        device.unplug();
        EXPECT_TRUE(WaitFor(changes)) << "departure";
    }
    changes = 0;
    device.plug();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(changes, 0) << "called after the watcher ended";
}

INSTANTIATE_TEST_SUITE_P(Methods, UsbWatcherTest,
                         testing::Values(UsbWatcher::Method::HotplugOrPolling,
                                         UsbWatcher::Method::Polling),
                         [](const auto& info) {
                             return info.param == UsbWatcher::Method::Polling ? "Polling"
                                                                              : "Hotplug";
                         });

} // namespace
