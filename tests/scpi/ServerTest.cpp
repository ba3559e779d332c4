// The server in-process with a device that hangs until released, as one
// waiting out its timeout: other clients are still accepted and answered
// whatever needs no device, even with a second client's device call queued
// behind the hanging one, and the waiting clients' answers keep their order;
// and again when the device hangs a second time.
#include "LineClient.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class HangingLibrary final : public device::DeviceLibrary {
public:
    device::Status Write(const device::VendorRequest&) override { return Hang(); }
    device::ReadResult Read(const device::VendorRequest&) override { return {Hang(), {7}}; }
    device::Status SetBoardRange(std::uint32_t) override { return Hang(); }

    void Release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    void HangAgain() {
        const std::lock_guard lock(mutex_);
        released_ = false;
    }
    // So that another client asks only once the device is held up, not before.
    void WaitUntilHanging() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return hanging_; });
    }
    void WaitUntilReturned(int calls) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return returned_ >= calls; });
    }

private:
    device::Status Hang() {
        std::unique_lock lock(mutex_);
        hanging_ = !released_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        hanging_ = false;
        ++returned_;
        changed_.notify_all();
        return 0;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    bool hanging_ = false;
    int returned_ = 0;
};

class HangingServer : public testing::Test {
protected:
    HangingLibrary library;
    testing_support::TestServer server{library, "rampgen,RAMPGEN-3DAC,test,0"};
    const unsigned short port = server.port();
};

TEST_F(HangingServer, HoldsUpOnlyTheClientsThatWaitForTheDevice) {
    LineClient waiting(port);
    waiting.Send("DAC0:STAT?;*IDN?");
    waiting.Send("*OPC?");
    library.WaitUntilHanging();
    LineClient queued(port);
    queued.Send("DAC1:STAT?");
    // Accepted and answered while the device hangs.
    LineClient other(port);
    other.Send("DAC1:RAMP:BIAS 5;BIAS?;*IDN?;:SYST:ERR?");
    EXPECT_EQ(other.Answer(), "5;rampgen,RAMPGEN-3DAC,test,0;0,\"No error\"");

    library.Release();
    EXPECT_EQ(waiting.Answer(), "#11\x07;rampgen,RAMPGEN-3DAC,test,0");
    EXPECT_EQ(waiting.Answer(), "1");
    EXPECT_EQ(queued.Answer(), "#11\x07");

    // The thread that stood in has gone back to standing by, and steps in again.
    library.HangAgain();
    waiting.Send("DAC2:STAT?");
    library.WaitUntilHanging();
    other.Send("*IDN?");
    EXPECT_EQ(other.Answer(), "rampgen,RAMPGEN-3DAC,test,0");
    library.Release();
    EXPECT_EQ(waiting.Answer(), "#11\x07");

    server.Stop();
    EXPECT_NE(server.Log().find("connection 3 from 127.0.0.1:"), std::string::npos) << server.Log();
}

// The thread that stood in may read the next query that needs the device
// just as the hanging call ends, and leave: the call it queued must still
// run, though the other thread may wait on the sockets and no byte comes. A
// command without an answer ends the hang, so that no write wakes the loop.
// Whether the other thread is already waiting is a race: this makes the
// stall possible, not certain.
TEST_F(HangingServer, TheThreadThatStoodInLeavesNoDeviceCallWaitingBehindIt) {
    LineClient starting(port);
    starting.Send("DAC0:STAR");
    library.WaitUntilHanging();
    LineClient other(port);
    other.Send("*IDN?");
    EXPECT_EQ(other.Answer(), "rampgen,RAMPGEN-3DAC,test,0");

    library.Release();
    library.WaitUntilReturned(1);
    // Long enough for the call's end to go through the server, which writes nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    other.Send("DAC1:STAT?");
    EXPECT_EQ(other.Answer(), "#11\x07");
    server.Stop();
}

} // namespace
