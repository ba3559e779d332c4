/*
 * Runs a program to completion for the tests and hands back its exit status and everything it
 * printed. RunProcess puts the child's standard streams on files in a TemporaryFolder, waits for
 * it, and reads the files back before the folder is deleted on return. The child gets the caller's
 * environment changes on top of the inherited variables, except those starting with RIDODI_.
 */
#include "Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace rampctl_test {

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

ProcessResult RunProcess(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const std::string& input) {
    // Files rather than pipes: nothing can block however much the child prints.
    const TemporaryFolder folder;
    // Written even for empty input, because the child opens it without O_CREAT.
    const std::string in = folder.write("stdin", input);
    const std::string out = folder.path("stdout");
    const std::string err = folder.path("stderr");

    const auto overridden = [&](std::string_view variable) {
        // The name keeps its '=', so a given PATH=x replaces PATH but not PATHEXT.
        const auto name = variable.substr(0, variable.find('=') + 1);
        for (const auto& given : environment) {
            if (given.starts_with(name))
                return true;
        }
        return false;
    };
    std::vector<std::string> env;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "RIDODI_", 7) != 0 && !overridden(*variable))
            env.emplace_back(*variable);
    }
    // Added after the filter, so a test can still set RIDODI_ variables itself.
    env.insert(env.end(), environment.begin(), environment.end());

    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // make test-windows runs the same tests against rampctl.exe under wine.
    if (const char* other = std::getenv("RAMPCTL_UNDER_TEST");
        other != nullptr && *other != '\0' && !arguments.empty() && arguments[0] == RAMPCTL_PATH)
        argv[0] = const_cast<char*>(other);
    argv.push_back(nullptr);
    // Filled only once env is complete: growing env would move its strings and leave these
    // pointers dangling.
    std::vector<char*> envp;
    for (const auto& variable : env)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // The error is the return value, not errno.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(failed));
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
    }
    // -1 stands for a child that did not exit normally, such as one killed by a signal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
}

std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

TemporaryFolder::TemporaryFolder() {
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "rampctl-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // With an error code remove_all reports failures there instead of throwing from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryFolder::write(const std::string& name, const std::string& text) const {
    std::string file = path(name);
    // The temporary stream closes at the end of this statement, so the text is flushed before the
    // path is returned.
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

} // namespace rampctl_test
