#pragma once

// One client's side of the instrument: its error queue, its status
// registers, the ramp fields it typed for each DAC (kept until it sends them)
// and the run of its current program message. The session never calls the
// device: a command that needs it hands out a DeviceJob, and the session
// goes on with the job's outcome. It is driven from one thread.

#include "device/Requests.h"
#include "protocol/RampProtocol.h"
#include "scpi/CommandTree.h"
#include "scpi/DeviceJob.h"
#include "scpi/ErrorQueue.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scpi {

// What all clients share: the identity *IDN? answers, the tick this server
// last gave the device (by TICK, *RST or a raw set-tick write), and which
// client holds the device's lock. The device cannot be asked for its tick,
// and another program may have set it since: until this server sets it, it
// is unknown.
struct Instrument {
    explicit Instrument(std::string identityText) : identity(std::move(identityText)) {}

    std::string identity;
    std::optional<device::Tick> tick{};
    unsigned lockHolder = 0; // a session's client number; 0: nobody
    unsigned lastClient = 0;
};

enum class LockOwner { None, Self, Other };

// A command's outcome: done here (an answer, an error, or nothing), or a
// job for the device and what to do with its outcome.
using Continuation = std::function<void(Session&, const DeviceOutcome&)>;
struct Step {
    std::optional<std::string> answer;
    std::optional<Error> error;
    std::optional<DeviceJob> job;
    Continuation then;
};

// The Standard Event Status Register's bits.
enum EventBit : std::uint8_t {
    OperationComplete = 0x01,
    QueryErrorBit = 0x04,
    DeviceErrorBit = 0x08,
    ExecutionErrorBit = 0x10,
    CommandErrorBit = 0x20,
};

// The Status Byte's bits.
enum StatusBit : std::uint8_t {
    ErrorQueueNotEmpty = 0x04,
    EventSummary = 0x20,
};

class Session {
public:
    Session(const CommandTree& tree, Instrument& instrument);
    // A session that ends lets go of the lock it holds.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts a program message. The whole message is parsed and its headers
    // resolved first: a message with any syntax or header error runs none
    // of its commands, so nothing of it is sent.
    void Begin(std::string_view message);
    // Runs the message's commands up to the next that needs the device, and
    // hands out that job; nullopt once the message is done.
    std::optional<DeviceJob> Advance();
    // The outcome of the job Advance handed out.
    void Finish(const DeviceOutcome& outcome);
    // The message's answers joined by ";" with the terminator, or "" when it
    // asked nothing. Call after Advance returned nullopt.
    std::string TakeResponse();

    // A message that outgrew the input bound was thrown away.
    void InputOverrun();
    // A block announced more than the input bound; the connection ends.
    void BlockOverrun();

    // For the command handlers.
    void AddError(Error error);
    void AddAnswer(std::string answer) { answers_.push_back(std::move(answer)); }
    ErrorQueue& errors() { return errors_; }
    device::Ramp& ramp(unsigned dac) { return ramps_.at(dac); }
    Instrument& instrument() { return instrument_; }
    std::uint8_t& eventStatus() { return eventStatus_; }
    std::uint8_t& eventEnable() { return eventEnable_; }
    std::uint8_t StatusByte() const;
    // *RST: the window's ramp fields again.
    void ResetRamps();

    // While one client holds the lock, every other client's command that
    // would reach the device fails with status 170 and sends nothing;
    // commands on its own fields and queues still answer.
    // True when this client holds the lock now (it may have held it already).
    bool RequestLock();
    // Lets go of the lock when this client holds it; false when another does.
    bool ReleaseLock();
    LockOwner Owner() const;

private:
    struct Pending {
        Handler handler;
        const ParsedCommand* command;
        std::optional<unsigned> number;
    };
    void Record(const Step& step);

    const CommandTree& tree_;
    Instrument& instrument_;
    unsigned client_;
    ErrorQueue errors_;
    std::uint8_t eventStatus_ = 0;
    std::uint8_t eventEnable_ = 0;
    std::array<device::Ramp, protocol::DacCount> ramps_;

    std::vector<ParsedCommand> parsed_;
    std::vector<Pending> pending_;
    std::size_t next_ = 0;
    Continuation waiting_;
    std::vector<std::string> answers_;
};

} // namespace scpi
