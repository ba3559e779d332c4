// The server when the process runs out of descriptors: a POSIX limit, which
// Windows sockets do not count against.
#include "LineClient.h"
#include "support/RecordingLibrary.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The log as the test thread reads it while the server's threads write.
class LockedLog final : public scpi::LogSink {
public:
    void Write(std::string line) override {
        const std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::size_t Count(const std::string& part) {
        const std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const std::string& line : lines_)
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST(Server, OutOfDescriptorsItWaitsLogsOnceAndServesTheConnectedClients) {
#ifdef __SANITIZE_ADDRESS__
    // UBSan, built in with ASan here, needs descriptors of its own to check a
    // virtual call, and takes their lack for a bad object.
    GTEST_SKIP() << "needs every descriptor, which UBSan's checks use too";
#endif
    testing_support::RecordingLibrary library;
    LockedLog log;
    testing_support::TestServer server(library, "rampgen,RAMPGEN-3DAC,test,0", log);
    const unsigned short port = server.port();
    LineClient connected(port);
    connected.Send("*IDN?");
    EXPECT_EQ(connected.Answer(), "rampgen,RAMPGEN-3DAC,test,0");

    // Every descriptor taken but the one the next client's own socket needs.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;)
        taken.push_back(fd);
    close(taken.back());
    taken.pop_back();
    // A bare socket: a LineClient's own event loop would need descriptors too.
    const int waiting = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(waiting, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(waiting, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    ASSERT_EQ(write(waiting, "*OPC?\n", 6), 6);

    for (int i = 0; i < 50 && log.Count("cannot take new clients") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    connected.Send("*IDN?");
    EXPECT_EQ(connected.Answer(), "rampgen,RAMPGEN-3DAC,test,0");
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // some retries
    EXPECT_EQ(log.Count("cannot take new clients"), 1u);

    for (const int fd : taken)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    char answer[8] = {};
    EXPECT_EQ(read(waiting, answer, sizeof answer), 2);
    EXPECT_STREQ(answer, "1\n");
    close(waiting);
    EXPECT_EQ(log.Count("accepting clients again"), 1u);

    server.Stop();
}

} // namespace
