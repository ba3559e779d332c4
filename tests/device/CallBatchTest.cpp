/*
 * Checks how RunCalls works through a batch: a scripted library answers each call with one status
 * and one set of messages, and the outcome is compared with the script. A failure does not end the
 * batch, and the reason joins the kept messages with semicolons.
 */
#include "device/CallBatch.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace device;

namespace {

// Answers each call with the next status, and says the next messages.
class ScriptedLibrary final : public DeviceLibrary {
public:
    struct Answer {
        Status status;
        std::vector<std::string> said;
    };
    std::deque<Answer> answers;
    int calls = 0;

    Status Write(const VendorRequest&) override { return next(); }
    ReadResult Read(const VendorRequest& request) override {
        const Status status = next();
        // A successful read returns the request's own buffer, so a request for 3 bytes yields the
        // Bytes(3) expected below.
        return {status, status == 0 ? request.data.value_or(Bytes{}) : Bytes{}};
    }
    Status SetBoardRange(std::uint32_t) override { return next(); }
    std::vector<std::string> TakeMessages() override { return std::exchange(pending_, {}); }

private:
    Status next() {
        ++calls;
        // A test must script an answer for each call, since front() on an empty deque is
        // undefined.
        Answer answer = answers.front();
        answers.pop_front();
        // This replaces what was pending, so messages not taken before the next call are lost.
        pending_ = answer.said;
        return answer.status;
    }
    std::vector<std::string> pending_;
};

TEST(RunCalls, MakesEveryCallAndKeepsTheFirstFailureWithItsOwnReason) {
    ScriptedLibrary library;
    library.answers = {{0, {"fine"}}, {1167, {"unplugged", "look at the cable"}}, {31, {"later"}}};
    const BatchOutcome outcome = RunCalls(library, Writes({StopDac(0), StopDac(1), StopDac(2)}));
    EXPECT_EQ(library.calls, 3);
    EXPECT_EQ(outcome.status, 1167u);
    EXPECT_EQ(outcome.reason(), "unplugged; look at the cable");
}

TEST(RunCalls, WithoutAFailureKeepsAllThatWasSaidAndTheReadsBytes) {
    ScriptedLibrary library;
    library.answers = {{0, {"one"}}, {0, {}}, {0, {"two"}}};
    const BatchOutcome outcome = RunCalls(
        library, {WriteCall{StartDac(0)}, ReadCall{StatusRead(0xC6, 0, 0, 3)}, BoardRangeCall{2}});
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(outcome.received, Bytes(3));
    EXPECT_EQ(outcome.reason(), "one; two");
}

} // namespace
