// SPDX-License-Identifier: MIT
#include "cli_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// Bytes read at a time.
constexpr size_t kPieceBytes = 65536;
// A text byte carries a four-byte file offset, so 1,000 bytes of text count as 5,000 against the
// page limit.
size_t memoryOf(const std::string &text) { return text.size() * (1 + sizeof(uint32_t)); }

bool seekTo(FILE *file, uint64_t at) {
#if defined(_WIN32)
    return _fseeki64(file, static_cast<__int64>(at), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(at), SEEK_SET) == 0;
#endif
}

}  // namespace

uint32_t TextView::offset(size_t at) {
    if (at >= size_) return endOffset_;
    // The subtraction is unsigned: a position before the page wraps to a huge number, so this one
    // comparison catches a miss on either side.
    if (at - first_ >= count_) load(at);
    return offsets_[at - first_];
}

char TextView::byteAt(size_t at) {
    if (at >= size_) return '\0';
    load(at);
    return data_[at - first_];
}

size_t TextView::find(char c, size_t from) {
    while (from < size_) {
        if (from - first_ >= count_) load(from);
        const char *start = data_ + (from - first_);
        const void *found = std::memchr(start, c, count_ - (from - first_));
        if (found != nullptr) return from + size_t(static_cast<const char *>(found) - start);
        from = first_ + count_;
    }
    return npos;
}

void TextView::copy(size_t from, size_t count, char *out) {
    while (count > 0) {
        if (from - first_ >= count_) load(from);
        size_t n = std::min(count, count_ - (from - first_));
        std::memcpy(out, data_ + (from - first_), n);
        out += n;
        from += n;
        count -= n;
    }
}

StreamedText::StreamedText(FILE *file, InputEncoding encoding, Unmappable policy, bool escNotation, size_t pieceBytes,
                           size_t pageMemory)
    : file_(file), encoding_(encoding), policy_(policy), escNotation_(escNotation), pieceBytes_(pieceBytes),
      pageMemory_(pageMemory) {}

// A short read at the end of the file still succeeds, with `out` cut to what came, so callers
// compare its size where that matters.
bool StreamedText::readFile(uint64_t at, size_t count, std::string &out) {
    out.resize(count);
    if (!seekTo(file_, at)) return false;
    size_t got = std::fread(&out[0], 1, count, file_);
    out.resize(got);
    return !std::ferror(file_);
}

bool StreamedText::convert(size_t piece, const std::string &bytes, bool last, PieceState &state, Page &page,
                           std::vector<TextProblem> &problems, std::vector<TextProblem> &warnings) {
    page.piece = piece;
    page.text.clear();
    page.offsets.clear();
    uint32_t base = pieces_[piece].fileStart;
    convertPiece(bytes, base, piece == 0, encoding_, policy_, state, page.text, problems, warnings, &page.offsets);
    // By now `state` and both lists have changed, so the caller has to restore them before it
    // tries a later cut.
    if (escNotation_ && !last && escNotationMayGoOn(page.text)) return false;
    if (escNotation_) {
        // expandEscNotation takes the last offset as the text's end and carries it over, so an end
        // offset is lent to it and removed again afterwards.
        page.offsets.push_back(base + uint32_t(bytes.size()));
        page.text = expandEscNotation(page.text, &page.offsets);
        page.offsets.pop_back();
    }
    return true;
}

