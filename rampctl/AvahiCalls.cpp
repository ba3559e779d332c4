/*
 * Opens Avahi's client library at run time and fills a table of its functions by name. Load does
 * the work, and LoadAvahiCalls keeps its outcome, good or bad, for the rest of the process. A
 * caller gets either the full table or nullptr with a reason, never a table with gaps.
 */
#include "AvahiCalls.h"

#include <dlfcn.h>

namespace rampctl {

namespace {

// The soname of Debian's libavahi-client3; its dependencies bring
// libavahi-common, whose functions dlsym finds through the same handle.
constexpr const char* ClientLibrary = "libavahi-client.so.3";

struct Loaded {
    AvahiCalls calls{};
    std::string why;
    bool ok = false;
};

// The type to cast to is deduced from the table's field. dlsym returns a bare address, so nothing
// checks that the name and the field belong together: each pair below has to be matched by hand.
template <class Function> bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

Loaded Load() {
    Loaded loaded;
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not at a later
    // call. RTLD_LOCAL keeps the library's names out of the lookups of libraries loaded
    // afterwards.
    void* library = dlopen(ClientLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        loaded.why = error != nullptr ? error : ClientLibrary;
        return loaded;
    }
    // Kept open for the process: Avahi's thread may run until exit.
    AvahiCalls& c = loaded.calls;
    const char* missing = nullptr;
    // After the first missing name the rest are skipped, so the reason names that one.
    const auto need = [&](const char* name, auto& function) {
        if (missing == nullptr && !Resolve(library, name, function))
            missing = name;
    };
    need("avahi_threaded_poll_new", c.threadedPollNew);
    need("avahi_threaded_poll_get", c.threadedPollGet);
    need("avahi_threaded_poll_start", c.threadedPollStart);
    need("avahi_threaded_poll_stop", c.threadedPollStop);
    need("avahi_threaded_poll_free", c.threadedPollFree);
    need("avahi_client_new", c.clientNew);
    need("avahi_client_free", c.clientFree);
    need("avahi_client_errno", c.clientErrno);
    need("avahi_entry_group_new", c.entryGroupNew);
    need("avahi_entry_group_reset", c.entryGroupReset);
    need("avahi_entry_group_commit", c.entryGroupCommit);
    need("avahi_entry_group_get_client", c.entryGroupGetClient);
    need("avahi_entry_group_add_service_strlst", c.entryGroupAddServiceStrlst);
    need("avahi_string_list_add_pair", c.stringListAddPair);
    need("avahi_string_list_free", c.stringListFree);
    need("avahi_alternative_service_name", c.alternativeServiceName);
    need("avahi_free", c.free);
    need("avahi_strerror", c.strerror);
    if (missing != nullptr) {
        loaded.why = std::string(ClientLibrary) + " has no " + missing;
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

} // namespace

const AvahiCalls* LoadAvahiCalls(std::string& why) {
    // A local static is initialised once even when threads arrive together. A failed load is kept
    // too: later calls give the same reason without trying again.
    static const Loaded loaded = Load();
    if (!loaded.ok) {
        why = loaded.why;
        return nullptr;
    }
    return &loaded.calls;
}

} // namespace rampctl
