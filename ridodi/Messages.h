#pragma once

#include <functional>
#include <string>

namespace ridodi {

// The library's one voice. Every message (a device that is not there, a
// setting that is malformed, a trace that lost lines) goes through say(),
// which hands it to the sink: standard error as "ridodi: <message>" unless a
// program or a test put another sink in its place.
void say(const std::string& message);

using MessageSink = std::function<void(const std::string& message)>;

// Puts `sink` in place and returns the one it replaced; an empty sink
// restores standard error.
MessageSink setMessageSink(MessageSink sink);

} // namespace ridodi
