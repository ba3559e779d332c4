// One "Output ramp now" write through libridodi.so on its USB backend, against
// the same control transfer made with a bare libusb_control_transfer loop.
// Both reach the same ramp generator emulated in user space with umockdev, so
// the ratio is what the library adds to a transfer: the argument checks, the
// lock, the backend call and the trace check.
#include "SimulatedDevice.h"
#include "protocol/RampProtocol.h"
#include "ridodi.h"
#include "support/UsbEmulator.h"

#include <benchmark/benchmark.h>
#include <libusb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t Vendor = 0x1234;
constexpr std::uint16_t Product = 0x5678;
constexpr std::uint8_t VendorOut = 0x40; // vendor request, host to device
using protocol::RampRequest;
using protocol::ValueRun;
constexpr std::uint16_t Dac = 0;
constexpr unsigned TimeoutMs = 1000; // the library's default
// The window's default ramp.
constexpr auto DefaultRecord = protocol::DefaultRampRecord;

// One emulated device for the whole run, plugged before either side starts libusb.
struct EmulatedRampGenerator {
    ridodi::SimulatedDevice device;
    ridodi_test::UsbEmulator emulator{ridodi_test::UsbIdentity{Vendor, Product}};

    EmulatedRampGenerator() {
        emulator.setHandler(ridodi_test::UsbEmulator::answerWith(device));
        emulator.plug();
        setenv("RIDODI_DEVICE", "usb:1234:5678", 1);
    }
};

EmulatedRampGenerator& rampGenerator() {
    static EmulatedRampGenerator instance;
    return instance;
}

std::uint32_t libraryWrite() {
    return GenericVendorWrite(DeviceSelector, RampRequest, ValueRun, Dac, DefaultRecord.size(),
                              DefaultRecord.data());
}

void LibraryWrite(benchmark::State& state) {
    auto& generator = rampGenerator();
    // The first call opens the device; that is not what is measured.
    if (libraryWrite() != 0) {
        state.SkipWithError("the library found no emulated device");
        return;
    }
    for (auto _ : state) {
        if (libraryWrite() != 0) {
            state.SkipWithError("a write through the library failed");
            break;
        }
    }
    generator.emulator.clearTransfers();
}

void Baseline_LibraryWrite(benchmark::State& state) {
    auto& generator = rampGenerator();
    libusb_context* context = nullptr;
    if (libusb_init(&context) < 0) {
        state.SkipWithError("libusb_init failed");
        return;
    }
    libusb_device_handle* handle = libusb_open_device_with_vid_pid(context, Vendor, Product);
    if (handle == nullptr) {
        state.SkipWithError("libusb found no emulated device");
        libusb_exit(context);
        return;
    }
    std::array<std::uint8_t, 9> record = DefaultRecord; // libusb takes a mutable buffer
    for (auto _ : state) {
        if (libusb_control_transfer(handle, VendorOut, RampRequest, ValueRun, Dac, record.data(),
                                    record.size(), TimeoutMs) != static_cast<int>(record.size())) {
            state.SkipWithError("a bare control transfer failed");
            break;
        }
    }
    libusb_close(handle);
    libusb_exit(context);
    generator.emulator.clearTransfers();
}

// A transfer crosses threads in the emulator, so wall time is what counts.
// Its speed drifts by tens of percent over seconds with where the scheduler
// puts those threads, so short repetitions of both alternate in random order
// (see main) and the median of each stands for it.
BENCHMARK(LibraryWrite)->UseRealTime()->MinTime(0.2)->Repetitions(20);
BENCHMARK(Baseline_LibraryWrite)->UseRealTime()->MinTime(0.2)->Repetitions(20);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
