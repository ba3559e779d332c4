// One client's session on the instrument's command tree, its device jobs run
// at once on a recording fake: what each command sends, answers and queues.
#include "scpi/Session.h"
#include "device/StatusText.h"
#include "protocol/RampProtocol.h"
#include "scpi/InstrumentCommands.h"
#include "support/RecordingLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = testing_support::RecordingLibrary::Kind;

// Drives one session through whole messages without a network: Run plays the server's part, taking
// each device job from the session and running it on the recording library. Tests then look at
// three things: the text that came back, the calls the library recorded, and the error queue that
// Errors empties. State lasts between Run calls in a test, so the order of the messages matters.
class SessionTest : public ::testing::Test {
protected:
    // Returns the answers of one message joined by ";" and ended by one line feed, or an empty
    // string when no query answered. "TICK 1000" gives "", while "TICK 1000;TICK?" gives "1000\n".
    std::string Run(std::string_view message) {
        session.Begin(message);
        // Each result goes back through Finish before Advance is asked for more, since later
        // commands in the same message depend on it: a TICK? after a refused TICK must still
        // answer the old rate.
        while (auto job = session.Advance())
            session.Finish(scpi::RunJob(library, *job));
        return session.TakeResponse();
    }

    // Takes errors one at a time until the queue reports none, so it also empties the queue: a
    // second call right after returns an empty list. Tests that send failing messages in several
    // steps use this to start afresh.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (;;) {
            std::string error = Run("SYST:ERR?");
            if (error == "0,\"No error\"\n")
                return out;
            // Drops the line feed that ends every response, so that expected texts can be written
            // without it.
            out.push_back(error.substr(0, error.size() - 1));
        }
    }

    testing_support::RecordingLibrary library;
    // Declared before the session, which is built on it. Members are destroyed in reverse order,
    // so the instrument is still there when the ending session gives up a lock it may hold.
    scpi::Instrument instrument{"rampgen,RAMPGEN-3DAC,sim,1.0"};
    scpi::Session session{scpi::InstrumentTree(), instrument};
};

TEST_F(SessionTest, LongShortAndAnyCaseNameTheSameField) {
    EXPECT_EQ(Run("DAC1:RAMP:AMPLITUDE 1;AMPL?;:dac1:ramp:ampl 2;amplitude?;:Dac1:Ramp:AmPl?"),
              "1;2;2\n");
    // A header matches the short or the long form of a name and nothing between: AMPL and
    // AMPLITUDE are taken, AMPLI is not.
    EXPECT_EQ(Run("DAC1:RAMP:AMPLI 3"), "");
    EXPECT_EQ(Errors(), std::vector<std::string>{"-113,\"Undefined header;DAC1:RAMP:AMPLI\""});
}

TEST_F(SessionTest, FieldsArePerDacAndSentOnlyByLoadOrOutput) {
    EXPECT_EQ(Run("DAC2:RAMP 1000,2000,300,40,5;:DAC0:RAMP?;:DAC2:RAMP?"),
              "0,4999,5000,100,30;1000,2000,300,40,5\n");
    EXPECT_TRUE(library.calls.empty());
    // LOAD has no path of its own and continues from DAC2:RAMP, so both calls carry DAC 2's
    // fields. Setting and reading the fields before this recorded no call at all.
    Run("DAC2:RAMP:OUTP;LOAD");
    ASSERT_EQ(library.calls.size(), 2u);
    const auto record = protocol::EncodeRamp({1000, 2000, 300, 40, 5});
    EXPECT_EQ(library.calls[0].value, protocol::ValueRun);
    EXPECT_EQ(library.calls[0].index, 2);
    EXPECT_EQ(library.calls[0].data, std::vector<std::uint8_t>(record.begin(), record.end()));
    EXPECT_EQ(library.calls[1].value, protocol::ValueLoad);
}

