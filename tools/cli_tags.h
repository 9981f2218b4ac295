// SPDX-License-Identifier: MIT
// How the module reads a name=value tag (ESC backslash), for the host's own readers of the
// text: the drop warnings, the chunk-end reasons and the spoken forms.
#pragma once

#include <cstddef>

// Where the tag whose ESC stands at `at` ends: spacing before its name may hold line ends,
// and its rest ends at the closing backslash (taken in), or, left unclosed, at the end of
// its line or at the next ESC, where text starts again. Works on a std::string and on the
// streamed text alike.
template <class Text>
size_t tagEnd(Text &text, size_t at) {
    size_t n = text.size(), rest = at + 2;
    while (rest < n && (text[rest] == '\n' || text[rest] == ' ' || text[rest] == '\xA0' ||
                        (text[rest] == '\r' && rest + 1 < n && text[rest + 1] == '\n')))
        rest++;
    size_t close = rest;
    while (close < n && text[close] != '\\' && text[close] != '\n' && text[close] != '\x1B') close++;
    if (close >= n) return n;
    if (text[close] == '\\') return close + 1;
    return close > rest && text[close] == '\n' && text[close - 1] == '\r' ? close - 1 : close;
}
