// The three calls as the program makes them, on the simulated device or with
// no device; the USB backend has its own tests.
#include "Library.h"
#include "Messages.h"
#include "Settings.h"
#include "protocol/RampProtocol.h"
#include "ridodi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/wait.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace ridodi;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

const Bytes DefaultRecord(protocol::DefaultRampRecord.begin(), protocol::DefaultRampRecord.end());

// What the library says while it lives, instead of standard error.
class Said {
public:
    Said() : previous_(setMessageSink([this](const std::string& m) { messages_.push_back(m); })) {}
    ~Said() { setMessageSink(std::move(previous_)); }
    Said(const Said&) = delete;
    Said& operator=(const Said&) = delete;

    const std::vector<std::string>& messages() const { return messages_; }
    bool mentions(const std::string& text) const {
        return std::any_of(messages_.begin(), messages_.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }

private:
    MessageSink previous_;
    std::vector<std::string> messages_;
};

std::string joined(const std::vector<std::string>& messages) {
    std::string out;
    for (const auto& m : messages)
        out += m + "\n";
    return out;
}

class LibraryCalls : public testing::Test {
protected:
    void SetUp() override {
        clearEnvironment();
        resetLibraryState();
    }
    void TearDown() override {
        clearEnvironment();
        resetLibraryState();
    }
    static void clearEnvironment() {
        for (const char* name :
             {"RIDODI_DEVICE", "RIDODI_TIMEOUT_MS", "RIDODI_TRACE", "RIDODI_TRACE_TIME"})
            unsetenv(name);
    }

    // The status block of a DAC on the simulated device.
    static Bytes statusOf(std::uint16_t dac) {
        Bytes buffer(16);
        std::uint32_t size = 16;
        EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, dac, &size, buffer.data()), 0u);
        buffer.resize(size);
        return buffer;
    }

    Said said_;
};

TEST_F(LibraryCalls, SimulatedDeviceRoundTrip) {
    setenv("RIDODI_DEVICE", "sim", 1);
    EXPECT_EQ(boardRange(DeviceSelector, 0), 0u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 1, 9, DefaultRecord.data()), 0u);

    Bytes buffer(22, 0xEE);
    std::uint32_t size = 22;
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 1, &size, buffer.data()), 0u);
    EXPECT_EQ(size, 16u) << "the count comes back";
    EXPECT_EQ(Bytes(buffer.begin() + 2, buffer.begin() + 11), DefaultRecord);
    EXPECT_EQ(Bytes(buffer.begin() + 16, buffer.end()), Bytes(6, 0xEE)) << "past the count";

    // A write with no data and one with an empty buffer both start a DAC.
    const std::uint8_t none = 0;
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 1, 0, nullptr), 0u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 2, 0, &none), 0u);
    EXPECT_EQ(statusOf(1)[1], 1);
    EXPECT_EQ(statusOf(2)[1], 1);
    EXPECT_TRUE(said_.messages().empty()) << joined(said_.messages());
}

// Bad arguments send nothing: the simulated device is left as it was.
TEST_F(LibraryCalls, RefusedArgumentsSendNothing) {
    setenv("RIDODI_DEVICE", "sim", 1);
    const Bytes fresh = statusOf(0);
    const Bytes big(65536, 0);
    Bytes buffer(65536);

    EXPECT_EQ(vendorWrite(0, 0xC6, 0x0000, 0, 9, DefaultRecord.data()), 87u);
    EXPECT_EQ(vendorWrite(0xFFFFFFFF, 0xC6, 0x0001, 0, 0, nullptr), 87u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 0, 9, nullptr), 87u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 0, 65536, big.data()), 87u);
    EXPECT_EQ(boardRange(3, 7), 87u);
    EXPECT_EQ(statusOf(0), fresh);

    std::uint32_t size = 16;
    EXPECT_EQ(vendorRead(1, 0xC6, 0, 0, &size, buffer.data()), 87u);
    EXPECT_EQ(size, 0u);
    size = 65536;
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 0, &size, buffer.data()), 87u);
    EXPECT_EQ(size, 0u);
    size = 16;
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 0, &size, nullptr), 87u);
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 0, nullptr, buffer.data()), 87u);

    // The largest size that fits a control transfer goes through (and stalls:
    // the simulated device wants 9 bytes).
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 0, 65535, big.data()), 31u);
    size = 65535;
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 0, &size, buffer.data()), 0u);
    EXPECT_EQ(size, 16u);
}