// Each round takes one piece off the front of `pending`, converts it and records where it starts
// in the file and in the text. load() later relies on those records to convert the same bytes
// again, so a start must be pushed before size_ and fileAt move on.
bool StreamedText::scan(const Report &report) {
    pieces_.clear();
    pages_.clear();
    kept_.clear();
    keptMemory_ = 0;
    size_ = 0;
    // The view may still point into pages that were just freed; a count of 0 makes the next access
    // load anew.
    setPage(nullptr, nullptr, 0, 0);
    errno = 0;
    if (!seekTo(file_, 0)) return false;
    std::string pending, piece;
    std::vector<char> block(pieceBytes_);
    uint64_t fileAt = 0;
    PieceState state;
    std::vector<TextProblem> problems, warnings;
    Page page;
    bool ended = false;
    while (!ended || !pending.empty()) {
        size_t searched = 0;
        size_t cut = 0;
        // Read until a piece is whole: a safe cut past the piece's length, or the end.
        for (;;) {
            if (pending.size() >= pieceBytes_ && (cut = safeCut(pending, searched, encoding_)) != 0) {
                // A cut inside a notation is no cut: a later one is looked for.
                PieceState before = state;
                piece.assign(pending, 0, cut);
                pieces_.push_back({uint32_t(fileAt), size_});
                if (convert(pieces_.size() - 1, piece, false, state, page, problems, warnings)) break;
                pieces_.pop_back();
                // The failed attempt had moved the line and column on; without this the next
                // attempt would count the same bytes twice.
                state = before;
                problems.clear();
                warnings.clear();
            }
            if (ended) {
                cut = pending.size();
                piece = pending;
                pieces_.push_back({uint32_t(fileAt), size_});
                convert(pieces_.size() - 1, piece, true, state, page, problems, warnings);
                break;
            }
            // safeCut looks above this index, so positions already tried are skipped: with 70,000
            // bytes pending it becomes 69,999, and the next search goes no lower than 70,000.
            if (pending.size() >= pieceBytes_) searched = std::max(pending.size(), cut + 1) - 1;
            size_t n = std::fread(block.data(), 1, block.size(), file_);
            if (n == 0) {
                if (std::ferror(file_)) return false;
                ended = true;
            }
            pending.append(block.data(), n);
        }
        // Nothing was left when the end came, as in an empty file; the empty piece is taken back.
        if (cut == 0) {
            pieces_.pop_back();
            break;
        }
        pending.erase(0, cut);
        report(warnings, problems);
        warnings.clear();
        problems.clear();
        // keep() moves the page away and empties it, so its size is taken first.
        size_ += page.text.size();
        fileAt += cut;
        keep(page);
    }
    endOffset_ = uint32_t(fileAt);
    // This closing entry gives the last piece an end, so load() can read piece + 1 without a
    // special case.
    pieces_.push_back({uint32_t(fileAt), size_});
    return true;
}

void StreamedText::load(size_t at) {
    // The last piece that starts at or before `at`: pieces without text start where the next does.
    auto after = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                  [](size_t position, const Piece &piece) { return position < piece.textStart; });
    // With text starts 0, 100, 100 and 250, position 100 finds the fourth entry, so the third
    // piece is taken and the empty second one passed over.
    size_t piece = size_t(after - pieces_.begin()) - 1;
    Page *page = nullptr;
    if (piece < kept_.size() && kept_[piece] != pages_.end()) {
        pages_.splice(pages_.begin(), pages_, kept_[piece]);   // used last
        page = &pages_.front();
    } else {
        Page fresh;
        std::string bytes;
        // The first pass read the file whole; a read that fails now leaves blanks.
        if (!readFile(pieces_[piece].fileStart, pieces_[piece + 1].fileStart - pieces_[piece].fileStart, bytes))
            bytes.clear();
        // Line and column start afresh here because the messages of this pass are thrown away. The
        // piece is converted as if it were the last, since scan() already settled that its end
        // splits no notation.
        PieceState state;
        std::vector<TextProblem> problems, warnings;
        size_t expected = pieces_[piece + 1].fileStart - pieces_[piece].fileStart;
        convert(piece, bytes, true, state, fresh, problems, warnings);
        changed_ = changed_ || bytes.size() != expected ||
                   fresh.text.size() != pieces_[piece + 1].textStart - pieces_[piece].textStart;
        // Lengths from the first pass are kept whatever was read, or the text starts of the later
        // pieces would be wrong. Missing bytes become blanks that point to the piece's start.
        fresh.text.resize(pieces_[piece + 1].textStart - pieces_[piece].textStart, ' ');
        fresh.offsets.resize(fresh.text.size(), pieces_[piece].fileStart);
        page = &keep(fresh);
    }
    setPage(page->text.data(), page->offsets.data(), pieces_[piece].textStart, page->text.size());
}

