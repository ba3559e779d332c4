// Several devices in one process: each has a lock of its own, so calls to
// different devices overlap and a device that hangs holds up only itself.
#include "Library.h"
#include "Messages.h"
#include "support/UsbEmulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace ridodi;
using namespace ridodi_test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TwoDevices : public testing::Test {
protected:
    void SetUp() override {
        clearEnvironment();
        resetLibraryState();
        setMessageSink([](const std::string&) {});
        for (auto* emulator : {&first_, &second_}) {
            emulator->setHandler(
                [this, emulator](const ControlSetup&, std::span<const std::uint8_t>) {
                    return reply(*emulator);
                });
            emulator->plug();
        }
    }
    void TearDown() override {
        for (const HandleId handle : opened_)
            closeHandle(handle);
        resetLibraryState();
        setMessageSink({});
        clearEnvironment();
    }
    static void clearEnvironment() {
        for (const char* name : {"RIDODI_DEVICE", "RIDODI_TIMEOUT_MS", "RIDODI_TRACE"})
            unsetenv(name);
    }

    HandleId open(const char* setting, const char* timeoutMs) {
        setenv("RIDODI_TIMEOUT_MS", timeoutMs, 1);
        HandleId handle = DefaultDevice;
        EXPECT_EQ(openHandle(setting, handle), status::Success) << setting;
        opened_.push_back(handle);
        return handle;
    }

    static Status readFrom(HandleId handle) {
        std::uint8_t byte = 0;
        std::uint32_t size = 1;
        return vendorRead(handle, true, 0xC6, 0, 0, &size, &byte);
    }

    // The emulator calls this as each transfer arrives: it notes when, and
    // answers as the test says.
    ControlReply reply(const UsbEmulator& from) {
        const std::lock_guard lock(mutex_);
        arrivals_.push_back({&from == &first_ ? 0 : 1, Clock::now()});
        if (&from == &first_ && firstHangs_)
            return ControlReply::noAnswer();
        ControlReply answer;
        answer.in = {0x5A};
        answer.delay = delay_;
        return answer;
    }

    struct Arrival {
        int device;
        Clock::time_point at;
    };

    void answer(bool firstHangs, std::chrono::milliseconds delay) {
        const std::lock_guard lock(mutex_);
        firstHangs_ = firstHangs;
        delay_ = delay;
        arrivals_.clear();
    }
    bool anyArrived() {
        const std::lock_guard lock(mutex_);
        return !arrivals_.empty();
    }

    std::mutex mutex_; // guards what follows: the emulator answers on its own thread
    std::vector<Arrival> arrivals_;
    bool firstHangs_ = false;
    std::chrono::milliseconds delay_{0};

    UsbEmulator first_{UsbIdentity{0x1234, 0x5678, "EMU0001", 1, 2, "1"}};
    UsbEmulator second_{UsbIdentity{0x1234, 0x5678, "EMU0002", 1, 3, "2"}};
    std::vector<HandleId> opened_;
};

