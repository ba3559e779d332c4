// The server in-process with a device that hangs until released, as one
// waiting out its timeout: other clients are still accepted and answered
// whatever needs no device, and the waiting client's answers keep its order.
#include "scpi/Server.h"

#include "LineClient.h"

#include <asio.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sstream>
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

private:
    device::Status Hang() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return released_; });
        return 0;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

TEST(Server, AHangingDeviceHoldsUpOnlyTheClientThatWaitsForIt) {
    HangingLibrary library;
    asio::io_context io;
    scpi::Instrument instrument{"rampgen,RAMPGEN-3DAC,test,0"};
    scpi::DeviceWorker worker(library);
    scpi::ServerOptions options;
    options.listen = {{asio::ip::make_address("127.0.0.1"), 0}};
    std::ostringstream log;
    scpi::Server server(io, worker, instrument, options, log);
    ASSERT_TRUE(server.Listen());
    std::thread network([&] { io.run(); });
    const unsigned short port = server.Endpoints().front().port();

    LineClient waiting(port);
    waiting.Send("DAC0:STAT?;*IDN?");
    waiting.Send("*OPC?");
    // Accepted and answered while the device hangs.
    LineClient other(port);
    other.Send("DAC1:RAMP:BIAS 5;BIAS?;*IDN?;:SYST:ERR?");
    EXPECT_EQ(other.Answer(), "5;rampgen,RAMPGEN-3DAC,test,0;0,\"No error\"");

    library.Release();
    EXPECT_EQ(waiting.Answer(), "#11\x07;rampgen,RAMPGEN-3DAC,test,0");
    EXPECT_EQ(waiting.Answer(), "1");

    std::promise<void> stopped;
    asio::post(io, [&] {
        server.Stop();
        stopped.set_value();
    });
    stopped.get_future().wait();
    worker.Stop();
    io.stop();
    network.join();
    EXPECT_NE(log.str().find("connection 2 from 127.0.0.1:"), std::string::npos) << log.str();
}

} // namespace
