#pragma once

#include "ridodi.h"

#include <functional>
#include <string>
#include <vector>

namespace ridodi {

// The library's one voice. Every message (a device that is not there, a
// setting that is malformed, a trace that lost lines) goes through say(),
// which hands it to the sink, standard error as "ridodi: <message>" unless a
// program or a test put another sink in its place, and to the callback a
// program registered through the C interface.
void say(const std::string& message);

using MessageSink = std::function<void(const std::string& message)>;

// Puts `sink` in place and returns the one it replaced; an empty sink
// restores standard error.
MessageSink setMessageSink(MessageSink sink);

// The callback of RidodiSetMessageCallback; null unregisters.
void setMessageCallback(RidodiMessageCallback callback, void* context);

// Whether a message goes to standard error when no sink takes it.
void setMessagesOnStandardError(bool enabled);

// While one lives, what this thread says is held, and it is said when the
// holder ends. A library call holds its messages until it has let go of the
// library's lock: a sink that blocks (standard error on a full pipe) then
// holds up only its own thread, and a callback may call the library again.
class HeldMessages {
public:
    HeldMessages();
    ~HeldMessages();
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

private:
    friend void say(const std::string& message);
    HeldMessages* outer_;
    std::vector<std::string> held_;
};

} // namespace ridodi
