// rampctl --json, parsed back by a JSON parser that is not ours.
#include "Process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rampctl_test::FileLines;
using rampctl_test::ProcessResult;
using rampctl_test::RunProcess;
using rampctl_test::TemporaryFolder;

namespace {

// Each line of `json` parsed by Python and printed again with sorted keys,
// one line each; a line that is not one JSON object fails the parse.
std::string ParsedBack(const std::string& json) {
    const ProcessResult parsed = RunProcess({"python3", "-c",
                                             "import json, sys\n"
                                             "for line in sys.stdin:\n"
                                             "    value = json.loads(line)\n"
                                             "    assert isinstance(value, dict), line\n"
                                             "    print(json.dumps(value, sort_keys=True))\n"},
                                            {}, json);
    // EXPECT rather than ASSERT, because ASSERT macros need a function returning void. After a
    // failed parse the caller still gets whatever Python printed before the bad line.
    EXPECT_EQ(parsed.exitStatus, 0) << parsed.err;
    return parsed.out;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and
// trace path, while several runs inside one test share them.
class RampctlJson : public ::testing::Test {
protected:
    ProcessResult Run(std::vector<std::string> arguments, const std::string& input = {}) {
        // The fixed options go in front of the subcommand: {"read", "--length", "3"} runs as
        // rampctl --device sim --trace <trace> --json read --length 3. RAMPCTL_PATH has to be the
        // first element, since RunProcess compares it there to decide whether to substitute
        // another executable.
        arguments.insert(arguments.begin(),
                         {RAMPCTL_PATH, "--device", "sim", "--trace", trace, "--json"});
        return RunProcess(arguments, {}, input);
    }

    // Must stay declared before trace, whose initializer calls folder.path().
    TemporaryFolder folder;
    const std::string trace = folder.path("trace");
};

struct JsonCase {
    std::vector<std::string> arguments;
    // Written as json.dumps prints it with sorted keys, not as rampctl prints it.
    std::string parsed;
    // Cases that succeed leave this out and expect 0.
    int exitStatus = 0;
};

TEST_F(RampctlJson, EveryCommandPrintsOneObject) {
    const JsonCase cases[] = {
        {{"read", "--length", "3"},
         R"({"bytes": "00 00 00", "command": "read", "data": [0, 0, 0], "received": 3, )"
         R"("status": 0, "text": ""})"},
        {{"read", "--value", "1"},
         R"({"bytes": "", "command": "read", "data": [], "received": 0, "status": 31, )"
         R"("text": "31: A device attached to the system is not functioning."})",
         1},
        {{"start", "all"}, R"({"command": "start", "status": 0, "text": ""})"},
        {{"ramp", "--dry-run", "--up", "10", "--hold", "5", "--down", "5"},
         R"({"command": "ramp", "divisor": 1600, "hold_s": 0.002, "index": 0, )"
         R"("period_s": 0.008, "ramp_down_s": 0.002, "ramp_up_s": 0.004, )"
         R"("record": "00 00 87 13 0A 00 05 00 05", "status": 0, "text": "", )"
         R"("tick_hz": 2500, "tick_hz_given": 2500.0, "tick_s": 0.0004, "value": 1})"},
        // Seconds keep every digit they have: %.9g would print 2118.14093.
        {{"ramp", "--dry-run", "--tick", "62", "--up", "65535", "--hold", "65535", "--down", "255",
          "--bias", "0", "--amplitude", "1"},
         R"({"command": "ramp", "divisor": 64516, "hold_s": 1057.014015, "index": 0, )"
         R"("period_s": 2118.140925, "ramp_down_s": 4.112895, "ramp_up_s": 1057.014015, )"
         R"("record": "00 00 01 00 FF FF FF FF FF", "status": 0, "text": "", "tick_hz": 62, )"
         R"("tick_hz_given": 62.000124000248, "tick_s": 0.016129, "value": 1})"},
        // The samples --samples prints as CSV, as [seconds, value] pairs.
        {{"ramp", "--dry-run", "--samples", "--up", "2", "--hold", "1", "--down", "1"},
         R"({"command": "ramp", "samples": [[0.0, 0], [0.0004, 2499], [0.0008, 4999], )"
         R"([0.0012, 4999], [0.0016, 0]], "status": 0, "text": ""})"},
        // Nothing was sent: no status, and the error box's text.
        {{"tick", "0"},
         R"({"command": "tick", "status": null, )"
         R"("text": "'0' is out of range for tick; use 62 to 4000000."})",
         2},
        {{"tick", "3000"},
         R"({"command": "tick", "divisor": 1333, "status": 0, "text": "", "tick_hz": 3000, )"
         R"("tick_hz_given": 3000.7501875468865})"},
        // A control character in a message is escaped.
        {{"write", "1\t2"},
         R"({"command": "write", "status": null, "text": "'$1\t2' is not a valid integer value."})",
         2},
        // Bytes that are not UTF-8 are replaced: the output stays valid JSON.
        {{"write", "\xff\xfe"},
         R"({"command": "write", "status": null, )"
         R"("text": "'$\ufffd\ufffd' is not a valid integer value."})",
         2},
        {{"read", "--bogus"},
         R"({"command": "read", "status": null, )"
         R"("text": "The following argument was not expected: --bogus"})",
         2},
    };
    // One parser run for every case: starting Python is the slow part.
    std::string printed;
    std::string expected;
    for (const JsonCase& c : cases) {
        // Names the failing command in the messages, since the checks below look the same for
        // every case.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ProcessResult result = Run(c.arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        // The first newline must also be the last character. Joining the outputs would hide a
        // missing or extra one from the parser run.
        EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line: " << result.out;
        printed += result.out;
        expected += c.parsed + "\n";
    }
    // Lines are matched by position, so both strings grow in the same order. A command that
    // printed nothing shows up here as a missing line.
    EXPECT_EQ(ParsedBack(printed), expected);
}

// The library's own message travels with the status, as "reason".
TEST_F(RampctlJson, TheLibrarysReasonComesWithTheStatus) {
    // Bypasses Run so that no --device is given. RunProcess drops inherited RIDODI_ variables, so
    // a RIDODI_DEVICE set in the developer's shell cannot change the result.
    const ProcessResult result = RunProcess({RAMPCTL_PATH, "--json", "start", "0"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(ParsedBack(result.out),
              R"({"command": "start", "reason": "no device named: set RIDODI_DEVICE=sim for the )"
              R"(simulated ramp generator, or RIDODI_DEVICE=usb:VVVV:PPPP for a USB device", )"
              R"("status": 1167, "text": "1167: The device is not connected."})"
              "\n");
}

TEST_F(RampctlJson, AScriptPrintsOneObjectPerLineItRan) {
    const ProcessResult result = Run({"-f", "-"}, "start 0\n# comment\nread --length 2\n"
                                                  "write --value 9\nstart 1\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(ParsedBack(result.out),
              R"({"command": "start", "line": 1, "status": 0, "text": ""})"
              "\n"
              R"({"bytes": "00 01", "command": "read", "data": [0, 1], "line": 3, "received": 2, )"
              R"("status": 0, )"
              R"("text": ""})"
              "\n"
              R"({"command": "write", "line": 4, "status": 31, )"
              R"("text": "31: A device attached to the system is not functioning."})"
              "\n");
    // One trace line each for start, read and the failed write; a fourth would mean start 1 had
    // run after the failure.
    EXPECT_EQ(FileLines(trace).size(), 3u);
}

} // namespace
