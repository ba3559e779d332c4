#include "device/RampCommands.h"
