// rampctl serve's round trip against a bare Asio server. One DAC0:STATus?
// through the whole server (framer, parser, session, the device worker, the
// simulated device) is timed alternately with the same line sent to a bare
// Asio server that answers it with the same bytes, over loopback, in one
// run; then 8 clients at once on each, for their latencies' 99th percentile
// and the queries per second; and what a device that takes 20 ms a call
// holds another client's *IDN? up by. With BENCH_FIGURES naming a file, the figures
// are added to it for bench/figures.py's table.
//   scpi_roundtrip [ROUNDS]
#include "device/RidodiLibrary.h"
#include "scpi/DeviceJob.h"
#include "support/TestServer.h"

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

const std::string Query =
    std::getenv("SCPI_BENCH_QUERY") ? std::getenv("SCPI_BENCH_QUERY") : "DAC0:STAT?\n";

// The bare server: every line it reads is answered with `answer`.
class EchoServer {
public:
    explicit EchoServer(std::string answer)
        : answer_(std::move(answer)), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
        Accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~EchoServer() {
        io_.stop();
        thread_.join();
    }
    unsigned short port() const { return acceptor_.local_endpoint().port(); }

private:
    struct Session : std::enable_shared_from_this<Session> {
        Session(tcp::socket s, const std::string& a) : socket(std::move(s)), answer(a) {}
        void Read() {
            asio::async_read_until(socket, asio::dynamic_buffer(input), '\n',
                                   [self = shared_from_this()](asio::error_code e, std::size_t n) {
                                       if (e)
                                           return;
                                       self->input.erase(0, n);
                                       asio::async_write(self->socket, asio::buffer(self->answer),
                                                         [self](asio::error_code e2, std::size_t) {
                                                             if (!e2)
                                                                 self->Read();
                                                         });
                                   });
        }
        tcp::socket socket;
        const std::string& answer;
        std::string input;
    };

    void Accept() {
        acceptor_.async_accept([this](asio::error_code e, tcp::socket s) {
            if (e)
                return;
            s.set_option(tcp::no_delay(true));
            std::make_shared<Session>(std::move(s), answer_)->Read();
            Accept();
        });
    }

    std::string answer_;
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

// A blocking client, as a lab script is.
class Client {
public:
    explicit Client(unsigned short port) : socket_(io_) {
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
        socket_.set_option(tcp::no_delay(true));
    }
    // Up to and with its line feed.
    std::string AskLine(const std::string& line) {
        asio::write(socket_, asio::buffer(line));
        std::string answer;
        asio::read_until(socket_, asio::dynamic_buffer(answer), '\n');
        return answer;
    }
    std::string Ask() {
        asio::write(socket_, asio::buffer(Query));
        // "#216" and 16 bytes, then the line feed: 21 bytes, whatever the bytes hold.
        std::string answer(21, '\0');
        asio::read(socket_, asio::buffer(answer));
        return answer;
    }

private:
    asio::io_context io_;
    tcp::socket socket_;
};

double MedianMicroseconds(std::vector<double>& samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double Percentile(std::vector<double>& samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
}

struct Load {
    double queriesPerSecond;
    double p99Microseconds;
};

// `clients` blocking clients asking as fast as they are answered.
Load UnderLoad(unsigned short port, int clients, std::chrono::milliseconds length) {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<double> latencies;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&] {
            Client client(port);
            std::vector<double> own;
            own.reserve(200000);
            while (!stop.load(std::memory_order_relaxed)) {
                const auto t0 = Clock::now();
                client.Ask();
                own.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            const std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), own.begin(), own.end());
        });
    }
    const auto start = Clock::now();
    std::this_thread::sleep_for(length);
    stop = true;
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {static_cast<double>(latencies.size()) / seconds, Percentile(latencies, 0.99)};
}

// A device that takes `delay` over every call, as a slow or timing-out one does.
class SlowLibrary final : public device::DeviceLibrary {
public:
    SlowLibrary(device::DeviceLibrary& inner, std::chrono::milliseconds delay)
        : inner_(inner), delay_(delay) {}
    device::Status Write(const device::VendorRequest& request) override {
        std::this_thread::sleep_for(delay_);
        return inner_.Write(request);
    }
    device::ReadResult Read(const device::VendorRequest& request) override {
        std::this_thread::sleep_for(delay_);
        return inner_.Read(request);
    }
    device::Status SetBoardRange(std::uint32_t range) override {
        std::this_thread::sleep_for(delay_);
        return inner_.SetBoardRange(range);
    }

private:
    device::DeviceLibrary& inner_;
    std::chrono::milliseconds delay_;
};

// One client's *IDN? while another keeps a device that takes 20 ms a call
// busy, against the same *IDN? while that client rests: what a slow device
// holds the other clients up by. Blocks of each alternate; 99th percentiles.
struct HeldUp {
    double busyP99;
    double restingP99;
};

