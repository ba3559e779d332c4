// How the bytes of a connection become messages: line feeds end them except
// inside a block, and a message past the bound is dropped whole.
#include "scpi/MessageFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the bytes in reads of the given size, the last one shorter if they do not divide evenly.
// The caller keeps the framer, so state carries over from read to read and can be checked
// afterwards. A piece of 0 would loop forever.
std::vector<scpi::FramedMessage> FeedInPieces(scpi::MessageFramer& framer, const std::string& bytes,
                                              std::size_t piece) {
    std::vector<scpi::FramedMessage> out;
    for (std::size_t i = 0; i < bytes.size(); i += piece)
        framer.Feed(std::string_view(bytes).substr(i, piece), out);
    return out;
}

TEST(MessageFramer, CutsAtLineFeedsOutsideBlocksWhateverTheReadSizes) {
    // #15 means one length digit, 5, then five bytes: a, line feed, b, line feed, c. Those two
    // line feeds are data; the one after OPC? ends the message.
    const std::string bytes = std::string("*IDN?\nVEND:WRIT 0,0,#15a\nb\nc;*OPC?\n") +
                              "VEND:WRIT 0,0,\"#9\"\nDAC0:STAT?\n";
    // Single bytes split a block's header from its length and data, while 1000 exceeds the whole
    // input and gives one read.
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
    // The open quote must not swallow the next line, or one bad message would take the following
    // command with it.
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
    // These characters still belong to the message begun above. Only its line feed reports it, so
    // 2000 characters in two reads give one overrun entry.
    framer.Feed(std::string(1000, 'x') + "\n*IDN?\n", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].overrun);
    EXPECT_FALSE(out[1].overrun);
    EXPECT_EQ(out[1].text, "*IDN?");
}

TEST(MessageFramer, ABlockAnnouncingMoreThanTheBoundStopsTheFraming) {
    // One byte over the bound, and a length that would mean a gigabyte: the
    // framer stops at the header's last digit, and what follows is never run.
    for (const std::string header : {"VEND:WRIT 0,0,#3101", "VEND:WRIT 0,0,#9999999999"}) {
        scpi::MessageFramer framer(100);
        std::vector<scpi::FramedMessage> out;
        // #3101 has three length digits giving 101, one over the bound of 100. The commands after
        // it may be block data, so *RST must not come out as a message.
        framer.Feed("*IDN?\n" + header + "\n*RST\nDAC0:STAR\n", out);
        ASSERT_EQ(out.size(), 2u) << header;
        EXPECT_EQ(out[0].text, "*IDN?");
        EXPECT_TRUE(out[1].oversizeBlock && out[1].overrun);
        EXPECT_TRUE(framer.Stopped());
        // Stopping is final for this framer: later input adds nothing, even a valid command.
        framer.Feed("*IDN?\n", out);
        EXPECT_EQ(out.size(), 2u);
    }
    scpi::MessageFramer framer(100);
    std::vector<scpi::FramedMessage> out;
    // The command and its comma take 14 characters, #280 takes 4 and the data 80: 98 in all, under
    // the bound of 100.
    framer.Feed("VEND:WRIT 0,0,#280" + std::string(80, 'y') + "\n", out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].overrun); // within the bound with its command
}

TEST(MessageFramer, EndingsAndWhereABlockMayStart) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> messages;
    };
    // A # opens a block only among parameters, and a ; begins a new header, so X#15 is plain text.
    // #12 takes exactly two bytes, line endings included, and the line feed after them ends the
    // message.
    const std::vector<Case> cases = {
        {"carriage return only", "*IDN?\r*OPC?\r", {"*IDN?", "*OPC?"}},
        {"CRLF is one ending", "*IDN?\r\n*OPC?\r\n", {"*IDN?", "*OPC?"}},
        {"a # in a header", "*IDN#15?\nDAC0:STAT?\n", {"*IDN#15?", "DAC0:STAT?"}},
        {"a # in the next header", "TICK 5;X#15\nY\n", {"TICK 5;X#15", "Y"}},
        {"a block after a ;", "*OPC;VEND:WRIT 0,0,#12\n\n\n", {"*OPC;VEND:WRIT 0,0,#12\n\n"}},
        {"a CR inside a block", "VEND:WRIT 0,0,#12\r\n\n", {"VEND:WRIT 0,0,#12\r\n"}},
    };
    for (const Case& c : cases) {
        // In single bytes the two halves of a CRLF come in separate reads, and must still not
        // produce an empty message between them.
        for (std::size_t piece : {1u, 1000u}) {
            scpi::MessageFramer framer;
            std::vector<std::string> texts;
            for (const auto& m : FeedInPieces(framer, c.bytes, piece))
                texts.push_back(m.text);
            EXPECT_EQ(texts, c.messages) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(MessageFramer, TheCrOfACrlfDoesNotCountTowardTheBound) {
    scpi::MessageFramer framer(10);
    std::vector<scpi::FramedMessage> out;
    // Ten characters fill the bound exactly; counting the carriage return would make eleven and an
    // overrun.
    framer.Feed("0123456789\r\n", out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].overrun);
}

TEST(MessageFramer, AtTheEndOfInputAnUnendedMessageIsNeverFramed) {
    scpi::MessageFramer framer;
    std::vector<scpi::FramedMessage> out;
    framer.Feed("*IDN?\n*OPC?", out);
    // True tells that input ended inside a message. The unended *OPC? is not added to out, so a
    // command cut short is not taken for a whole one.
    EXPECT_TRUE(framer.Finish());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "*IDN?");

    scpi::MessageFramer inBlock;
    out.clear();
    // The block announces five bytes and only two arrive, so the message is still open.
    inBlock.Feed("VEND:WRIT 0,0,#15ab", out);
    EXPECT_TRUE(inBlock.Finish());
    EXPECT_TRUE(out.empty());

    scpi::MessageFramer ended;
    ended.Feed("*OPC?\n", out);
    EXPECT_FALSE(ended.Finish());
}

TEST(MessageFramer, TheLongestValidMessageFits) {
    scpi::MessageFramer framer;
    std::vector<scpi::FramedMessage> out;
    // The length has five digits, 65535, and each data byte is a line feed, so a miscount would
    // cut the message early. With its 32 characters of command and block header it is 65567 bytes,
    // which the default bound must admit.
    const std::string message = "VENDOR:WRITE 65535,65535,#565535" + std::string(65535, '\n');
    framer.Feed(message + "\n", out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].overrun);
    EXPECT_EQ(out[0].text, message);
}

} // namespace
