/* SPDX-License-Identifier: MIT */
// The module's input when it is not held whole: a text of any length is read from its file
// a piece at a time, converted piece by piece as the whole would be, and kept only as a
// few pages, so that the program's memory does not grow with the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "cli_text.h"

// The Windows-1252 bytes the module reads and, for each, its offset in the user's file,
// one page at a time. Reading the page that is at hand costs a comparison.
class TextView {
public:
    static constexpr size_t npos = std::string::npos;
    virtual ~TextView() = default;

    size_t size() const { return size_; }
    // A byte of the text; '\0' past its end.
    char operator[](size_t at) { return at - first_ < count_ ? data_[at - first_] : byteAt(at); }
    // The offset in the file of the character that byte `at` came from; the file's size for
    // the text's end and beyond.
    uint32_t offset(size_t at);
    size_t find(char c, size_t from);
    void copy(size_t from, size_t count, char *out);

protected:
    // Makes the page that holds `at` (below size()) the one at hand.
    virtual void load(size_t at) = 0;
    void setPage(const char *data, const uint32_t *offsets, size_t first, size_t count) {
        data_ = data;
        offsets_ = offsets;
        first_ = first;
        count_ = count;
    }
    size_t size_ = 0;
    uint32_t endOffset_ = 0;

private:
    char byteAt(size_t at);
    const char *data_ = nullptr;
    const uint32_t *offsets_ = nullptr;
    size_t first_ = 0, count_ = 0;
};

// A file read twice or more: once whole by scan(), which cuts it into pieces, converts
// them and reports the conversion's warnings and problems; after that any byte of the text
// is at hand, its piece converted again when it is not among the pages kept.
class StreamedText : public TextView {
public:
    // `file` stays open and is read with seeks; its bytes are the file from offset 0. A piece
    // is cut at the last safe place once `pieceBytes` have been read. The pages converted are
    // kept up to `pageMemory` bytes of text and offsets: a text that fits is converted once,
    // a longer one again for every pass.
    StreamedText(FILE *file, InputEncoding encoding, Unmappable policy, bool escNotation, size_t pieceBytes = 65536,
                 size_t pageMemory = size_t(32) << 20);

    // `report` is given the warnings and problems of each piece as it is converted (and
    // may take them). False, with errno set or 0, when the file could not be read.
    using Report = std::function<void(std::vector<TextProblem> &warnings, std::vector<TextProblem> &problems)>;
    bool scan(const Report &report);
    // Reads `count` bytes of the file from `at` into `out`; false when it cannot.
    bool readFile(uint64_t at, size_t count, std::string &out);
    InputEncoding encoding() const { return encoding_; }
    // Whether a piece read again was not what the first pass read (the file changed, or
    // could not be read again); its text then stands as blanks.
    bool changed() const { return changed_; }

protected:
    void load(size_t at) override;

private:
    struct Piece {
        uint32_t fileStart;
        size_t textStart;
    };
    struct Page {
        size_t piece = 0;
        std::string text;
        std::vector<uint32_t> offsets;
    };
    // Converts a piece into `page`; false, when the piece is not `last`, if a notation may
    // cross its end.
    bool convert(size_t piece, const std::string &bytes, bool last, PieceState &state, Page &page,
                 std::vector<TextProblem> &problems, std::vector<TextProblem> &warnings);

    FILE *file_;
    InputEncoding encoding_;
    Unmappable policy_;
    bool escNotation_;
    size_t pieceBytes_;
    size_t pageMemory_;
    std::vector<Piece> pieces_;   // in file order, and the end of both after the last
    // Keeps a converted page (taken from `page`), letting go of those used longest ago.
    Page &keep(Page &page);
    std::list<Page> pages_;                         // the one used last first
    std::vector<std::list<Page>::iterator> kept_;   // by piece; pages_.end() when not kept
    size_t keptMemory_ = 0;
    bool changed_ = false;
};

// Lines and columns of offsets in a streamed text's file, found as linesAndColumns finds
// them, reading the file forward once. The drops come in text order but for a long word's,
// which comes after the drops inside the word: the place of the word open at a drop is kept.
class FilePlaces {
public:
    explicit FilePlaces(StreamedText &text);
    // The place of text byte `at`'s character; `openWord` is the start of the word open at
    // that byte, or npos.
    std::pair<int, int> place(size_t at, size_t openWord);

private:
    std::pair<int, int> placeOfOffset(uint32_t offset);
    StreamedText &text_;
    std::string block_;
    uint64_t blockStart_ = 0;
    uint64_t at_ = 0;
    int line_ = 1, column_ = 1;
    size_t savedWord_ = TextView::npos;
    std::pair<int, int> savedPlace_{1, 1};
};

// A temporary file, deleted when closed, or null (errno set) when none can be made.
FILE *temporaryFile();
// Copies what `stream` gives, up to its end, into `spool` (standard input, which may not be
// read twice); false with `why` when it cannot.
bool spoolInto(FILE *stream, FILE *spool, std::string &why);
