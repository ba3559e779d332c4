/*
 * Writes text lines and remembers the first failure on standard output in one shared variable,
 * which FinishOutput, called after the last line, turns into a nonzero status.
 */
#include "rampctl/Output.h"

#include <cerrno>
#include <cstring>

namespace rampctl {

namespace {
// Why standard output first failed; 0 while it has not.
int outputError = 0;
} // namespace

void PrintLine(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    if (std::fflush(stream) != 0 && stream == stdout && outputError == 0)
        outputError = errno;
}

int FinishOutput(int status) {
    if (std::fflush(stdout) != 0 && outputError == 0)
        outputError = errno;
    // The stream's error flag outlives the write that set it, whose errno is gone by now.
    if (outputError == 0 && std::ferror(stdout))
        outputError = EIO;
    if (outputError == 0)
        return status;
    std::fprintf(stderr, "rampctl: cannot write standard output: %s\n", std::strerror(outputError));
    return status == 0 ? 1 : status;
}

} // namespace rampctl
