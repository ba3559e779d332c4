/* The device library's C interface, its only door.
 *
 * Three calls reach the process's default device: each is one synchronous USB
 * vendor control transfer (or the board-range setting) and returns a status
 * code, 0 on success or a Windows system error code (RIDODI_STATUS_...).
 * Handles reach any other device by its setting, several at once. Besides,
 * the attached USB devices can be listed and watched, device settings
 * checked, and the udev rule line for a pair of ids made. Every function may
 * be called from any thread. The calls to one device are serialised; calls
 * to different devices run at once, so a device that does not answer holds
 * up only the calls to itself. */
#ifndef RIDODI_H
#define RIDODI_H

#include "ridodi_version.h"

#include <stddef.h>
#include <stdint.h>

/* On Windows the DLL exports what it defines; its callers import it, unless
   they link the library's code itself (RIDODI_STATIC). */
#if defined(_WIN32) && defined(RIDODI_BUILDING)
#define RIDODI_API __declspec(dllexport)
#elif defined(_WIN32) && !defined(RIDODI_STATIC)
#define RIDODI_API __declspec(dllimport)
#elif defined(_WIN32)
#define RIDODI_API
#elif defined(RIDODI_BUILDING)
#define RIDODI_API __attribute__((visibility("default")))
#else
#define RIDODI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The status codes the library returns. */
enum {
    RIDODI_STATUS_SUCCESS = 0,
    /* no udev rule lets this user open the device, or a sim:NAME file is not the user's */
    RIDODI_STATUS_ACCESS_DENIED = 5,
    RIDODI_STATUS_NOT_ENOUGH_MEMORY = 8,
    RIDODI_STATUS_GEN_FAILURE = 31,       /* the device stalled or misbehaved */
    RIDODI_STATUS_NOT_SUPPORTED = 50,     /* the board range over USB */
    RIDODI_STATUS_INVALID_PARAMETER = 87, /* refused unsent: a size, a buffer, a selector */
    RIDODI_STATUS_TIMEOUT = 121,
    RIDODI_STATUS_BUSY = 170,
    RIDODI_STATUS_MORE_DATA = 234, /* the device sent more than the buffer holds */
    RIDODI_STATUS_ABORTED = 995,
    RIDODI_STATUS_IO_DEVICE_ERROR = 1117,
    RIDODI_STATUS_NOT_CONNECTED = 1167 /* no device named, or it is not plugged in */
};

/* ---- Version ---------------------------------------------------------------------------------
 * RIDODI_VERSION is the version of this header; RidodiVersion() that of the
 * library the program runs against, which may be newer. Both are
 * RIDODI_MAKE_VERSION(major, minor, patch), so versions compare as numbers. */
#define RIDODI_MAKE_VERSION(major, minor, patch)                                                   \
    (((uint32_t)(major) << 16) | ((uint32_t)(minor) << 8) | (uint32_t)(patch))
#define RIDODI_VERSION                                                                             \
    RIDODI_MAKE_VERSION(RIDODI_VERSION_MAJOR, RIDODI_VERSION_MINOR, RIDODI_VERSION_PATCH)

/* The version of the library loaded. A library older than this function
 * lacks the symbol: a program that must run against one looks it up. */
RIDODI_API uint32_t RidodiVersion(void);

/* The forms of a device setting, for help texts. */
#define RIDODI_DEVICE_SETTING_FORMS                                                                \
    "sim, usb:VVVV:PPPP, usb:VVVV:PPPP:SERIAL, usb:VVVV:PPPP@BUS-PORT[.PORT...] or sim:NAME"

/* ---- The process's default device ------------------------------------------------------------
 * Named by RIDODI_DEVICE (else the build's default), read on the first call. */

/* The only device selector the program passes: -3 as a signed number. */
static const uint32_t DeviceSelector = 0xFFFFFFFDu;

/* Host-to-device vendor request carrying `size` bytes from `data`.
 * No payload: data NULL and size 0. */
RIDODI_API uint32_t GenericVendorWrite(uint32_t device, uint8_t request, uint16_t value,
                                       uint16_t index, uint32_t size, const uint8_t* data);

/* Device-to-host vendor request. `*size` holds the buffer's capacity on entry
 * and the number of bytes received on return. A call that fails, whatever its
 * status, leaves 0 there. */
