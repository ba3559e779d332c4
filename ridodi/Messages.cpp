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
};

// Never destroyed: a thread still inside the library while the process
// exits may yet say something.
Listeners& listeners() {
    static Listeners* const instance = new Listeners;
    return *instance;
}

thread_local HeldMessages* heldOnThisThread = nullptr;

void deliver(const std::string& message) {
    Listeners& l = listeners();
    const std::lock_guard lock(l.mutex);
    if (l.sink)
        l.sink(message);
    else
        toStandardError(message);
    if (l.callback != nullptr)
        l.callback(message.c_str(), l.context);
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

HeldMessages::HeldMessages() : outer_(std::exchange(heldOnThisThread, this)) {}

HeldMessages::~HeldMessages() {
    heldOnThisThread = outer_;
    for (const std::string& message : held_)
        say(message);
}

} // namespace ridodi
