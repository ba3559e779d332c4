// TEMPORARY: stands in for the USB listing until it lands in ridodi/.
#include "ridodi/UsbListing.h"
namespace ridodi {
std::vector<UsbDeviceInfo> listUsbDevices(std::optional<std::uint16_t>, std::optional<std::uint16_t>) { return {}; }
std::string usbDeviceSpec(const UsbDeviceInfo&) { return "usb:stub"; }
std::string udevRuleLine(std::uint16_t, std::uint16_t) { return "stub"; }
}
