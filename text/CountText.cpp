#include "text/CountText.h"
