#include "device/StatusText.h"