TEST_F(LibraryCalls, NoDeviceNamedSaysHowOnce) {
    if (!buildDefaultDevice().empty())
        GTEST_SKIP() << "this build names a default device";
    const std::uint8_t data = 1;
    std::uint32_t size = 1;
    std::uint8_t byte = 0;
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 0, 0, nullptr), 1167u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 0, 1, &data), 1167u);
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 0, &size, &byte), 1167u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(boardRange(DeviceSelector, 0), 1167u);
    EXPECT_EQ(said_.messages().size(), 1u) << joined(said_.messages());
    EXPECT_TRUE(said_.mentions("RIDODI_DEVICE=sim")) << joined(said_.messages());
    EXPECT_TRUE(said_.mentions("RIDODI_DEVICE=usb:VVVV:PPPP")) << joined(said_.messages());
}

TEST_F(LibraryCalls, MalformedSettingNamesTheText) {
    setenv("RIDODI_DEVICE", "usb:12:34", 1);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 0, 0, nullptr), 1167u);
    EXPECT_EQ(boardRange(DeviceSelector, 0), 1167u);
    EXPECT_EQ(said_.messages().size(), 1u) << joined(said_.messages());
    EXPECT_TRUE(said_.mentions("'usb:12:34'")) << joined(said_.messages());
}

// A backend that claims more bytes than it was given room for.
class Overstating final : public Backend {
public:
    Status write(std::uint8_t, std::uint16_t, std::uint16_t,
                 std::span<const std::uint8_t>) override {
        return status::Success;
    }
    Status read(std::uint8_t, std::uint16_t, std::uint16_t, std::span<std::uint8_t> buffer,
                std::uint32_t& received) override {
        std::fill(buffer.begin(), buffer.end(), 0xAB);
        received = static_cast<std::uint32_t>(buffer.size()) + 100;
        return status::Success;
    }
    Status setBoardRange(std::uint32_t) override { return status::Success; }
};

// Messages said while the library holds its lock reach the callback after
// it let go, so a callback may call the library itself.
TEST_F(LibraryCalls, MessageCallbackHearsEveryMessageAndMayCallTheLibrary) {
    struct Heard {
        std::vector<std::string> messages;
        Status nested = 0xFFFFFFFF;
    } heard;
    const RidodiMessageCallback callback = [](const char* message, void* context) {
        auto& h = *static_cast<Heard*>(context);
        h.messages.emplace_back(message);
        h.nested = boardRange(DeviceSelector, 0);
    };
    setMessageCallback(callback, &heard);
    setenv("RIDODI_DEVICE", "usb:12:34", 1);
    EXPECT_EQ(boardRange(DeviceSelector, 0), 1167u);
    EXPECT_EQ(heard.messages, said_.messages()) << "the sink hears them too";
    ASSERT_EQ(heard.messages.size(), 1u);
    EXPECT_EQ(heard.nested, 1167u);

    setMessageCallback(nullptr, nullptr);
    resetLibraryState();
    EXPECT_EQ(boardRange(DeviceSelector, 0), 1167u);
    EXPECT_EQ(said_.messages().size(), 2u);
    EXPECT_EQ(heard.messages.size(), 1u) << "unregistered";
}

// A callback that throws anyway must not end the process from inside the library.
TEST_F(LibraryCalls, AThrowingCallbackIsContained) {
    const RidodiMessageCallback callback = [](const char*, void*) {
        throw std::runtime_error("a C++ callback that throws");
    };
    setMessageCallback(callback, nullptr);
    setenv("RIDODI_DEVICE", "usb:12:34", 1);
    EXPECT_EQ(boardRange(DeviceSelector, 0), 1167u);
    EXPECT_EQ(said_.messages().size(), 1u);
    setMessageCallback(nullptr, nullptr);
}

