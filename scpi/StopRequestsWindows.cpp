#include "StopRequests.h"

#include <asio/post.hpp>

#include <windows.h>

#include <mutex>

namespace scpi {

namespace {

// The console calls its handlers on a thread of its own; one server at a time.
std::mutex handlerMutex;
std::function<void(const char*)> onRequest;
HANDLE cleanedUp = nullptr; // set once the server has stopped

const char* RequestName(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return "Ctrl+C";
    case CTRL_BREAK_EVENT:
        return "Ctrl+Break";
    case CTRL_CLOSE_EVENT:
        return "console close";
    case CTRL_LOGOFF_EVENT:
        return "logoff";
    default:
        return "shutdown";
    }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    HANDLE done = nullptr;
    {
        const std::lock_guard lock(handlerMutex);
        if (!onRequest)
            return FALSE;
        onRequest(RequestName(event));
        done = cleanedUp;
    }
    // After a close, logoff or shutdown the system ends the process as soon
    // as this returns (and after 5 s at the latest): wait for the cleanup.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && done != nullptr)
        WaitForSingleObject(done, 4500);
    return TRUE;
}

} // namespace

struct StopRequests::Impl {};

StopRequests::StopRequests(asio::io_context& io, std::function<void(const std::string&)> stop)
    : impl_(std::make_unique<Impl>()) {
    const std::lock_guard lock(handlerMutex);
    cleanedUp = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    onRequest = [&io, stop = std::move(stop)](const char* why) {
        asio::post(io, [stop, reason = std::string(why)] { stop(reason); });
    };
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

StopRequests::~StopRequests() {
    SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
    const std::lock_guard lock(handlerMutex);
    onRequest = nullptr;
    if (cleanedUp != nullptr) {
        SetEvent(cleanedUp);
        // The handler may still wait on it; the process ends soon after.
        cleanedUp = nullptr;
    }
}

} // namespace scpi
