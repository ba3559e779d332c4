// sim:NAME on Windows: opened like any setting, then every call refused with
// one message naming the setting, and nothing listed.
#include "Library.h"
#include "Messages.h"
#include "SimulatorFolder.h"
#include "Status.h"

#include "protocol/RampProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ridodi;

// The refusal shows on the calls, not on opening. The sink gathers the library's messages in said,
// so that they can be counted afterwards.
TEST(WindowsNamedSimulator, EveryCallIsRefusedWithOneMessageAndNothingIsListed) {
    std::vector<std::string> said;
    MessageSink previous = setMessageSink([&](const std::string& m) { said.push_back(m); });
    HandleId handle = 0;
    ASSERT_EQ(openHandle("sim:lab", handle), status::Success);
    const std::uint8_t none = 0;
    // Two writes here and the read below make three refused calls, yet said must end with a single
    // entry.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(
            vendorWrite(handle, true, protocol::RampRequest, protocol::ValueSetTick, 123, 0, &none),
            status::NotSupported);
    protocol::StatusBytes bytes{};
    std::uint32_t size = bytes.size();
    EXPECT_EQ(vendorRead(handle, true, protocol::RampRequest, protocol::ValueStatus, 0, &size,
                         bytes.data()),
              status::NotSupported);
    // Closed while the sink still collects, so a message caused by closing would also break the
    // count of one.
    closeHandle(handle);
    setMessageSink(std::move(previous));

    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0],
              "sim:lab: named simulators (sim:NAME) are not available on Windows; use sim");
    EXPECT_TRUE(simulatorNames().empty());
}

} // namespace
