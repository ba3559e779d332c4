// The command layer on the real libridodi.so and its simulated device: what
// reaches the library's C interface, and devices opened by handle.
#include "device/RidodiLibrary.h"
#include "device/LibraryMessages.h"
#include "device/RampCommands.h"
#include "device/Requests.h"
#include "protocol/RampProtocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace device;

namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

protocol::StatusBlock StatusOf(DeviceLibrary& library, std::uint16_t dac) {
    const ReadResult read = library.Read(StatusRead(0xC6, 0, dac, 16));
    EXPECT_EQ(read.status, 0u);
    EXPECT_EQ(read.received.size(), 16u);
    return protocol::DecodeStatus(
        std::span<const std::uint8_t, protocol::StatusBlockSize>(read.received.data(), 16));
}

// One process for the whole file: the library reads its environment once.
class RidodiLibraryTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        trace_ = testing::TempDir() + "ridodi-library-test-" + std::to_string(getpid());
        setenv("RIDODI_DEVICE", "sim", 1);
        setenv("RIDODI_TRACE", trace_.c_str(), 1);
    }
    static std::string trace_;
};
std::string RidodiLibraryTest::trace_;

// No payload goes out as a null pointer, a typed payload of no bytes as a
// valid one, and an empty read still hands over a buffer.
TEST_F(RidodiLibraryTest, AbsentAndEmptyPayloadsStayApartOnTheWire) {
    RidodiLibrary library;
    const std::size_t before = Lines(trace_).size();
    EXPECT_EQ(library.Write(StopDac(0)), 0u);
    EXPECT_EQ(library.Write(RawWrite(0xC6, 2, 0, {})), 0u);
    EXPECT_EQ(library.Read(StatusRead(0xC6, 0, 0, 0)).status, 0u);
    const auto lines = Lines(trace_);
    ASSERT_EQ(lines.size(), before + 3);
    EXPECT_EQ(lines[before], "GenericVendorWrite request=C6 value=0002 index=0000 size=0 "
                             "status=0 data=null");
    EXPECT_EQ(lines[before + 1], "GenericVendorWrite request=C6 value=0002 index=0000 size=0 "
                                 "status=0 data=");
    EXPECT_EQ(lines[before + 2], "GenericVendorRead request=C6 value=0000 index=0000 capacity=0 "
                                 "received=0 status=0 data=");
}

// Two simulated devices by handle, and the default one, are three devices.
TEST_F(RidodiLibraryTest, HandlesReachTheirOwnDevices) {
    Status status = 1;
    auto first = RidodiLibrary::Open("sim", status);
    ASSERT_EQ(status, 0u);
    auto second = RidodiLibrary::Open("sim", status);
    ASSERT_TRUE(first && second);
    RidodiLibrary byDefault;

    Ramp ramp;
    ConvertRamp({"1", {}, "2000"}, Fit::Checked, ramp);
    EXPECT_EQ(first->Write(RampRequestOf(ramp, true)), 0u);
    EXPECT_TRUE(StatusOf(*first, 1).running);
    EXPECT_EQ(StatusOf(*first, 1).record[2], 0xD0);
    EXPECT_FALSE(StatusOf(*second, 1).running);
    EXPECT_FALSE(StatusOf(byDefault, 1).running);
    EXPECT_EQ(second->SetBoardRange(3), 0u);
    EXPECT_EQ(StatusOf(*second, 0).boardRange, 3);
    EXPECT_EQ(StatusOf(*first, 0).boardRange, 0);
}

// A malformed setting opens nothing, and its reason reaches the thread that asked.
TEST_F(RidodiLibraryTest, AMalformedSettingIsRefusedWithItsReasonOnTheCallersThread) {
    LibraryMessages::Instance().Take();
    Status status = 0;
    EXPECT_EQ(RidodiLibrary::Open("usb:12", status), nullptr);
    EXPECT_EQ(status, 87u);
    std::vector<std::string> elsewhere{"untouched"};
    std::thread([&] { elsewhere = LibraryMessages::Instance().Take(); }).join();
    EXPECT_TRUE(elsewhere.empty()) << "another thread's take is not this call's reason";
    const auto heard = LibraryMessages::Instance().Take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].find("'usb:12' names no device"), std::string::npos) << heard[0];
}

} // namespace
