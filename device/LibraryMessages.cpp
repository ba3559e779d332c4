#include "device/LibraryMessages.h"

#include "ridodi.h"

#include <utility>

namespace device {

namespace {
// Messages nobody takes (a program that only prints them, as the library
// does on standard error itself) must not pile up.
thread_local std::vector<std::string> heardOnThisThread;
} // namespace

LibraryMessages::LibraryMessages() {
    RidodiSetMessageCallback(&LibraryMessages::Hear, this);
}

LibraryMessages& LibraryMessages::Instance() {
    // Never destroyed: a thread may still be inside the library while the
    // process exits, and the callback must stay valid for it.
    static LibraryMessages* const instance = new LibraryMessages;
    return *instance;
}

void LibraryMessages::Hear(const char* message, void* /*self*/) {
    // The library is C: nothing may leave this callback, not even bad_alloc.
    try {
        auto& heard = heardOnThisThread;
        if (heard.size() == KeptMessages)
            heard.erase(heard.begin());
        heard.emplace_back(message);
    } catch (...) {
    }
}

std::vector<std::string> LibraryMessages::Take() {
    return std::exchange(heardOnThisThread, {});
}

} // namespace device
