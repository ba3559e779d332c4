// Program messages as a client could send them, through the framer and a
// session on the instrument's command tree, the device a recording fake.
// Properties: nothing crashes; a message that does not parse (or names a
// header the tree lacks) sends nothing; whatever is sent is one of the
// window's requests (request 0xC6, a record of 9 bytes for a ramp); every
// answer ends with its one terminator.
#include "FuzzInput.h"
#include "scpi/InstrumentCommands.h"
#include "scpi/MessageFramer.h"
#include "scpi/Parser.h"
#include "scpi/Session.h"
#include "support/RecordingLibrary.h"

#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    testing_support::RecordingLibrary library;
    scpi::Instrument instrument{"rampgen,RAMPGEN-3DAC,sim,0"};
    scpi::Session session(scpi::InstrumentTree(), instrument);
    scpi::MessageFramer framer(4096);
    std::vector<scpi::FramedMessage> messages;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Two reads cut where the first byte says, as TCP may cut them.
    const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    framer.Feed(bytes.substr(0, cut), messages);
    framer.Feed(bytes.substr(cut), messages);

    for (const scpi::FramedMessage& message : messages) {
        const std::size_t callsBefore = library.calls.size();
        const std::size_t errorsBefore = session.errors().Count();
        if (message.overrun) {
            session.InputOverrun();
            require(session.errors().Count() > errorsBefore || errorsBefore > 0);
            continue;
        }
        session.Begin(message.text);
        const bool refused = session.errors().Count() > errorsBefore;
        while (auto job = session.Advance())
            session.Finish(scpi::RunJob(library, *job));
        const std::string response = session.TakeResponse();
        const scpi::ParsedMessage parsed = scpi::ParseMessage(message.text);
        if (parsed.error || refused)
            require(library.calls.size() == callsBefore);
        if (!response.empty())
            require(response.back() == '\n');
        for (std::size_t i = callsBefore; i < library.calls.size(); ++i) {
            const auto& call = library.calls[i];
            if (call.kind != testing_support::RecordingLibrary::Kind::BoardRange)
                require(call.request == 0xC6);
        }
    }
    return 0;
}
