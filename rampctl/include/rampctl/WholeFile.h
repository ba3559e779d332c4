#pragma once

#include <string>
#ifndef _WIN32
#include <sys/types.h>
#endif

namespace rampctl {

// Writes `text` to `path` whole or not at all: into a file beside it, synced,
// then renamed over it, so a reader never sees half a file and a write that
// fails part-way (a full disk, a file size limit) leaves the old file as it
// was. The bytes are written as they are, no CR added on any system.
// `mode` is the new file's; by default that of any file created here (0666
// less the umask). Returns "" on success, else why it failed.
std::string WriteWholeFile(const std::string& path, const std::string& text);
#ifndef _WIN32
std::string WriteWholeFile(const std::string& path, const std::string& text, mode_t mode);
#endif

} // namespace rampctl
