#pragma once

#include <string>
#include <vector>

namespace device {

// The one owner of the library's message callback in a process. It keeps
// what the library says for the thread whose call said it (the library calls
// back on that thread), so a call's reason reaches whoever made the call,
// even with several threads calling. Registered on first use, for the rest
// of the process.
class LibraryMessages {
public:
    // Registers the callback once; every later call returns the same owner.
    static LibraryMessages& Instance();

    // What this thread's calls said since its last take, oldest first, at
    // most the latest KeptMessages.
    std::vector<std::string> Take();

    static constexpr std::size_t KeptMessages = 32;

private:
    LibraryMessages();
    static void Hear(const char* message, void* self);
};

} // namespace device