class TraceFile : public LibraryCalls {
protected:
    void SetUp() override {
        LibraryCalls::SetUp();
        path_ = std::filesystem::temp_directory_path() /
                ("ridodi-trace-" + std::to_string(getpid()) + ".txt");
        std::filesystem::remove(path_);
        setenv("RIDODI_DEVICE", "sim", 1);
        setenv("RIDODI_TRACE", path_.c_str(), 1);
    }
    void TearDown() override {
        LibraryCalls::TearDown();
        std::filesystem::remove(path_);
    }
    std::vector<std::string> lines() const {
        std::ifstream in(path_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    std::filesystem::path path_;
};

TEST_F(TraceFile, OneLinePerCallAppendedAndFlushed) {
    std::ofstream(path_) << "earlier line\n";

    EXPECT_EQ(boardRange(DeviceSelector, 0), 0u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 0, 9, DefaultRecord.data()), 0u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0002, 0, 0, nullptr), 0u);
    Bytes buffer(22);
    std::uint32_t size = 22;
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 2, &size, buffer.data()), 0u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 3, 0, buffer.data()), 31u);
    EXPECT_EQ(vendorWrite(7, 0xC6, 0x0001, 0, 0, nullptr), 87u);

    // Read while the library still holds the file open: each line is flushed.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "earlier line",
                  "DACSetBoardRange range=0 status=0",
                  "GenericVendorWrite request=C6 value=0001 index=0000 size=9 status=0 "
                  "data=00 00 87 13 88 13 64 00 1E",
                  "GenericVendorWrite request=C6 value=0002 index=0000 size=0 status=0 data=null",
                  "GenericVendorRead request=C6 value=0000 index=0002 capacity=22 received=16 "
                  "status=0 data=02 00 00 00 00 00 00 00 00 00 00 40 06 00 00 00",
                  "GenericVendorWrite request=C6 value=0000 index=0003 size=0 status=31 data=",
                  "GenericVendorWrite request=C6 value=0001 index=0000 size=0 status=87 "
                  "data=null",
              }));
}

// Sizes larger than the buffer behind them are refused before the buffer is
// read, so the trace shows them as given and no data.
TEST_F(TraceFile, RefusedCallsLeaveTheBufferAlone) {
    std::array<std::uint8_t, 8> small{1, 2, 3, 4, 5, 6, 7, 8};
    const auto before = small;
    std::uint32_t size = 0xFFFFFFFF;
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 0, &size, small.data()), 87u);
    EXPECT_EQ(small, before);
    EXPECT_EQ(vendorWrite(5, 0xC6, 0x0000, 0, 8, small.data()), 87u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 0, 65536, small.data()), 87u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0000, 0, 0xFFFFFFFF, small.data()), 87u);

    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "GenericVendorRead request=C6 value=0000 index=0000 capacity=4294967295 "
                  "received=0 status=87 data=",
                  "GenericVendorWrite request=C6 value=0000 index=0000 size=8 status=87 data=",
                  "GenericVendorWrite request=C6 value=0000 index=0000 size=65536 status=87 data=",
                  "GenericVendorWrite request=C6 value=0000 index=0000 size=4294967295 status=87 "
                  "data=",
              }));
}

TEST_F(TraceFile, ReceivedCountNeverExceedsTheCapacity) {
    resetLibraryState(std::make_unique<Overstating>());
    std::array<std::uint8_t, 8> buffer{};
    std::uint32_t size = 4;
    EXPECT_EQ(vendorRead(DeviceSelector, 0xC6, 0, 0, &size, buffer.data()), 0u);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(lines(), std::vector<std::string>{"GenericVendorRead request=C6 value=0000 "
                                                "index=0000 capacity=4 received=4 status=0 "
                                                "data=AB AB AB AB"});
}

