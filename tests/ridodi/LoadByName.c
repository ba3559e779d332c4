/* A program that knows no header: it loads ridodi.dll by name and finds
 * the three device calls by their names. Run
 * with RIDODI_DEVICE=sim; exits 0 when every call answered as it should. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

typedef uint32_t (*VendorWrite)(uint32_t, uint8_t, uint16_t, uint16_t, uint32_t, const uint8_t*);
typedef uint32_t (*VendorRead)(uint32_t, uint8_t, uint16_t, uint16_t, uint32_t*, uint8_t*);
typedef uint32_t (*SetBoardRange)(uint32_t, uint32_t);

int main(void) {
    HMODULE library = LoadLibraryA("ridodi.dll");
    if (library == NULL) {
        printf("LoadLibrary: error %lu\n", (unsigned long)GetLastError());
        return 1;
    }
    /* Through void (*)(void), the type GCC takes as any function's. */
    VendorWrite write = (VendorWrite)(void (*)(void))GetProcAddress(library, "GenericVendorWrite");
    VendorRead read = (VendorRead)(void (*)(void))GetProcAddress(library, "GenericVendorRead");
    SetBoardRange range =
        (SetBoardRange)(void (*)(void))GetProcAddress(library, "DACSetBoardRange");
    if (write == NULL || read == NULL || range == NULL) {
        printf("GetProcAddress: a function is missing\n");
        return 1;
    }
    const uint32_t device = 0xFFFFFFFDu;
    const uint8_t ramp[9] = {0x00, 0x00, 0x87, 0x13, 0x88,
                             0x13, 0x64, 0x00, 0x1E}; /* the default ramp */
    uint8_t buffer[22] = {0};
    uint32_t size = sizeof buffer;
    const uint32_t ranged = range(device, 0);
    const uint32_t written = write(device, 0xC6, 0x0000, 2, sizeof ramp, ramp);
    const uint32_t got = read(device, 0xC6, 0x0000, 2, &size, buffer);
    const uint32_t refused = write(0, 0xC6, 0x0001, 0, 0, NULL);
    printf("DACSetBoardRange %lu, GenericVendorWrite %lu, GenericVendorRead %lu (%lu bytes), "
           "wrong selector %lu\n",
           (unsigned long)ranged, (unsigned long)written, (unsigned long)got, (unsigned long)size,
           (unsigned long)refused);
    FreeLibrary(library);
    return ranged == 0 && written == 0 && got == 0 && size == 16 &&
                   memcmp(buffer + 2, ramp, sizeof ramp) == 0 && refused == 87
               ? 0
               : 1;
}
