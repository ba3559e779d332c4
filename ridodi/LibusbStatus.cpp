/*
 * Turns libusb result codes into the library's own status values, with GenFailure for a code the
 * switch does not list.
 */
#include "LibusbStatus.h"

#include <libusb.h>

namespace ridodi {

Status statusFromLibusb(int code) {
    // No default: -Wswitch names any libusb error this list misses.
    switch (static_cast<libusb_error>(code)) {
    case LIBUSB_SUCCESS:
        return status::Success;
    case LIBUSB_ERROR_IO:
        return status::IoDeviceError;
    case LIBUSB_ERROR_INVALID_PARAM:
        return status::InvalidParameter;
    case LIBUSB_ERROR_ACCESS:
        return status::AccessDenied;
    case LIBUSB_ERROR_NO_DEVICE:
    // Both codes become NotConnected, so a caller cannot tell them apart.
    case LIBUSB_ERROR_NOT_FOUND:
        return status::NotConnected;
    case LIBUSB_ERROR_BUSY:
        return status::Busy;
    case LIBUSB_ERROR_TIMEOUT:
        return status::Timeout;
    case LIBUSB_ERROR_OVERFLOW:
        // libusb reports an overflow when the device sent more data than was asked for.
        return status::MoreData;
    case LIBUSB_ERROR_PIPE:
        // On a control transfer this usually means the device stalled a request it does not
        // support.
        return status::GenFailure;
    case LIBUSB_ERROR_INTERRUPTED:
        return status::Aborted;
    case LIBUSB_ERROR_NO_MEM:
        return status::NotEnoughMemory;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return status::NotSupported;
    case LIBUSB_ERROR_OTHER:
        return status::GenFailure;
    }
    // A code newer than this libusb's header.
    return status::GenFailure;
}

} // namespace ridodi
