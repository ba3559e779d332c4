#pragma once

// The ramp generator's command tree; README's "rampctl serve" section and
// rampctl/serve.h2m document it.

#include "scpi/CommandTree.h"

namespace scpi {

const CommandTree& InstrumentTree();

} // namespace scpi
