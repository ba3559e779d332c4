// The framer against a model written another way, over the whole input at
// once, with blocks skipped by their announced length. Properties: however
// TCP cuts the bytes, the framer gives the model's messages; every block the
// model finds lies wholly inside its message (so no block byte is ever taken
// for a command, nor a command byte for block data); a header announcing
// more than the bound stops the framing there and nowhere else; no kept
// message is longer than the bound.
#include "FuzzInput.h"
#include "scpi/MessageFramer.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

struct Model {
    std::string text;
    bool overrun = false;
    bool oversize = false;
    // Where each block starts in the message, and its bytes with "#<n><length>".
    std::vector<std::pair<std::size_t, std::size_t>> blocks;
};

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

std::vector<Model> Frame(std::string_view in, std::size_t max) {
    std::vector<Model> out;
    std::size_t i = 0;
    bool afterCr = false;
    while (i < in.size()) {
        if (afterCr) {
            afterCr = false;
            if (in[i] == '\n') {
                ++i;
                continue;
            }
        }
        Model m;
        std::size_t length = 0;
        const auto keep = [&](std::string_view bytes) {
            length += bytes.size();
            if (length <= max)
                m.text.append(bytes);
        };
        enum { Before, Header, Parameters } part = Before;
        bool ended = false;
        while (i < in.size() && !ended) {
            const char c = in[i];
            if (c == '\n' || c == '\r') {
                afterCr = c == '\r';
                ++i;
                ended = true;
            } else if (c == '"' || c == '\'') {
                std::size_t j = i + 1;
                while (j < in.size() && in[j] != c && in[j] != '\n' && in[j] != '\r')
                    ++j;
                const bool closed = j < in.size() && in[j] == c;
                keep(in.substr(i, j - i + (closed ? 1 : 0)));
                i = j + (closed ? 1 : 0);
            } else if (c == ';') {
                part = Before;
                keep(in.substr(i++, 1));
            } else if (c == ' ' || c == '\t') {
                if (part == Header)
                    part = Parameters;
                keep(in.substr(i++, 1));
            } else if (part != Parameters) {
                part = Header;
                keep(in.substr(i++, 1));
            } else if (c == '#') {
                if (i + 1 == in.size())
                    return out; // unfinished
                if (in[i + 1] < '1' || in[i + 1] > '9') {
                    keep(in.substr(i++, 1));
                    continue;
                }
                const std::size_t digits = static_cast<std::size_t>(in[i + 1] - '0');
                std::size_t k = 0;
                std::size_t announced = 0;
                while (k < digits && i + 2 + k < in.size() && Digit(in[i + 2 + k]))
                    announced = announced * 10 + static_cast<std::size_t>(in[i + 2 + k++] - '0');
                if (k < digits) {
                    if (i + 2 + k == in.size())
                        return out;            // unfinished
                    keep(in.substr(i, 2 + k)); // plain text after all
                    i += 2 + k;
                    continue;
                }
                const std::size_t whole = 2 + digits + announced;
                if (length + whole > max) {
                    Model stop;
                    stop.overrun = stop.oversize = true;
                    out.push_back(stop);
                    return out;
                }
                if (i + whole > in.size())
                    return out; // unfinished
                m.blocks.push_back({length, whole});
                keep(in.substr(i, whole));
                i += whole;
            } else {
                keep(in.substr(i++, 1));
            }
        }
        if (!ended)
            return out;
        m.overrun = length > max;
        if (m.overrun)
            m.text.clear();
        out.push_back(std::move(m));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::size_t max = 8 + std::size_t{input.u8()} * 4;
    std::uint32_t cuts = input.u16() | 1u;
    const auto rest = input.take(size);
    const std::string_view bytes(reinterpret_cast<const char*>(rest.data()), rest.size());

    scpi::MessageFramer whole(max);
    std::vector<scpi::FramedMessage> all;
    whole.Feed(bytes, all);
    scpi::MessageFramer pieces(max);
    std::vector<scpi::FramedMessage> cut;
    for (std::size_t i = 0; i < bytes.size();) {
        cuts = cuts * 1103515245u + 12345u; // the reads TCP might give
        const std::size_t n = 1 + (cuts >> 16) % 64;
        pieces.Feed(bytes.substr(i, n), cut);
        i += n;
    }

    const std::vector<Model> model = Frame(bytes, max);
    require(all.size() == model.size());
    require(cut.size() == model.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
        require(all[i].text == model[i].text && cut[i].text == model[i].text);
        require(all[i].overrun == model[i].overrun && cut[i].overrun == model[i].overrun);
        require(all[i].oversizeBlock == model[i].oversize);
        require(cut[i].oversizeBlock == model[i].oversize);
        require(all[i].text.size() <= max);
        // Only the last message may stop the framing.
        require(!model[i].oversize || i + 1 == model.size());
        if (model[i].overrun)
            continue;
        for (const auto& [at, length] : model[i].blocks) {
            require(at + length <= all[i].text.size());
            require(all[i].text[at] == '#');
        }
    }
    require(whole.Stopped() == (!model.empty() && model.back().oversize));
    return 0;
}
