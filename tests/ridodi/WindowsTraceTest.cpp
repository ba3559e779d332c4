// The trace on Windows: the C runtime would turn each "\n" into "\r\n" in
// text mode; a trace file is binary, so its lines match Linux's byte for byte.
#include "Trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(WindowsTrace, LinesEndInLineFeedAlone) {
    const auto path = std::filesystem::path(testing::TempDir()) / "ridodi-windows-trace.txt";
    std::filesystem::remove(path);
    {
        ridodi::TraceSink sink;
        ASSERT_EQ(sink.open(path.string()), "");
        sink.line("first");
        sink.line("second");
    }
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(bytes, "first\nsecond\n");
    file.close();
    std::filesystem::remove(path);
}

} // namespace
