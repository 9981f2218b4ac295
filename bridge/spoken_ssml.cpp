// SPDX-License-Identifier: MIT
#include "spoken_ssml.h"

#include <algorithm>

#include "code_pages.h"
#include "ssml_out.h"

namespace {

std::vector<std::string> split(const std::string &text, const std::string &by) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(by, start)) != std::string::npos; start = at + by.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

std::string withSpokenAliases(const DecodedChunk &decoded, size_t from, size_t to,
                              const std::vector<SpokenRewrite> &rewrites) {
    std::string out;
    to = std::min(to, decoded.utf8.size());
    size_t plain = from;
    auto inputAt = [&](size_t k) { return k < decoded.inputOf.size() ? decoded.inputOf[k] : -1L; };
    for (size_t k = from; k < to;) {
        long input = inputAt(k);
        auto found = std::upper_bound(rewrites.begin(), rewrites.end(), input,
                                      [](long at, const SpokenRewrite &rewrite) { return at < long(rewrite.start); });
        if (input < 0 || found == rewrites.begin()) {
            k++;
            continue;
        }
        const SpokenRewrite &rewrite = *--found;
        long first = long(rewrite.start), last = long(rewrite.start + rewrite.length) - 1;
        // Only a rewrite seen from its first byte to its last gets its element.
        size_t end = k;
        while (end < to && inputAt(end) >= first && inputAt(end) <= last) end++;
        if (input != first || inputAt(end - 1) != last) {
            k = end > k ? end : k + 1;
            continue;
        }
        // espeak-ng reads a full stop that ends the document right after a <sub> as the
        // word "punto"; inside the element it ends the sentence as it should.
        std::string point;
        if (end < to && decoded.utf8[end] == '.' &&
            decoded.utf8.find_first_not_of(" ", end + 1) == std::string::npos)
            point = ".", end++;
        out += xmlEscaped(decoded.utf8.substr(plain, k - plain));
        std::vector<std::string> said = split(utf8FromWindows1252(rewrite.spoken), ", ");
        std::vector<std::string> written = split(utf8FromWindows1252(rewrite.written), " ");
        if (said.size() < 2 || said.size() != written.size()) said = {utf8FromWindows1252(rewrite.spoken)}, written = {utf8FromWindows1252(rewrite.written)};
        // espeak-ng makes no pause at a comma inside an alias: a telephone number said in
        // groups becomes one element per group, with the commas between them.
        for (size_t g = 0; g < said.size(); ++g) {
            std::string tail = g + 1 == said.size() ? point : "";
            out += std::string(g ? ", " : "") + "<sub alias=\"" + xmlEscaped(said[g] + tail) + "\">" +
                   xmlEscaped(written[g] + tail) + "</sub>";
        }
        plain = k = end;
    }
    return out + xmlEscaped(decoded.utf8.substr(plain, to - plain));
}
