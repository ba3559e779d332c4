// The built libridodi.so through its C interface, as the program links it.
// Runs with RIDODI_DEVICE=sim (set by CTest).
#include "protocol/RampProtocol.h"
#include "ridodi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SharedLibrary, SimulatedDeviceThroughTheCInterface) {
    EXPECT_EQ(DACSetBoardRange(DeviceSelector, 0), 0u);
    const auto& ramp = protocol::DefaultRampRecord;
    EXPECT_EQ(GenericVendorWrite(DeviceSelector, 0xC6, 0x0000, 2, 9, ramp.data()), 0u);
    std::vector<std::uint8_t> buffer(22);
    std::uint32_t size = 22;
    EXPECT_EQ(GenericVendorRead(DeviceSelector, 0xC6, 0x0000, 2, &size, buffer.data()), 0u);
    ASSERT_EQ(size, 16u);
    EXPECT_EQ(std::vector(buffer.begin() + 2, buffer.begin() + 11),
              std::vector(ramp.begin(), ramp.end()));
    EXPECT_EQ(GenericVendorWrite(0, 0xC6, 0x0001, 0, 0, nullptr), 87u);
}

// The one wording of how to grant access: the chooser, rampctl and the README
// show this text. Ids in lowercase, as sysfs writes them and udev compares.
TEST(SharedLibrary, UdevAdviceNamesTheFileTheRuleAndTheCommandsForTheseIdsOnly) {
    const std::string expected =
        "To let the user at the seat open abcd:00ef, in one step:\n"
        "sudo rampctl udev-rule --install abcd:00ef\n"
        "or by hand: put this rule in /etc/udev/rules.d/70-ridodi-abcd-00ef.rules\n"
        R"(SUBSYSTEM=="usb", ATTRS{idVendor}=="abcd", ATTRS{idProduct}=="00ef", )"
        R"(TAG+="uaccess", GROUP="plugdev", MODE="0660")"
        "\nthen load it and apply it to the device plugged in:\n"
        "sudo udevadm control --reload-rules\n"
        "sudo udevadm trigger --action=change --subsystem-match=usb "
        "--attr-match=idVendor=abcd --attr-match=idProduct=00ef";
    ASSERT_EQ(RidodiUdevAdvice(0xABCD, 0x00EF, nullptr, 0), expected.size());
    std::string text(expected.size() + 1, 'x');
    EXPECT_EQ(RidodiUdevAdvice(0xABCD, 0x00EF, text.data(), text.size()), expected.size());
    EXPECT_EQ(std::string(text.c_str()), expected);
    // Cut as snprintf cuts: the buffer's size with its terminating NUL.
    char shortText[8];
    EXPECT_EQ(RidodiUdevAdvice(0xABCD, 0x00EF, shortText, sizeof shortText), expected.size());
    EXPECT_STREQ(shortText, "To let ");
}

// Each case below runs in a fresh process (the "threadsafe" death-test
// style starts the test binary again), so the library's first call, which
// reads the settings, happens there.
class SharedLibraryProcess : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The message of a malformed setting reaches the callback, and standard
// error as well.
void sayToTheCallbackAndExit() {
    static bool heard = false;
    RidodiSetMessageCallback(
        [](const char* message, void* context) {
            *static_cast<bool*>(context) = std::strstr(message, "'usb:12:34'") != nullptr;
        },
        &heard);
    setenv("RIDODI_DEVICE", "usb:12:34", 1);
    const std::uint32_t status = DACSetBoardRange(DeviceSelector, 0);
    std::exit(status == 1167 && heard ? 0 : 1);
}

TEST_F(SharedLibraryProcess, MessagesReachTheCallback) {
    EXPECT_EXIT(sayToTheCallbackAndExit(), testing::ExitedWithCode(0),
                "ridodi: RIDODI_DEVICE.*'usb:12:34'");
}

// Four threads stay inside the library, tracing, while the process exits:
// the exit must not pull the library's state from under them.
void exitWhileThreadsCall() {
    setenv("RIDODI_TRACE", "/dev/null", 1);
    static std::atomic<long> calls{0};
    for (int i = 0; i < 4; ++i)
        std::thread([] {
            const auto& ramp = protocol::DefaultRampRecord;
            for (;;) {
                GenericVendorWrite(DeviceSelector, 0xC6, 0x0001, 0, 9, ramp.data());
                ++calls;
            }
        }).detach();
    while (calls < 10'000)
        std::this_thread::yield();
    std::exit(0);
}

TEST_F(SharedLibraryProcess, ExitWhileThreadsAreInside) {
    for (int run = 0; run < 5; ++run)
        EXPECT_EXIT(exitWhileThreadsCall(), testing::ExitedWithCode(0), "") << "run " << run;
}

} // namespace
