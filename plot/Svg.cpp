/*
 * Writes a laid-out picture as one SVG document string. Coordinates pass through a number
 * formatter that keeps at most two decimals, and text content passes through a UTF-8 decoder and
 * an XML escaper. Output is painted back to front: white background, strokes grouped by role, the
 * wave, then the texts. Positions and sizes come from the picture as they are; only colours,
 * stroke styles and fonts are added here.
 */
#include "plot/Svg.h"

#include "plot/Format.h"
#include "text/Utf8.h"

#include <cstdint>
#include <string_view>

namespace plot {

namespace {

// Two decimals are finer than any screen or printer resolves at this size.
std::string Number(double value) {
    std::string text = FormatFixed(value, 2);
    // Two decimals put a point in the text, so trimming stops there: 100.00 becomes 100. and then
    // 100, not 1.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    // -0.001 prints as -0.00 and trims to -0, which FormatFixed's own check could not catch.
    return text == "-0" ? "0" : text;
}

// Reads one UTF-8 character at `at` and moves past it; a malformed or
// overlong sequence, or a surrogate, reads as U+FFFD and consumes one byte.
char32_t NextCharacter(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    std::size_t length = 0;
    char32_t c = 0;
    // Smallest code point a sequence of this length may carry. C0 80 decodes to 0, below 0x80, so
    // it is rejected as overlong.
    char32_t least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        ++at;
        return U'\uFFFD';
    }
    // Tested before the loop, which reads text[at + i] up to length - 1 without another bounds
    // check.
    if (at + length > text.size()) {
        ++at;
        return U'\uFFFD';
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is read again:
            // E2 41 gives U+FFFD and then A.
            ++at;
            return U'\uFFFD';
        }
        // For C2 B5 the lead leaves 2, and (2 << 6) | 0x35 is 0xB5, the micro sign.
        c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++at;
        return U'\uFFFD';
    }
    at += length;
    return c;
}

// XML 1.0 allows tab, newline and carriage return below the space, and no
// U+FFFE or U+FFFF.
bool AllowedInXml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // No increment here: NextCharacter moves `at` forward by at least one byte on each path, which
    // ends the loop.
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = NextCharacter(text, at);
        switch (c) {
        case U'&':
            out += "&amp;";
            break;
        case U'<':
            out += "&lt;";
            break;
        case U'>':
            out += "&gt;";
            break;
        case U'"':
            out += "&quot;";
            break;
        case U'\'':
            out += "&apos;";
            break;
        default:
            text::AppendUtf8(out, AllowedInXml(c) ? c : U'\uFFFD');
        }
    }
    return out;
}

struct Pen {
    LineRole role;
    const char* attributes;
};

// Array order is painting order, since Svg writes one group per entry and later groups cover
// earlier ones. Lines whose role has no entry are not drawn.
constexpr Pen Pens[] = {
    {LineRole::Grid, R"(stroke="#e3e3e3" stroke-width="1")"},
    {LineRole::PhaseBoundary, R"(stroke="#9a9a9a" stroke-width="1" stroke-dasharray="4 3")"},
    {LineRole::FullScale, R"(stroke="#c0392b" stroke-width="1" stroke-dasharray="6 3")"},
    {LineRole::Leader, R"(stroke="#9a9a9a" stroke-width="0.75")"},
    {LineRole::Tick, R"(stroke="#333333" stroke-width="1")"},
    {LineRole::Axis, R"(stroke="#333333" stroke-width="1")"},
};

// Each string begins with a space because it is appended straight after the closing quote of
// text-anchor.
const char* TextAttributes(TextRole role) {
    switch (role) {
    case TextRole::Title:
        return R"( font-weight="bold" fill="#111111")";
    case TextRole::PhaseLabel:
        return R"( fill="#1f4e99")";
    case TextRole::Caption:
        return R"( fill="#555555")";
    case TextRole::AxisTitle:
    case TextRole::TickLabel:
        break;
    }
    return R"( fill="#222222")";
}

const char* AnchorName(Anchor anchor) {
    switch (anchor) {
    case Anchor::Middle:
        return "middle";
    case Anchor::End:
        return "end";
    case Anchor::Start:
        break;
    }
    return "start";
}

} // namespace

std::string Svg(const Picture& picture) {
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const std::string width = Number(picture.width);
    const std::string height = Number(picture.height);
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width +
           "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
    out += "<rect x=\"0\" y=\"0\" width=\"" + width + "\" height=\"" + height +
           "\" fill=\"#ffffff\"/>\n";

    // Lower layers first: the grid lies under everything.
    for (const Pen& pen : Pens) {
        std::string group;
        for (const Line& line : picture.lines) {
            if (line.role != pen.role)
                continue;
            group += "<line x1=\"" + Number(line.from.x) + "\" y1=\"" + Number(line.from.y) +
                     "\" x2=\"" + Number(line.to.x) + "\" y2=\"" + Number(line.to.y) + "\"/>\n";
        }
        if (!group.empty())
            out += std::string("<g fill=\"none\" ") + pen.attributes + ">\n" + group + "</g>\n";
    }

    if (!picture.polyline.empty()) {
        out += "<polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\" "
               "stroke-linejoin=\"round\" points=\"";
        for (std::size_t i = 0; i < picture.polyline.size(); ++i) {
            if (i > 0)
                out += ' ';
            out += Number(picture.polyline[i].x) + "," + Number(picture.polyline[i].y);
        }
        out += "\"/>\n";
    }

    out += "<g font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
    for (const Text& text : picture.texts) {
        const std::string x = Number(text.at.x);
        const std::string y = Number(text.at.y);
        out += "<text x=\"" + x + "\" y=\"" + y + "\" font-size=\"" + Number(text.size) +
               "\" text-anchor=\"" + AnchorName(text.anchor) + "\"" + TextAttributes(text.role);
        // Turning about the text's own point keeps its anchor in place; with y growing downwards,
        // -90 turns anticlockwise.
        if (text.vertical)
            out += " transform=\"rotate(-90 " + x + " " + y + ")\"";
        out += ">" + Escaped(text.text) + "</text>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

} // namespace plot
