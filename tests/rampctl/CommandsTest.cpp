// rampctl as a script calls it: a whole process on the simulated device, each
// command checked against the line the device library traces for it.
#include "Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using rampctl_test::FileLines;
using rampctl_test::ProcessResult;
using rampctl_test::RunProcess;
using rampctl_test::TemporaryFolder;

namespace {

const std::string Stall = "31: A device attached to the system is not functioning.\n";
const std::string FreshStatus = "00 00 00 00 00 00 00 00 00 00 00 40 06 00 00 00";

class Rampctl : public ::testing::Test {
protected:
    // rampctl on the simulator, tracing into this test's own file.
    ProcessResult Run(std::vector<std::string> arguments, const std::string& input = {}) {
        arguments.insert(arguments.begin(), {RAMPCTL_PATH, "--device", "sim", "--trace", trace});
        return RunProcess(arguments, {}, input);
    }

    TemporaryFolder folder;
    const std::string trace = folder.path("trace");
};

struct CommandCase {
    std::vector<std::string> arguments;
    std::vector<std::string> traced;
    std::string out;
    int exitStatus = 0;
};

TEST_F(Rampctl, EachCommandSendsWhatTheWindowSends) {
    const CommandCase cases[] = {
        {{"read"},
         {"GenericVendorRead request=C6 value=0000 index=0000 capacity=22 received=16 status=0 "
          "data=" +
          FreshStatus},
         FreshStatus + "\n"},
        // Numbers are decimal, or hexadecimal after $ or 0x.
        {{"read", "--index", "2", "--length", "$4"},
         {"GenericVendorRead request=C6 value=0000 index=0002 capacity=4 received=4 status=0 "
          "data=02 00 00 00"},
         "02 00 00 00\n"},
        // A read of no bytes prints an empty line.
        {{"read", "--length", "0x0"},
         {"GenericVendorRead request=C6 value=0000 index=0000 capacity=0 received=0 status=0 "
          "data="},
         "\n"},
        {{"read", "--value", "1"},
         {"GenericVendorRead request=C6 value=0001 index=0000 capacity=22 received=0 status=31 "
          "data="},
         "",
         1},
        // The arguments are joined into one byte list, in the window's grammar.
        {{"write", "--index", "1", "00,00", "87 13", "88", "13", "64", "00", "1e"},
         {"GenericVendorWrite request=C6 value=0000 index=0001 size=9 status=0 "
          "data=00 00 87 13 88 13 64 00 1E"},
         ""},
        // No bytes: a typed payload of none, not a missing one.
        {{"write"},
         {"GenericVendorWrite request=C6 value=0000 index=0000 size=0 status=31 data="},
         "",
         1},
        {{"ramp"},
         {"GenericVendorWrite request=C6 value=0001 index=0000 size=9 status=0 "
          "data=00 00 87 13 88 13 64 00 1E"},
         ""},
        // The largest value of each field, in decimal and in hexadecimal.
        {{"ramp", "--load-only", "--dac", "1", "--bias", "65535", "--amplitude", "$1170", "--up",
          "1", "--hold", "0x10", "--down", "255"},
         {"GenericVendorWrite request=C6 value=0000 index=0001 size=9 status=0 "
          "data=FF FF 70 11 01 00 10 00 FF"},
         ""},
        // The program's options may come after the command too.
        {{"start", "0", "--json"},
         {"GenericVendorWrite request=C6 value=0001 index=0000 size=0 status=0 data=null"},
         R"({"command":"start","status":0,"text":""})"
         "\n"},
        {{"start", "1"},
         {"GenericVendorWrite request=C6 value=0001 index=0001 size=0 status=0 data=null"},
         ""},
        {{"start", "all"},
         {"GenericVendorWrite request=C6 value=0001 index=00FF size=0 status=0 data=null"},
         ""},
        {{"stop", "$2"},
         {"GenericVendorWrite request=C6 value=0002 index=0002 size=0 status=0 data=null"},
         ""},
        // The window has no stop-all request: three stops.
        {{"stop", "all"},
         {"GenericVendorWrite request=C6 value=0002 index=0000 size=0 status=0 data=null",
          "GenericVendorWrite request=C6 value=0002 index=0001 size=0 status=0 data=null",
          "GenericVendorWrite request=C6 value=0002 index=0002 size=0 status=0 data=null"},
         ""},
        // tick says the rate it gives, which may not be the one asked for.
        {{"tick", "2500"},
         {"GenericVendorWrite request=C6 value=8000 index=0640 size=0 status=0 data=null"},
         "tick: 2500 Hz, divisor 1600\n"},
        {{"tick", "62"},
         {"GenericVendorWrite request=C6 value=8000 index=FC04 size=0 status=0 data=null"},
         "tick: 62 Hz asked, 62.000124 Hz given, divisor 64516\n"},
        {{"tick", "4000000"},
         {"GenericVendorWrite request=C6 value=8000 index=0001 size=0 status=0 data=null"},
         "tick: 4000000 Hz, divisor 1\n"},
        {{"range", "3"}, {"DACSetBoardRange range=3 status=0"}, ""},
        {{"range", "2147483647"}, {"DACSetBoardRange range=2147483647 status=0"}, ""},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::remove(trace.c_str());
        const ProcessResult result = Run(c.arguments);
        EXPECT_EQ(FileLines(trace), c.traced);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        // A refused request shows the window's status text.
        EXPECT_EQ(result.err, c.exitStatus == 0 ? "" : Stall);
    }
}

TEST_F(Rampctl, DryRunSendsNothingAndShowsTheRampInTime) {
    ProcessResult result =
        Run({"ramp", "--dry-run", "--dac", "2", "--load-only", "--tick", "3000"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "record:    00 00 87 13 88 13 64 00 1E\n"
                          "request:   C6 value 0000 index 0002\n"
                          "tick:      3000 Hz asked, 3000.75019 Hz given, divisor 1333, "
                          "0.00033325 s\n"
                          "ramp-up:   1.66625 s\n"
                          "hold:      0.033325 s\n"
                          "ramp-down: 0.0099975 s\n"
                          "period:    1.7095725 s\n");
    // A divisor of 1 is the fastest tick there is: 4 MHz, whatever was asked above it.
    result = Run({"ramp", "--dry-run", "--tick", "3000000"});
    EXPECT_NE(result.out.find("tick:      3000000 Hz asked, 4000000 Hz given, divisor 1,"),
              std::string::npos)
        << result.out;
    // The default rate is the window's, 2500 Hz: 0.4 ms a tick, exactly.
    result = Run({"ramp", "--dry-run"});
    EXPECT_NE(result.out.find("tick:      2500 Hz, divisor 1600, 0.0004 s\n"), std::string::npos)
        << result.out;
    result = Run({"ramp", "--dry-run", "--up", "10", "--hold", "0", "--down", "5"});
    EXPECT_NE(result.out.find("ramp-up:   0.004 s\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("period:    0.006 s\n"), std::string::npos) << result.out;
    EXPECT_TRUE(FileLines(trace).empty());
}

struct ErrorCase {
    std::vector<std::string> arguments;
    std::string message; // the whole of standard error, or its start for a usage line
    bool whole = true;
};

// Nothing is sent for any of them, so the library is never even called.
// A plot is written whole or not at all: a write cut short (here by a file
// size limit) leaves the old picture as it was and nothing beside it.
TEST_F(Rampctl, PlotIsWrittenWholeOrNotAtAll) {
    const std::string svg = folder.path("ramp.svg");
    ProcessResult result = Run({"ramp", "--dry-run", "--plot", svg});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> whole = FileLines(svg);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole.back(), "</svg>");

    const std::string old = folder.write("old.svg", "old\n");
    result = RunProcess({"sh", "-c",
                         "trap '' XFSZ; ulimit -f 1; exec \"$0\" --device sim ramp --dry-run "
                         "--plot \"$1\"",
                         RAMPCTL_PATH, old});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("cannot write '" + old + "'"), std::string::npos) << result.err;
    EXPECT_EQ(FileLines(old), std::vector<std::string>{"old"});
    EXPECT_EQ(RunProcess({"ls", "-A", folder.path("")}).out, "old.svg\nramp.svg\ntrace\n");

    // "-" is standard output, the picture alone; a name that promises
    // another format is refused before anything is written.
    result = Run({"ramp", "--dry-run", "--plot", "-"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.rfind("<?xml", 0), 0u);
    EXPECT_EQ(result.out.substr(result.out.size() - 7), "</svg>\n");
    result = Run({"ramp", "--dry-run", "--plot", folder.path("ramp.png")});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "'" + folder.path("ramp.png") +
                              "' is no SVG file name; --plot writes SVG: name a file ending in "
                              ".svg, or - for standard output.\n");
    EXPECT_EQ(RunProcess({"ls", "-A", folder.path("")}).out, "old.svg\nramp.svg\ntrace\n");
}

TEST_F(Rampctl, ArgumentErrorsExitWith2AndSendNothing) {
    const ErrorCase cases[] = {
        {{"read", "--length", "$zz"}, "'$zz' is not a valid integer value.\n"},
        {{"read", "--length", "16 "}, "'16 ' is not a valid integer value.\n"},
        {{"read", "--length", "70000"}, "Read length must be between 0 and FFFF.\n"},
        {{"read", "--length", "-1"}, "Read length must be between 0 and FFFF.\n"},
        {{"read", "--index", "2147483648"}, "'2147483648' is not a valid integer value.\n"},
        // Bytes take no prefix: the window's grammar puts its own "$" in front.
        {{"write", "1", "2", "zz", "3"}, "'$zz' is not a valid integer value.\n"},
        {{"write", "0x10"}, "'$0x10' is not a valid integer value.\n"},
        {{"write", "--value", "v", "01"}, "'v' is not a valid integer value.\n"},
        {{"ramp", "--amplitude", "12x"}, "'12x' is not a valid integer value.\n"},
        // The first field that fails is the one reported, in the window's order.
        {{"ramp", "--down", "d", "--bias", "b"}, "'b' is not a valid integer value.\n"},
        {{"ramp", "--dry-run", "--tick", "0"},
         "'0' is out of range for tick; use 62 to 4000000.\n"},
        {{"tick", "0"}, "'0' is out of range for tick; use 62 to 4000000.\n"},
        {{"tick", "61"}, "'61' is out of range for tick; use 62 to 4000000.\n"},
        {{"tick", "-5"}, "'-5' is out of range for tick; use 62 to 4000000.\n"},
        {{"start", "3"}, "'3' is not a DAC; use 0, 1, 2 or all.\n"},
        {{"stop", "-1"}, "'-1' is not a DAC; use 0, 1, 2 or all.\n"},
        {{"stop", "ALL"}, "'ALL' is not a valid integer value.\n"},
        {{"range", ""}, "'' is not a valid integer value.\n"},
        {{"udev-rule", "123:4567"},
         "'123:4567' are no USB ids; use VVVV:PPPP, 4 hexadecimal digits each.\n"},
        {{"list", "1234-5678"},
         "'1234-5678' are no USB ids; use VVVV:PPPP, 4 hexadecimal digits each.\n"},
        // Usage errors: the parser's line, then where to find help.
        {{}, "give a command, or -f FILE\n", false},
        {{"frob"}, "The following argument was not expected: frob\n", false},
        {{"start"}, "DAC is required\n", false},
        {{"read", "--bogus"}, "The following argument was not expected: --bogus\n", false},
        // A value out of its field's range is refused, never cut to its low bits.
        {{"ramp", "--amplitude", "70000", "--down", "300"},
         "'70000' is out of range for amplitude; use 0 to 65535.\n"},
        {{"ramp", "--down", "256"}, "'256' is out of range for ramp-down; use 0 to 255.\n"},
        {{"ramp", "--bias", "-1"}, "'-1' is out of range for bias; use 0 to 65535.\n"},
        {{"ramp", "--dac", "3"}, "'3' is out of range for dac; use 0 to 2.\n"},
        {{"ramp", "--dry-run", "--dac", "65535"}, "'65535' is out of range for dac; use 0 to 2.\n"},
        {{"read", "--index", "65536"}, "'65536' is out of range for index; use 0 to 65535.\n"},
        {{"write", "--value", "$10000"}, "'$10000' is out of range for value; use 0 to 65535.\n"},
        {{"range", "-1"}, "'-1' is out of range for range; use 0 to 2147483647.\n"},
        // An empty "--opt=" would take the next word as its value.
        {{"write", "--value=", "01", "00"}, "--value: an empty value; give one", false},
        {{"write", "--index=", "01", "02", "03"}, "--index: an empty value; give one", false},
        {{"--trace", "/nonexistent/x", "start", "all"},
         "--trace: cannot append to '/nonexistent/x': No such file or directory\n",
         false},
        {{"tick", "100", "200"}, "The following argument was not expected: 200\n", false},
        {{"ramp", "--tick", "100"}, "--tick requires --dry-run\n", false},
        // The device options follow the library's rules for its variables.
        {{"--timeout", "0", "read"},
         "--timeout: '0' is no timeout; use whole milliseconds from 1 to 600000\n",
         false},
        {{"--device", "usb:1234", "read"},
         "--device: 'usb:1234' names no device; use sim, ",
         false},
        {{"-f", "script", "read"}, "-f runs a script: give no command with it\n", false},
        // An option's value that reads as a command is the option's, not the
        // command the parser sets up alone.
        {{"-f", "tick", "read"}, "-f runs a script: give no command with it\n", false},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ProcessResult result = Run(c.arguments);
        EXPECT_EQ(result.exitStatus, 2);
        if (c.whole)
            EXPECT_EQ(result.err, c.message);
        else
            EXPECT_EQ(result.err.substr(0, c.message.size()), c.message);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(FileLines(trace).empty());
    }
}

TEST_F(Rampctl, HelpAndVersionExitWith0) {
    ProcessResult result = Run({"--help"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.out.find("hexadecimal after $ or 0x"), std::string::npos);
    EXPECT_NE(result.out.find("are hexadecimal without a prefix"), std::string::npos);
    result = Run({"ramp", "--help"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.out.find("--load-only"), std::string::npos);
    result = Run({"--version"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "rampctl " RAMPCTL_VERSION "\n");
    EXPECT_TRUE(FileLines(trace).empty());
}

TEST_F(Rampctl, UdevRulePrintsTheLineForAnyIds) {
    const ProcessResult result = Run({"udev-rule", "1D50:6018"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out,
              "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"1d50\", ATTRS{idProduct}==\"6018\", "
              "TAG+=\"uaccess\", GROUP=\"plugdev\", MODE=\"0660\"\n");
    EXPECT_TRUE(FileLines(trace).empty());
}

TEST_F(Rampctl, OptionsOverrideTheLibraryVariables) {
    const std::string other = folder.path("other-trace");
    const ProcessResult result = RunProcess(
        {RAMPCTL_PATH, "--device", "sim", "--trace", trace, "--timeout", "50", "start", "0"},
        {"RIDODI_DEVICE=usb:0000:0000", "RIDODI_TRACE=" + other, "RIDODI_TIMEOUT_MS=x"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(FileLines(trace).size(), 1u);
    EXPECT_TRUE(FileLines(other).empty());
}

// --trace-time, before or after the command, starts each trace line with the
// seconds since the trace opened; a script's lines share one start.
TEST_F(Rampctl, TraceTimeStampsEachLine) {
    const std::string line = " GenericVendorWrite request=C6 value=0001 index=0000 size=0 "
                             "status=0 data=null";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--trace-time", "-f", "-"},
          std::vector<std::string>{"-f", "-", "--trace-time"}}) {
        std::remove(trace.c_str());
        const ProcessResult result = Run(arguments, "start 0\nstart 0\n");
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        const auto lines = FileLines(trace);
        ASSERT_EQ(lines.size(), 2u);
        for (const std::string& traced : lines)
            EXPECT_TRUE(std::regex_match(traced, std::regex("[0-9]+\\.[0-9]{6}" + line))) << traced;
        EXPECT_LE(std::stod(lines[0]), std::stod(lines[1]));
    }
    // The variable alone does the same; without either, the lines are as ever.
    std::remove(trace.c_str());
    const ProcessResult timed = RunProcess(
        {RAMPCTL_PATH, "--device", "sim", "--trace", trace, "start", "0"}, {"RIDODI_TRACE_TIME=1"});
    EXPECT_EQ(timed.exitStatus, 0) << timed.err;
    EXPECT_TRUE(std::regex_match(FileLines(trace).at(0), std::regex("[0-9.]+" + line)));
    std::remove(trace.c_str());
    EXPECT_EQ(Run({"start", "0"}).exitStatus, 0);
    EXPECT_EQ(FileLines(trace), std::vector<std::string>{line.substr(1)});
}

TEST_F(Rampctl, TheLibrarysReasonComesWithTheStatus) {
    // No device named anywhere: rampctl says how to name one here first
    // (--device, and where to find a setting), then the library why, and the
    // status text.
    const ProcessResult result = RunProcess({RAMPCTL_PATH, "start", "0"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "rampctl: name a device with --device: --device sim for the simulated ramp "
              "generator,\nor a USB device's setting as 'rampctl list' prints it (its first "
              "word)\n"
              "ridodi: no device named: set RIDODI_DEVICE=sim for the simulated ramp "
              "generator, or RIDODI_DEVICE=usb:VVVV:PPPP for a USB device\n"
              "1167: The device is not connected.\n");
    // A script whose dry run fails on its plot reached no device: no hint.
    TemporaryFolder here;
    const ProcessResult plot = RunProcess(
        {RAMPCTL_PATH, "-f", "-"}, {}, "ramp --dry-run --plot " + here.path("none/x.svg") + "\n");
    EXPECT_EQ(plot.exitStatus, 1);
    EXPECT_EQ(plot.err.find("--device"), std::string::npos) << plot.err;
    // A device that is named but absent gets no such hint: naming it is not the fault.
    const ProcessResult absent = RunProcess({RAMPCTL_PATH, "--device", "usb:0000:0001", "read"});
    EXPECT_EQ(absent.exitStatus, 1);
    EXPECT_EQ(absent.err.find("--device"), std::string::npos) << absent.err;
}

// Three ramps loaded, all started, one read back: through one opened device,
// so the read sees what the lines before it did.
TEST_F(Rampctl, AScriptRunsItsLinesThroughOneDevice) {
    const std::string script = folder.write("ramps", "# three ramps, then all of them\n"
                                                     "ramp --dac 0 --load-only\n"
                                                     "\n"
                                                     "ramp --dac 1 --amplitude 2000 --load-only\r\n"
                                                     "   # indented comment\n"
                                                     "  ramp --dac 2 --bias 100 --load-only\n"
                                                     "start all\n"
                                                     "read --index 1 --length 11\n");
    const ProcessResult result = Run({"-f", script});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "01 01 00 00 D0 07 88 13 64 00 1E\n");
    const auto lines = FileLines(trace);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "GenericVendorWrite request=C6 value=0000 index=0001 size=9 status=0 "
                        "data=00 00 D0 07 88 13 64 00 1E");
    EXPECT_EQ(lines[3],
              "GenericVendorWrite request=C6 value=0001 index=00FF size=0 status=0 data=null");
}

TEST_F(Rampctl, AScriptStopsAtTheLineTheDeviceRefuses) {
    const std::string script = folder.write("script", "start 0\n"
                                                      "stop 0\n"
                                                      "# the simulator stalls an unknown value\n"
                                                      "write --value 7 01\n"
                                                      "start 1\n");
    const ProcessResult result = Run({"-f", script});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, script + ":4: " + Stall);
    EXPECT_EQ(FileLines(trace).size(), 3u); // line 5 never ran
}

// A checked script keeps each line's requests, not its text: every kind of
// request comes back as typed (a payload that is empty, not absent; a read's
// capacity; a board range), the lines that send nothing run from their text,
// and a line far down the script is still named by its number.
TEST_F(Rampctl, AScriptSendsWhatItsLinesSaid) {
    const std::string script =
        folder.write("kinds", "range 3\nwrite --value 1\n" + std::string(150, '\n') +
                                  "ramp --dac 1 --dry-run\nread --index 1 --length 11\n"
                                  "udev-rule 1234:abcd\nwrite --value 7 01 02\nstart 1\n");
    const ProcessResult result = Run({"-f", script});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, script + ":156: " + Stall);
    EXPECT_NE(result.out.find("record:    00 00 87 13 88 13 64 00 1E\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\n01 00 00 00 00 00 00 00 00 00 00\nSUBSYSTEM==\"usb\""),
              std::string::npos)
        << result.out;
    EXPECT_EQ(FileLines(trace),
              (std::vector<std::string>{
                  "DACSetBoardRange range=3 status=0",
                  "GenericVendorWrite request=C6 value=0001 index=0000 size=0 status=0 data=",
                  "GenericVendorRead request=C6 value=0000 index=0001 capacity=11 received=11 "
                  "status=0 data=01 00 00 00 00 00 00 00 00 00 00",
                  "GenericVendorWrite request=C6 value=0007 index=0000 size=2 status=31 "
                  "data=01 02"}));
}

// Every line is converted before the first is sent, so a typing error late in
// a script leaves the device as it was.
TEST_F(Rampctl, AScriptWithAnErrorSendsNothingAndNamesTheLine) {
    struct Case {
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"start 0\nstart 1\nwrite 1 2 zz\nstart 2\n",
         "<stdin>:3: '$zz' is not a valid integer value.\n"},
        {"start 0\n\ntick 0\n", "<stdin>:3: '0' is out of range for tick; use 62 to 4000000.\n"},
        {"start 0\nfrob 1\n", "<stdin>:2: The following argument was not expected: frob.\n"},
        {"start 0\nstart --json 1\n",
         "<stdin>:2: The following argument was not expected: --json.\n"},
        {"read\nread --help\n", "<stdin>:2: The following argument was not expected: --help.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ProcessResult result = Run({"-f", "-"}, c.script);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.err, c.message);
        EXPECT_TRUE(FileLines(trace).empty());
    }
}

TEST_F(Rampctl, AScriptThatCannotBeReadIsAUsageError) {
    ProcessResult result = Run({"-f", folder.path("missing")});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err,
              "cannot read '" + folder.path("missing") + "': No such file or directory.\n");
    // A folder opens, but cannot be read: it is no script that ran to its end.
    result = Run({"-f", folder.path("")});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "cannot read '" + folder.path("") + "': Is a directory.\n");
    // Nor is a standard input that is closed.
    result = RunProcess(
        {"sh", "-c", "exec \"$0\" --device sim --trace \"$1\" -f - <&-", RAMPCTL_PATH, trace});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "cannot read '<stdin>': Bad file descriptor.\n");
    EXPECT_TRUE(FileLines(trace).empty());
}

