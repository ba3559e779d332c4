/*
 * Announces the server on the network by DNS-SD through Avahi, or logs why it cannot.
 * AnnouncementOf turns the instrument's identity into a service name and TXT records; Announce
 * loads Avahi's functions and starts an event loop and a client. From then on Avahi's callbacks
 * lead: a running client registers the service, and a name collision picks another name and
 * registers again. A failed start gives a null pointer, while later failures are logged.
 */
#include "rampctl/ServeAnnouncement.h"

#include <sstream>

#ifdef RAMPCTL_HAVE_AVAHI
#include "AvahiCalls.h"
#endif

namespace rampctl {

Announcement AnnouncementOf(const std::string& identity, unsigned short port,
                            const std::string& host) {
    std::vector<std::string> fields;
    std::istringstream in(identity);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    // Makes the four indexes below valid whatever the identity holds: "A,B,7" gets an empty fourth
    // field, and a fifth would be dropped.
    fields.resize(4);
    Announcement announcement;
    announcement.name = "rampgen " + fields[2] + " on " + host;
    announcement.port = port;
    announcement.txt = {{"Manufacturer", fields[0]},
                        {"Model", fields[1]},
                        {"SerialNumber", fields[2]},
                        {"FirmwareVersion", fields[3]}};
    return announcement;
}

#ifdef RAMPCTL_HAVE_AVAHI

namespace {

constexpr const char* ServiceType = "_scpi-raw._tcp";

// Everything here after Announce() returns runs on Avahi's own thread, or
// under its lock: the network thread never waits for the daemon.
class AvahiAnnouncer final : public Announcer {
public:
    // The table of calls is held by reference and must outlive this object; the announcement is
    // its own, as Rename changes it.
    AvahiAnnouncer(const AvahiCalls& avahi, Announcement announcement, Log log)
        : avahi_(avahi), announcement_(std::move(announcement)), log_(std::move(log)) {}

    // The thread stops first, so that no callback runs on a client being freed, and the loop goes
    // last because the client is built on it. The null tests serve a Start that failed halfway.
    ~AvahiAnnouncer() override {
        if (poll_ != nullptr)
            avahi_.threadedPollStop(poll_);
        if (client_ != nullptr)
            avahi_.clientFree(client_); // frees the group too
        if (poll_ != nullptr)
            avahi_.threadedPollFree(poll_);
    }

    bool Start() {
        poll_ = avahi_.threadedPollNew();
        if (poll_ == nullptr) {
            log_("not announced: Avahi's event loop could not be made");
            return false;
        }
        int error = 0;
        // Made before the thread starts, so `client_` is written without a lock. With no flags
        // set, a missing daemon is an error here; AVAHI_CLIENT_NO_FAIL would wait for one.
        client_ = avahi_.clientNew(avahi_.threadedPollGet(poll_), AvahiClientFlags(0),
                                   &AvahiAnnouncer::ClientChanged, this, &error);
        if (client_ == nullptr) {
            log_(std::string("not announced: Avahi is not running (") + avahi_.strerror(error) +
                 ")");
            return false;
        }
        avahi_.threadedPollStart(poll_);
        return true;
    }

private:
    // Avahi is a C library and takes plain functions; `self` is the object passed along with them.
    static void ClientChanged(AvahiClient* client, AvahiClientState state, void* self) {
        static_cast<AvahiAnnouncer*>(self)->OnClient(client, state);
    }
    static void GroupChanged(AvahiEntryGroup*, AvahiEntryGroupState state, void* self) {
        static_cast<AvahiAnnouncer*>(self)->OnGroup(state);
    }

