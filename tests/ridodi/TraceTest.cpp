/*
 * Checks the exact text of the trace lines and how the sink behaves when its pipe is full. The
 * line functions turn a call's arguments and status into one string, so they are compared without
 * opening anything. The pipe test sends lines through a real FIFO and reads them back in the same
 * thread, which works because the reading end does not block.
 */
#include "Trace.h"
#include "Messages.h"
#include "protocol/RampProtocol.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ridodi;

// The size field shows what the caller asked for, while the separate count before the status
// limits the bytes printed. A null pointer prints as null, and a valid pointer with count 0 prints
// nothing after the equals sign.
TEST(TraceLine, Write) {
    const auto& ramp = protocol::DefaultRampRecord;
    EXPECT_EQ(traceWrite(0xC6, 0x0001, 0x0000, 9, ramp.data(), 9, 0),
              "GenericVendorWrite request=C6 value=0001 index=0000 size=9 status=0 "
              "data=00 00 87 13 88 13 64 00 1E");
    EXPECT_EQ(traceWrite(0x05, 0x8000, 0xFC04, 0, nullptr, 0, 1167),
              "GenericVendorWrite request=05 value=8000 index=FC04 size=0 status=1167 data=null");
    EXPECT_EQ(traceWrite(0xC6, 0x000A, 0x00FF, 0, ramp.data(), 0, 31),
              "GenericVendorWrite request=C6 value=000A index=00FF size=0 status=31 data=");
    // Refused: the size as given, none of the data.
    EXPECT_EQ(traceWrite(0xC6, 0x0000, 0x0000, 65536, ramp.data(), 0, 87),
              "GenericVendorWrite request=C6 value=0000 index=0000 size=65536 status=87 data=");
}

// The buffer holds more than was received, so 0xFF and 0x77 must stay out of the line.
TEST(TraceLine, ReadShowsOnlyTheBytesReceived) {
    const std::vector<std::uint8_t> buffer{0x02, 0x01, 0xAB, 0xFF, 0x77};
    EXPECT_EQ(traceRead(0xC6, 0x0000, 0x0002, 22, 3, buffer.data(), 0),
              "GenericVendorRead request=C6 value=0000 index=0002 capacity=22 received=3 "
              "status=0 data=02 01 AB");
    EXPECT_EQ(traceRead(0xC6, 0, 2, 22, 0, buffer.data(), 121),
              "GenericVendorRead request=C6 value=0000 index=0002 capacity=22 received=0 "
              "status=121 data=");
    EXPECT_EQ(traceRead(0xC6, 0, 0, 0, 0, nullptr, 0),
              "GenericVendorRead request=C6 value=0000 index=0000 capacity=0 received=0 "
              "status=0 data=null");
}

// The range is printed in decimal, unlike the hexadecimal fields of the other lines, and the
// largest 32-bit value must not turn negative.
TEST(TraceLine, BoardRange) {
    EXPECT_EQ(traceBoardRange(0, 0), "DACSetBoardRange range=0 status=0");
    EXPECT_EQ(traceBoardRange(4294967295u, 50), "DACSetBoardRange range=4294967295 status=50");
}

// A line longer than the room left in a pipe goes out in part; the next line
// ends it and counts it as lost, so the reader never sees two lines run together.
TEST(TraceSinkOnAPipe, LineCutShortIsEndedAndCounted) {
    const auto path =
        std::filesystem::temp_directory_path() / ("ridodi-trace-pipe-" + std::to_string(getpid()));
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The reader must exist before the sink opens the FIFO, because opening for writing needs one.
    // O_NONBLOCK lets this open return with no writer yet, and makes the read loops below end when
    // the pipe is empty.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int room = fcntl(reader, F_GETPIPE_SZ);
    std::vector<std::string> said;
    const MessageSink previous = setMessageSink([&](const std::string& m) { said.push_back(m); });
    std::string text;
    {
        // The inner scope destroys the sink before the message sink is restored and the reader is
        // closed.
        TraceSink sink;
        ASSERT_EQ(sink.open(path.string()), "");
        // The pipe is empty, so exactly room bytes fit and the last 100 are cut off.
        sink.line(std::string(static_cast<std::size_t>(room) + 100, 'x'));
        std::array<char, 4096> chunk{};
        for (ssize_t n; (n = read(reader, chunk.data(), chunk.size())) > 0;)
            text.append(chunk.data(), static_cast<std::size_t>(n));
        sink.line("next");
        for (ssize_t n; (n = read(reader, chunk.data(), chunk.size())) > 0;)
            text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    setMessageSink(previous);
    close(reader);
    std::filesystem::remove(path);

    // The newline before the notice ends the cut line.
    EXPECT_EQ(text, std::string(static_cast<std::size_t>(room), 'x') +
                        "\nlost 1 line: the trace could not take them\nnext\n");
    EXPECT_EQ(said.size(), 1u);
}

} // namespace
