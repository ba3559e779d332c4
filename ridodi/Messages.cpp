#include "Messages.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace ridodi {

namespace {

void toStandardError(const std::string& message) {
    std::fprintf(stderr, "ridodi: %s\n", message.c_str());
}

struct Listeners {
    // Recursive: a sink or callback may say something itself, or change the
    // callback. Delivering under the lock is what lets the callback's owner
    // know it is no longer called once it unregistered.
    std::recursive_mutex mutex;
    MessageSink sink;
    RidodiMessageCallback callback = nullptr;
    void* context = nullptr;
    bool onStandardError = true;
};

// Never destroyed: a thread still inside the library while the process
// exits may yet say something.
Listeners& listeners() {
    static Listeners* const instance = new Listeners;
    return *instance;
}

thread_local HeldMessages* heldOnThisThread = nullptr;

// A message is one line: a newline or another control character in it (a
// device setting can hold any) is written as an escape.
std::string oneLine(const std::string& message) {
    std::string line;
    line.reserve(message.size());
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            line += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char Digits[] = "0123456789abcdef";
            line += "\\x";
            line += Digits[byte >> 4];
            line += Digits[byte & 0xF];
        } else {
            line += c;
        }
    }
    return line;
}

void deliver(const std::string& said) {
    const std::string message = oneLine(said);
    Listeners& l = listeners();
    const std::lock_guard lock(l.mutex);
    if (l.sink)
        l.sink(message);
    else if (l.onStandardError)
        toStandardError(message);
    if (l.callback != nullptr) {
        // A C callback cannot throw; a C++ one that does must not end the
        // process from inside the library.
        try {
            l.callback(message.c_str(), l.context);
        } catch (...) {
        }
    }
}

} // namespace

void say(const std::string& message) {
    if (heldOnThisThread != nullptr)
        heldOnThisThread->held_.push_back(message);
    else
        deliver(message);
}

MessageSink setMessageSink(MessageSink sink) {
    Listeners& l = listeners();
    const std::lock_guard lock(l.mutex);
    return std::exchange(l.sink, std::move(sink));
}

void setMessageCallback(RidodiMessageCallback callback, void* context) {
    Listeners& l = listeners();
    const std::lock_guard lock(l.mutex);
    l.callback = callback;
    l.context = callback != nullptr ? context : nullptr;
}

void setMessagesOnStandardError(bool enabled) {
    Listeners& l = listeners();
    const std::lock_guard lock(l.mutex);
    l.onStandardError = enabled;
}

HeldMessages::HeldMessages() : outer_(std::exchange(heldOnThisThread, this)) {}

HeldMessages::~HeldMessages() {
    heldOnThisThread = outer_;
    for (const std::string& message : held_)
        say(message);
}

} // namespace ridodi
