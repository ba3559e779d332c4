#pragma once

// Avahi's client library, opened on first use rather than linked: only
// `serve --announce` needs it, and linking it made every rampctl command
// load it with D-Bus and systemd's libraries behind it (twice the libraries
// of a bare program, milliseconds of start-up). The types and constants
// still come from Avahi's headers, so each call keeps its checked signature.

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <string>

namespace rampctl {

struct AvahiCalls {
    decltype(&avahi_threaded_poll_new) threadedPollNew;
    decltype(&avahi_threaded_poll_get) threadedPollGet;
    decltype(&avahi_threaded_poll_start) threadedPollStart;
    decltype(&avahi_threaded_poll_stop) threadedPollStop;
    decltype(&avahi_threaded_poll_free) threadedPollFree;
    decltype(&avahi_client_new) clientNew;
    decltype(&avahi_client_free) clientFree;
    decltype(&avahi_client_errno) clientErrno;
    decltype(&avahi_entry_group_new) entryGroupNew;
    decltype(&avahi_entry_group_reset) entryGroupReset;
    decltype(&avahi_entry_group_commit) entryGroupCommit;
    decltype(&avahi_entry_group_get_client) entryGroupGetClient;
    decltype(&avahi_entry_group_add_service_strlst) entryGroupAddServiceStrlst;
    decltype(&avahi_string_list_add_pair) stringListAddPair;
    decltype(&avahi_string_list_free) stringListFree;
    decltype(&avahi_alternative_service_name) alternativeServiceName;
    decltype(&avahi_free) free;
    decltype(&avahi_strerror) strerror;
};

// The calls, resolved once for the process; nullptr with `why` set when the
// library or one of its functions is missing.
const AvahiCalls* LoadAvahiCalls(std::string& why);

} // namespace rampctl
