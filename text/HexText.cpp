#include "text/HexText.h"
