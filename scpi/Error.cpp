#include "scpi/Error.h"

#include "device/StatusText.h"

#include <cstdio>
#include <cstring>

namespace scpi {

namespace {

const char* StandardDescription(int code) {
    switch (code) {
    case NoError:
        return "No error";
    case CommandError:
        return "Command error";
    case SyntaxError:
        return "Syntax error";
    case DataTypeError:
        return "Data type error";
    case ParameterNotAllowed:
        return "Parameter not allowed";
    case MissingParameter:
        return "Missing parameter";
    case UndefinedHeader:
        return "Undefined header";
    case InvalidBlockData:
        return "Invalid block data";
    case SettingsConflict:
        return "Settings conflict";
    case DataOutOfRange:
        return "Data out of range";
    case DataStale:
        return "Data corrupt or stale";
    case IllegalParameterValue:
        return "Illegal parameter value";
    case QueueOverflow:
        return "Queue overflow";
    case InputBufferOverrun:
        return "Input buffer overrun";
    default:
        return "Error";
    }
}

} // namespace

Error MakeError(int code, const std::string& detail) {
    std::string description = StandardDescription(code);
    if (!detail.empty())
        description += ";" + detail;
    return {code, std::move(description)};
}

Error DeviceError(std::uint32_t status, const std::string& reason) {
    // The strip's "31: text" without its number, which is the code here.
    std::string text = device::StatusText(status);
    text.erase(0, text.find(": ") + 2);
    if (text.empty())
        text = "Device status " + std::to_string(status);
    if (!reason.empty())
        text += ";" + reason;
    return {static_cast<int>(status), std::move(text)};
}

std::string ErrorText(const Error& error) {
    std::string out = std::to_string(error.code) + ",\"";
    std::size_t length = 0;
    for (const char c : error.description) {
        // Printable ASCII only, whatever bytes a client sent: any client
        // decodes it, and no line break ends the answer early.
        char piece[5] = {c, c, 0, 0, 0};
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"')
            piece[2] = 0; // doubled
        else if (byte >= 0x20 && byte < 0x7F)
            piece[1] = 0;
        else
            std::snprintf(piece, sizeof piece, "\\x%02X", byte);
        const std::size_t n = std::strlen(piece);
        // SCPI's bound on a description; an escape or a doubled quote stays whole.
        if (length + n > MaxDescription)
            break;
        out.append(piece, n);
        length += n;
    }
    return out + "\"";
}

} // namespace scpi
