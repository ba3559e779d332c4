// Our conversions against the C library doing the same job on the same input,
// at 1,000, 10,000 and 100,000 tokens, so both the ratio to the baseline and
// the growth with size can be read from one run.
#include "text/HexText.h"
#include "text/ParseInteger.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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

// Baseline: strtoul over the same separated tokens.
void Baseline_HexTextToBytes(benchmark::State& state) {
    const std::string input = HexList(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(input.size() / 3 + 1);
        const char* p = input.c_str();
        char* end = nullptr;
        for (;;) {
            unsigned long v = std::strtoul(p, &end, 16);
            if (end == p)
                break;
            bytes.push_back(static_cast<std::uint8_t>(v));
            p = end;
        }
        benchmark::DoNotOptimize(bytes);
    }
    SetBytes(state, input.size());
}

template <class Parse> void ParseEach(benchmark::State& state, Parse parse) {
    const auto texts = DecimalTexts(static_cast<std::size_t>(state.range(0)));
    std::size_t size = 0;
    for (const auto& t : texts)
        size += t.size();
    for (auto _ : state)
        for (const auto& t : texts)
            benchmark::DoNotOptimize(parse(t));
    SetBytes(state, size);
}

void ParseInteger(benchmark::State& state) {
    ParseEach(state, [](const std::string& t) { return text::ParseInteger(t); });
}

void Baseline_ParseInteger(benchmark::State& state) {
    ParseEach(state, [](const std::string& t) { return std::strtol(t.c_str(), nullptr, 10); });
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
BENCHMARK(BytesToHexText) SIZES;
BENCHMARK(Baseline_BytesToHexText) SIZES;

} // namespace
