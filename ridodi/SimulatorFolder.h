#pragma once

#include "FileDescriptor.h"

#include <string>
#include <vector>

namespace ridodi {

// The folder where the user's named simulators keep their files:
// $XDG_RUNTIME_DIR/ridodi-sim, else ~/.cache/ridodi-sim. `error` tells why
// there is none.
struct SimulatorFolder {
    std::string path;
    std::string error;
};
// Makes the folder (mode 0700) when `make` and it is missing. A folder that
// is a symbolic link, belongs to another user or others may write into is
// refused: whoever could swap its files could feed every simulator.
SimulatorFolder simulatorFolder(bool make);

// Opens `path` without following a symbolic link at its end; it must be a
// regular file of this user. `absent` is set when it does not exist (and
// O_CREAT was not given), else `error` says what is wrong.
struct OwnFile {
    FileDescriptor fd;
    bool absent = false;
    std::string error;
};
OwnFile openOwnFile(const std::string& path, int flags);

// The names of the simulators with a state file of this user in the folder, sorted.
std::vector<std::string> simulatorNames();

inline constexpr const char* StateSuffix = ".state";
inline constexpr const char* LockSuffix = ".lock";
inline constexpr const char* NewStateSuffix = ".state.new";

} // namespace ridodi