RIDODI_API uint32_t GenericVendorRead(uint32_t device, uint8_t request, uint16_t value,
                                      uint16_t index, uint32_t* size, uint8_t* data);

/* Sets the board's DAC output range. */
RIDODI_API uint32_t DACSetBoardRange(uint32_t device, uint32_t range);

/* ---- Devices by handle ----------------------------------------------------------------------- */

typedef struct RidodiDevice RidodiDevice;

/* Opens the device `setting` names (see RIDODI_DEVICE_SETTING_FORMS); NULL or
 * "" names the process's default device. A USB device is looked for on the
 * first call and found again after an unplug, as for the default device, so
 * an absent device opens and its calls return 1167. Returns 0 and sets
 * `*device`, or RIDODI_STATUS_INVALID_PARAMETER for a malformed setting (its
 * message said) and leaves `*device` NULL. Calls through a handle are traced
 * like the default device's. */
RIDODI_API uint32_t RidodiOpen(const char* setting, RidodiDevice** device);
/* Waits for a call in flight on the device, then closes it. NULL and a
 * handle closed already are ignored; a call on a closed handle returns
 * RIDODI_STATUS_INVALID_PARAMETER (handles are never reused). */
RIDODI_API void RidodiClose(RidodiDevice* device);

/* The three calls above, on the handle's device. */
RIDODI_API uint32_t RidodiWrite(RidodiDevice* device, uint8_t request, uint16_t value,
                                uint16_t index, uint32_t size, const uint8_t* data);
RIDODI_API uint32_t RidodiRead(RidodiDevice* device, uint8_t request, uint16_t value,
                               uint16_t index, uint32_t* size, uint8_t* data);
RIDODI_API uint32_t RidodiSetBoardRange(RidodiDevice* device, uint32_t range);

/* ---- Messages -------------------------------------------------------------------------------- */

/* Receives each message of the library (why no device answers, a setting
 * that is malformed, a trace that lost lines): one line of text without a
 * newline (control characters in it are escaped), valid for the call only.
 * The callback must not throw; an exception that leaves it anyway is caught
 * and dropped by the library. */
typedef void (*RidodiMessageCallback)(const char* message, void* context);

/* Registers `callback`, called with `context` for every message from then
 * on, besides standard error; NULL unregisters. It is called on the thread
 * whose call gave rise to the message, after the library let go of its
 * lock, so it may call the library; calls of it are serialised. Once this
 * function returns, the callback it replaced is no longer called, nor
 * running on another thread. */
RIDODI_API void RidodiSetMessageCallback(RidodiMessageCallback callback, void* context);

/* Whether each message is also written on standard error, as "ridodi: ..."
 * (nonzero, the default). A program that shows the messages its own way
 * (through the callback) turns this off, so they are not said twice. */
RIDODI_API void RidodiSetMessagesOnStandardError(int enabled);

/* ---- Device settings ------------------------------------------------------------------------- */

/* "sim:NAME" is a simulated device too (RIDODI_SETTING_SIM); its state lives
 * in a file shared by every process of the user that names it. */
enum { RIDODI_SETTING_NONE = 0, RIDODI_SETTING_SIM = 1, RIDODI_SETTING_USB = 2 };

typedef struct RidodiSetting {
    int kind;        /* RIDODI_SETTING_... */
    uint16_t vendor; /* USB only */
    uint16_t product;
    int has_serial; /* a serial number picks the device */
    int has_place;  /* a bus and port path picks the device */
} RidodiSetting;

/* Checks a device setting. Returns 0 and fills `*setting` (when not NULL);
 * "" names no device (RIDODI_SETTING_NONE). A malformed setting returns
 * RIDODI_STATUS_INVALID_PARAMETER and writes why into `why` (when not NULL),
 * one line, cut to `whySize` bytes with its terminating NUL. */
RIDODI_API uint32_t RidodiParseDeviceSetting(const char* text, RidodiSetting* setting, char* why,
                                             size_t whySize);

/* Checks a transfer timeout in milliseconds (1 to 600000), as
 * RIDODI_TIMEOUT_MS takes it; the same results as above. */
RIDODI_API uint32_t RidodiParseTimeout(const char* text, uint32_t* ms, char* why, size_t whySize);

/* The device the build names as its default ("" for none). */
RIDODI_API const char* RidodiBuildDefaultDevice(void);

