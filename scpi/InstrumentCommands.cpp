/*
 * Turns parsed SCPI commands into Steps, which carry an answer, an error, a device job and a
 * continuation. MakeTree binds header names and parameter counts to handlers, and InstrumentTree
 * hands out the finished tree. A handler reads numbers through NumberText, lets the device layer
 * convert them, and either changes the Session at once or returns the calls to be made. What
 * depends on the device's outcome, such as the remembered tick, waits in the continuation.
 * Refusals are thrown and become errors in Converted, so code that may throw one has to run inside
 * it.
 */
#include "scpi/InstrumentCommands.h"

#include "NumberForms.h"
#include "device/Requests.h"
#include "scpi/Session.h"
#include "text/ConversionError.h"
#include "text/HexText.h"
#include "text/ParseInteger.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

namespace scpi {

namespace {

using device::Typed;

// Step's members are, in order, the answer, the error, the device job and the continuation; the
// builders here fill them by position.
Step Answer(std::string text) {
    return Step{std::move(text), {}, {}, {}};
}

// An empty Step means the command succeeded with nothing to say and nothing to send.
Step Nothing() {
    return Step{};
}

Step Failed(Error error) {
    return Step{{}, std::move(error), {}, {}};
}

// An IEEE 488.2 definite-length block: "#<digits><length><bytes>".
std::string Block(const device::Bytes& bytes) {
    // Twelve bytes give "#212" and then the bytes, the first 2 counting the digits of 12; no bytes
    // at all give "#10".
    const std::string length = std::to_string(bytes.size());
    std::string out = "#" + std::to_string(length.size()) + length;
    out.append(bytes.begin(), bytes.end());
    return out;
}

// Thrown by the handlers for what the request layer does not check.
struct Refused {
    Error error;
};

// What MINimum, MAXimum and DEFault stand for in one numeric field; a field
// without a default refuses DEFault.
struct Limits {
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::optional<std::int64_t> def;
};

// Shared by the value and index of the vendor requests, where DEFault means 0.
constexpr Limits Field16{0, 0xFFFF, 0};

// A number as the request layer takes it: decimal, "$"/"0x" hexadecimal,
// SCPI's "#H" hexadecimal, which is the same as "$", a whole number in
// decimal or exponent form, or MINimum, MAXimum or DEFault for the field.
std::string NumberText(const Call& call, std::size_t i, const Limits& limits) {
    // The parameter count given in MakeTree must cover index i, because at() throws
    // std::out_of_range beyond it and Converted does not catch that.
    const Parameter& p = call.command.parameters.at(i);
    if (p.kind != Parameter::Kind::Token)
        throw Refused{
            MakeError(DataTypeError, "parameter " + std::to_string(i + 1) + " must be a number")};
    // #HFF becomes $FF. A bare #H is too short for this test and goes on unchanged.
    if (p.text.size() > 2 && p.text[0] == '#' && (p.text[1] == 'H' || p.text[1] == 'h'))
        return "$" + p.text.substr(2);
    if (Matches(p.text, "MINimum"))
        return std::to_string(limits.min);
    if (Matches(p.text, "MAXimum"))
        return std::to_string(limits.max);
    if (Matches(p.text, "DEFault")) {
        if (!limits.def)
            throw Refused{MakeError(IllegalParameterValue,
                                    "parameter " + std::to_string(i + 1) + " has no default")};
        return std::to_string(*limits.def);
    }
    // 1.5e3 goes on as 1500, while text that is no whole number in such a form, like 1.5 or abc,
    // is returned as typed for the conversion to judge. WholeDecimal may also throw TooLarge,
    // which Converted handles.
    if (std::optional<std::string> whole = WholeDecimal(p.text))
        return *whole;
    return p.text;
}

// Runs a conversion; its exceptions become the command's error, so that a
// command that does not convert sends nothing.
template <typename F> Step Converted(F&& convert) {
    try {
        return convert();
    } catch (const Refused& refused) {
        return Failed(refused.error);
    } catch (const TooLarge& error) {
        return Failed(
            MakeError(DataOutOfRange, "'" + error.typed + "' is too large for its field"));
    } catch (const text::ConversionError& error) {
        // Built from the whole text: what() would end at a NUL in it.
        const std::string& typed = error.convertedText();
        // Well-formed digits can only have failed for their size, so they are out of range; 12x is
        // an illegal value instead.
        if (IsWholeNumber(typed))
            return Failed(MakeError(DataOutOfRange, "'" + typed + "' is too large for its field"));
        return Failed(
            MakeError(IllegalParameterValue, "'" + typed + "' is not a valid integer value"));
    } catch (const device::CommandError& error) {
        // RangeError too: a number that converts but does not fit its field.
        return Failed(MakeError(DataOutOfRange, error.what()));
    }
}

unsigned Dac(const Call& call) {
    // A header without a number means DAC 0. The result is below DacCount, so callers can pick a
    // session's ramp with it.
    const unsigned dac = call.number.value_or(0);
    if (dac >= static_cast<unsigned>(protocol::DacCount))
        throw Refused{MakeError(DataOutOfRange, "DAC" + std::to_string(dac) +
                                                    " is not a DAC; use DAC0, DAC1 or DAC2")};
    return dac;
}

// The calls are made after the handler has returned, so a continuation must own what it uses and
// not refer to the handler's locals.
Step Send(std::vector<DeviceCall> calls, Continuation then = nullptr) {
    return Step{{}, {}, DeviceJob{std::move(calls)}, std::move(then)};
}

// A block query answers even when it fails, with an empty block, so that a
// client never waits out its timeout; the error is in its queue.
Step ReadBlock(device::VendorRequest request) {
    // Status 0 is success, here as in the other continuations. The answer is added through the
    // session because the Step is returned before the bytes have been read.
    return Send({ReadCall{std::move(request)}}, [](Session& session, const DeviceOutcome& outcome) {
        session.AddAnswer(Block(outcome.status == 0 ? outcome.received : device::Bytes{}));
    });
}

template <typename F> Step BlockQuery(F&& convert) {
    // A failed conversion yields no device call, so ReadBlock's continuation is not there to
    // answer; the empty block "#10" is put in here and the error stays in the Step.
    Step step = Converted(std::forward<F>(convert));
    if (step.error)
        step.answer = Block({});
    return step;
}

// ---- ramp fields ------------------------------------------------------------------------------

using RampField = Typed device::RampTexts::*;

// Maps a member pointer of the text form to the same field of the converted form. A pointer that
// matches none of the first four is taken as rampDown, so a new field needs its own test here.
std::uint32_t FieldValue(const protocol::RampFields& f, RampField field) {
    if (field == &device::RampTexts::bias)
        return f.bias;
    if (field == &device::RampTexts::amplitude)
        return f.amplitude;
    if (field == &device::RampTexts::rampUp)
        return f.rampUp;
    if (field == &device::RampTexts::hold)
        return f.hold;
    return f.rampDown;
}

Limits FieldLimits(RampField field) {
    // The default comes from DefaultRamp. rampDown is limited to one byte, so MAXimum gives 255
    // for it and 65535 for the other four.
    const std::int64_t def = FieldValue(protocol::DefaultRamp, field);
    return {0, field == &device::RampTexts::rampDown ? 0xFF : 0xFFFF, def};
}

template <RampField field> Step SetField(Session& session, const Call& call) {
    return Converted([&] {
        device::RampTexts texts;
        // The number is looked at before the DAC, so when both are wrong the error is about the
        // number.
        texts.*field = NumberText(call, 0, FieldLimits(field));
        device::Ramp& ramp = session.ramp(Dac(call));
        // The conversion works on a copy that is assigned only after ConvertRamp has returned, so
        // a refused value leaves the session's ramp as it was. Starting from the current ramp
        // carries the other fields over.
        device::Ramp converted = ramp;
        device::ConvertRamp(texts, device::Fit::Checked, converted);
        ramp = converted;
        return Nothing();
    });
}

// Answers from the session's stored ramp without asking the device, so the value may not have been
// sent yet.
template <RampField field> Step QueryField(Session& session, const Call& call) {
    return Converted(
        [&] { return Answer(std::to_string(FieldValue(session.ramp(Dac(call)).fields, field))); });
}

// DAC<n>:RAMP b,a,u,h,d: all five at once, converted in the window's order;
// the first that fails leaves the client's fields as they were.
Step SetRamp(Session& session, const Call& call) {
    return Converted([&] {
        device::RampTexts texts;
        texts.bias = NumberText(call, 0, FieldLimits(&device::RampTexts::bias));
        texts.amplitude = NumberText(call, 1, FieldLimits(&device::RampTexts::amplitude));
        texts.rampUp = NumberText(call, 2, FieldLimits(&device::RampTexts::rampUp));
        texts.hold = NumberText(call, 3, FieldLimits(&device::RampTexts::hold));
        texts.rampDown = NumberText(call, 4, FieldLimits(&device::RampTexts::rampDown));
        device::Ramp& ramp = session.ramp(Dac(call));
        // One bad value among the five must not leave a half-changed ramp, hence the copy, as in
        // SetField.
        device::Ramp converted = ramp;
        device::ConvertRamp(texts, device::Fit::Checked, converted);
        ramp = converted;
        return Nothing();
    });
}

Step QueryRamp(Session& session, const Call& call) {
    return Converted([&] {
        // The fields are answered in the order SetRamp takes them, so a client can send the answer
        // back as parameters.
        const protocol::RampFields& f = session.ramp(Dac(call)).fields;
        return Answer(std::to_string(f.bias) + "," + std::to_string(f.amplitude) + "," +
                      std::to_string(f.rampUp) + "," + std::to_string(f.hold) + "," +
                      std::to_string(f.rampDown));
    });
}

// SetField and SetRamp only store values; this handler is what puts the stored ramp into a device
// write. The flag is handed to RampRequestOf and tells OUTPut from LOAD.
template <bool output> Step SendRamp(Session& session, const Call& call) {
    return Converted(
        [&] { return Send({WriteCall{device::RampRequestOf(session.ramp(Dac(call)), output)}}); });
}

// ---- start, stop, status ----------------------------------------------------------------------

template <bool start> Step StartOrStop(Session&, const Call& call) {
    return Converted([&] {
        // The request builders take their target as text, here the checked number; StartOrStopAll
        // passes "all" in its place.
        const std::string target = std::to_string(Dac(call));
        return Send(
            device::Writes(start ? device::StartRequests(target) : device::StopRequests(target)));
    });
}

// Needs no Converted, since its target is fixed and it reads neither a parameter nor a DAC number
// from the client.
template <bool start> Step StartOrStopAll(Session&, const Call&) {
    return Send(device::Writes(start ? device::StartRequests("all") : device::StopRequests("all")));
}

Step QueryStatus(Session&, const Call& call) {
    // Through BlockQuery, an out-of-range DAC is answered with the empty block as well as an
    // error.
    return BlockQuery([&] {
        device::ReadTexts texts;
        texts.index = std::to_string(Dac(call));
        return ReadBlock(device::ReadRequest(texts, device::Fit::Checked));
    });
}

// ---- tick, board range, vendor requests -------------------------------------------------------

std::string RateText(const device::Tick& tick) {
    char text[32];
    // Nine significant digits without trailing zeros: 1000 prints as 1000 and 1234.56789012 as
    // 1234.56789. The buffer has room for a sign, a point and an exponent besides.
    std::snprintf(text, sizeof text, "%.9g", tick.givenHz);
    return text;
}

Step SetTick(Session&, const Call& call) {
    return Converted([&] {
        const device::Tick tick = device::TickOf(
            NumberText(call, 0, {device::MinTickHz, device::MaxTickHz, protocol::DefaultTickHz}),
            device::Fit::Checked);
        // The tick is captured by value because the continuation outlives this call. It is
        // remembered only after a successful write, so a failed one leaves the earlier value for
        // TICK? to report.
        return Send({WriteCall{device::TickRequest(tick)}},
                    [tick](Session& session, const DeviceOutcome& outcome) {
                        if (outcome.status == 0)
                            session.instrument().tick = tick;
                    });
    });
}

// SCPI's "not a number", answered with the error so that the client does not wait.
constexpr const char* NotANumber = "9.91E37";

Step QueryTick(Session& session, const Call&) {
    // Filled in by the continuations of SetTick, VendorWrite and Reset. While it is empty, the
    // Step below carries an answer and an error together.
    const std::optional<device::Tick>& tick = session.instrument().tick;
    if (!tick)
        return Step{NotANumber,
                    MakeError(DataStale, "this server has not set the tick since it started, and "
                                         "the device cannot be asked; send TICK or *RST first"),
                    {},
                    {}};
    return Answer(RateText(*tick));
}

Step SetBoardRange(Session&, const Call& call) {
    return Converted([&] {
        // The empty default makes NumberText refuse DEFault; MINimum and MAXimum are passed on as
        // 0 and 2147483647.
        return Send({BoardRangeCall{
            device::RangeCodeOf(NumberText(call, 0, {0, 0x7FFFFFFF, {}}), device::Fit::Checked)}});
    });
}

// The byte list is checked here first so that a bad byte is named as typed
// ("zz", where the conversion itself names "$zz").
const std::string& CheckedByteList(const std::string& list) {
    // Converted only to see whether it throws; the bytes are dropped and the list is returned as
    // text, the form WriteTexts takes. The returned reference is the argument itself, so the
    // argument must outlive its use.
    try {
        text::HexTextToBytes(list);
    } catch (const text::ConversionError& error) {
        std::string typed = error.convertedText();
        if (typed.starts_with('$'))
            typed.erase(0, 1);
        throw Refused{
            MakeError(IllegalParameterValue,
                      "'" + typed + "' is not a byte; write hex pairs as in \"01 a0,FF\"")};
    }
    return list;
}

// VENDor:WRITe <value>,<index>,<bytes>: the bytes as a block, or as a string
// holding the window's byte list ("01 a0,FF").
Step VendorWrite(Session&, const Call& call) {
    return Converted([&] {
        device::WriteTexts texts;
        // The bytes are handled first, so a wrong third parameter is reported before a wrong value
        // or index. A block's raw bytes are turned into hex text so that both forms take the same
        // way through WriteRequest.
        const Parameter& data = call.command.parameters.at(2);
        if (data.kind == Parameter::Kind::Block)
            texts.bytes = text::BytesToHexText(device::Bytes(data.text.begin(), data.text.end()));
        else if (data.kind == Parameter::Kind::String)
            texts.bytes = CheckedByteList(data.text);
        else
            throw Refused{MakeError(DataTypeError, "give the bytes as a block or a string")};
        texts.value = NumberText(call, 0, Field16);
        texts.index = NumberText(call, 1, Field16);
        device::VendorRequest request = device::WriteRequest(texts, device::Fit::Checked);
        // Both values are read before the request is moved into the call. A raw write can set the
        // tick too; its index is then the divisor, from which the remembered tick is rebuilt on
        // success.
        const bool setsTick = request.value == device::ValueSetTick;
        const std::uint16_t divisor = request.index;
        return Send({WriteCall{std::move(request)}},
                    [setsTick, divisor](Session& session, const DeviceOutcome& outcome) {
                        if (setsTick && outcome.status == 0)
                            session.instrument().tick = device::TickOfDivisor(divisor);
                    });
    });
}

Step VendorRead(Session&, const Call& call) {
    return BlockQuery([&] {
        device::ReadTexts texts;
        texts.value = NumberText(call, 0, Field16);
        texts.index = NumberText(call, 1, Field16);
        // The tree asks for three parameters, so a client gets the default length by writing
        // DEFault, not by leaving the parameter out.
        texts.length = NumberText(call, 2, {0, 0xFFFF, device::DefaultReadLength});
        return ReadBlock(device::ReadRequest(texts, device::Fit::Checked));
    });
}

// ---- system and common commands ---------------------------------------------------------------

Step NextError(Session& session, const Call&) {
    // Pop takes the error off the queue, so it is reported once. Both ERRor? and ERRor:NEXT? come
    // here.
    return Answer(ErrorText(session.errors().Pop()));
}

// Every error, oldest first, in one answer; 0,"No error" when there is none.
Step AllErrors(Session& session, const Call&) {
    // The first Pop needs no count check, since an empty queue yields the no-error text; the loop
    // then appends what is left, separated by commas.
    std::string out = ErrorText(session.errors().Pop());
    while (session.errors().Count() > 0)
        out += "," + ErrorText(session.errors().Pop());
    return Answer(std::move(out));
}

Step ErrorCount(Session& session, const Call&) {
    return Answer(std::to_string(session.errors().Count()));
}

Step RequestLock(Session& session, const Call&) {
    // A refused lock is a plain 0 in the answer and raises no error, whereas ReleaseLock answers
    // nothing and reports its refusal as an error.
    return Answer(session.RequestLock() ? "1" : "0");
}

Step ReleaseLock(Session& session, const Call&) {
    if (!session.ReleaseLock())
        return Failed(MakeError(SettingsConflict, "the lock is held by another client"));
    return Nothing();
}

Step QueryLockOwner(Session& session, const Call&) {
    switch (session.Owner()) {
    case LockOwner::Self:
        return Answer("SELF");
    case LockOwner::Other:
        return Answer("OTHER");
    case LockOwner::None:
        break;
    }
    // LockOwner::None breaks out of the switch to reach this, so the function returns a value on
    // every path.
    return Answer("NONE");
}

Step Version(Session&, const Call&) {
    // The version of the SCPI standard, which is what SYSTem:VERSion? asks for, not the version of
    // this program.
    return Answer("1999.0");
}

Step Identify(Session& session, const Call&) {
    return Answer(session.instrument().identity);
}

// *RST: every DAC stopped, the default tick, and this client's fields as the window starts.
Step Reset(Session& session, const Call&) {
    // The session's fields are reset at once, whatever becomes of the device calls; the remembered
    // tick waits for their success.
    session.ResetRamps();
    std::vector<DeviceCall> calls = device::Writes(device::StopRequests("all"));
    const device::Tick tick = device::TickOf(std::nullopt, device::Fit::Checked);
    // Appended after the stop requests, so the tick write is last in the job.
    calls.push_back(WriteCall{device::TickRequest(tick)});
    return Send(std::move(calls), [tick](Session& s, const DeviceOutcome& outcome) {
        if (outcome.status == 0)
            s.instrument().tick = tick;
    });
}

Step Clear(Session& session, const Call&) {
    // Only the error queue and the event status are emptied; the event enable mask and the ramp
    // fields are not touched.
    session.errors().Clear();
    session.eventStatus() = 0;
    return Nothing();
}

Step QueryEventStatus(Session& session, const Call&) {
    // Copied before the register is zeroed, or the answer would be 0.
    const std::uint8_t status = session.eventStatus();
    session.eventStatus() = 0; // reading clears it
    return Answer(std::to_string(status));
}

// The event status enable register is one byte, and a refusal names it.
constexpr Limits MaskField{0, 0xFF, 0};

Step SetEventEnable(Session& session, const Call& call) {
    return Converted([&] {
        const std::string typed = NumberText(call, 0, MaskField);
        const std::int32_t mask = text::ParseInteger(typed);
        // Tested before the cast to one byte, which would turn 256 into 0 and -1 into 255.
        if (mask < MaskField.min || mask > MaskField.max)
            throw Refused{MakeError(DataOutOfRange, "'" + typed +
                                                        "' is out of range for mask; use 0 to " +
                                                        std::to_string(MaskField.max))};
        session.eventEnable() = static_cast<std::uint8_t>(mask);
        return Nothing();
    });
}

Step QueryEventEnable(Session& session, const Call&) {
    return Answer(std::to_string(session.eventEnable()));
}

// Commands run one after the other, each to its end, so every earlier
// operation is complete by the time *OPC, *OPC? or *WAI is reached.
Step OperationComplete(Session& session, const Call&) {
    // The scpi:: qualifier picks the event status bit; the bare name would mean this handler. The
    // bit is or-ed in, so the others stay set.
    session.eventStatus() |= scpi::OperationComplete;
    return Nothing();
}

Step QueryOperationComplete(Session&, const Call&) {
    return Answer("1");
}

Step Wait(Session&, const Call&) {
    return Nothing();
}

// There is no self-test to run: 0 says none failed, as drivers expect.
Step SelfTest(Session&, const Call&) {
    return Answer("0");
}

Step QueryStatusByte(Session& session, const Call&) {
    return Answer(std::to_string(session.StatusByte()));
}

// The numbers after a handler are its parameter counts, here one to set and none to query. They
// must agree with the indexes the handler reads.
Node Field(const char* name, Handler set, Handler query) {
    return Node{name, false, {set, 1, 1}, {query, 0, 0}, {}};
}

Node Action(const char* name, Handler set) {
    return Node{name, false, {set, 0, 0}, {}, {}};
}

Node Query(const char* name, Handler query, std::uint8_t parameters = 0) {
    return Node{name, false, {}, {query, parameters, parameters}, {}};
}

// Child nodes are listed by value, so each is completed before its parent is built. Capitals mark
// a name's short form, as SCPI writes it: AMPLitude may be typed as AMPL. The common commands are
// listed without their asterisk.
CommandTree MakeTree() {
    using device::RampTexts;
    std::vector<Node> common = {
        Query("IDN", Identify),
        Action("RST", Reset),
        Action("CLS", Clear),
        Query("ESR", QueryEventStatus),
        Node{"ESE", false, {SetEventEnable, 1, 1}, {QueryEventEnable, 0, 0}, {}},
        Node{"OPC", false, {OperationComplete, 0, 0}, {QueryOperationComplete, 0, 0}, {}},
        Action("WAI", Wait),
        Query("STB", QueryStatusByte),
        Query("TST", SelfTest),
    };
    Node error{"ERRor",
               false,
               {},
               {NextError, 0, 0},
               {Query("NEXT", NextError), Query("ALL", AllErrors), Query("COUNt", ErrorCount)}};
    Node lock{"LOCK",
              false,
              {},
              {},
              {Query("REQuest", RequestLock), Action("RELease", ReleaseLock),
               Query("OWNer", QueryLockOwner)}};
    Node system{"SYSTem", false, {}, {}, {error, lock, Query("VERSion", Version)}};
    Node ramp{
        "RAMP",
        false,
        {SetRamp, 5, 5},
        {QueryRamp, 0, 0},
        {
            Field("BIAS", SetField<&RampTexts::bias>, QueryField<&RampTexts::bias>),
            Field("AMPLitude", SetField<&RampTexts::amplitude>, QueryField<&RampTexts::amplitude>),
            Field("UP", SetField<&RampTexts::rampUp>, QueryField<&RampTexts::rampUp>),
            Field("HOLD", SetField<&RampTexts::hold>, QueryField<&RampTexts::hold>),
            Field("DOWN", SetField<&RampTexts::rampDown>, QueryField<&RampTexts::rampDown>),
            Action("LOAD", SendRamp<false>),
            Action("OUTPut", SendRamp<true>),
        }};
    // The true marks a header that takes a number, which reaches the handlers as call.number. Dac
    // tests the range itself before the number is used.
    Node dac{"DAC",
             true,
             {},
             {},
             {ramp, Action("STARt", StartOrStop<true>), Action("STOP", StartOrStop<false>),
              Query("STATus", QueryStatus)},
             static_cast<unsigned>(protocol::DacCount)};
    Node all{"ALL",
             false,
             {},
             {},
             {Action("STARt", StartOrStopAll<true>), Action("STOP", StartOrStopAll<false>)}};
    Node tick{"TICK", false, {SetTick, 1, 1}, {QueryTick, 0, 0}, {}};
    Node board{"BOARd", false, {}, {}, {Node{"RANGe", false, {SetBoardRange, 1, 1}, {}, {}}}};
    Node vendor{"VENDor",
                false,
                {},
                {},
                {Node{"WRITe", false, {VendorWrite, 3, 3}, {}, {}}, Query("READ", VendorRead, 3)}};
    Node root{"", false, {}, {}, {system, dac, all, tick, board, vendor}};
    return CommandTree(std::move(common), std::move(root));
}

} // namespace

const CommandTree& InstrumentTree() {
    // Built on the first call and then shared; C++ runs this initialisation once even if several
    // threads arrive together. The tree holds no client's state, since handlers are given their
    // Session.
    static const CommandTree tree = MakeTree();
    return tree;
}

} // namespace scpi
