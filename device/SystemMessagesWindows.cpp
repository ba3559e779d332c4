#include "device/SystemMessages.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <string>

namespace device {

// The system's own text, in the user's language. Kept once asked for, so
// the view stays valid: the codes a device returns are few.
std::string_view SystemMessageText(std::uint32_t code) {
    static std::mutex mutex;
    static std::map<std::uint32_t, std::string> known;
    const std::lock_guard lock(mutex);
    if (const auto found = known.find(code); found != known.end())
        return found->second;
    char* buffer = nullptr;
    // 0x1100: FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM; language 0: the
    // system's choice for the user.
    const DWORD length =
        FormatMessageA(0x1100, nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text =
        length > 0 && buffer != nullptr ? std::string(buffer, length) : std::string();
    LocalFree(buffer);
    return known.emplace(code, std::move(text)).first->second;
}

} // namespace device
