#pragma once

// rampctl serve: the device as a SCPI instrument on the network.

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace rampctl {

struct ServeWords {
    std::vector<std::string> listen; // ADDRESS:PORT; none: 127.0.0.1 and [::1] on 5025
    std::vector<std::string> allow;  // CIDR
    std::size_t maxClients = 16;
    unsigned idleTimeoutSeconds = 600;
    unsigned messageTimeoutSeconds = 30;
    bool announce = false;                          // DNS-SD through Avahi
    std::string claim;                              // instance name; empty: claim nothing
    std::string claimFolder = "/run/rampctl-serve"; // where the instances' claims meet
};

// Adds the serve command; choosing it sets `commandName` to "serve".
void AddServeCommand(CLI::App& app, ServeWords& words, std::string& commandName);

// Serves the default device (RIDODI_DEVICE, as the global options set it)
// until SIGINT or SIGTERM: 0 then, 1 when it cannot listen or its device or
// a port is claimed by another instance, 2 for options that cannot start (an
// address outside this host without --allow).
int RunServe(const ServeWords& words);

} // namespace rampctl