HeldUp WhileTheDeviceIsSlow(device::DeviceLibrary& library) {
    SlowLibrary slow(library, std::chrono::milliseconds(20));
    testing_support::TestServer server(slow, "rampgen,RAMPGEN-3DAC,sim,bench");
    std::atomic<bool> busy{false}, stop{false};
    std::thread keeper([&] {
        Client client(server.port());
        while (!stop) {
            if (busy)
                client.Ask();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The line itself is what the other client's answer must not wait for.
    Client other(server.port());
    auto identify = [&] {
        static const std::string idn = "*IDN?\n";
        const auto t0 = Clock::now();
        other.AskLine(idn);
        return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    };
    std::vector<double> busyTimes, restingTimes;
    for (int block = 0; block < 6; ++block) {
        busy = block % 2 == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        for (int i = 0; i < 100; ++i) {
            (busy ? busyTimes : restingTimes).push_back(identify());
            // Spread over the device's calls, not in step with them.
            std::this_thread::sleep_for(std::chrono::microseconds(700 + 1300 * (i % 7)));
        }
    }
    stop = true;
    keeper.join();
    server.Stop();
    return {Percentile(busyTimes, 0.99), Percentile(restingTimes, 0.99)};
}

// One row of the table bench/run ends with (see bench/figures.py).
void Figure(const char* name, double ours, double anchor, const char* unit, const char* goal) {
    const char* path = std::getenv("BENCH_FIGURES");
    if (!path)
        return;
    std::ofstream out(path, std::ios::app);
    out << name << '\t' << ours << '\t' << anchor << '\t' << unit << '\t' << goal << '\n';
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5000;
    setenv("RIDODI_DEVICE", "sim", 1);
    unsetenv("RIDODI_TRACE");

    // The instrument, in this process, on its own event loop.
    device::RidodiLibrary library;
    scpi::ServerOptions options;
    options.maxClients = 64;
    testing_support::TestServer server(library, "rampgen,RAMPGEN-3DAC,sim,bench", options);
    const unsigned short serverPort = server.port();

    // The bare server answers with what the instrument answers.
    Client probe(serverPort);
    EchoServer echo(probe.Ask());
    Client real(serverPort);
    Client bare(echo.port());

    std::vector<double> realTimes, bareTimes;
    for (int i = 0; i < rounds / 10; ++i) { // warm-up
        real.Ask();
        bare.Ask();
    }
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        real.Ask();
        auto t1 = Clock::now();
        bare.Ask();
        auto t2 = Clock::now();
        realTimes.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        bareTimes.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    const double r = MedianMicroseconds(realTimes);
    const double b = MedianMicroseconds(bareTimes);
    std::printf("DAC0:STAT? round trip (%d alternating pairs, medians): rampctl serve %.1f us, "
                "bare Asio server %.1f us, %.2fx\n",
                rounds, r, b, r / b);

    // What the device call alone costs, on this thread: the part of the round
    // trip that the bare server does not do at all.
    std::vector<double> callTimes;
    scpi::DeviceJob status{{scpi::ReadCall{device::StatusRead(0xC6, 0, 0, 0x16)}}};
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        scpi::RunJob(library, status);
        callTimes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::printf("of which the simulated device's status read alone: %.1f us\n",
                MedianMicroseconds(callTimes));
    Figure("server round trip, median", r, b, "us", "<= 1.3x");

    // The two alternate, twice each, so that the machine's load falls on both alike.
    std::vector<double> realRates, bareRates, realP99s, bareP99s;
    for (int turn = 0; turn < 2; ++turn) {
        const Load real8 = UnderLoad(serverPort, 8, std::chrono::seconds(1));
        const Load bare8 = UnderLoad(echo.port(), 8, std::chrono::seconds(1));
        realRates.push_back(real8.queriesPerSecond);
        bareRates.push_back(bare8.queriesPerSecond);
        realP99s.push_back(real8.p99Microseconds);
        bareP99s.push_back(bare8.p99Microseconds);
    }
    const double realP99 = (realP99s[0] + realP99s[1]) / 2;
    const double bareP99 = (bareP99s[0] + bareP99s[1]) / 2;
    std::printf("DAC0:STAT? with 8 clients (2 alternating seconds each): rampctl serve %.0f "
                "queries/s, p99 %.0f us; bare Asio server %.0f queries/s, p99 %.0f us; p99 %.2fx\n",
                (realRates[0] + realRates[1]) / 2, realP99, (bareRates[0] + bareRates[1]) / 2,
                bareP99, realP99 / bareP99);
    Figure("server round trip, p99 at 8 clients", realP99, bareP99, "us", "<= 3x");
    server.Stop();

    const HeldUp held = WhileTheDeviceIsSlow(library);
    std::printf("*IDN? from another client while the device takes 20 ms a call: p99 %.0f us; "
                "with the device at rest: p99 %.0f us\n",
                held.busyP99, held.restingP99);
    Figure("another client's answer, slow device, p99", held.busyP99 / 1000, held.restingP99 / 1000,
           "ms", "<= +1 ms");
    return 0;
}
