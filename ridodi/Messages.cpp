#include "ridodi/Messages.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace ridodi {

namespace {

void toStandardError(const std::string& message) {
    std::fprintf(stderr, "ridodi: %s\n", message.c_str());
}

std::mutex sinkMutex;
MessageSink currentSink;

} // namespace

void say(const std::string& message) {
    const std::lock_guard lock(sinkMutex);
    if (currentSink)
        currentSink(message);
    else
        toStandardError(message);
}

MessageSink setMessageSink(MessageSink sink) {
    const std::lock_guard lock(sinkMutex);
    return std::exchange(currentSink, std::move(sink));
}

} // namespace ridodi
