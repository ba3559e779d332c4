#include "device/RidodiLibrary.h"
