/* The device library's C interface: three calls, each one synchronous USB
 * vendor control transfer (or the board-range setting), each returning a
 * status code that is 0 on success or a Windows system error code. */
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

#ifdef __cplusplus
}
#endif

#endif /* RIDODI_H */
