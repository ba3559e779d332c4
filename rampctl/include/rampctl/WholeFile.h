#pragma once

#include <string>
#include <sys/types.h>

namespace rampctl {

// Writes `text` to `path` whole or not at all: into a file beside it, synced,
// then renamed over it, so a reader never sees half a file and a write that
// fails part-way (a full disk, a file size limit) leaves the old file as it
// was. `mode` is the new file's; by default that of any file created here
// (0666 less the umask). Returns "" on success, else why it failed.
std::string WriteWholeFile(const std::string& path, const std::string& text, mode_t mode);
std::string WriteWholeFile(const std::string& path, const std::string& text);

} // namespace rampctl