TEST_F(SessionTest, OutOfRangeAndMalformedNumbersSendNothing) {
    // A bad value fails its own command only; the rest of the message still runs. After four
    // refusals AMPL #HFFFF is taken, so AMPL? answers 65535 while BIAS and DOWN keep their
    // defaults, 0 and 30.
    Run("DAC0:RAMP:BIAS 65536;DOWN 256;HOLD -1;UP 2.5;AMPL #HFFFF;AMPL?");
    EXPECT_EQ(Run("DAC0:RAMP:BIAS?;DOWN?;AMPL?"), "0;30;65535\n");
    Run("DAC0:RAMP 1,2,3,4,300;:DAC3:STOP;:DAC0:RAMP:BIAS \"5\";:TICK 61;:VEND:READ? 0,0,65536");
    Run("*ESE 256;*ESE -1;:BOARD:RANGE -1");
    EXPECT_TRUE(library.calls.empty());
    // Twelve errors for twelve refused commands, in the order they were sent over three messages:
    // four from the first, five from the second and three from the third.
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{
                  "-222,\"Data out of range;'65536' is out of range for bias; use 0 to 65535\"",
                  "-222,\"Data out of range;'256' is out of range for ramp-down; use 0 to 255\"",
                  "-222,\"Data out of range;'-1' is out of range for hold; use 0 to 65535\"",
                  "-224,\"Illegal parameter value;'2.5' is not a valid integer value\"",
                  "-222,\"Data out of range;'300' is out of range for ramp-down; use 0 to 255\"",
                  "-222,\"Data out of range;DAC3 is not a DAC; use DAC0, DAC1 or DAC2\"",
                  "-104,\"Data type error;parameter 1 must be a number\"",
                  "-222,\"Data out of range;'61' is out of range for tick; use 62 to 4000000\"",
                  "-222,\"Data out of range;Read length must be between 0 and FFFF\"",
                  "-222,\"Data out of range;'256' is out of range for mask; use 0 to 255\"",
                  "-222,\"Data out of range;'-1' is out of range for mask; use 0 to 255\"",
                  "-222,\"Data out of range;'-1' is out of range for range; use 0 to 2147483647\"",
              }));
    // The whole five-field setting failed: the fields are as they were.
    EXPECT_EQ(Run("DAC0:RAMP?"), "0,65535,5000,100,30\n");
}

// Headers and parameter counts are checked for the whole message before anything runs. Each
// message here opens with a valid DAC0:START, which must not reach the device because of what
// follows it. Bad values are different: they are found only when their command runs.
TEST_F(SessionTest, AMessageWithAnyBadHeaderRunsNoneOfItsCommands) {
    for (const char* message :
         {"DAC0:START;BOGUS", "DAC0:START;DAC0", "DAC0:START;DAC:STOP", "DAC0:START;*IDN",
          "DAC0:START;DAC0:STOP 1", "DAC0:START;TICK", "DAC0:START;DAC0:STAT"}) {
        EXPECT_EQ(Run(message), "") << message;
        EXPECT_TRUE(library.calls.empty()) << message;
    }
    // One error for each message. The last shows that a query form does not imply a command form:
    // DAC0:STAT? exists, DAC0:STAT does not.
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "-113,\"Undefined header;BOGUS\"", "-113,\"Undefined header;DAC0\"",
                            "-113,\"Undefined header;DAC needs its number, DAC0 to DAC2 (DAC "
                            "alone is not DAC1 here): DAC:STOP\"",
                            "-113,\"Undefined header;*IDN\"",
                            "-108,\"Parameter not allowed;DAC0:STOP takes none\"",
                            "-109,\"Missing parameter;TICK takes 1 parameter\"",
                            "-113,\"Undefined header;DAC0:STAT\""}));
}

