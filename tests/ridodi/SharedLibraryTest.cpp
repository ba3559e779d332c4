// The built libridodi.so through its C interface, as the program links it.
// Runs with RIDODI_DEVICE=sim (set by CTest).
#include "protocol/RampProtocol.h"
#include "ridodi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(SharedLibrary, SimulatedDeviceThroughTheCInterface) {
    EXPECT_EQ(DACSetBoardRange(DeviceSelector, 0), 0u);
    const auto& ramp = protocol::DefaultRampRecord;
    EXPECT_EQ(GenericVendorWrite(DeviceSelector, 0xC6, 0x0000, 2, 9, ramp.data()), 0u);
    std::vector<std::uint8_t> buffer(22);
    std::uint32_t size = 22;
    EXPECT_EQ(GenericVendorRead(DeviceSelector, 0xC6, 0x0000, 2, &size, buffer.data()), 0u);
    ASSERT_EQ(size, 16u);
    EXPECT_EQ(std::vector(buffer.begin() + 2, buffer.begin() + 11), std::vector(ramp.begin(), ramp.end()));
    EXPECT_EQ(GenericVendorWrite(0, 0xC6, 0x0001, 0, 0, nullptr), 87u);
}

} // namespace
