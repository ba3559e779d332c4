/*
 * Pins the byte layout of the ramp record and the status block by encoding known values and
 * decoding them back.
 */
#include "protocol/RampProtocol.h"

#include <gtest/gtest.h>

namespace {

using namespace protocol;

TEST(RampRecord, FieldsGoLowByteFirstAndRampDownIsOneByte) {
    // Every byte differs, so a swapped pair or a misplaced field shows up.
    const RampFields ramp{0x0102, 0x0304, 0x0506, 0x0708, 0x09};
    EXPECT_EQ(EncodeRamp(ramp), (RampRecord{0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0x09}));
    EXPECT_EQ(DecodeRamp(EncodeRamp(ramp)), ramp);
}

TEST(StatusBlock, EachFieldSitsAtItsOffset) {
    // The 9-byte record fills offsets 2 to 10; 0x0640 follows as 40 06.
    const StatusBlock block{2, true, DefaultRampRecord, 0x0640, 0x7F, 0xBEEF};
    const StatusBytes bytes = EncodeStatus(block);
    EXPECT_EQ(bytes, (StatusBytes{2, 1, 0x00, 0x00, 0x87, 0x13, 0x88, 0x13, 0x64, 0x00, 0x1E, 0x40,
                                  0x06, 0x7F, 0xEF, 0xBE}));
    EXPECT_EQ(DecodeStatus(bytes), block);
}

TEST(StatusBlock, AnyNonZeroRunningByteReadsAsRunning) {
    StatusBytes bytes{};
    // Neither 1 nor an odd number, so a test of the lowest bit would fail here.
    bytes[1] = 0x80;
    EXPECT_TRUE(DecodeStatus(bytes).running);
}

} // namespace
