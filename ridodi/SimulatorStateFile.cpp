/*
 * Turns a simulator's saved state into a fixed-size run of bytes and back. encodeSimulator writes
 * the magic, the numbers and the DACs through Writer and ends with a checksum over all of them.
 * decodeSimulator checks size and magic, reads the same fields in the same order through Reader,
 * and hands the state out only if checksum and ranges hold. A change of layout must touch both and
 * the sizes they share.
 */
#include "SimulatorStateFile.h"

#include "protocol/RampProtocol.h"

#include <algorithm>
#include <array>

namespace ridodi {

namespace {

constexpr std::array<std::uint8_t, 8> Magic{'r', 'd', 's', 'i', 'm', 0, 0, 1};
constexpr std::size_t DacSize = protocol::RampRecordSize + 1 + 8;
// 8 + 4 * 8 + 2 + 1 = 43 bytes come before the DACs. A field added to the encoder needs its term
// here, since the decoder refuses any other size.
constexpr std::size_t BodySize =
    Magic.size() + 8 + 8 + 8 + 8 + 2 + 1 + protocol::DacCount * DacSize;
constexpr std::size_t FileSize = BodySize + 8;

// FNV-1a: a changed or shifted byte changes it, which is all a torn or
// foreign file needs to be caught.
std::uint64_t checksum(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3u;
    }
    return hash;
}

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
    // Puts the lowest byte first whatever the machine's own order: 0x0102 in size 2 becomes 02 01.
    // Bits above `size` bytes are dropped.
    void number(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

private:
    std::vector<std::uint8_t>& out_;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
    // Does not look for the end of the input: decodeSimulator has settled the exact size before it
    // reads. The byte is widened before the shift, as an int could not be shifted by up to 56
    // bits.
    std::uint64_t number(int size) {
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= std::uint64_t{in_[at_++]} << (8 * i);
        return value;
    }

private:
    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
};

} // namespace

std::vector<std::uint8_t> encodeSimulator(const SavedSimulator& saved) {
    std::vector<std::uint8_t> out(Magic.begin(), Magic.end());
    out.reserve(FileSize);
    Writer write(out);
    const auto& device = saved.device;
    write.number(saved.changes, 8);
    // A negative count survives the trip: it wraps to unsigned here, and the decoder's cast to
    // int64_t turns it back.
    write.number(static_cast<std::uint64_t>(device.lastTime.count()), 8);
    write.number(static_cast<std::uint64_t>(device.pendingTime.count()), 8);
    write.number(device.ticks, 8);
    write.number(device.divisor, 2);
    write.number(device.boardRange, 1);
    for (const auto& dac : device.dacs) {
        out.insert(out.end(), dac.record.begin(), dac.record.end());
        write.number(dac.running ? 1 : 0, 1);
        write.number(dac.startTick, 8);
    }
    // The checksum is computed before its own bytes are appended, so it covers just the body, as
    // in the decoder.
    write.number(checksum(out), 8);
    return out;
}

DecodedSimulator decodeSimulator(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < FileSize)
        return {std::nullopt, bytes.empty() ? "empty" : "cut short"};
    if (bytes.size() > FileSize)
        return {std::nullopt, "too long"};
    if (!std::equal(Magic.begin(), Magic.end(), bytes.begin()))
        return {std::nullopt, "not a simulator's state"};
    Reader read(bytes.subspan(Magic.size()));
    SavedSimulator saved;
    auto& device = saved.device;
    saved.changes = read.number(8);
    device.lastTime = std::chrono::nanoseconds(static_cast<std::int64_t>(read.number(8)));
    device.pendingTime = std::chrono::nanoseconds(static_cast<std::int64_t>(read.number(8)));
    device.ticks = read.number(8);
    device.divisor = static_cast<std::uint16_t>(read.number(2));
    device.boardRange = static_cast<std::uint8_t>(read.number(1));
    bool flagsHold = true;
    for (auto& dac : device.dacs) {
        for (auto& byte : dac.record)
            byte = static_cast<std::uint8_t>(read.number(1));
        const auto running = read.number(1);
        // A flag byte of 2 is only noted here, so that a damaged file is reported by its checksum
        // first.
        flagsHold = flagsHold && running <= 1;
        dac.running = running == 1;
        dac.startTick = read.number(8);
    }
    if (read.number(8) != checksum(bytes.first(BodySize)))
        return {std::nullopt, "checksum mismatch"};
    // A checksum that holds over values the device could never reach: a
    // zero divisor would divide by zero.
    const auto tick = std::chrono::nanoseconds(1'000'000'000 / protocol::TickClockHz) *
                      std::max<std::uint16_t>(device.divisor, 1);
    // pendingTime must lie from zero to just below one tick of the divided clock.
    if (device.divisor == 0 || !flagsHold || device.pendingTime.count() < 0 ||
        device.pendingTime >= tick)
        return {std::nullopt, "values out of range"};
    return {saved, {}};
}

} // namespace ridodi
