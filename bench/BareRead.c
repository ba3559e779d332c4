/* The least a program can do to read the status bytes: one GenericVendorRead
 * through libridodi.so, printed as hex. rampctl's whole-process cost is
 * measured against it (process_compare.py). */
#include "ridodi.h"

#include <stdio.h>

int main(void) {
    uint8_t buffer[22];
    uint32_t size = sizeof buffer;
    const uint32_t status = GenericVendorRead(DeviceSelector, 0xC6, 0, 0, &size, buffer);
    if (status != 0) {
        fprintf(stderr, "%u\n", (unsigned)status);
        return 1;
    }
    for (uint32_t i = 0; i < size; ++i)
        printf(i == 0 ? "%02X" : " %02X", buffer[i]);
    putchar('\n');
    return 0;
}