TEST_F(SessionTest, AHeaderContinuesFromTheLastPathOrElseFromTheRoot) {
    Run("DAC1:START;STOP;DAC2:STOP;:ALL:STOP");
    // One start, one stop of DAC 1, one stop of DAC 2 and three stops for ALL. DAC2:STOP has no
    // leading colon and does not exist below DAC1, so it is looked up from the root.
    ASSERT_EQ(library.calls.size(), 6u);
    EXPECT_EQ(library.calls[0].index, 1);
    EXPECT_EQ(library.calls[1].index, 1);
    EXPECT_EQ(library.calls[2].index, 2);
    // Stopping all is three stops.
    for (int dac = 0; dac < 3; ++dac) {
        EXPECT_EQ(library.calls[3 + dac].value, protocol::ValueStop);
        EXPECT_EQ(library.calls[3 + dac].index, dac);
    }
    // Without this the next check would look at the calls of the first message.
    library.calls.clear();
    Run("ALL:START");
    ASSERT_EQ(library.calls.size(), 1u);
    // Unlike stopping, starting all is a single call with an index of its own.
    EXPECT_EQ(library.calls[0].index, protocol::IndexAllDacs);
}

// The tick is set by a divisor of a 4,000,000 Hz clock, so not every rate can be had exactly. For
// TICK 2498, 4,000,000 / 2498 is about 1601.3; the divisor becomes 1601 and TICK? answers
// 4,000,000 / 1601 = 2498.43848.
TEST_F(SessionTest, ResetStopsEveryDacAndSetsTheDefaultTick) {
    Run("TICK 1000;:DAC0:RAMP:BIAS 7");
    EXPECT_EQ(Run("TICK?"), "1000\n");
    library.calls.clear();
    EXPECT_EQ(Run("*RST;TICK?;DAC0:RAMP:BIAS?"), "2500;0\n");
    // Three stops, one per DAC, and then the tick. The ramp fields return to their defaults
    // without any call, which is why BIAS? answers 0 after having been 7.
    ASSERT_EQ(library.calls.size(), 4u);
    EXPECT_EQ(library.calls[3].value, protocol::ValueSetTick);
    EXPECT_EQ(library.calls[3].index, protocol::DefaultTickDivisor);
    // The rate the divisor really gives.
    EXPECT_EQ(Run("TICK 2498;TICK?"), "2498.43848\n");
}

TEST_F(SessionTest, ADeviceStatusIsAPositiveErrorWithTheWindowsText) {
    library.nextStatus = 31;
    library.messages = {"the device stalled"};
    // A block query answers an empty block all the same.
    EXPECT_EQ(Run("DAC0:STAT?;*OPC?"), "#10;1\n");
    // 8 is the device-error bit of the event register, and 4 in the status byte says that the
    // error queue is not empty. Both queries must come before Errors, which would empty the queue
    // and clear the 4.
    EXPECT_EQ(Run("*ESR?;*STB?"), "8;4\n");
    // The status text starts with "31: ", four characters that the error entry does not repeat,
    // because the code already stands in front of it.
    const std::string text = device::StatusText(31).substr(4); // Windows' own there
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{"31,\"" + text + ";the device stalled\""});
    library.nextStatus = 0;
    library.readReply = {1, 2, 3};
    EXPECT_EQ(Run("DAC2:STAT?"), "#13\x01\x02\x03\n");
    EXPECT_EQ(library.calls.back().index, 2);
    EXPECT_EQ(library.calls.back().size, 0x16u); // the window's read length
}

