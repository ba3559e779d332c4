/* A program built against the installed ridodi.h and libridodi.so, as a
 * third party would: checks it runs against the library of its header's
 * version, then reads the simulated device's status of DAC 0. */
#include <ridodi.h>
#include <stdio.h>

int main(void) {
    if (RidodiVersion() != RIDODI_VERSION) {
        printf("library version %x, header version %x\n", (unsigned)RidodiVersion(),
               (unsigned)RIDODI_VERSION);
        return 1;
    }
    uint8_t data[22];
    uint32_t size = sizeof data;
    uint32_t status = GenericVendorRead(DeviceSelector, 0xC6, 0, 0, &size, data);
    printf("status %u, %u bytes\n", (unsigned)status, (unsigned)size);
    return status == 0 && size == 16 ? 0 : 1;
}
