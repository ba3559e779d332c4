/* The library calls of bench/script_compare.py's 10,000-line script, made by
 * a bare C loop: what rampctl -f adds per line is measured against it. Each
 * round of five lines is a ramp, a start, a stop, a tick and a read. */
#include "ridodi.h"

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 2000;
    static const uint8_t ramp[9] = {0x00, 0x00, 0xD0, 0x07, 0x88, 0x13, 0x64, 0x00, 0x1E};
    uint8_t buffer[22];
    for (int i = 0; i < rounds; ++i) {
        uint32_t size = sizeof buffer;
        if (GenericVendorWrite(DeviceSelector, 0xC6, 0x0001, 1, sizeof ramp, ramp) != 0 ||
            GenericVendorWrite(DeviceSelector, 0xC6, 0x0001, 0, 0, NULL) != 0 ||
            GenericVendorWrite(DeviceSelector, 0xC6, 0x0002, 0, 0, NULL) != 0 ||
            GenericVendorWrite(DeviceSelector, 0xC6, 0x8000, 1600, 0, NULL) != 0 ||
            GenericVendorRead(DeviceSelector, 0xC6, 0, 2, &size, buffer) != 0) {
            fputs("a call failed\n", stderr);
            return 1;
        }
        /* rampctl prints each read; so does this loop, in the same form. */
        for (uint32_t j = 0; j < size; ++j)
            printf(j == 0 ? "%02X" : " %02X", buffer[j]);
        putchar('\n');
    }
    return 0;
}