    void OnClient(AvahiClient* client, AvahiClientState state) {
        client_ = client; // the first call may come before avahi_client_new returns
        // While the host's name is in doubt the entries are withdrawn but the group is kept, and
        // the next running state fills it again through Register.
        if (state == AVAHI_CLIENT_S_RUNNING)
            Register();
        else if ((state == AVAHI_CLIENT_S_COLLISION || state == AVAHI_CLIENT_S_REGISTERING) &&
                 group_ != nullptr)
            avahi_.entryGroupReset(group_);
        else if (state == AVAHI_CLIENT_FAILURE)
            log_(std::string("announcement ended: ") + avahi_.strerror(avahi_.clientErrno(client)));
    }

    // Success is known only here: a commit returns before the name has been probed on the network.
    void OnGroup(AvahiEntryGroupState state) {
        if (state == AVAHI_ENTRY_GROUP_ESTABLISHED)
            log_("announced as '" + announcement_.name + "' (" + ServiceType + ")");
        else if (state == AVAHI_ENTRY_GROUP_COLLISION)
            Rename();
        else if (state == AVAHI_ENTRY_GROUP_FAILURE)
            log_(std::string("not announced: ") +
                 avahi_.strerror(avahi_.clientErrno(avahi_.entryGroupGetClient(group_))));
    }

    // Another service holds the name: Avahi's next ("... #2").
    void Rename() {
        // The string comes from Avahi's allocator and must go back through its own free, after the
        // assignment has copied it.
        char* next = avahi_.alternativeServiceName(announcement_.name.c_str());
        log_("the name '" + announcement_.name + "' is taken; announcing as '" + next + "'");
        announcement_.name = next;
        avahi_.free(next);
        Register();
    }

    // Runs on each running state and after each rename, so the group is made once and emptied
    // before it is filled; otherwise an old entry could remain beside the new.
    void Register() {
        if (group_ == nullptr)
            group_ = avahi_.entryGroupNew(client_, &AvahiAnnouncer::GroupChanged, this);
        if (group_ == nullptr) {
            log_(std::string("not announced: ") + avahi_.strerror(avahi_.clientErrno(client_)));
            return;
        }
        avahi_.entryGroupReset(group_);
        AvahiStringList* txt = nullptr;
        // Each call returns the list's new head, and null is the empty list to start from.
        for (const auto& [key, value] : announcement_.txt)
            txt = avahi_.stringListAddPair(txt, key.c_str(), value.c_str());
        // The unspecified interface and protocol mean all of them; the null domain and host stand
        // for the defaults, this machine among them.
        const int added = avahi_.entryGroupAddServiceStrlst(
            group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
            announcement_.name.c_str(), ServiceType, nullptr, nullptr, announcement_.port, txt);
        // Avahi has taken what it needs from the list by now, and freeing it here covers the early
        // return below too.
        avahi_.stringListFree(txt);
        // A clash known to the local daemon shows at once, one on the network later in OnGroup.
        // Rename calls back into Register, so this repeats with "... #2", "... #3" until a name is
        // accepted.
        if (added == AVAHI_ERR_COLLISION) {
            Rename();
            return;
        }
        if (added < 0 || avahi_.entryGroupCommit(group_) < 0)
            log_(std::string("not announced: ") + avahi_.strerror(avahi_.clientErrno(client_)));
    }

    const AvahiCalls& avahi_;
    Announcement announcement_;
    Log log_;
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
};

} // namespace

std::unique_ptr<Announcer> Announce(const Announcement& announcement, const Announcer::Log& log) {
    std::string why;
    const AvahiCalls* avahi = LoadAvahiCalls(why);
    if (avahi == nullptr) {
        log("not announced: Avahi's client library cannot be loaded (" + why + ")");
        return nullptr;
    }
    auto announcer = std::make_unique<AvahiAnnouncer>(*avahi, announcement, log);
    // Start has logged the reason already, and the destructor releases whatever it had made.
    if (!announcer->Start())
        return nullptr;
    return announcer;
}

#else

// Gives null like a failed start, so callers need no case of their own for such a build.
std::unique_ptr<Announcer> Announce(const Announcement&, const Announcer::Log& log) {
    log("not announced: this rampctl was built without Avahi");
    return nullptr;
}

#endif

} // namespace rampctl
