// One "Output ramp now" write through libridodi.so on its USB backend, against
// the same control transfer made with a bare libusb_control_transfer loop.
// Both reach the same ramp generator emulated in user space with umockdev, so
// the ratio is what the library adds to a transfer: the argument checks, the
// lock, the backend call and the trace check. Besides, two devices that
// answer 20 ms late, read from a thread each against one thread reading both:
// the calls to different devices overlap, so the ratio is about 0.5.
#include "SimulatedDevice.h"
#include "protocol/RampProtocol.h"
#include "ridodi.h"
#include "support/UsbEmulator.h"

#include <benchmark/benchmark.h>
#include <libusb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <span>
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

// Two slow devices, each opened by a handle, for the whole run.
struct SlowPair {
    ridodi_test::UsbEmulator emulators[2] = {
        ridodi_test::UsbEmulator{ridodi_test::UsbIdentity{Vendor, 0x5679, "SLOW1", 1, 3, "2"}},
        ridodi_test::UsbEmulator{ridodi_test::UsbIdentity{Vendor, 0x5679, "SLOW2", 1, 4, "3"}}};
    RidodiDevice* handles[2] = {};

    SlowPair() {
        for (auto& emulator : emulators) {
            emulator.setHandler(
                [](const ridodi_test::ControlSetup&, std::span<const std::uint8_t>) {
                    ridodi_test::ControlReply reply;
                    reply.in = {0x5A};
                    reply.delay = std::chrono::milliseconds(20);
                    return reply;
                });
            emulator.plug();
        }
        RidodiOpen("usb:1234:5679:SLOW1", &handles[0]);
        RidodiOpen("usb:1234:5679:SLOW2", &handles[1]);
        // Found and opened here, on the main thread: umockdev's side of a
        // device node opened on a benchmark's thread ends with that thread.
        for (RidodiDevice* handle : handles) {
            std::uint8_t byte = 0;
            std::uint32_t size = 1;
            RidodiRead(handle, 0xC6, 0, 0, &size, &byte);
        }
    }
};

SlowPair& slowPair() {
    static SlowPair instance;
    return instance;
}

bool slowRead(RidodiDevice* device) {
    std::uint8_t byte = 0;
    std::uint32_t size = 1;
    return RidodiRead(device, 0xC6, 0, 0, &size, &byte) == 0;
}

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

void TwoDevices(benchmark::State& state) {
    RidodiDevice* device = slowPair().handles[state.thread_index() % 2];
    for (auto _ : state)
        if (!slowRead(device)) {
            state.SkipWithError("a read of a slow device failed");
            break;
        }
}

void Baseline_TwoDevices(benchmark::State& state) {
    auto& pair = slowPair();
    std::size_t next = 0;
    for (auto _ : state)
        if (!slowRead(pair.handles[next++ % 2])) {
            state.SkipWithError("a read of a slow device failed");
            break;
        }
}

// An iteration is one read: of a thread's own device, the two threads at
// once (Google Benchmark divides the wall time by the iterations of both), or
// of each device in turn on one thread.
BENCHMARK(TwoDevices)->Threads(2)->UseRealTime()->Iterations(10)->Repetitions(5);
BENCHMARK(Baseline_TwoDevices)->UseRealTime()->Iterations(20)->Repetitions(5);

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
    // Every emulated device is plugged before any side starts libusb.
    rampGenerator();
    slowPair();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
