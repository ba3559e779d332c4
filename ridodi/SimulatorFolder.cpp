/*
 * Finds the per-user folder of named simulators and opens or lists the files in it, refusing what
 * belongs to someone else. simulatorFolder picks a base, makes the folder if asked, then judges
 * what is really on disk; simulatorNames builds on it without making anything. openOwnFile judges
 * the file it opens but not the folder around it.
 */
#include "SimulatorFolder.h"

#include "Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ridodi {

namespace {

constexpr const char* FolderName = "ridodi-sim";

std::string systemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    if (const passwd* user = getpwuid(geteuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return {};
}

// The base the folder goes in: an absolute XDG_RUNTIME_DIR, else ~/.cache.
std::string baseFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/')
        return runtime;
    const std::string home = homeFolder();
    // An empty home has to stay empty, or the result would be "/.cache" at the root of the file
    // system.
    return home.empty() ? std::string{} : home + "/.cache";
}

// Gives the end of a sentence that callers put after the path; empty means the owner is right.
std::string ownershipProblem(const struct stat& info) {
    if (info.st_uid != geteuid())
        return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    return {};
}

} // namespace

SimulatorFolder simulatorFolder(bool make) {
    const std::string base = baseFolder();
    if (base.empty())
        return {{}, "no folder for named simulators: neither XDG_RUNTIME_DIR nor HOME is set"};
    const std::string path = base + "/" + FolderName;
    // mkdir makes one level only, so the base comes first, and a base whose own parent is missing
    // fails here.
    if (make) {
        // ~/.cache may not exist yet; its own mode is the user's business.
        if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
            return {{}, systemError("cannot make " + base, errno)};
        // An existing entry passes for now, whatever it is; the checks below judge it.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return {{}, systemError("cannot make " + path, errno)};
    }
    struct stat info {};
    // lstat sees a symbolic link as a link, which then fails the S_ISDIR test; stat would judge
    // its target instead.
    if (::lstat(path.c_str(), &info) != 0)
        return {{}, systemError(path, errno)};
    if (!S_ISDIR(info.st_mode))
        return {{}, path + " is not a folder"};
    if (auto problem = ownershipProblem(info); !problem.empty())
        return {{}, path + " " + problem};
    // Modes 0700 and 0755 pass; 0775 has S_IWGRP and is refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {{}, path + " may be written by others"};
    return {path, {}};
}

OwnFile openOwnFile(const std::string& path, int flags) {
    OwnFile file;
    // O_NONBLOCK: a FIFO planted in the file's place would otherwise hold
    // the open up for ever; it is refused below as not a regular file.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        // With O_CREAT, ENOENT means that part of the path is missing, so it counts as an error
        // and not as an absent file.
        if (errno == ENOENT && (flags & O_CREAT) == 0)
            file.absent = true;
        else if (errno == ELOOP)
            file.error = path + " is a symbolic link";
        else
            file.error = systemError(path, errno);
        return file;
    }
    file.fd = FileDescriptor(fd);
    struct stat info {};
    // The checks ask the open descriptor, so they hold for the very file handed out even if the
    // name is replaced meanwhile.
    if (::fstat(fd, &info) != 0)
        file.error = systemError(path, errno);
    else if (!S_ISREG(info.st_mode))
        file.error = path + " is not a regular file";
    else if (auto problem = ownershipProblem(info); !problem.empty())
        file.error = path + " " + problem;
    if (!file.error.empty())
        file.fd = FileDescriptor();
    return file;
}

std::vector<std::string> simulatorNames() {
    std::vector<std::string> names;
    const SimulatorFolder folder = simulatorFolder(false);
    // A missing or refused folder counts as no simulators; the reason is dropped.
    if (folder.path.empty())
        return names;
    DIR* dir = ::opendir(folder.path.c_str());
    if (dir == nullptr)
        return names;
    const std::string_view suffix = StateSuffix;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view file = entry->d_name;
        // "a.state" gives the name "a"; "a.state.new" and "a.lock" end differently and are
        // skipped.
        if (!file.ends_with(suffix))
            continue;
        const std::string_view name = file.substr(0, file.size() - suffix.size());
        struct stat info {};
        const std::string path = folder.path + "/" + std::string(file);
        if (isSimulatorName(name) && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == geteuid())
            names.emplace_back(name);
    }
    ::closedir(dir);
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace ridodi
