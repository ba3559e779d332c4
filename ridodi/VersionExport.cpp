#include "ridodi.h"

// The version this library was built as, whatever header the caller saw.
uint32_t RidodiVersion(void) {
    return RIDODI_VERSION;
}
