#include "text/ParseInteger.h"
