// How the bytes of a connection become messages: line feeds end them except
// inside a block, and a message past the bound is dropped whole.
#include "scpi/MessageFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<scpi::FramedMessage> FeedInPieces(scpi::MessageFramer& framer, const std::string& bytes,
                                              std::size_t piece) {
    std::vector<scpi::FramedMessage> out;
    for (std::size_t i = 0; i < bytes.size(); i += piece)
        framer.Feed(std::string_view(bytes).substr(i, piece), out);
    return out;
}

TEST(MessageFramer, CutsAtLineFeedsOutsideBlocksWhateverTheReadSizes) {
    const std::string bytes = std::string("*IDN?\nVEND:WRIT 0,0,#15a\nb\nc;*OPC?\n") +
                              "VEND:WRIT 0,0,\"#9\"\nDAC0:STAT?\n";
    for (std::size_t piece : {1u, 2u, 7u, 1000u}) {
        scpi::MessageFramer framer;
        const auto messages = FeedInPieces(framer, bytes, piece);
        ASSERT_EQ(messages.size(), 4u) << "pieces of " << piece;
        EXPECT_EQ(messages[0].text, "*IDN?");
        EXPECT_EQ(messages[1].text, "VEND:WRIT 0,0,#15a\nb\nc;*OPC?");
        // In a string "#9" starts no block.
        EXPECT_EQ(messages[2].text, "VEND:WRIT 0,0,\"#9\"");
        EXPECT_EQ(messages[3].text, "DAC0:STAT?");
        EXPECT_EQ(framer.Held(), 0u);
    }
}

TEST(MessageFramer, AnUnclosedStringEndsAtTheLineFeed) {
    scpi::MessageFramer framer;
    std::vector<scpi::FramedMessage> out;
    framer.Feed("VEND:WRIT 0,0,\"open\n*IDN?\n", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].text, "*IDN?");
}

TEST(MessageFramer, ALongMessageIsReportedOnceAndTheNextOneIsWhole) {
    scpi::MessageFramer framer(100);
    std::vector<scpi::FramedMessage> out;
    framer.Feed(std::string(1000, 'x'), out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(framer.Held(), 0u); // nothing of it is kept
    framer.Feed(std::string(1000, 'x') + "\n*IDN?\n", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].overrun);
    EXPECT_FALSE(out[1].overrun);
    EXPECT_EQ(out[1].text, "*IDN?");

    // A block that declares more than the bound is skipped by its length, line feeds and all.
    out.clear();
    framer.Feed("VEND:WRIT 0,0,#3200" + std::string(100, '\n') + std::string(100, 'y') + "\nOK\n",
                out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].overrun);
    EXPECT_EQ(out[1].text, "OK");
}

TEST(MessageFramer, TheLongestValidMessageFits) {
    scpi::MessageFramer framer;
    std::vector<scpi::FramedMessage> out;
    const std::string message = "VENDOR:WRITE 65535,65535,#565535" + std::string(65535, '\n');
    framer.Feed(message + "\n", out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].overrun);
    EXPECT_EQ(out[0].text, message);
}

} // namespace
