#include "text/ConversionError.h"
