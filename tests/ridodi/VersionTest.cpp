// The library's version, against the project's (given by CMake) and the
// header's: a program compares them as numbers.
#include "ridodi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Version, HeaderAndLibraryTellTheProjectVersion) {
    EXPECT_EQ(std::to_string(RIDODI_VERSION_MAJOR) + "." + std::to_string(RIDODI_VERSION_MINOR) +
                  "." + std::to_string(RIDODI_VERSION_PATCH),
              RIDODI_TEST_PROJECT_VERSION);
    EXPECT_EQ(RidodiVersion(), RIDODI_VERSION);
}

TEST(Version, ComparesAsNumbersAcrossEachPart) {
    // A later patch, minor or major version is the larger number, even where
    // a part rolls over from 9 to 10 (a text comparison gets that wrong).
    EXPECT_LT(RIDODI_MAKE_VERSION(0, 9, 0), RIDODI_MAKE_VERSION(0, 10, 0));
    EXPECT_LT(RIDODI_MAKE_VERSION(0, 3, 255), RIDODI_MAKE_VERSION(0, 4, 0));
    EXPECT_LT(RIDODI_MAKE_VERSION(0, 255, 255), RIDODI_MAKE_VERSION(1, 0, 0));
    EXPECT_EQ(RIDODI_MAKE_VERSION(1, 2, 3), 0x010203u);
}

} // namespace
