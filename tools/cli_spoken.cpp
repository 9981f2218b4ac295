// SPDX-License-Identifier: MIT
#include "cli_spoken.h"

#include <algorithm>

#include "code_pages.h"

// Decides whether spoken forms apply and lists the rewritten words that a span of the input holds.
// An explicit choice, 0 or 1, wins; -1 falls back on whether SSML, speech or a page is asked for.
// The list starts from a binary search, so the rewrites must be sorted by their start.
bool spokenFormsWanted(const CliOptions &options) {
    if (options.spoken >= 0) return options.spoken == 1;
    return options.ssmlOutput || !options.speakPath.empty() || !options.htmlPath.empty();
}

std::vector<SpokenWord> spokenWordsIn(const std::vector<SpokenRewrite> &rewrites, int32_t inStart, int32_t inLength,
                                      const std::vector<uint32_t> *fileOffsets) {
    std::vector<SpokenWord> words;
    size_t from = size_t(std::max(0, inStart)), to = from + size_t(std::max(0, inLength));
    auto first = std::lower_bound(rewrites.begin(), rewrites.end(), from,
                                  [](const SpokenRewrite &rewrite, size_t at) { return rewrite.start < at; });
    for (auto it = first; it != rewrites.end() && it->start < to; ++it) {
        SpokenWord word;
        word.written = utf8FromWindows1252(it->written);
        word.spoken = utf8FromWindows1252(it->spoken);
        word.inStart = int32_t(it->start);
        word.inLength = int32_t(it->length);
        word.fileStart = word.inStart;
        word.fileLength = word.inLength;
        // The offset behind the rewrite is needed too, so both ends must lie inside the table;
        // otherwise the input's positions stand in.
        if (fileOffsets != nullptr && it->start + it->length < fileOffsets->size()) {
            word.fileStart = int32_t((*fileOffsets)[it->start]);
            word.fileLength = int32_t((*fileOffsets)[it->start + it->length]) - word.fileStart;
        }
        words.push_back(word);
    }
    return words;
}