// Two devices answering 20 ms late, read 40 times each: first by one thread
// in turn, then by a thread each. Serialised calls would send each request
// only once the other device's answer came, 20 ms or more after its request;
// overlapping calls send many requests within that time of one to the other
// device. That holds however loaded the machine is; the elapsed times are
// only shown.
// The trace, written from both threads, keeps whole lines.
TEST_F(TwoDevices, CallsToDifferentDevicesOverlap) {
    const auto trace = std::filesystem::temp_directory_path() /
                       ("ridodi-overlap-" + std::to_string(::getpid()) + ".trace");
    std::filesystem::remove(trace);
    setenv("RIDODI_TRACE", trace.c_str(), 1);
    resetLibraryState();
    answer(false, 20ms);
    const HandleId a = open("usb:1234:5678:EMU0001", "1000");
    const HandleId b = open("usb:1234:5678:EMU0002", "1000");
    constexpr int Reads = 40;
    ASSERT_EQ(readFrom(a), status::Success); // each device found and opened before timing
    ASSERT_EQ(readFrom(b), status::Success);

    const auto alone = Clock::now();
    for (int i = 0; i < Reads; ++i) {
        EXPECT_EQ(readFrom(a), status::Success);
        EXPECT_EQ(readFrom(b), status::Success);
    }
    const auto oneThread = Clock::now() - alone;

    answer(false, 20ms);
    const auto together = Clock::now();
    {
        auto reads = [](HandleId handle) {
            for (int i = 0; i < Reads; ++i)
                EXPECT_EQ(readFrom(handle), status::Success);
        };
        std::jthread one(reads, a);
        std::jthread other(reads, b);
    }
    const auto twoThreads = Clock::now() - together;

    const std::lock_guard lock(mutex_);
    ASSERT_EQ(arrivals_.size(), 2u * Reads);
    int overlapping = 0;
    for (const Arrival& arrival : arrivals_)
        overlapping += std::any_of(arrivals_.begin(), arrivals_.end(), [&](const Arrival& other) {
            return other.device != arrival.device && other.at <= arrival.at &&
                   arrival.at - other.at < 15ms;
        });
    const double ratio = std::chrono::duration<double>(twoThreads) / oneThread;
    std::printf("one thread: %.0f ms; two threads: %.2f of one; %d of %d requests sent while the "
                "other device's "
                "was in flight\n",
                std::chrono::duration<double, std::milli>(oneThread).count(), ratio, overlapping,
                2 * Reads);
    EXPECT_GE(overlapping, Reads / 2);

    std::ifstream lines(trace);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_EQ(line.rfind("GenericVendorRead request=C6 value=0000 index=0000 capacity=1 "
                             "received=1 status=0 data=5A",
                             0),
                  0u)
            << line;
    EXPECT_EQ(count, 2 + 4 * Reads);
    std::filesystem::remove(trace);
}

// One device never answers; the other's calls go on meanwhile, each as fast
// as alone, and the hanging call ends with its own timeout.
TEST_F(TwoDevices, AHangingDeviceDoesNotDelayAnother) {
    const HandleId hanging = open("usb:1234:5678:EMU0001", "2000");
    const HandleId answering = open("usb:1234:5678:EMU0002", "1000");
    ASSERT_EQ(readFrom(hanging), status::Success);
    ASSERT_EQ(readFrom(answering), status::Success);
    answer(true, 0ms);
    std::atomic<bool> hangEnded = false;
    std::jthread caller([&] {
        EXPECT_EQ(readFrom(hanging), status::Timeout);
        hangEnded = true;
    });
    // Until the hanging request has reached its device.
    while (!anyArrived())
        std::this_thread::sleep_for(1ms);
    std::vector<Clock::duration> took;
    for (int i = 0; i < 10; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(readFrom(answering), status::Success);
        took.push_back(Clock::now() - start);
    }
    EXPECT_FALSE(hangEnded) << "the answering device's calls waited for the hanging one";
    std::nth_element(took.begin(), took.begin() + 5, took.end());
    EXPECT_LT(took[5], 10ms) << "median call while the other device hangs";
}

// Closing a handle waits for the call in flight on it; calls after are
// refused, and a second close is harmless.
TEST_F(TwoDevices, CloseWaitsForTheCallInFlight) {
    answer(true, 0ms);
    const HandleId hanging = open("usb:1234:5678:EMU0001", "300");
    const auto start = Clock::now();
    std::jthread caller([&] { EXPECT_EQ(readFrom(hanging), status::Timeout); });
    while (!anyArrived())
        std::this_thread::sleep_for(1ms);
    closeHandle(hanging);
    // The call cannot end before its timeout, nor the close before the call.
    EXPECT_GE(Clock::now() - start, 300ms);
    EXPECT_EQ(readFrom(hanging), status::InvalidParameter);
    closeHandle(hanging);
}

} // namespace