/* The udev rule line that lets the seat's user open devices with these ids,
 * written into `line` as snprintf does: the return value is the length of
 * the whole line, which was cut when it is `size` or more. */
RIDODI_API size_t RidodiUdevRule(uint16_t vendor, uint16_t product, char* line, size_t size);

/* How to grant the seat's user access to devices with these ids, in several
 * lines without a final newline: the one-step command, the rule's file
 * (/etc/udev/rules.d/70-ridodi-vvvv-pppp.rules), the rule, and the udevadm
 * commands that load it and apply it to those ids only. Written as
 * RidodiUdevRule writes; 0 when memory ran out. */
RIDODI_API size_t RidodiUdevAdvice(uint16_t vendor, uint16_t product, char* text, size_t size);

/* The names of the user's simulators that keep their state across processes
 * (the NAME of each "sim:NAME" used so far), in alphabetical order, one a line
 * without a final newline, written as RidodiUdevRule writes; 0 when there are
 * none or memory ran out. */
RIDODI_API size_t RidodiSimulatorNames(char* text, size_t size);

/* ---- Listing attached USB devices ------------------------------------------------------------ */

typedef struct RidodiDeviceInfo {
    const char* setting; /* names exactly this device: "usb:1d50:6018@1-4.2" */
    const char* ids;     /* "1d50:6018" */
    uint16_t vendor;
    uint16_t product;
    uint8_t bus;
    const char* port_path;    /* "4.2": the ports from the root hub down; "" for a root hub */
    const char* serial;       /* NULL when it has none or it could not be read */
    int serial_unknown;       /* could not be read: the device may have one */
    const char* manufacturer; /* string descriptors, NULL when unreadable */
    const char* product_name;
    int accessible;      /* this user may open it */
    int access_denied;   /* it may not, and a udev rule would grant it */
    const char* problem; /* why it cannot be opened; "" when it can */
    /* bDeviceClass: RIDODI_USB_CLASS_HUB for a hub, which is never a ramp
     * generator; 0 when each interface tells its own. Added last, so code
     * built against the older layout reads the fields it knows. */
    uint8_t device_class;
} RidodiDeviceInfo;

#define RIDODI_USB_CLASS_HUB 0x09

typedef struct RidodiDeviceList RidodiDeviceList;

/* List only devices with `vendor` and `product`. */
#define RIDODI_LIST_MATCH_IDS 0x1u

/* The attached USB devices in the order of their sockets (bus, then ports).
 * String descriptors are read with RIDODI_TIMEOUT_MS per request. Returns
 * NULL only when the memory for the list is lacking; a system without USB
 * gives an empty list, and its reason is said. */
RIDODI_API RidodiDeviceList* RidodiListDevices(unsigned flags, uint16_t vendor, uint16_t product);
RIDODI_API size_t RidodiDeviceCount(const RidodiDeviceList* list);
/* The entry `i`, valid until the list is freed; NULL past the end. */
RIDODI_API const RidodiDeviceInfo* RidodiDeviceAt(const RidodiDeviceList* list, size_t i);
RIDODI_API void RidodiFreeDeviceList(RidodiDeviceList* list);

/* ---- Following plugging ---------------------------------------------------------------------- */

typedef struct RidodiWatch RidodiWatch;
typedef void (*RidodiPlugCallback)(void* context);

enum { RIDODI_WATCH_OFF = 0, RIDODI_WATCH_HOTPLUG = 1, RIDODI_WATCH_POLLING = 2 };

/* Calls `changed` on a thread of its own, once or more, whenever a USB device
 * arrives or leaves: through hotplug events where the platform has them
 * (unless `pollingOnly`), else by comparing the device list every second.
 * `changed` must not block nor throw. NULL when memory is lacking. */
RIDODI_API RidodiWatch* RidodiWatchDevices(RidodiPlugCallback changed, void* context,
                                           int pollingOnly);
/* RIDODI_WATCH_...: OFF when USB could not be started (its reason said). */
RIDODI_API int RidodiWatchMode(const RidodiWatch* watch);
/* Returns once `changed` is not running and is never called again. */
RIDODI_API void RidodiStopWatching(RidodiWatch* watch);

#ifdef __cplusplus
}
#endif

#endif /* RIDODI_H */
