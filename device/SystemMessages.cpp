#include "device/SystemMessages.h"
