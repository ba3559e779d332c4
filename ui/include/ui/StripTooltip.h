#pragma once

#include "device/DeviceLibrary.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// What the status strip's tooltip says: the outcome of the latest device call
// of any button, the library's reason for it, and where the device came from.
//
// The library tells a lasting reason (not connected, no access, no device
// named) once, on the first call it fails, and not again while it lasts. So
// a reason is kept while later calls fail with the same status, and dropped
// by a call that succeeds or fails with another status.
class StripTooltip {
public:
    // Where the device came from and how to choose another; the last paragraph.
    void setDeviceNote(std::string note);

    // The outcome of a call no button made (the start-up's board range): it
    // is not shown as a call, but a reason it gave is kept for the next.
    void heardAtStart(device::Status status, std::vector<std::string> messages);

    // `call` ("stop DAC 1") returned `status`, and the library said
    // `messages` while it ran.
    void recordCall(std::string call, device::Status status, std::vector<std::string> messages);

    // Plain text, one item a line; empty when there is nothing to say.
    std::string text() const;
    // The same as the label's tooltip wants it: never read as markup.
    QString toolTip() const;

private:
    void keepReason(device::Status status, std::vector<std::string> messages);

    std::optional<std::string> latestCall_; // "stop DAC 1: 1167: The device is not connected."
    std::vector<std::string> reason_;       // the library's words for it
    device::Status reasonStatus_ = 0;
    std::vector<std::string> heardAtStart_; // shown until the first call
    std::string deviceNote_;
};

} // namespace ui
