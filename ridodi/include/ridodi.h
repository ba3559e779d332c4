/* The device library's C interface: three calls, each one synchronous USB
 * vendor control transfer (or the board-range setting), each returning a
 * status code that is 0 on success or a Windows system error code; and a
 * callback that hears the library's messages. */
#ifndef RIDODI_H
#define RIDODI_H

#include <stdint.h>

#if defined(_WIN32)
#define RIDODI_API __declspec(dllimport)
#elif defined(RIDODI_BUILDING)
#define RIDODI_API __attribute__((visibility("default")))
#else
#define RIDODI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The only device selector the program passes: -3 as a signed number. */
static const uint32_t DeviceSelector = 0xFFFFFFFDu;

/* Host-to-device vendor request carrying `size` bytes from `data`.
 * No payload: data NULL and size 0. */
RIDODI_API uint32_t GenericVendorWrite(uint32_t device, uint8_t request, uint16_t value,
                                       uint16_t index, uint32_t size, const uint8_t* data);

/* Device-to-host vendor request. `*size` holds the buffer's capacity on entry
 * and the number of bytes received on return. */
RIDODI_API uint32_t GenericVendorRead(uint32_t device, uint8_t request, uint16_t value,
                                      uint16_t index, uint32_t* size, uint8_t* data);

/* Sets the board's DAC output range. */
RIDODI_API uint32_t DACSetBoardRange(uint32_t device, uint32_t range);

/* Receives each message of the library (why no device answers, a setting
 * that is malformed, a trace that lost lines): one line of text without a
 * newline, valid for the call only. */
typedef void (*RidodiMessageCallback)(const char* message, void* context);

/* Registers `callback`, called with `context` for every message from then
 * on, besides standard error; NULL unregisters. It is called on the thread
 * whose call gave rise to the message, after the library let go of its
 * lock, so it may call the library; calls of it are serialised. Once this
 * function returns, the callback it replaced is no longer called, nor
 * running on another thread. */
RIDODI_API void RidodiSetMessageCallback(RidodiMessageCallback callback, void* context);

#ifdef __cplusplus
}
#endif

#endif /* RIDODI_H */
