#pragma once

#include "plot/Picture.h"

#include <string>

namespace plot {

// A standalone SVG 1.1 document, UTF-8. Texts are escaped; bytes that are not
// UTF-8 or not allowed in XML become U+FFFD, so the document always parses.
std::string Svg(const Picture& picture);

} // namespace plot
