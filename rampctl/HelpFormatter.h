#pragma once

#include <CLI/CLI.hpp>

#include <memory>

namespace rampctl {

// rampctl's help layout: within 80 columns, "-h, --help" with a space, and
// under --help-all each command's arguments under a heading of its own, for
// help2man to make the man page's subsections of.
std::shared_ptr<CLI::Formatter> MakeHelpFormatter();

} // namespace rampctl