TEST_F(SessionTest, RawWritesTakeABlockOrTheWindowsByteList) {
    // The message is joined from pieces because a C string literal would end at the NUL. "#13"
    // announces three data bytes, here 00, 0A and FF, so the line feed does not end the message
    // and the ";" after them separates two commands.
    Run(std::string("VEND:WRIT 1,2,#13") + '\0' + "\n\xff;WRIT $10,0x20,\"01 a0,FF\"");
    ASSERT_EQ(library.calls.size(), 2u);
    EXPECT_EQ(library.calls[0].data, (std::vector<std::uint8_t>{0x00, 0x0A, 0xFF}));
    EXPECT_EQ(library.calls[0].value, 1);
    EXPECT_EQ(library.calls[0].index, 2);
    EXPECT_EQ(library.calls[1].data, (std::vector<std::uint8_t>{0x01, 0xA0, 0xFF}));
    EXPECT_EQ(library.calls[1].value, 0x10);
    Run("VEND:WRIT 0,0,\"zz\";WRIT 0,0,5");
    EXPECT_EQ(library.calls.size(), 2u);
    // The quotes around the example inside the first error are doubled, as any quote within a
    // quoted SCPI string must be.
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "-224,\"Illegal parameter value;'zz' is not a byte; write hex pairs as "
                            "in \"\"01 a0,FF\"\"\"",
                            "-104,\"Data type error;give the bytes as a block or a string\""}));
}

TEST_F(SessionTest, ANulInAByteListIsAnErrorAndSendsNothing) {
    Run(std::string("VEND:WRIT 0,0,\"01") + '\0' + "zz\"");
    EXPECT_TRUE(library.calls.empty());
    EXPECT_EQ(Errors().size(), 1u);
}

// The remembered tick follows any accepted write that sets it. In the raw write 32768 is the
// set-tick value, 2000 the index that carries the divisor, and "#10" an empty block; TICK? then
// answers 4,000,000 / 2000 = 2000.
TEST_F(SessionTest, TickAnswersWhatThisServerLastSetAndNothingItDidNot) {
    // The device cannot be asked, and another program may have set it.
    EXPECT_EQ(Run("TICK?"), "9.91E37\n");
    EXPECT_EQ(Errors(),
              std::vector<std::string>{
                  "-230,\"Data corrupt or stale;this server has not set the tick since "
                  "it started, and the device cannot be asked; send TICK or *RST first\""});
    // A raw set-tick write sets it as well: divisor 2000 is 2000 Hz.
    EXPECT_EQ(Run("TICK 1000;TICK?;:VEND:WRIT 32768,2000,#10;:TICK?"), "1000;2000\n");
    library.nextStatus = 31; // a TICK the device refused changes nothing
    EXPECT_EQ(Run("TICK 500;TICK?"), "2000\n");
}

TEST_F(SessionTest, ErrorTextsArePrintableBoundedAndWhole) {
    // A client's bytes come back printable; a NUL does not cut the text.
    Run(std::string("DAC0:RAMP:BIAS q") + '\0' + "\xff");
    Run("DAC0:RAMP:BIAS " + std::string(70000, '7'));
    // The single quotes let 300 double quotes through as plain text. Each is doubled again in the
    // error, which makes a cut in the middle of a pair possible.
    Run("VEND:WRIT 0,0,'" + std::string(300, '"') + "'");
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0],
              "-224,\"Illegal parameter value;'q\\x00\\xFF' is not a valid integer value\"");
    for (const std::string& e : errors) {
        const std::size_t open = e.find('"');
        // The length between the outer quotes: everything from the opening quote on, less the two
        // quotes themselves.
        EXPECT_LE(e.size() - open - 2, scpi::MaxDescription) << e.substr(0, 40);
        for (const unsigned char c : e)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F);
    }
    // Cut at the bound, never inside a doubled quote: the quotes still pair up.
    EXPECT_EQ(errors[1].substr(0, 25), "-222,\"Data out of range;'");
    // The outer quotes make one pair and each quote inside makes another, so an odd count would
    // mean that a pair was split.
    EXPECT_EQ(std::count(errors[2].begin(), errors[2].end(), '"') % 2, 0);
}

