/*
 * Splits a script line from left to right; quoted and bare pieces that touch join into one word,
 * so a"b c"d gives ab cd, and a pair of quotes with nothing between gives an empty word.
 */
#include "ScriptWords.h"

#include <algorithm>

namespace rampctl {

// Plain byte tests: the line is ASCII where it matters, and a locale's idea
// of space is not a script's.
std::vector<std::string> ScriptWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i == n)
            break;
        std::string word;
        while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            const char quote = line[i];
            if (quote == '"' || quote == '\'') {
                const std::size_t end = line.find(quote, i + 1);
                if (end != std::string::npos) {
                    word.append(line, i + 1, end - i - 1);
                    i = end + 1;
                    continue;
                }
            }
            const std::size_t start = i;
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '"' && line[i] != '\'')
                ++i;
            // A quote without its partner is an ordinary character. The loop above stops on it at
            // once, so one byte is taken regardless; otherwise the scan would stay there forever.
            // So it's remains one word.
            word.append(line, start, std::max<std::size_t>(i - start, 1));
            i = std::max(i, start + 1);
        }
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace rampctl
