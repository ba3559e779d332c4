// The server's command tree is documented twice, in the README's table under
// "rampctl serve" and in the man page's SCPI COMMANDS section: both must name
// every header the tree answers, set and query forms alike, and no other.
#include "scpi/CommandTree.h"
#include "scpi/InstrumentCommands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Headers = std::set<std::string>;

std::string FileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each header as the documents write it: long form with the short form's
// capitals, "<n>" for a numbered node, "?" for the query form.
void TreeHeaders(const scpi::Node& node, const std::string& above, Headers& out) {
    std::string path = above;
    if (node.name[0] != '\0') {
        path += (path.empty() ? "" : ":") + std::string(node.name) + (node.numbered ? "<n>" : "");
        if (node.set.handler != nullptr)
            out.insert(path);
        if (node.query.handler != nullptr)
            out.insert(path + "?");
    }
    for (const scpi::Node& child : node.children)
        TreeHeaders(child, path, out);
}

Headers TreeHeaders() {
    const scpi::CommandTree& tree = scpi::InstrumentTree();
    Headers out;
    for (const scpi::Node& common : tree.commonCommands()) {
        if (common.set.handler != nullptr)
            out.insert("*" + std::string(common.name));
        if (common.query.handler != nullptr)
            out.insert("*" + std::string(common.name) + "?");
    }
    TreeHeaders(tree.root(), "", out);
    return out;
}

// The documents' shorthand, one entry (a table row, a man page item) at a
// time, its words already without parameters:
//   "A[:B]?"      A? and A:B?
//   "A:B|C"       A:B and A:C
//   ":C"          the previous header's parent, then C
//   "?" or "...?" every header of the entry so far, queried too
Headers Expanded(const std::vector<std::string>& words) {
    Headers entry;
    std::string previous;
    for (const std::string& word : words) {
        if (word == "?" || word == "...?") {
            Headers queried;
            for (const std::string& header : entry)
                if (!header.ends_with('?'))
                    queried.insert(header + "?");
            entry.insert(queried.begin(), queried.end());
            continue;
        }
        std::string header = word;
        if (header.starts_with(':'))
            header = previous.substr(0, previous.rfind(':')) + header;
        previous = header;
        const bool query = header.ends_with('?');
        if (query)
            header.pop_back();
        std::vector<std::string> forms;
        const std::size_t open = header.find('[');
        if (open != std::string::npos) {
            const std::size_t close = header.find(']', open);
            forms.push_back(header.substr(0, open) + header.substr(close + 1));
            forms.push_back(header.substr(0, open) + header.substr(open + 1, close - open - 1) +
                            header.substr(close + 1));
        } else {
            forms.push_back(header);
        }
        for (const std::string& form : forms) {
            const std::size_t last = form.rfind(':') == std::string::npos ? 0 : form.rfind(':') + 1;
            std::stringstream alternatives(form.substr(last));
            for (std::string name; std::getline(alternatives, name, '|');)
                entry.insert(form.substr(0, last) + name + (query ? "?" : ""));
        }
    }
    return entry;
}

// The table's rows from "*IDN?" on: its first cell's code spans, each
// header without its parameters ("`TICK <hz>`").
Headers ReadmeHeaders(const std::string& readme) {
    Headers out;
    std::size_t at = readme.find("\n| `*IDN?`");
    EXPECT_NE(at, std::string::npos) << "no command table in the README";
    std::istringstream rows(readme.substr(at + 1));
    const std::regex code("`([^`]*)`");
    for (std::string row; std::getline(rows, row) && row.starts_with("| ");) {
        const std::string cell = row.substr(2, row.find(" | ") - 2);
        std::vector<std::string> words;
        for (std::sregex_iterator m(cell.begin(), cell.end(), code), end; m != end; ++m) {
            const std::string span = (*m)[1];
            if (!span.starts_with('<'))
                words.push_back(span.substr(0, span.find(' ')));
        }
        const Headers entry = Expanded(words);
        out.insert(entry.begin(), entry.end());
    }
    return out;
}

// The man page's items: the bold line after each .TP of the section,
// parameters set in italics taken out, then the headers between commas.
Headers ManPageHeaders(const std::string& page) {
    Headers out;
    const std::size_t start = page.find("[SCPI COMMANDS]");
    EXPECT_NE(start, std::string::npos) << "no SCPI COMMANDS section";
    const std::size_t end = page.find("\n[", start + 1);
    std::istringstream lines(page.substr(start, end - start));
    const std::regex parameter(R"(\\fI[^\\]*(\\f[BR])?)");
    bool item = false;
    for (std::string line; std::getline(lines, line);) {
        if (item && line.starts_with(".B ")) {
            const std::string headers = std::regex_replace(line.substr(3), parameter, "");
            std::vector<std::string> words;
            std::stringstream split(headers);
            for (std::string word; std::getline(split, word, ',');) {
                word.erase(0, word.find_first_not_of(' '));
                word.erase(word.find_last_not_of(' ') + 1);
                if (!word.empty())
                    words.push_back(word);
            }
            const Headers entry = Expanded(words);
            out.insert(entry.begin(), entry.end());
        }
        item = line == ".TP";
    }
    return out;
}

std::string Listed(const Headers& headers) {
    std::string out;
    for (const std::string& header : headers)
        out += " " + header;
    return out;
}

void ExpectSame(const Headers& documented, const Headers& tree, const char* document) {
    Headers missing;
    Headers extra;
    for (const std::string& header : tree)
        if (!documented.contains(header))
            missing.insert(header);
    for (const std::string& header : documented)
        if (!tree.contains(header))
            extra.insert(header);
    EXPECT_TRUE(missing.empty()) << document << " leaves out:" << Listed(missing);
    EXPECT_TRUE(extra.empty()) << document << " names what the server lacks:" << Listed(extra);
}

TEST(ScpiCommandDocs, ShorthandExpands) {
    EXPECT_EQ(Expanded({"SYSTem:ERRor[:NEXT]?"}), (Headers{"SYSTem:ERRor?", "SYSTem:ERRor:NEXT?"}));
    EXPECT_EQ(Expanded({"A:B|C", "...?"}), (Headers{"A:B", "A:C", "A:B?", "A:C?"}));
    EXPECT_EQ(Expanded({"D<n>:R:B", ":UP", "?"}),
              (Headers{"D<n>:R:B", "D<n>:R:UP", "D<n>:R:B?", "D<n>:R:UP?"}));
}

TEST(ScpiCommandDocs, TheReadmeTableNamesEveryHeader) {
    ExpectSame(ReadmeHeaders(FileText(RAMPGEN_README)), TreeHeaders(), "README.md");
}

TEST(ScpiCommandDocs, TheManPageNamesEveryHeader) {
    ExpectSame(ManPageHeaders(FileText(RAMPGEN_SERVE_H2M)), TreeHeaders(), "serve.h2m");
}

} // namespace