TEST_F(SessionTest, CommonDriverHabitsAreTaken) {
    struct Case {
        const char* message;
        const char* answer;
    };
    // All rows run in order on one session. Those for DAC1:RAMP:UP leave it at 4000, which the end
    // of the test relies on.
    const std::vector<Case> cases = {
        {"DAC0:RAMP:BIAS MAX;BIAS?", "65535\n"},
        {"DAC0:RAMP:DOWN maximum;DOWN?", "255\n"},
        {"DAC0:RAMP:AMPL MIN;AMPL?;AMPL DEF;AMPL?", "0;4999\n"},
        {"DAC0:RAMP DEF,MAX,MIN,DEF,DEF;:DAC0:RAMP?", "0,65535,0,100,30\n"},
        {"DAC1:RAMP:UP 2.5E3;UP?", "2500\n"},
        {"DAC1:RAMP:UP 1000.0;UP?", "1000\n"},
        {"DAC1:RAMP:UP +4.0e+03;UP?", "4000\n"},
        {"TICK 1e+06;TICK?", "1000000\n"},
        {"TICK DEF;TICK?;TICK MAX;TICK?", "2500;4000000\n"},
        {"*TST?", "0\n"},
        {"*ESE MAX;*ESE?;", "255\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.message), c.answer) << c.message;
    EXPECT_EQ(Errors(), std::vector<std::string>{});

    // Not whole, too large for the field, or no default: still refused.
    Run("DAC1:RAMP:UP 2.5;UP 1.5E0;UP 99999999999;UP 1e30;:BOAR:RANG DEF");
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_EQ(errors[0].substr(0, 5), "-224,");
    EXPECT_EQ(errors[1].substr(0, 5), "-224,");
    EXPECT_EQ(errors[2], "-222,\"Data out of range;'99999999999' is too large for its field\"");
    EXPECT_EQ(errors[3].substr(0, 5), "-222,");
    EXPECT_EQ(errors[4].substr(0, 5), "-224,");
    // None of the four refused values replaced the 4000 left by the last accepted one.
    EXPECT_EQ(Run("DAC1:RAMP:UP?"), "4000\n");
}

TEST_F(SessionTest, AllErrorsAtOnceOldestFirst) {
    EXPECT_EQ(Run("SYST:ERR:ALL?"), "0,\"No error\"\n");
    Run("BOGUS");
    Run("DAC0:RAMP:BIAS 65536");
    EXPECT_EQ(Run("SYSTem:ERRor:ALL?"),
              "-113,\"Undefined header;BOGUS\",-222,\"Data out of range;'65536' is out of range "
              "for bias; use 0 to 65535\"\n");
    // ALL? takes out what it lists, so nothing is left to count.
    EXPECT_EQ(Run("SYST:ERR:COUN?"), "0\n");
}

TEST_F(SessionTest, TheErrorQueueKeepsTheOldestAndEndsInOverflow) {
    for (int i = 0; i < 40; ++i)
        Run("BOGUS");
    // The first 31 errors stay and the last place holds the overflow entry; the other nine of the
    // 40 are lost.
    EXPECT_EQ(Run("SYST:ERR:COUN?"), "32\n");
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 32u);
    EXPECT_EQ(errors[30], "-113,\"Undefined header;BOGUS\"");
    EXPECT_EQ(errors[31], "-350,\"Queue overflow\"");
}

TEST_F(SessionTest, CommonCommandsKeepTheStatusRegisters) {
    EXPECT_EQ(Run("*IDN?;*OPC?;SYST:VERS?"), "rampgen,RAMPGEN-3DAC,sim,1.0;1;1999.0\n");
    Run("BOGUS");
    // BOGUS set the command-error bit, 32, in the event register. With *ESE 32 letting it through,
    // the status byte is 32 for the event summary plus 4 for the waiting error: 36.
    EXPECT_EQ(Run("*ESE 32;*ESE?;*STB?"), "32;36\n");
    // Reading the event register clears it, so the second query answers 0.
    EXPECT_EQ(Run("*ESR?;*ESR?"), "32;0\n");
    Run("*OPC;BOGUS"); // the message fails whole: *OPC did not run
    Run("*OPC;*WAI");
    // 32 for the command error plus 1 for the completed *OPC.
    EXPECT_EQ(Run("*ESR?"), "33\n");
    Run("*CLS");
    EXPECT_EQ(Run("*STB?;SYST:ERR:COUNT?"), "0;0\n");
    session.InputOverrun();
    EXPECT_EQ(Run("SYST:ERR?"),
              "-363,\"Input buffer overrun;the message was longer than the server takes\"\n");
}

// Two clients on one instrument: while one holds the lock, the other's
// commands that would reach the device fail unsent with 170, and its own
// fields, queue and identity still answer.
TEST_F(SessionTest, TheLockKeepsTheDeviceToItsHolder) {
    // Held in an optional so that the test can end this session while the instrument lives on.
    // Despite its name it holds the lock only in the last part; until then the fixture's session
    // does.
    std::optional<scpi::Session> holder;
    holder.emplace(scpi::InstrumentTree(), instrument);
    scpi::Session& other = *holder;
    const auto run = [&](scpi::Session& s, std::string_view message) {
        s.Begin(message);
        while (auto job = s.Advance())
            s.Finish(scpi::RunJob(library, *job));
        return s.TakeResponse();
    };
    EXPECT_EQ(Run("SYST:LOCK:OWN?"), "NONE\n");
    EXPECT_EQ(Run("SYST:LOCK:REQ?;OWN?;REQ?"), "1;SELF;1\n"); // asking again keeps it
    EXPECT_EQ(run(other, "SYST:LOCK:REQ?;OWN?"), "0;OTHER\n");

    EXPECT_EQ(run(other, "DAC0:STAR;:DAC0:RAMP:BIAS 7;BIAS?;:DAC1:STAT?;:TICK 1000;:TICK?;*IDN?"),
              "7;#10;9.91E37;rampgen,RAMPGEN-3DAC,sim,1.0\n");
    EXPECT_TRUE(library.calls.empty());
    // The system's own text for 170 (ERROR_BUSY), as the server gives it.
    const std::string busy = device::StatusText(170);
    const std::string locked =
        "170,\"" + busy.substr(busy.find(": ") + 2) + ";the device is locked by another client\"";
    // The refused TICK left the tick unknown to this server.
    const std::string unknownTick =
        "-230,\"Data corrupt or stale;this server has not set the tick since it started, and "
        "the device cannot be asked; send TICK or *RST first\"";
    // Three refusals, for STAR, STAT? and TICK, and then TICK? failing because no tick was ever
    // set. The refused STAT? still answered its empty block, "#10".
    EXPECT_EQ(run(other, "SYST:ERR?;ERR?;ERR?;ERR?;ERR?"),
              locked + ";" + locked + ";" + locked + ";" + unknownTick + ";0,\"No error\"\n");
    EXPECT_EQ(run(other, "SYST:LOCK:REL;:SYST:ERR?"),
              "-221,\"Settings conflict;the lock is held by another client\"\n");

    Run("DAC2:STOP");
    EXPECT_EQ(library.calls.size(), 1u);
    Run("SYST:LOCK:REL");
    EXPECT_EQ(run(other, "SYST:LOCK:OWN?;:DAC1:STOP;:SYST:ERR?"), "NONE;0,\"No error\"\n");
    EXPECT_EQ(library.calls.size(), 2u);

    // A session that ends lets go of its lock.
    EXPECT_EQ(run(other, "SYST:LOCK:REQ?"), "1\n");
    EXPECT_EQ(Run("SYST:LOCK:OWN?"), "OTHER\n");
    // Ends the second session without a release command. The reference taken to it above must not
    // be used from here on.
    holder.reset();
    EXPECT_EQ(Run("SYST:LOCK:OWN?"), "NONE\n");
}

} // namespace
