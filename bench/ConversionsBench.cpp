// Our conversions against the C library or a bare loop doing the same job on
// the same input, at 1,000, 10,000 and 100,000 tokens, so both the ratio to the
// baseline and the growth with size can be read from one run.
#include "text/HexText.h"
#include "text/ParseInteger.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// "XX " per token, the last one too. bench/fromhex.py builds the same text for
// bytes.fromhex.
std::string HexList(std::size_t tokens) {
    std::string out;
    out.reserve(tokens * 3);
    for (std::size_t i = 0; i < tokens; ++i) {
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(i * 37 % 256));
        out += buffer;
        out += ' ';
    }
    return out;
}

std::vector<std::string> DecimalTexts(std::size_t count) {
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        texts.push_back(
            std::to_string(static_cast<long>(i * 2654435761u % 2000000000u) - 1000000000));
    return texts;
}

void SetBytes(benchmark::State& state, std::size_t bytesPerIteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesPerIteration));
    state.counters["tokens"] = static_cast<double>(state.range(0));
}

void HexTextToBytes(benchmark::State& state) {
    const std::string input = HexList(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(text::HexTextToBytes(input));
    SetBytes(state, input.size());
}

// Baseline: the loop of Python's bytes.fromhex written out in C++: skip
// blanks, then exactly two digits per byte through a table of digit values. It
// accepts less than HexTextToBytes (no commas, no tokens of other lengths) and
// relies on the NUL after the text, as fromhex does.
void Baseline_HexTextToBytes(benchmark::State& state) {
    static constexpr auto DigitValues = [] {
        std::array<std::uint8_t, 256> table{};
        table.fill(0xFF);
        for (int c = 0; c < 10; ++c)
            table['0' + c] = static_cast<std::uint8_t>(c);
        for (int c = 0; c < 6; ++c)
            table['a' + c] = table['A' + c] = static_cast<std::uint8_t>(10 + c);
        return table;
    }();
    const auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const std::string input = HexList(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        text::Bytes bytes(input.size() / 2);
        std::uint8_t* out = bytes.data();
        const auto* p = reinterpret_cast<const unsigned char*>(input.c_str());
        const auto* const end = p + input.size();
        while (p < end) {
            if (isSpace(*p)) {
                do
                    ++p;
                while (isSpace(*p));
                if (p >= end)
                    break;
            }
            const unsigned high = DigitValues[p[0]];
            const unsigned low = DigitValues[p[1]];
            if (high > 0xF || low > 0xF) {
                state.SkipWithError("not a list of two-digit tokens");
                break;
            }
            *out++ = static_cast<std::uint8_t>(high << 4 | low);
            p += 2;
        }
        bytes.resize(static_cast<std::size_t>(out - bytes.data()));
        benchmark::DoNotOptimize(bytes);
    }
    SetBytes(state, input.size());
}

// What a hexadecimal field hands to ParseInteger: "$" and 8 digits, the whole
// 32-bit range. One length for all, so the branch predictor cannot learn the
// smaller sets better than the largest.
std::vector<std::string> HexFieldTexts(std::size_t count) {
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "$%08X", static_cast<unsigned>(i * 2654435761u));
        texts.push_back(buffer);
    }
    return texts;
}

template <class Parse>
void ParseEach(benchmark::State& state, const std::vector<std::string>& texts, Parse parse) {
    std::size_t size = 0;
    for (const auto& t : texts)
        size += t.size();
    for (auto _ : state)
        for (const auto& t : texts)
            benchmark::DoNotOptimize(parse(t));
    SetBytes(state, size);
}

void ParseInteger(benchmark::State& state) {
    ParseEach(state, DecimalTexts(static_cast<std::size_t>(state.range(0))),
              [](const std::string& t) { return text::ParseInteger(t); });
}

void Baseline_ParseInteger(benchmark::State& state) {
    ParseEach(state, DecimalTexts(static_cast<std::size_t>(state.range(0))),
              [](const std::string& t) { return std::strtol(t.c_str(), nullptr, 10); });
}

void ParseIntegerHex(benchmark::State& state) {
    ParseEach(state, HexFieldTexts(static_cast<std::size_t>(state.range(0))),
              [](const std::string& t) { return text::ParseInteger(t); });
}

// Baseline: strtoul after the "$".
void Baseline_ParseIntegerHex(benchmark::State& state) {
    ParseEach(state, HexFieldTexts(static_cast<std::size_t>(state.range(0))),
              [](const std::string& t) { return std::strtoul(t.c_str() + 1, nullptr, 16); });
}

text::Bytes SomeBytes(std::size_t count) {
    text::Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37);
    return bytes;
}

void BytesToHexText(benchmark::State& state) {
    const auto bytes = SomeBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(text::BytesToHexText(bytes));
    SetBytes(state, bytes.size() * 3);
}

void Baseline_BytesToHexText(benchmark::State& state) {
    const auto bytes = SomeBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string out(bytes.size() * 3 + 1, '\0');
        char* p = out.data();
        for (std::uint8_t b : bytes)
            p += std::snprintf(p, 4, " %02X", b);
        out.pop_back();
        benchmark::DoNotOptimize(out);
    }
    SetBytes(state, bytes.size() * 3);
}

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)
BENCHMARK(HexTextToBytes) SIZES;
BENCHMARK(Baseline_HexTextToBytes) SIZES;
BENCHMARK(ParseInteger) SIZES;
BENCHMARK(Baseline_ParseInteger) SIZES;
BENCHMARK(ParseIntegerHex) SIZES;
BENCHMARK(Baseline_ParseIntegerHex) SIZES;
BENCHMARK(BytesToHexText) SIZES;
BENCHMARK(Baseline_BytesToHexText) SIZES;

} // namespace
