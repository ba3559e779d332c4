// "sim:NAME": a simulated device whose state every process of the user shares.
#include "SharedSimulator.h"
#include "Library.h"
#include "Messages.h"
#include "SimulatorFolder.h"
#include "SimulatorStateFile.h"
#include "protocol/RampProtocol.h"
#include "ridodi.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ridodi;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr unsigned TimeoutMs = 5000;

protocol::RampRecord record(std::uint16_t n) {
    return protocol::EncodeRamp(
        {n, static_cast<std::uint16_t>(n ^ 0x5555), 10, 2, static_cast<std::uint8_t>(n)});
}

Status load(Backend& device, std::uint16_t dac, std::uint16_t n) {
    const auto r = record(n);
    return device.write(protocol::RampRequest, protocol::ValueLoad, dac, r);
}

Status setTick(Backend& device, std::uint16_t divisor) {
    return device.write(protocol::RampRequest, protocol::ValueSetTick, divisor, {});
}

protocol::StatusBlock status(Backend& device, std::uint16_t dac) {
    protocol::StatusBytes bytes{};
    std::uint32_t received = 0;
    EXPECT_EQ(device.read(protocol::RampRequest, protocol::ValueStatus, dac, bytes, received),
              status::Success);
    return protocol::DecodeStatus(bytes);
}

Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// What the calls leave, apart from the time: a ramp's phase depends on when
// each call came, the records, flags, divisor and count of changes do not.
struct Outcome {
    std::uint64_t changes;
    std::uint16_t divisor;
    std::vector<protocol::RampRecord> records;
    std::vector<bool> running;
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const fs::path& statePath) {
    const auto decoded = decodeSimulator(fileBytes(statePath));
    EXPECT_TRUE(decoded.saved) << decoded.damage;
    Outcome outcome{};
    if (!decoded.saved)
        return outcome;
    outcome.changes = decoded.saved->changes;
    outcome.divisor = decoded.saved->device.divisor;
    for (const auto& dac : decoded.saved->device.dacs) {
        outcome.records.push_back(dac.record);
        outcome.running.push_back(dac.running);
    }
    return outcome;
}

