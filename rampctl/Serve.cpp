/*
 * Defines the `serve` subcommand and runs it, putting a SCPI server on TCP in front of the device.
 * AddServeCommand ties the options to a ServeWords and checks addresses, ranges and numbers while
 * the command line is parsed; RunServe counts on those checks when it turns the words into server
 * options. It settles exposure, descriptors and claims, in that order, before it makes the device
 * library and serves. A refused setting returns 2 and a refused claim 1; otherwise the status is
 * the server's.
 */
#include "rampctl/Serve.h"

#include "device/DeviceSetting.h"
#include "device/RidodiLibrary.h"
#include "rampctl/ServeAnnouncement.h"
#include "rampctl/ServeClaims.h"
#include "scpi/Identity.h"
#include "scpi/Server.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <unistd.h>

#ifndef RAMPCTL_VERSION
// Ends up in the identity text, so a build that names no version still has something to report.
#define RAMPCTL_VERSION "unknown"
#endif

namespace rampctl {

namespace {

constexpr const char* ServeHelp =
    "Serve the device as a SCPI instrument over TCP, for PyVISA and other VISA\n"
    "clients (resource TCPIP::HOST::5025::SOCKET, lines ending in \\n)";

constexpr const char* ServeFooter =
    "Commands: *IDN? *RST *CLS *ESR? *ESE *OPC *OPC? *WAI *STB? *TST?, SYSTem:ERRor[:NEXT]?,\n"
    "SYSTem:ERRor:ALL?, SYSTem:ERRor:COUNt?, SYSTem:LOCK:REQuest?|:RELease|:OWNer?,\n"
    "DAC<n>:RAMP[:BIAS|:AMPLitude|:UP|:HOLD|:DOWN][?],\n"
    "DAC<n>:RAMP:LOAD|:OUTPut, DAC<n>:STARt|:STOP, DAC<n>:STATus?, ALL:STARt|:STOP,\n"
    "TICK[?], BOARd:RANGe, VENDor:WRITe, VENDor:READ?; man rampctl tells each.\n"
    "One log line per connection opened, closed or refused goes to standard error.";

// An option's value checked where it is read, so that a bad one is a usage error.
CLI::Validator Checked(bool (*parse)(const std::string&, std::string&)) {
    // CLI11 takes an empty string from a validator as success and any other as the error message,
    // hence the turn from bool to text.
    return CLI::Validator(
        [parse](std::string& text) {
            std::string why;
            return parse(text, why) ? std::string() : why;
        },
        "");
}

// Only the verdict is kept; the option stores the text, and RunServe parses it again.
bool IsListenAddress(const std::string& text, std::string& why) {
    return scpi::ParseListenAddress(text, why).has_value();
}

bool IsAddressRange(const std::string& text, std::string& why) {
    return scpi::ParseAddressRange(text, why).has_value();
}

} // namespace

void AddServeCommand(CLI::App& app, ServeWords& words, std::string& commandName) {
    CLI::App* serve = app.add_subcommand("serve", ServeHelp);
    serve->group("Commands");
    serve->footer(ServeFooter);
    // The callback and the options hold references, so `words` and `commandName` must outlive the
    // parsing.
    serve->callback([&commandName] { commandName = "serve"; });
    serve
        ->add_option("--listen", words.listen,
                     "listen on ADDRESS:PORT ([v6]:PORT for IPv6, [::]:PORT IPv6 only), again for "
                     "more "
                     "(default 127.0.0.1:5025 and [::1]:5025; port 0 picks a free one)")
        ->type_name("ADDR:PORT")
        ->check(Checked(IsListenAddress));
    serve
        ->add_option("--allow", words.allow,
                     "admit clients from this CIDR range only, again for more; needed to "
                     "listen beyond this host (default: this host only)")
        ->type_name("CIDR")
        ->check(Checked(IsAddressRange));
    serve->add_option("--max-clients", words.maxClients, "clients at once (default 16)")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    // The upper limit, 86400 * 7, is 604800 seconds, one week.
    serve
        ->add_option("--idle-timeout", words.idleTimeoutSeconds,
                     "close a client silent for S seconds (default 600)")
        ->type_name("S")
        ->check(CLI::Range(1, 86400 * 7));
    serve
        ->add_option("--message-timeout", words.messageTimeoutSeconds,
                     "close a client whose message does not end within S seconds of its "
                     "first byte (default 30)")
        ->type_name("S")
        ->check(CLI::Range(1, 3600));
    serve->add_flag("--announce", words.announce,
                    "announce the server on the network (DNS-SD _scpi-raw._tcp, through Avahi)");
    serve
        ->add_option("--claim", words.claim,
                     "serve as instance NAME: claim the device and the ports, so that another "
                     "instance naming either stops and names this one")
        ->type_name("NAME");
    serve
        ->add_option("--claim-folder", words.claimFolder,
                     "where the instances' claims are kept (default /run/rampctl-serve)")
        ->type_name("DIR");
}

// The words must have passed the checks of AddServeCommand: the parsed addresses and ranges are
// dereferenced without a test, so an unchecked bad text would be undefined behavior here.
int RunServe(const ServeWords& words) {
    scpi::ServerOptions options;
    std::string why;
    for (const std::string& text : words.listen)
        options.listen.push_back(*scpi::ParseListenAddress(text, why));
    for (const std::string& text : words.allow)
        options.allow.push_back(*scpi::ParseAddressRange(text, why));
    options.maxClients = words.maxClients;
    options.idleTimeout = std::chrono::seconds(words.idleTimeoutSeconds);
    options.messageTimeout = std::chrono::seconds(words.messageTimeoutSeconds);
    // This check and the next come before any claim is made, so a start refused by them has
    // claimed nothing.
    if (const std::string refused = scpi::CheckExposure(options); !refused.empty()) {
        std::cerr << "rampctl serve: " << refused << std::endl;
        return 2;
    }
    if (const std::string unmet = scpi::ReserveDescriptors(options.maxClients); !unmet.empty()) {
        std::cerr << "rampctl serve: " << unmet << std::endl;
        return 2;
    }
    // A RIDODI_DEVICE that is set but empty counts as unset. The claim and the identity below both
    // use this one setting, so they speak of the same device.
    const char* named = std::getenv("RIDODI_DEVICE");
    const std::string setting =
        named != nullptr && *named != '\0' ? named : device::BuildDefaultDevice();
    // Declared outside the `if` so that it lives until the server has returned; inside, it would
    // be destroyed before serving began.
    ServeClaims claims;
    if (!words.claim.empty()) {
        std::vector<unsigned short> ports;
        for (const auto& endpoint : options.listen)
            ports.push_back(endpoint.port());
        if (ports.empty())
            ports.push_back(scpi::DefaultPort);
        if (const std::string why = claims.Claim(words.claimFolder, words.claim, setting, ports);
            !why.empty()) {
            std::cerr << "rampctl serve: " << why << std::endl;
            return 1;
        }
    }
    const std::string identity = scpi::IdentityText(setting, RAMPCTL_VERSION);
    // The log never blocks the server nor kills it with SIGPIPE, whoever reads
    // it; Avahi's thread writes through it too. Declared before the announcer,
    // so it outlives it.
    scpi::DescriptorLog log(STDERR_FILENO, "rampctl serve: ");
    // Filled by the callback below but owned here, so that the announcement outlasts the callback
    // and ends when this function does.
    std::unique_ptr<Announcer> announcer;
    if (words.announce) {
        // The port is taken from the endpoints handed in, as the words may hold port 0, which no
        // client could connect to. Only the first endpoint's port is announced. The lambda refers
        // to locals of this function and must not be called after it returns.
        options.listening = [&](const std::vector<asio::ip::tcp::endpoint>& endpoints) {
            // A name cut to fit need not end in a NUL, so the last byte of the zeroed array is
            // kept out of the call's reach.
            char host[256] = {};
            ::gethostname(host, sizeof host - 1);
            const auto say = [&log](const std::string& line) {
                log.Write("rampctl serve: " + line);
            };
            announcer = Announce(AnnouncementOf(identity, endpoints.front().port(), host), say);
        };
    }
    // Made last, so a start refused above never constructs it.
    device::RidodiLibrary library;
    return scpi::Serve(options, library, identity, log);
}

} // namespace rampctl
