#pragma once

#include "rampctl/Commands.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rampctl {

// A script's commands, checked, held as what they will send: the requests
// packed in one byte stream with the line number of each command, and no
// line's text, parsed words or message strings. A script of the largest
// size then costs a few times its file, not a few hundred bytes a line.
// The commands that send nothing (ramp --dry-run, list, udev-rule) are rare
// and keep their line as typed instead; it is planned again when its turn
// comes, to the same result, since planning depends on nothing but the text.
class CheckedScript {
public:
    void Add(int line, const Command& command, const std::string& text);

    struct Entry {
        int line = 0;
        // The command of a packed line; the text of a line kept as typed
        // (then `command` is left as it was).
        Command command;
        std::string text;
        bool typed = false;
    };

    // The entries in order: Next fills `entry` and returns false past the end.
    class Cursor {
    public:
        explicit Cursor(const CheckedScript& script) : script_(script) {}
        bool Next(Entry& entry);

    private:
        const CheckedScript& script_;
        std::size_t at_ = 0;
        int line_ = 0;
    };

    std::size_t PackedBytes() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
    int lastLine_ = 0;
};

} // namespace rampctl
