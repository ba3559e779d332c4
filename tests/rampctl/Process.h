#pragma once

// Runs a program as a whole process, the way a shell script would call it,
// and collects what it printed and how it ended.

#include <string>
#include <vector>

namespace rampctl_test {

struct ProcessResult {
    int exitStatus = -1; // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// `program` is looked up in PATH when it holds no slash. The environment is
// this process's without any RIDODI_ variable, with `environment`
// ("NAME=value" each) added or put in place of the inherited value. `input` is the process's
// standard input.
ProcessResult RunProcess(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {},
                         const std::string& input = {});

// The lines of a text file; none when it does not exist.
std::vector<std::string> FileLines(const std::string& path);

// A folder of its own under the system's temporary folder, removed with its files.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::string path(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

} // namespace rampctl_test
