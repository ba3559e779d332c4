/*
 * Runs one client's messages, command by command, and keeps its errors, status and lock. Begin
 * parses and resolves a message, Advance runs handlers until one needs the device and returns its
 * job, Finish passes the outcome to that command's continuation, and Advance then goes on; when it
 * returns nullopt, TakeResponse gives the joined answers. The lock lies in the Instrument that the
 * sessions share.
 */
#include "scpi/Session.h"

#include "ridodi.h"

#include <utility>

namespace scpi {

namespace {

// The hundreds decide: -113 is a command error, -222 an execution error, -410 a query error.
// Positive codes and -300 to -399 count as device errors; 0 sets no bit.
std::uint8_t EventBitOf(int code) {
    if (code > 0)
        return DeviceErrorBit;
    if (code <= -100 && code > -200)
        return CommandErrorBit;
    if (code <= -200 && code > -300)
        return ExecutionErrorBit;
    if (code <= -300 && code > -400)
        return DeviceErrorBit;
    if (code <= -400 && code > -500)
        return QueryErrorBit;
    return 0;
}

} // namespace

Session::Session(const CommandTree& tree, Instrument& instrument)
    : tree_(tree), instrument_(instrument), client_(++instrument.lastClient) {
    ResetRamps();
}

Session::~Session() {
    ReleaseLock();
}

bool Session::RequestLock() {
    if (instrument_.lockHolder == 0)
        instrument_.lockHolder = client_;
    return instrument_.lockHolder == client_;
}

// True when nobody holds the lock afterwards, even if this client never did; false leaves another
// client's lock alone.
bool Session::ReleaseLock() {
    if (instrument_.lockHolder == client_)
        instrument_.lockHolder = 0;
    return instrument_.lockHolder == 0;
}

LockOwner Session::Owner() const {
    if (instrument_.lockHolder == 0)
        return LockOwner::None;
    return instrument_.lockHolder == client_ ? LockOwner::Self : LockOwner::Other;
}

void Session::ResetRamps() {
    for (unsigned dac = 0; dac < ramps_.size(); ++dac)
        ramps_[dac] = device::Ramp{static_cast<std::uint16_t>(dac), protocol::DefaultRamp};
}

void Session::AddError(Error error) {
    eventStatus_ |= EventBitOf(error.code);
    errors_.Push(std::move(error));
}

std::uint8_t Session::StatusByte() const {
    std::uint8_t status = 0;
    if (errors_.Count() > 0)
        status |= ErrorQueueNotEmpty;
    if ((eventStatus_ & eventEnable_) != 0)
        status |= EventSummary;
    return status;
}

void Session::InputOverrun() {
    AddError(MakeError(InputBufferOverrun, "the message was longer than the server takes"));
}

void Session::BlockOverrun() {
    AddError(MakeError(InputBufferOverrun, "a block announced more than the server takes"));
}

void Session::Begin(std::string_view message) {
    parsed_.clear();
    pending_.clear();
    answers_.clear();
    next_ = 0;
    ParsedMessage parsed = ParseMessage(message);
    if (parsed.error) {
        AddError(std::move(*parsed.error));
        return;
    }
    parsed_ = std::move(parsed.commands);
    Path path;
    for (const ParsedCommand& command : parsed_) {
        // Every command is resolved before the first runs, so one bad header in a message keeps
        // the others from running too.
        auto resolved = tree_.Resolve(command, path);
        if (auto* error = std::get_if<Error>(&resolved)) {
            AddError(std::move(*error));
            pending_.clear();
            return;
        }
        const Resolved& r = std::get<Resolved>(resolved);
        // Points into parsed_, which must stay unchanged until the next Begin.
        pending_.push_back({r.form->handler, &command, r.number});
    }
}

void Session::Record(const Step& step) {
    if (step.answer)
        answers_.push_back(*step.answer);
    if (step.error)
        AddError(*step.error);
}

std::optional<DeviceJob> Session::Advance() {
    while (next_ < pending_.size()) {
        const Pending& pending = pending_[next_++];
        Step step = pending.handler(*this, Call{*pending.command, pending.number});
        Record(step);
        // The handler has already run, so commands that need no device work under another client's
        // lock; only the job is held back.
        if (step.job && Owner() == LockOwner::Other) {
            // Refused unsent, through the command's own continuation, so a
            // block query still answers its empty block.
            waiting_ = std::move(step.then);
            Finish(DeviceOutcome{RIDODI_STATUS_BUSY, {}, "the device is locked by another client"});
            continue;
        }
        if (step.job) {
            waiting_ = std::move(step.then);
            return std::move(step.job);
        }
    }
    return std::nullopt;
}

void Session::Finish(const DeviceOutcome& outcome) {
    // Emptied before the call, so a continuation runs once.
    Continuation then = std::exchange(waiting_, nullptr);
    if (outcome.status != 0)
        AddError(DeviceError(outcome.status, outcome.reason));
    if (then)
        then(*this, outcome);
}

// Two answers "1" and "2" give "1;2" and a newline; a message without answers gives nothing, not
// even the newline.
std::string Session::TakeResponse() {
    if (answers_.empty())
        return {};
    std::string response;
    for (std::size_t i = 0; i < answers_.size(); ++i) {
        if (i > 0)
            response += ';';
        response += answers_[i];
    }
    answers_.clear();
    return response + '\n';
}

} // namespace scpi
