/* SPDX-License-Identifier: MIT */
// Spanish spoken forms in the host: the text is rewritten before the module reads it, so
// that the engine says "página doce" for "pág. 12", "uno con cincuenta euros" for
// "1,50 €" and "Felipe segundo" for "Felipe II". The forms come from
// lexicon/data/spoken_forms.txt; what needs the words around it (a number and its unit,
// a time, a date, a Roman numeral after "siglo") is read here. Every rewrite is kept with
// its written form, and every byte of the new text keeps the place in the file of what it
// came from, so tags still point at the text as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One line of the source list, as the build packs it: Windows-1252, flags as listed.
struct SpokenFormEntry {
    const char *group;
    const char *written;
    const char *spoken;
    const char *flags;
};
extern const SpokenFormEntry kSpokenForms[];
extern const size_t kSpokenFormCount;

// One rewritten stretch: bytes [start, start + length) of the new text say what bytes
// [writtenStart, writtenStart + writtenLength) of the old one wrote. Windows-1252.
struct SpokenRewrite {
    size_t start = 0, length = 0;
    size_t writtenStart = 0, writtenLength = 0;
    std::string written, spoken;
};

// How SSML's say-as asks a stretch of the text to be read.
enum class SayAs { Cardinal, Ordinal, Characters, Date, Time, Telephone, Currency };

// A stretch [start, end) of the old text that is to be read as `kind`; `format` is the
// date's field order ("dmy", "mdy", "ymd", "dm", "my", ...), empty for the usual d/m/y.
struct SpokenHint {
    size_t start = 0, end = 0;
    SayAs kind = SayAs::Cardinal;
    std::string format;
};

struct SpokenText {
    std::string text;                     // Windows-1252, codes untouched
    std::vector<uint32_t> offsets;        // for every byte of text and its end: the place in the file
    std::vector<SpokenRewrite> rewrites;  // in text order
};

// Rewrites a Windows-1252 module text. `offsets` gives the file place of every byte of
// `text` and of its end (null: the byte's own offset). Control codes, alternate and
// verbatim regions are left as they are. `hints` (sorted, not overlapping) are read as
// they say, whatever the words around them.
SpokenText applySpokenForms(const std::string &text, const std::vector<uint32_t> *offsets,
                            const std::vector<SpokenHint> &hints = {});

// The number words, Windows-1252. `gender` 'm' gives the form before a masculine noun
// ("un", "veintiún"), 'f' the feminine ("una", "doscientas"), 0 the number named alone
// ("uno"). Numbers up to 999 999 999 999.
enum class NumberForm { Alone, Masculine, Feminine };
std::string cardinalWords(unsigned long long number, NumberForm form = NumberForm::Alone);
// 1 to 100; empty beyond. `shortened`: "primer", "tercer" before a noun.
std::string ordinalWords(unsigned number, bool feminine, bool shortened = false);
