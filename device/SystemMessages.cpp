/*
 * Gives the text for a system error code from a fixed English table, without asking the operating
 * system. The table is built at compile time and searched by halving, so a lookup allocates
 * nothing and needs no lock. The views handed out point at string literals and stay valid for the
 * whole run.
 */
#include "device/SystemMessages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace device {

namespace {
// The system's own one-line texts, as the system gives them: with their line
// break, which the caller trims. Sorted by code.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 32> kMessages{{
    {0, "The operation completed successfully.\r\n"},
    {1, "Incorrect function.\r\n"},
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {4, "The system cannot open the file.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough memory resources are available to process this command.\r\n"},
    {13, "The data is invalid.\r\n"},
    {14, "Not enough memory resources are available to complete this operation.\r\n"},
    {21, "The device is not ready.\r\n"},
    {22, "The device does not recognize the command.\r\n"},
    {23, "Data error (cyclic redundancy check).\r\n"},
    {24, "The program issued a command but the command length is incorrect.\r\n"},
    {31, "A device attached to the system is not functioning.\r\n"},
    {50, "The request is not supported.\r\n"},
    {55, "The specified network resource or device is no longer available.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {111, "The file name is too long.\r\n"},
    {121, "The semaphore timeout period has expired.\r\n"},
    {122, "The data area passed to a system call is too small.\r\n"},
    {170, "The requested resource is in use.\r\n"},
    {234, "More data is available.\r\n"},
    {258, "The wait operation timed out.\r\n"},
    {995, "The I/O operation has been aborted because of either a thread exit or an "
          "application request.\r\n"},
    {997, "Overlapped I/O operation is in progress.\r\n"},
    {1117, "The request could not be performed because of an I/O device error.\r\n"},
    {1167, "The device is not connected.\r\n"},
    {1168, "Element not found.\r\n"},
    {1460, "This operation returned because the timeout period expired.\r\n"},
    {2404, "The device is in use by an active process and cannot be disconnected.\r\n"},
    {4319, "The device is not ready for use.\r\n"},
}};

// The search below relies on code order, so an entry added out of place stops the build here
// instead of going missing at run time. Two entries with the same code would pass; the search then
// returns the first.
static_assert(std::is_sorted(kMessages.begin(), kMessages.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));
} // namespace

std::string_view SystemMessageText(std::uint32_t code) {
    auto it = std::lower_bound(kMessages.begin(), kMessages.end(), code,
                               [](const auto& entry, std::uint32_t c) { return entry.first < c; });
    // lower_bound gives the first code not below the one asked for, which need not be a match: 7
    // lands on the entry for 8 and yields an empty view. 5000 runs past 4319 to the end, so the
    // end test must come before `it` is read.
    if (it == kMessages.end() || it->first != code)
        return {};
    return it->second;
}

} // namespace device
