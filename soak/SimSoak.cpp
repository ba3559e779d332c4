// libridodi.so called many times on the simulated device; fails when memory
// or open file descriptors grew after the warm-up.
//
// Usage: ridodi_soak_sim [calls]   (default 100000)
#include "Soak.h"

#include <chrono>
#include <cstdlib>

int main(int argc, char** argv) {
    const long total = argc > 1 ? std::atol(argv[1]) : 100'000;
    setenv("RIDODI_DEVICE", "sim", 1);
    // Every call also goes through the trace, which formats a line and writes it.
    setenv("RIDODI_TRACE", "/dev/null", 1);

    soak::Round round(false);
    for (long n = 0; n < 1000; ++n)
        round.call(n);
    const soak::Usage before = soak::measureAfterWarmUp();
    const auto start = std::chrono::steady_clock::now();
    for (long n = 0; n < total; ++n)
        round.call(n);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return soak::verdict(
        {"sim", total, took.count(), 0, before, soak::measure(), round.failures()});
}