// RIDODI_TRACE_TIME=1 puts the seconds since the trace opened before each
// line, to the microsecond; any other value leaves the lines as they were.
TEST_F(TraceFile, TimeOnRequestOnly) {
    const std::string plain = "DACSetBoardRange range=0 status=0";
    for (const char* value : {"1", "0", "yes", ""}) {
        SCOPED_TRACE(value);
        std::filesystem::remove(path_);
        setenv("RIDODI_TRACE_TIME", value, 1);
        resetLibraryState(); // the trace opens, and reads the variable, with the next call
        EXPECT_EQ(boardRange(DeviceSelector, 0), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(boardRange(DeviceSelector, 0), 0u);
        const std::vector<std::string> traced = lines();
        ASSERT_EQ(traced.size(), 2u);
        if (std::string_view(value) != "1") {
            EXPECT_EQ(traced, (std::vector<std::string>{plain, plain}));
            continue;
        }
        std::vector<double> seconds;
        for (const std::string& line : traced) {
            EXPECT_THAT(line, testing::MatchesRegex("[0-9]+\\.[0-9]{6} " + plain));
            seconds.push_back(std::stod(line));
        }
        EXPECT_GE(seconds[1] - seconds[0], 0.0019) << "the time runs from one opening";
    }
}

// A trace can hold device data, so a new file is for its owner alone; and a
// program the caller starts does not inherit it.
TEST_F(TraceFile, NewFileIsPrivateAndNotInherited) {
    const mode_t umaskBefore = umask(0);
    EXPECT_EQ(boardRange(DeviceSelector, 0), 0u);
    umask(umaskBefore);
    EXPECT_EQ(std::filesystem::status(path_).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    int traceFd = -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path_)
            traceFd = std::stoi(entry.path().filename());
    }
    ASSERT_GE(traceFd, 0) << "the library keeps the trace open";
    EXPECT_TRUE(fcntl(traceFd, F_GETFD) & FD_CLOEXEC);
}

TEST_F(TraceFile, UnopenableTraceIsToldAndTheDeviceStillWorks) {
    setenv("RIDODI_TRACE", "/nonexistent-folder/trace.txt", 1);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 0xFF, 0, nullptr), 0u);
    EXPECT_TRUE(said_.mentions("/nonexistent-folder/trace.txt")) << joined(said_.messages());
}

// Every line lost: said once, with the reason; the calls do not notice.
TEST_F(TraceFile, FailingWritesAreSaidOnce) {
    setenv("RIDODI_TRACE", "/dev/full", 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 0xFF, 0, nullptr), 0u);
    EXPECT_EQ(statusOf(0)[1], 1);
    ASSERT_EQ(said_.messages().size(), 1u) << joined(said_.messages());
    EXPECT_TRUE(said_.mentions("'/dev/full'")) << joined(said_.messages());
    EXPECT_TRUE(said_.mentions(std::strerror(ENOSPC))) << joined(said_.messages());
}

// A target that never takes a line again keeps no count in the trace, so
// the process tells the total as it exits.
void loseThreeLinesAndExit() {
    setenv("RIDODI_TRACE", "/dev/full", 1);
    for (int i = 0; i < 3; ++i)
        vendorWrite(DeviceSelector, 0xC6, 0x0001, 0xFF, 0, nullptr);
    std::exit(0);
}

TEST_F(TraceFile, LinesLostForGoodAreCountedAtExit) {
    // A fresh process, so the count holds only this test's lines.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loseThreeLinesAndExit(), testing::ExitedWithCode(0),
                "RIDODI_TRACE lost 3 lines in all");
}

// A forked child inherits the count and the exit handler, but the lines were
// the parent's: the child must not tell them again.
void loseALineForkAndExit() {
    setenv("RIDODI_TRACE", "/dev/full", 1);
    vendorWrite(DeviceSelector, 0xC6, 0x0001, 0xFF, 0, nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::fputs("child ends\n", stderr);
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::_Exit(0); // the parent's own count is the other test's
}

TEST_F(TraceFile, AForkedChildDoesNotRepeatTheParentsLoss) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loseALineForkAndExit(), testing::ExitedWithCode(0),
                testing::Not(testing::HasSubstr("in all")));
}

