#include "device/Send.h"