StreamedText::Page &StreamedText::keep(Page &page) {
    // The page at hand is never let go: it is the one used last.
    keptMemory_ += memoryOf(page.text);
    // A page larger than the limit by itself is still kept, alone, once the others are gone.
    while (keptMemory_ > pageMemory_ && !pages_.empty()) {
        keptMemory_ -= memoryOf(pages_.back().text);
        kept_[pages_.back().piece] = pages_.end();
        pages_.pop_back();
    }
    pages_.push_front(std::move(page));
    page = Page();
    if (kept_.size() <= pages_.front().piece) kept_.resize(pages_.front().piece + 1, pages_.end());
    kept_[pages_.front().piece] = pages_.begin();
    return pages_.front();
}

FilePlaces::FilePlaces(StreamedText &text) : text_(text) {
    std::string start;
    // A byte order mark takes no column, so counting starts behind it.
    if (text_.encoding() == InputEncoding::Utf8 && text_.readFile(0, 3, start) && start == "\xEF\xBB\xBF") at_ = 3;
}

std::pair<int, int> FilePlaces::placeOfOffset(uint32_t offset) {
    if (offset < at_) {
        // Never in the order the drops come; counted again from the start.
        at_ = 0;
        line_ = column_ = 1;
        block_.clear();
        blockStart_ = 0;
        FilePlaces fresh(text_);
        at_ = fresh.at_;
    }
    while (at_ < offset) {
        if (at_ < blockStart_ || at_ >= blockStart_ + block_.size()) {
            blockStart_ = at_;
            if (!text_.readFile(at_, kPieceBytes, block_) || block_.empty()) break;
        }
        const char *data = block_.data() + (at_ - blockStart_);
        size_t count = size_t(std::min<uint64_t>(offset, blockStart_ + block_.size()) - at_);
        // Whole lines first, by the line ends alone; then the columns of the last one.
        const char *lineStart = data, *end = data + count;
        while (const void *found = std::memchr(lineStart, '\n', size_t(end - lineStart))) {
            lineStart = static_cast<const char *>(found) + 1;
            line_++;
            column_ = 1;
        }
        if (text_.encoding() == InputEncoding::Windows1252) {
            column_ += int(end - lineStart);
        } else {
            // Continuation bytes add nothing, so a two-byte character takes one column.
            for (const char *c = lineStart; c < end; ++c) column_ += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
        }
        at_ += count;
    }
    return {line_, column_};
}

std::pair<int, int> FilePlaces::place(size_t at, size_t openWord) {
    if (openWord != TextView::npos && openWord != savedWord_) {
        // The word's start is counted before the reading goes past it; a later drop of the whole
        // word is then answered from here instead of recounting the file.
        savedWord_ = openWord;
        savedPlace_ = placeOfOffset(text_.offset(openWord));
    }
    uint32_t offset = text_.offset(at);
    if (at == savedWord_ && offset < at_) return savedPlace_;
    return placeOfOffset(offset);
}

FILE *temporaryFile() {
    FILE *spool = nullptr;
#if defined(_WIN32)
    char directory[MAX_PATH + 1], path[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof directory, directory);
    // GetTempFileNameA creates the file when its number is 0, which is why a failed open has to
    // delete it.
    if (length > 0 && length < sizeof directory && GetTempFileNameA(directory, "vlm", 0, path) != 0) {
        spool = std::fopen(path, "w+bD");   // D: deleted when closed
        if (spool == nullptr) DeleteFileA(path);
    }
#else
    const char *directory = std::getenv("TMPDIR");
    std::string pattern = std::string(directory && *directory ? directory : "/tmp") + "/velmora-cli-XXXXXX";
    int descriptor = mkstemp(&pattern[0]);
    if (descriptor >= 0) {
        // The name goes at once, while the open descriptor keeps the file's data until it is
        // closed.
        unlink(pattern.c_str());
        spool = fdopen(descriptor, "w+b");
        if (spool == nullptr) close(descriptor);
    }
#endif
    return spool;
}

bool spoolInto(FILE *stream, FILE *spool, std::string &why) {
    std::vector<char> block(kPieceBytes);
    size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), stream)) > 0) {
        if (std::fwrite(block.data(), 1, n, spool) != n) break;
    }
    if (std::ferror(stream)) {
        why = "cannot read standard input";
        return false;
    }
    // Flushing here brings out a full disk now rather than in a later read. The position stays at
    // the end; scan() seeks to the start itself.
    if (std::ferror(spool) || std::fflush(spool) != 0) {
        why = std::string("cannot write a temporary file: ") + std::strerror(errno);
        return false;
    }
    return true;
}
