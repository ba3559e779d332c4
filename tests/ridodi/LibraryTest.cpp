// The three calls as the program makes them, on the simulated device or with
// no device; the USB backend has its own tests.
#include "protocol/RampProtocol.h"
#include "ridodi/Library.h"
#include "ridodi.h"
#include "ridodi/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ridodi;
using Bytes = std::vector<std::uint8_t>;

const Bytes DefaultRecord(protocol::DefaultRampRecord.begin(), protocol::DefaultRampRecord.end());

class LibraryCalls : public testing::Test {
protected:
    void SetUp() override {
        clearEnvironment();
        resetLibraryState();
    }
    void TearDown() override {
        clearEnvironment();
        resetLibraryState();
    }
    static void clearEnvironment() {
        for (const char* name : {"RIDODI_DEVICE", "RIDODI_TIMEOUT_MS", "RIDODI_TRACE"})
            unsetenv(name);
    }

    // The status block of a DAC on the simulated device.
    static Bytes statusOf(std::uint16_t dac) {
        Bytes buffer(16);
        std::uint32_t size = 16;
        EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, dac, &size, buffer.data()), 0u);
        buffer.resize(size);
        return buffer;
    }
};

TEST_F(LibraryCalls, SimulatedDeviceRoundTrip) {
    setenv("RIDODI_DEVICE", "sim", 1);
    EXPECT_EQ(boardRange(DeviceSelector, 0), 0u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 1, 9, DefaultRecord.data()), 0u);

    Bytes buffer(22, 0xEE);
    std::uint32_t size = 22;
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 1, &size, buffer.data()), 0u);
    EXPECT_EQ(size, 16u) << "the count comes back";
    EXPECT_EQ(Bytes(buffer.begin() + 2, buffer.begin() + 11), DefaultRecord);
    EXPECT_EQ(Bytes(buffer.begin() + 16, buffer.end()), Bytes(6, 0xEE)) << "past the count";

    // A write with no data and one with an empty buffer both start a DAC.
    const std::uint8_t none = 0;
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 1, 0, nullptr), 0u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 2, 0, &none), 0u);
    EXPECT_EQ(statusOf(1)[1], 1);
    EXPECT_EQ(statusOf(2)[1], 1);
}

// Bad arguments send nothing: the simulated device is left as it was.
TEST_F(LibraryCalls, RefusedArgumentsSendNothing) {
    setenv("RIDODI_DEVICE", "sim", 1);
    const Bytes fresh = statusOf(0);
    const Bytes big(65536, 0);
    Bytes buffer(65536);

    EXPECT_EQ(vendorWrite(0, 0xC6, 0x0000, 0, 9, DefaultRecord.data()), 87u);
    EXPECT_EQ(vendorWrite(0xFFFFFFFF, 0xC6, 0x0001, 0, 0, nullptr), 87u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 0, 9, nullptr), 87u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 0, 65536, big.data()), 87u);
    EXPECT_EQ(boardRange(3, 7), 87u);
    EXPECT_EQ(statusOf(0), fresh);

    std::uint32_t size = 16;
    EXPECT_EQ(vendorRead(1, 0xC6, 0, 0, &size, buffer.data()), 87u);
    EXPECT_EQ(size, 0u);
    size = 65536;
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 0, &size, buffer.data()), 87u);
    EXPECT_EQ(size, 0u);
    size = 16;
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 0, &size, nullptr), 87u);
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 0, nullptr, buffer.data()), 87u);

    // The largest size that fits a control transfer goes through (and stalls:
    // the simulated device wants 9 bytes).
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 0, 65535, big.data()), 31u);
    size = 65535;
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 0, &size, buffer.data()), 0u);
    EXPECT_EQ(size, 16u);
}

TEST_F(LibraryCalls, NoDeviceNamedSaysHowOnce) {
    if (!buildDefaultDevice().empty())
        GTEST_SKIP() << "this build names a default device";
    testing::internal::CaptureStderr();
    const std::uint8_t data = 1;
    std::uint32_t size = 1;
    std::uint8_t byte = 0;
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 0, 0, nullptr), 1167u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 0, 1, &data), 1167u);
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 0, &size, &byte), 1167u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(boardRange(DeviceSelector, 0), 1167u);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("RIDODI_DEVICE=sim"), std::string::npos) << said;
    EXPECT_NE(said.find("RIDODI_DEVICE=usb:VVVV:PPPP"), std::string::npos) << said;
}

TEST_F(LibraryCalls, MalformedSettingNamesTheText) {
    setenv("RIDODI_DEVICE", "usb:12:34", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 0, 0, nullptr), 1167u);
    EXPECT_EQ(boardRange(DeviceSelector, 0), 1167u);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("'usb:12:34'"), std::string::npos) << said;
}

class TraceFile : public LibraryCalls {
protected:
    void SetUp() override {
        LibraryCalls::SetUp();
        path_ = std::filesystem::temp_directory_path() /
                ("ridodi-trace-" + std::to_string(getpid()) + ".txt");
        std::filesystem::remove(path_);
    }
    void TearDown() override {
        LibraryCalls::TearDown();
        std::filesystem::remove(path_);
    }
    std::vector<std::string> lines() const {
        std::ifstream in(path_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    std::filesystem::path path_;
};

TEST_F(TraceFile, OneLinePerCallAppendedAndFlushed) {
    std::ofstream(path_) << "earlier line\n";
    setenv("RIDODI_DEVICE", "sim", 1);
    setenv("RIDODI_TRACE", path_.c_str(), 1);

    EXPECT_EQ(boardRange(DeviceSelector, 0), 0u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 0, 9, DefaultRecord.data()), 0u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0002, 0, 0, nullptr), 0u);
    Bytes buffer(22);
    std::uint32_t size = 22;
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 2, &size, buffer.data()), 0u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 3, 0, buffer.data()), 31u);
    EXPECT_EQ(vendorWrite(7, 0xC6, 0x0001, 0, 0, nullptr), 87u);

    // Read while the library still holds the file open: each line is flushed.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "earlier line",
                  "DACSetBoardRange range=0 status=0",
                  "GenericVendorWrite request=C6 value=0001 index=0000 size=9 status=0 "
                  "data=00 00 87 13 88 13 64 00 1E",
                  "GenericVendorWrite request=C6 value=0002 index=0000 size=0 status=0 data=null",
                  "GenericVendorRead request=C6 value=0000 index=0002 capacity=22 received=16 "
                  "status=0 data=02 00 00 00 00 00 00 00 00 00 00 40 06 00 00 00",
                  "GenericVendorWrite request=C6 value=0000 index=0003 size=0 status=31 data=",
                  "GenericVendorWrite request=C6 value=0001 index=0000 size=0 status=87 "
                  "data=null",
              }));
}

TEST_F(TraceFile, UnwritableTraceIsToldAndTheDeviceStillWorks) {
    setenv("RIDODI_DEVICE", "sim", 1);
    setenv("RIDODI_TRACE", "/nonexistent-folder/trace.txt", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 0xFF, 0, nullptr), 0u);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("/nonexistent-folder/trace.txt"), std::string::npos) << said;
}

} // namespace