// What cannot be read as it was written sends nothing, not even the lines
// before it, and memory stays bounded whatever the input.
TEST_F(Rampctl, AScriptIsReadWithinBoundsOrNotAtAll) {
    std::string longWrite = "write";
    for (int i = 0; i < 65536; ++i)
        longWrite += " 00";
    struct Case {
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {std::string("start 0\nwrite 00 00 87 13 88 13 64 00 1E\0 00 00 zz\nstop all\n", 48),
         "<stdin>:2: the line holds a NUL byte.\n"},
        // A script that cannot be read whole is told before a typing error in it.
        {std::string("write zz\nstart 0\nstop\0 all\n", 27),
         "<stdin>:3: the line holds a NUL byte.\n"},
        {"start 0\n" + std::string(200'001, 'a') + "\nstop all\n",
         "<stdin>:2: the line is longer than 200000 characters.\n"},
        {"start 0\n" + longWrite + "\n",
         "<stdin>:2: a write of 65536 bytes is longer than one transfer carries; use at most "
         "65535.\n"},
        {"start 0\n" + std::string(64u << 20, '\n') + "start 1\n",
         "cannot read '<stdin>': it is larger than 64 MiB.\n"},
        // As a shell writes "--index=$UNSET" into a generated script.
        {"start 0\nwrite --index= 01 02 03\n",
         "<stdin>:2: --index: an empty value; give one, or leave the option out.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProcessResult result = Run({"-f", "-"}, c.script);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.err, c.message);
        EXPECT_TRUE(FileLines(trace).empty());
    }
}

// Output that is lost is a failure, whatever the command.
TEST_F(Rampctl, OutputThatCannotBeWrittenIsAnError) {
    for (const std::string command :
         {"udev-rule 1234:abcd", "read", "--json start 0", "--help", "ramp --dry-run"}) {
        SCOPED_TRACE(command);
        const ProcessResult result = RunProcess(
            {"sh", "-c", "exec \"$0\" --device sim " + command + " >/dev/full", RAMPCTL_PATH});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "rampctl: cannot write standard output: No space left on device\n");
    }
}

// With standard error closed, the trace must not take its descriptor and
// then receive the program's error text.
TEST_F(Rampctl, TheTraceNeverTakesAStandardStream) {
    const ProcessResult result =
        RunProcess({"sh", "-c", "exec \"$0\" --device sim --trace \"$1\" read --value 1 2>&-",
                    RAMPCTL_PATH, trace});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(FileLines(trace),
              std::vector<std::string>{"GenericVendorRead request=C6 value=0001 index=0000 "
                                       "capacity=22 received=0 status=31 data="});
}

// A library message is one line, whatever the setting it quotes.
TEST_F(Rampctl, ALibraryMessageStaysOneLine) {
    const ProcessResult result =
        RunProcess({RAMPCTL_PATH, "start", "0"}, {"RIDODI_DEVICE=usb:1234:abcd:x\ny"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
              "ridodi: USB device 1234:abcd with serial 'x\\ny' is not connected");
}

// Bytes as they are, on Windows too: a Ctrl-Z, which ends input read in text
// mode there, does not end a script from a file or from standard input, and
// a picture's lines end in LF alone.
TEST_F(Rampctl, ScriptsAndPicturesAreBinary) {
    const std::string text = "start 0\n# a \x1a here ends a text-mode reader\nstop 0\n";
    const std::string script = folder.write("ctrl-z", text);
    const std::pair<std::vector<std::string>, std::string> runs[] = {{{"-f", script}, ""},
                                                                     {{"-f", "-"}, text}};
    for (const auto& [arguments, input] : runs) {
        SCOPED_TRACE(arguments[1]);
        std::remove(trace.c_str());
        const ProcessResult result = Run(arguments, input);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(FileLines(trace).size(), 2u);
    }
    const std::string picture = folder.path("ramp.svg");
    const ProcessResult plotted = Run({"ramp", "--dry-run", "--plot", picture});
    ASSERT_EQ(plotted.exitStatus, 0) << plotted.err;
    std::ifstream file(picture, std::ios::binary);
    const std::string svg{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find('\n'), std::string::npos);
    EXPECT_EQ(svg.find('\r'), std::string::npos);
    EXPECT_EQ(plotted.out.find('\r'), std::string::npos);
}

// Arguments arrive as UTF-8 whatever the system's code page (Windows would
// hand main() a '?' for each character outside it).
TEST_F(Rampctl, NonAsciiArgumentsArriveAsWritten) {
    const ProcessResult result =
        RunProcess({RAMPCTL_PATH, "--device", "usb:1234:abcd:Prüf-€-Ω", "read"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("serial 'Prüf-€-Ω'"), std::string::npos) << result.err;
}

} // namespace