// A trace whose reader is absent, slow or gone costs lines, never the call.
class StalledTrace : public TraceFile {
protected:
    void SetUp() override {
        TraceFile::SetUp();
        ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0) << std::strerror(errno);
    }
    void TearDown() override {
        if (reader_ >= 0)
            close(reader_);
        TraceFile::TearDown();
    }
    void openReader() { reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
    // Everything the trace holds now.
    std::string drain() {
        std::string text;
        std::array<char, 65536> chunk{};
        for (ssize_t n; (n = read(reader_, chunk.data(), chunk.size())) > 0;)
            text.append(chunk.data(), static_cast<std::size_t>(n));
        return text;
    }
    // Runs `calls`; when they have not returned after a wait no trace should
    // ever cause, the trace is read until they do, and the test fails
    // instead of hanging.
    void expectNoWait(const std::function<void()>& calls) {
        auto done = std::async(std::launch::async, calls);
        if (done.wait_for(10s) == std::future_status::ready)
            return;
        ADD_FAILURE() << "the calls waited for the trace's reader";
        while (done.wait_for(10ms) != std::future_status::ready) {
            if (reader_ < 0)
                openReader();
            drain();
        }
    }
    static Status stopAll() { return vendorWrite(DeviceSelector, 0xC6, 0x0002, 0xFF, 0, nullptr); }

    int reader_ = -1;
};

TEST_F(StalledTrace, NoReader) {
    Status result = 1;
    expectNoWait([&] { result = stopAll(); });
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(said_.mentions(path_.string())) << joined(said_.messages());
}

// Every call is either in the trace or in the count of lines lost, which the
// trace shows where it takes lines again.
TEST_F(StalledTrace, ReaderThatStopsReading) {
    openReader();
    constexpr int Calls = 2000;
    int succeeded = 0;
    expectNoWait([&] {
        for (int i = 0; i < Calls; ++i)
            succeeded += vendorWrite(DeviceSelector, 0xC6, 0x0001, 0, 9, DefaultRecord.data()) == 0;
    });
    EXPECT_EQ(succeeded, Calls);
    EXPECT_EQ(said_.messages().size(), 1u) << joined(said_.messages());
    EXPECT_TRUE(said_.mentions(path_.string())) << joined(said_.messages());

    const std::string taken = drain();
    const auto traced = std::count(taken.begin(), taken.end(), '\n');
    EXPECT_EQ(stopAll(), 0u);
    const std::string after = drain();
    EXPECT_EQ(after, "lost " + std::to_string(Calls - traced) +
                         " lines: the trace could not take them\n"
                         "GenericVendorWrite request=C6 value=0002 index=00FF size=0 status=0 "
                         "data=null\n");
}

TEST_F(StalledTrace, ReaderThatGoesAway) {
    openReader();
    EXPECT_EQ(stopAll(), 0u);
    close(reader_);
    reader_ = -1;
    Status result = 1;
    expectNoWait([&] { result = stopAll(); });
    EXPECT_EQ(result, 0u) << "and the process is still here";
    EXPECT_TRUE(said_.mentions(std::strerror(EPIPE))) << joined(said_.messages());
}

// Standard error on a pipe nobody reads: the library's own non-blocking
// description of it, so the program's standard error keeps its flags.
TEST_F(StalledTrace, StandardErrorThatNobodyReads) {
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    const int savedStderr = dup(STDERR_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[1]);
    reader_ = pipeEnds[0];
    fcntl(reader_, F_SETFL, O_NONBLOCK);
    setenv("RIDODI_TRACE", "-", 1);

    int succeeded = 0;
    expectNoWait([&] {
        for (int i = 0; i < 2000; ++i)
            succeeded += vendorWrite(DeviceSelector, 0xC6, 0x0001, 0, 9, DefaultRecord.data()) == 0;
    });
    const int stderrFlags = fcntl(STDERR_FILENO, F_GETFL);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    EXPECT_EQ(succeeded, 2000);
    EXPECT_EQ(stderrFlags & O_NONBLOCK, 0);
    EXPECT_EQ(said_.messages().size(), 1u) << joined(said_.messages());
}

} // namespace
