#include "text/Wrapped.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WrapCase {
    std::string text;
    std::size_t width;
    std::string wrapped;
};

// A line fills exactly to the width; a word longer than the width keeps a
// line of its own; the text's own line breaks stay and restart the count.
TEST(Wrapped, BreaksBetweenWordsWithinTheWidth) {
    const WrapCase cases[] = {
        {"aaa bbb ccc", 7, "aaa bbb\nccc"},
        {"aaa bbb ccc", 6, "aaa\nbbb\nccc"},
        {"aaaaaaaaa bb", 4, "aaaaaaaaa\nbb"},
        {"aa\nbb cc dd", 5, "aa\nbb cc\ndd"},
        {"", 10, ""},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(text::Wrapped(c.text, c.width), c.wrapped) << c.text << " at " << c.width;
}

} // namespace
