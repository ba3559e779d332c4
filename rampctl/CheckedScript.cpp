/*
 * Keeps the checked lines of a script in one byte vector and gives them back in order. Add appends
 * an entry: the step from the previous line's number, then either the text as typed or a command's
 * index with its packed exchanges. Cursor::Next decodes the same layout field by field, so the two
 * must change together. Entries carry no total length and their line numbers build on one another,
 * so they can only be read forwards, one after the other.
 */
#include "rampctl/CheckedScript.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace rampctl {

namespace {

// The names of the commands that are packed; a line of any other is kept typed.
constexpr std::array<std::string_view, 7> PackedNames = {"read", "write", "ramp", "start",
                                                         "stop", "tick",  "range"};
// Stands where an index into PackedNames would, so the table must stay short enough never to reach
// it; seven names use 0 to 6.
constexpr std::uint8_t TypedLine = 0xFF;

// How each exchange is packed: its kind, and whether its data is absent, is
// bytes as given, or is a read's zeroed buffer, of which only the size counts.
enum Tag : std::uint8_t {
    WriteNoData,
    WriteData,
    ReadNoData,
    ReadZeroed,
    ReadData,
    // Has no vendor request behind it: the tag is followed by the range code alone.
    BoardRange,
};

void PutNumber(std::vector<std::uint8_t>& out, std::uint64_t n) {
    // Seven bits a byte, the high bit saying more follow: most numbers of a
    // script (line steps, lengths, codes) take one byte.
    while (n >= 0x80) {
        // The cast keeps the low eight bits, of which the top one is set as the marker: 300 goes
        // out as AC 02, its low seven bits (2C) first, then 300 >> 7 = 2.
        out.push_back(static_cast<std::uint8_t>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(n));
}

void PutBytes(std::vector<std::uint8_t>& out, const device::Bytes& bytes) {
    PutNumber(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The tag goes first because it tells the reader whether data follows the request and in which
// form.
void PutRequest(std::vector<std::uint8_t>& out, std::uint8_t tag,
                const device::VendorRequest& request) {
    out.push_back(tag);
    out.push_back(request.request);
    PutNumber(out, request.value);
    PutNumber(out, request.index);
}

// Reads back what the Put functions wrote; the stream is this program's own.
struct Reader {
    const std::vector<std::uint8_t>& bytes;
    // A reference to the cursor's own position, so each read moves the cursor on. The reads do not
    // test for the end: Next has to ask for exactly the fields Add wrote.
    std::size_t& at;

    std::uint8_t Byte() { return bytes[at++]; }
    std::uint64_t Number() {
        std::uint64_t n = 0;
        for (int shift = 0;; shift += 7) {
            const std::uint8_t b = Byte();
            // AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
            n |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                return n;
        }
    }
    device::Bytes Take(std::size_t count) {
        device::Bytes out(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += count;
        return out;
    }
    device::VendorRequest Request() {
        device::VendorRequest request;
        // Each field is read in a statement of its own because the order of the reads matters; as
        // arguments of one function call their order would be unspecified.
        request.request = Byte();
        request.value = static_cast<std::uint16_t>(Number());
        request.index = static_cast<std::uint16_t>(Number());
        return request;
    }
};

} // namespace

void CheckedScript::Add(int line, const Command& command, const std::string& text) {
    PutNumber(bytes_, static_cast<std::uint64_t>(line - lastLine_));
    lastLine_ = line;
    const auto* exchanges = std::get_if<Exchanges>(&command.action);
    const auto name = std::find(PackedNames.begin(), PackedNames.end(), command.name);
    // An action that is not a list of exchanges, or a name outside the table, cannot be packed, so
    // the line's text is kept in its place.
    if (exchanges == nullptr || name == PackedNames.end()) {
        bytes_.push_back(TypedLine);
        PutNumber(bytes_, text.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return;
    }
    bytes_.push_back(static_cast<std::uint8_t>(name - PackedNames.begin()));
    PutNumber(bytes_, exchanges->size());
    for (const device::DeviceCall& exchange : *exchanges) {
        if (const auto* write = std::get_if<device::WriteCall>(&exchange)) {
            const auto& data = write->request.data;
            PutRequest(bytes_, data ? WriteData : WriteNoData, write->request);
            if (data)
                PutBytes(bytes_, *data);
        } else if (const auto* read = std::get_if<device::ReadCall>(&exchange)) {
            const auto& data = read->request.data;
            // An all-zero buffer is stored as its size, so 64 zero bytes take one byte. An empty
            // buffer counts as zeroed too, and comes back as present with size 0, unlike
            // ReadNoData.
            const bool zeroed = data && std::all_of(data->begin(), data->end(),
                                                    [](std::uint8_t b) { return b == 0; });
            PutRequest(bytes_, !data ? ReadNoData : zeroed ? ReadZeroed : ReadData, read->request);
            if (zeroed)
                PutNumber(bytes_, data->size());
            else if (data)
                PutBytes(bytes_, *data);
        } else {
            bytes_.push_back(BoardRange);
            // With writes and reads dealt with, this has to be a board range call; std::get would
            // throw for any other kind added to the variant.
            PutNumber(bytes_, std::get<device::BoardRangeCall>(exchange).code);
        }
    }
}

bool CheckedScript::Cursor::Next(Entry& entry) {
    const auto& bytes = script_.bytes_;
    // At the end the entry is left as it was.
    if (at_ >= bytes.size())
        return false;
    Reader in{bytes, at_};
    line_ += static_cast<int>(in.Number());
    entry.line = line_;
    const std::uint8_t name = in.Byte();
    // Tells the caller which part of the entry counts. A typed line sets only the text and a
    // packed one only the command; the other part keeps what an earlier call left there.
    entry.typed = name == TypedLine;
    if (entry.typed) {
        const auto length = static_cast<std::size_t>(in.Number());
        entry.text.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at_),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at_ + length));
        at_ += length;
        return true;
    }
    entry.command.name = PackedNames[name];
    Exchanges exchanges;
    const auto count = static_cast<std::size_t>(in.Number());
    exchanges.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t tag = in.Byte();
        if (tag == BoardRange) {
            exchanges.push_back(device::BoardRangeCall{static_cast<std::uint32_t>(in.Number())});
            continue;
        }
        device::VendorRequest request = in.Request();
        // The data has to be read before the next tag, as its length and bytes stand between the
        // two. For a zeroed read only the size is in the stream, and the buffer is made anew from
        // it.
        if (tag == WriteData || tag == ReadData)
            request.data = in.Take(static_cast<std::size_t>(in.Number()));
        else if (tag == ReadZeroed)
            request.data = device::Bytes(static_cast<std::size_t>(in.Number()));
        if (tag == WriteNoData || tag == WriteData)
            exchanges.push_back(device::WriteCall{std::move(request)});
        else
            exchanges.push_back(device::ReadCall{std::move(request)});
    }
    entry.command.action = std::move(exchanges);
    return true;
}

} // namespace rampctl