class SharedSimulatorTest : public testing::Test {
protected:
    void SetUp() override {
        // XDG_RUNTIME_DIR is a tmpfs; on a disk, ext4 flushes each file a
        // rename replaces, which would only slow the test down tenfold.
        const fs::path tmpfs = "/dev/shm";
        std::string base =
            ((fs::is_directory(tmpfs) ? tmpfs : fs::temp_directory_path()) / "ridodi-sim-XXXXXX")
                .string();
        ASSERT_NE(::mkdtemp(base.data()), nullptr);
        runtime_ = base;
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            oldRuntime_ = old;
        ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
        previous_ = setMessageSink([this](const std::string& m) { said_.push_back(m); });
    }
    void TearDown() override {
        setMessageSink(std::move(previous_));
        if (oldRuntime_)
            ::setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(runtime_);
    }
    fs::path folder() const { return runtime_ / "ridodi-sim"; }
    fs::path statePath(const std::string& name) const { return folder() / (name + ".state"); }
    bool heard(const std::string& text) const {
        return std::any_of(said_.begin(), said_.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }
    std::string said() const {
        std::string all;
        for (const auto& m : said_)
            all += m + "\n";
        return all;
    }

    fs::path runtime_;
    std::optional<std::string> oldRuntime_;
    MessageSink previous_;
    std::vector<std::string> said_;
};

TEST_F(SharedSimulatorTest, OneDeviceSeenFromEveryInstanceAndListed) {
    SharedSimulator first("bench", TimeoutMs);
    SharedSimulator second("bench", TimeoutMs);
    SharedSimulator other("other", TimeoutMs);
    ASSERT_EQ(setTick(first, 400), status::Success);
    ASSERT_EQ(load(first, 1, 7), status::Success);
    ASSERT_EQ(second.write(protocol::RampRequest, protocol::ValueRun, 1, {}), status::Success);

    const auto seen = status(second, 1);
    EXPECT_EQ(seen.divisor, 400);
    EXPECT_EQ(seen.record, record(7));
    EXPECT_TRUE(seen.running);
    EXPECT_TRUE(status(first, 1).running);
    // Another name is another device, fresh.
    EXPECT_EQ(status(other, 1).divisor, SimulatedDevice::InitialDivisor);
    EXPECT_FALSE(status(other, 1).running);

    EXPECT_EQ(simulatorNames(), (std::vector<std::string>{"bench", "other"}));
    EXPECT_TRUE(said_.empty()) << said();
    // Only the owner may look into or list the folder.
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(SharedSimulatorTest, ReachedThroughTheLibraryBySetting) {
    HandleId a = 0;
    HandleId b = 0;
    ASSERT_EQ(openHandle("sim:lab", a), status::Success);
    ASSERT_EQ(openHandle("sim:lab", b), status::Success);
    const std::uint8_t none = 0;
    ASSERT_EQ(vendorWrite(a, true, protocol::RampRequest, protocol::ValueSetTick, 123, 0, &none),
              status::Success);
    protocol::StatusBytes bytes{};
    std::uint32_t size = bytes.size();
    ASSERT_EQ(
        vendorRead(b, true, protocol::RampRequest, protocol::ValueStatus, 0, &size, bytes.data()),
        status::Success);
    EXPECT_EQ(protocol::DecodeStatus(bytes).divisor, 123);
    closeHandle(a);
    closeHandle(b);
}

// Each child is a process of its own with its own instance; a lost update
// (two processes reading the same state and each writing its own change)
// would lose a change from the count or leave an older record.
TEST_F(SharedSimulatorTest, TwoProcessesInterleavingGiveWhatOneProcessGives) {
    constexpr int Calls = 5000; // per process: 10,000 in all
    const auto part = [](const std::string& name, std::uint16_t dac) {
        SharedSimulator device(name, TimeoutMs);
        for (int i = 0; i < Calls; ++i) {
            if (load(device, dac, static_cast<std::uint16_t>(i)) != status::Success)
                return false;
            if (i % 500 == 0 && dac == 1 && setTick(device, 300) != status::Success)
                return false;
        }
        return device.write(protocol::RampRequest, protocol::ValueRun, dac, {}) == status::Success;
    };
    std::vector<pid_t> children;
    for (const std::uint16_t dac : {0, 1}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            ::_exit(part("x", dac) ? 0 : 1);
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int wstatus = 0;
        ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
        EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    }
    ASSERT_TRUE(part("y", 0));
    ASSERT_TRUE(part("y", 1));

    const Outcome two = outcomeOf(statePath("x"));
    EXPECT_EQ(two, outcomeOf(statePath("y")));
    EXPECT_EQ(two.changes, 2u * Calls + Calls / 500 + 2);
    EXPECT_EQ(two.records[0], record(Calls - 1));
    EXPECT_EQ(two.divisor, 300);
    EXPECT_TRUE(said_.empty()) << said();
}

// A process killed anywhere in a call: the file is the state before the call
// or after it, and the next process goes on from there without a word.
TEST_F(SharedSimulatorTest, AProcessKilledMidCallLeavesNoTornState) {
    std::mt19937 random(28);
    {
        // A state to begin with, whether or not the first child gets to run at all.
        SharedSimulator first("killed", TimeoutMs);
        ASSERT_EQ(load(first, 0, 0), status::Success);
    }
    std::uint64_t lastChanges = 1;
    for (int round = 0; round < 20; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SharedSimulator device("killed", TimeoutMs);
            for (std::uint16_t i = 0;; ++i)
                load(device, i % 3, i);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 3000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        const auto decoded = decodeSimulator(fileBytes(statePath("killed")));
        ASSERT_TRUE(decoded.saved) << "round " << round << ": " << decoded.damage;
        EXPECT_GE(decoded.saved->changes, lastChanges);
        lastChanges = decoded.saved->changes;
    }
    SharedSimulator after("killed", TimeoutMs);
    EXPECT_EQ(load(after, 0, 1), status::Success);
    EXPECT_EQ(outcomeOf(statePath("killed")).changes, lastChanges + 1);
    EXPECT_TRUE(said_.empty()) << said();
}

TEST_F(SharedSimulatorTest, ADamagedStateStartsAfreshAndSaysWhy) {
    SimulatedDevice::State zeroDivisor;
    zeroDivisor.divisor = 0;
    const Bytes good = encodeSimulator({});
    Bytes flipped = good;
    flipped[20] ^= 0x01;
    const struct {
        const char* what;
        Bytes content;
        const char* damage;
    } cases[] = {
        {"empty", {}, "(empty)"},
        {"truncated", Bytes(good.begin(), good.begin() + 30), "(cut short)"},
        {"too long",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }(),
         "(too long)"},
        {"garbage", Bytes(good.size(), 0xA5), "(not a simulator's state)"},
        {"a flipped bit", flipped, "(checksum mismatch)"},
        {"a zero divisor", encodeSimulator({0, zeroDivisor}), "(values out of range)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        said_.clear();
        {
            SharedSimulator device("damaged", TimeoutMs);
            ASSERT_EQ(load(device, 2, 9), status::Success); // makes the folder and a state
        }
        writeFile(statePath("damaged"), c.content);
        SharedSimulator device("damaged", TimeoutMs);
        const auto seen = status(device, 2);
        EXPECT_EQ(seen.record, protocol::RampRecord{}); // fresh, not the ramp loaded before
        EXPECT_EQ(seen.divisor, SimulatedDevice::InitialDivisor);
        EXPECT_TRUE(heard(c.damage)) << said();
        EXPECT_TRUE(heard("starts afresh")) << said();
        // The fresh state is saved at once: the next call hears nothing.
        EXPECT_TRUE(decodeSimulator(fileBytes(statePath("damaged"))).saved);
        said_.clear();
        status(device, 2);
        EXPECT_TRUE(said_.empty()) << said();
    }
}

// Nothing another user could have put in the folder is read, followed or replaced.
TEST_F(SharedSimulatorTest, FilesNotOwnedByTheUserAreRefused) {
    {
        SharedSimulator device("mine", TimeoutMs);
        ASSERT_EQ(load(device, 0, 1), status::Success);
    }
    // A symbolic link where the state should be: the file it points to stays.
    const fs::path target = runtime_ / "elsewhere";
    writeFile(target, {1, 2, 3});
    fs::create_symlink(target, statePath("linked"));
    {
        SharedSimulator device("linked", TimeoutMs);
        EXPECT_EQ(load(device, 0, 1), status::AccessDenied);
        EXPECT_TRUE(heard("is a symbolic link; the simulator is not used")) << said();
        EXPECT_EQ(fileBytes(target), (Bytes{1, 2, 3}));
        EXPECT_TRUE(fs::is_symlink(statePath("linked")));
    }
    EXPECT_EQ(simulatorNames(), std::vector<std::string>{"mine"});
    // A FIFO in its place would block a plain open until someone writes.
    ASSERT_EQ(::mkfifo(statePath("piped").c_str(), 0600), 0);
    {
        SharedSimulator device("piped", TimeoutMs);
        EXPECT_EQ(load(device, 0, 1), status::AccessDenied);
        EXPECT_TRUE(heard("piped.state is not a regular file")) << said();
    }

    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    said_.clear();
    const Bytes before = fileBytes(statePath("mine"));
    ASSERT_EQ(::chown(statePath("mine").c_str(), 65534, 65534), 0);
    {
        SharedSimulator device("mine", TimeoutMs);
        EXPECT_EQ(load(device, 0, 2), status::AccessDenied);
        EXPECT_EQ(load(device, 0, 3), status::AccessDenied);
        EXPECT_EQ(said_.size(), 1u) << said(); // said once, not at every call
        EXPECT_TRUE(heard("belongs to another user (uid 65534)")) << said();
        EXPECT_EQ(fileBytes(statePath("mine")), before);
    }
    EXPECT_TRUE(simulatorNames().empty());

    // The folder itself: another user's, or writable by others.
    said_.clear();
    ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);
    SharedSimulator inForeignFolder("new", TimeoutMs);
    EXPECT_EQ(load(inForeignFolder, 0, 1), status::AccessDenied);
    EXPECT_TRUE(heard("ridodi-sim belongs to another user")) << said();
    ASSERT_EQ(::chown(folder().c_str(), 0, 0), 0);
    fs::permissions(folder(), fs::perms::group_write, fs::perm_options::add);
    SharedSimulator inOpenFolder("new", TimeoutMs);
    EXPECT_EQ(load(inOpenFolder, 0, 1), status::AccessDenied);
    EXPECT_TRUE(heard("ridodi-sim may be written by others")) << said();
}

// The wait for another process's call is bounded by the transfer timeout.
TEST_F(SharedSimulatorTest, ALockHeldTooLongIsBusy) {
    SharedSimulator device("held", 50);
    ASSERT_EQ(load(device, 0, 1), status::Success);
    const int fd = ::open((folder() / "held.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(load(device, 0, 2), status::Busy);
    EXPECT_TRUE(heard("stayed locked by another process for 50 ms")) << said();
    ::close(fd);
    EXPECT_EQ(load(device, 0, 2), status::Success);
}

} // namespace
