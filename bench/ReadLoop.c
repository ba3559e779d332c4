/* The C side of the Python read benchmark (python_read.py): `calls` reads of
 * `length` bytes through a handle of libridodi.so in one call, so that the
 * caller's way of calling it costs nothing per read. */
#include "ridodi.h"

#include <time.h>

static uint64_t NowNs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

/* The time the reads took in nanoseconds, or 0 when one failed. */
uint64_t ReadLoopNs(const char* setting, uint32_t length, uint64_t calls) {
    RidodiDevice* device = NULL;
    if (RidodiOpen(setting, &device) != 0)
        return 0;
    uint8_t buffer[0x100];
    if (length > sizeof buffer)
        length = sizeof buffer;
    uint32_t failed = 0;
    const uint64_t start = NowNs();
    for (uint64_t i = 0; i < calls; ++i) {
        uint32_t size = length;
        failed |= RidodiRead(device, 0xC6, 0, 0, &size, buffer);
    }
    const uint64_t elapsed = NowNs() - start;
    RidodiClose(device);
    return failed != 0 ? 0 : elapsed;
}
