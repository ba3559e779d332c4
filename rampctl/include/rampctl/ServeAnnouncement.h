#pragma once

// rampctl serve --announce: the server registered for DNS-SD as
// _scpi-raw._tcp through the system's Avahi daemon, so that VISA tools find
// it on the network.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rampctl {

struct Announcement {
    std::string name; // "rampgen <serial or sim> on <host>"
    unsigned short port = 0;
    std::vector<std::pair<std::string, std::string>> txt;
};

// The announcement an *IDN? answer and a port make: the instance name and
// the TXT records Manufacturer, Model, SerialNumber and FirmwareVersion.
Announcement AnnouncementOf(const std::string& identity, unsigned short port,
                            const std::string& host);

class Announcer {
public:
    using Log = std::function<void(const std::string& line)>;
    virtual ~Announcer() = default;
};

// Registers `announcement` and keeps it registered (a name taken by another
// service is replaced by Avahi's alternative) until the result ends. Avahi
// runs on a thread of its own; `log` is called from it. Without Avahi (not
// running, or not built in) it says so once through `log` and returns null.
std::unique_ptr<Announcer> Announce(const Announcement& announcement, const Announcer::Log& log);

} // namespace rampctl
