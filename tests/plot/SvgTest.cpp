/*
 * Checks the SVG text written for a picture, mostly by handing it to the external xmllint tool and
 * expecting no complaint. One test draws real waveforms and compares element counts with the
 * picture; the other builds a picture by hand from awkward strings and looks for their escaped
 * forms. Without xmllint both tests are skipped whole, string searches included.
 */
#include "plot/Svg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using device::RampWaveform;
using namespace std::string_literals;

// The shell's own lookup answers through its exit status, 0 when the tool is found; its output is
// discarded.
bool HaveXmllint() {
    return std::system("command -v xmllint > /dev/null 2>&1") == 0;
}

// xmllint's complaints, empty when the document is well-formed.
std::string XmllintErrors(const std::string& document, const std::string& name) {
    // The name becomes part of a file name inside a single-quoted shell word, so it must hold no
    // quote or slash.
    const std::string path = testing::TempDir() + "plot-" + name + ".svg";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(path, std::ios::binary) << document;
    std::string errors;
    FILE* pipe = popen(("xmllint --noout '" + path + "' 2>&1").c_str(), "r");
    if (!pipe)
        return "could not run xmllint";
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        errors += buffer;
    // A failing exit without output must still give a non-empty result, because callers take empty
    // to mean well-formed.
    if (pclose(pipe) != 0 && errors.empty())
        errors = "xmllint failed";
    std::remove(path.c_str());
    return errors;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(Svg, WaveformsAreWellFormed) {
    if (!HaveXmllint())
        GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
    const std::pair<const char*, RampWaveform> waves[] = {
        {"default", RampWaveform(protocol::DefaultRamp, 1600)},
        {"saturating", RampWaveform({60000, 20000, 100, 3, 200}, 1)},
        {"no-length", RampWaveform({7, 50, 0, 0, 0}, 65535)},
    };
    for (const auto& [name, wave] : waves) {
        const plot::Picture picture = plot::Layout(wave);
        const std::string svg = plot::Svg(picture);
        EXPECT_EQ(XmllintErrors(svg, name), "") << name;
        // The trailing space ends the element name, so a longer name that starts the same way is
        // not counted.
        EXPECT_EQ(Occurrences(svg, "<text "), picture.texts.size()) << name;
        EXPECT_EQ(Occurrences(svg, "<line "), picture.lines.size()) << name;
        EXPECT_EQ(Occurrences(svg, "<polyline "), 1u) << name;
    }
}

// Texts come from anywhere a caller likes: markup characters are escaped,
// and bytes XML cannot carry become U+FFFD instead of breaking the document.
TEST(Svg, TextsAreEscaped) {
    if (!HaveXmllint())
        GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
    plot::Picture picture;
    picture.width = 200;
    picture.height = 100;
    auto text = [](std::string content) {
        return plot::Text{{10, 20}, std::move(content), plot::TextRole::Caption};
    };
    // The s suffix on the NUL case keeps the bytes after \0; a plain literal would end there when
    // converted to a string.
    picture.texts = {
        text("a <b> & \"c\" 'd' ]]>"),
        text("63.75 µs"),
        text("bell \x07 and nul \0 inside"s),
        text("cut \xE2\x82"),      // a sequence that ends early
        text("overlong \xC0\xAF"), // '/' spelt in two bytes
        text("surrogate \xED\xA0\x80"),
        text("not a character \xEF\xBF\xBF"),
        text("stray \xFF\xFE"),
    };
    const std::string svg = plot::Svg(picture);
    EXPECT_EQ(XmllintErrors(svg, "escaping"), "");
    EXPECT_NE(svg.find(">a &lt;b&gt; &amp; &quot;c&quot; &apos;d&apos; ]]&gt;</text>"),
              std::string::npos);
    EXPECT_NE(svg.find(">63.75 µs</text>"), std::string::npos);
    EXPECT_NE(svg.find(">bell \uFFFD and nul \uFFFD inside</text>"), std::string::npos);
    // Two stray bytes give two replacement characters, one for each byte.
    EXPECT_NE(svg.find(">stray \uFFFD\uFFFD</text>"), std::string::npos);
}

} // namespace
