// SPDX-License-Identifier: MIT
// The common tokens of running text, decided from the buffered bytes without the automaton:
// in INITIAL a word, a word that ends in one mark, and a blank or line end before a word
// byte; after a mark, the blanks or line end that lead to a word byte, and that byte's
// verdict when it ends no sentence. Each is taken only when the bytes after it rule out
// every longer or earlier match of the rules, so it is the token the automaton would
// match, and it runs the rule's own action on it. Anything else (a token that reaches the
// end of the buffered bytes, a block that might be full, an escape code, a blank line, a
// sentence end) is left to the generated scanner, which starts its next match where this
// stopped.
#include "scanner/text_scanner.h"

namespace {

// Byte classes, as scanner.l defines them: WORDCH, TERMCH, and the blanks.
enum : uint16_t {
    kWordByte = 1, kMarkByte = 2, kBlankByte = 4, kOpenByte = 8, kDigitByte = 16, kLongOpener = 32, kCapital = kWordByteAsciiCapital,
    kGapByte = 128, kBullet = 256, kDash = 0x8000, kDropByte = 0x4000,
    // What tells a heading, as TextScanner::wordLetters reads it (text_scanner.h)
    kSmallLetter = kWordHasSmallLetter << kWordLettersShift,
    kAnyCapital = kWordHasCapital << kWordLettersShift,
    kCodeByte = kWordHasCode << kWordLettersShift
};

struct ByteClasses {
    uint16_t of[256];
    constexpr ByteClasses() : of() {
        auto range = [this](int from, int to, uint16_t bit) {
            for (int c = from; c <= to; ++c) of[c] |= bit;
        };
        // WORDCH: [\x22-\x2D\x2F-\x39\x3C-\x3E\x40-\x7E\x80\x82-\x84\x86-\x8C\x91-\x9C\x9F\xA1-\xFF]
        range(0x22, 0x2D, kWordByte);
        range(0x2F, 0x39, kWordByte);
        range(0x3C, 0x3E, kWordByte);
        range(0x40, 0x7E, kWordByte);
        range(0x80, 0x80, kWordByte);
        range(0x82, 0x84, kWordByte);
        range(0x86, 0x8C, kWordByte);
        range(0x91, 0x9C, kWordByte);
        range(0x9F, 0x9F, kWordByte);
        range(0xA1, 0xFF, kWordByte);
        // TERMCH: ! . : ; ? and the ellipsis 85
        for (int c : {0x21, 0x2E, 0x3A, 0x3B, 0x3F, 0x85}) of[c] |= kMarkByte;
        // BLANKCH: space and no-break space
        of[0x20] |= kBlankByte;
        of[0xA0] |= kBlankByte;
        // GAPCH: the blanks of the gap after a mark, TAB among them
        for (int c : {0x09, 0x20, 0xA0}) of[c] |= kGapByte;
        // OPENCH: [\x22\x27\x41-\x5A\x60\x82\x84\x8A-\x8C\x91\x93\x9F\xA1\xAB\xBF-\xD6\xD8-\xDE]
        for (int c : {0x22, 0x27, 0x60, 0x82, 0x84, 0x91, 0x93, 0x9F, 0xA1, 0xAB}) of[c] |= kOpenByte;
        range(0x41, 0x5A, kOpenByte);
        range(0x8A, 0x8C, kOpenByte);
        range(0xBF, 0xD6, kOpenByte);
        range(0xD8, 0xDE, kOpenByte);
        range(0x30, 0x39, kDigitByte);
        range(0x41, 0x5A, kCapital);
        // DASH, OPENBRACKET and the capitals of ROMAN: after a gap they begin matches longer
        // than one byte (C D I L M V X), which the rules decide only after reading on
        for (int c : {0x2D, 0x96, 0x97, 0x28, 0x5B, 0x7B, 0x43, 0x44, 0x49, 0x4C, 0x4D, 0x56, 0x58}) of[c] |= kLongOpener;
        // DASH: at the start of a line it may begin a dash item
        for (int c : {0x2D, 0x96, 0x97}) of[c] |= kDash;
        // CTRLCH but for NUL (flex's end of the buffered bytes), CR (which may begin a line
        // end) and the no-break space (a blank): in INITIAL no rule but the last matches
        // them, one at a time
        range(0x01, 0x09, kDropByte);
        range(0x0B, 0x0C, kDropByte);
        range(0x0E, 0x1A, kDropByte);
        range(0x1C, 0x1F, kDropByte);
        for (int c : {0x7F, 0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}) of[c] |= kDropByte;
        // BULLET: at the start of a line it begins a list item
        for (int c : {0x2A, 0x95, 0x96, 0xB7}) of[c] |= kBullet;
        // The letters and the bytes of code that tell a heading (scanner_actions.cpp): small
        // letters a-z, s-caron, oe, z-caron, sharp s to y-diaeresis but the sign F7; the
        // capitals of isCapitalLetter; _ $ { } = < > | \ @ # ~ ^.
        range(0x61, 0x7A, kSmallLetter);
        for (int c : {0x9A, 0x9C, 0x9E}) of[c] |= kSmallLetter;
        range(0xDF, 0xFF, kSmallLetter);
        of[0xF7] &= uint16_t(~kSmallLetter);
        range(0x41, 0x5A, kAnyCapital);
        for (int c : {0x8A, 0x8C, 0x9F}) of[c] |= kAnyCapital;
        range(0xC0, 0xDE, kAnyCapital);
        of[0xD7] &= uint16_t(~kAnyCapital);
        for (int c : {0x5F, 0x24, 0x7B, 0x7D, 0x3D, 0x3C, 0x3E, 0x7C, 0x5C, 0x40, 0x23, 0x7E, 0x5E}) of[c] |= kCodeByte;
    }
};
constexpr ByteClasses kClasses;

inline uint16_t classOf(const char *p) { return kClasses.of[static_cast<unsigned char>(*p)]; }
inline bool isWordByte(const char *p) { return classOf(p) & kWordByte; }

// The word bytes from p on; `end` when they reach it. `seen` gathers their classes. The
// byte at `end` is flex's end-of-buffer NUL, which is no word byte, so the loop needs no
// bound of its own.
inline const char *wordEnd(const char *p, uint16_t &seen) {
    for (;; ++p) {
        uint16_t c = classOf(p);
        if (!(c & kWordByte)) break;
        seen |= c;
    }
    return p;
}

// A line end (LF, or CR LF) at p: its length, or 0. A CR whose LF is not buffered yet
// counts as none, so the caller declines.
inline uint32_t lineEndAt(const char *p, const char *end) {
    if (*p == '\n') return 1;
    if (*p == '\r' && p + 1 < end && p[1] == '\n') return 2;
    return 0;
}

// A small letter at p begins no lettered item ("a) "): the byte after it is buffered and
// is no closing parenthesis. Digits begin list numbers, which the rules take.
inline bool beginsNoLetteredItem(const char *p, const char *end) {
    if (*p < 'a' || *p > 'z') return true;
    return p + 1 < end && p[1] != ')';
}

// Digits at p begin no list number (LISTNUM: one to three digits, then a point, a closing
// parenthesis or an ordinal sign): more than three of them, or another byte after them,
// buffered. Bytes that are no digit begin none either.
inline bool beginsNoListNumber(const char *p, const char *end) {
    const char *q = p;
    while (q < end && (classOf(q) & kDigitByte)) ++q;
    if (q >= end) return false;
    if (q - p > 3) return true;
    const unsigned char c = static_cast<unsigned char>(*q);
    return c != '.' && c != ')' && c != 0xAA && c != 0xBA;
}

}  // namespace

// The match as flex's YY_DO_BEFORE_ACTION makes it: yytext and yyleng, the byte after it
// held back and replaced by a NUL, the scan position after it.
void TextScanner::takeToken(char *start, uint32_t length) {
    yytext = start;
    yyleng = int(length);
    yy_c_buf_p = start + length;
    yy_hold_char = *yy_c_buf_p;
    *yy_c_buf_p = '\0';
}

// The held-back byte goes back in, as at the top of flex's loop.
void TextScanner::untakeToken() { *yy_c_buf_p = yy_hold_char; }

// The token at p runs on to `end`: the word bytes of INITIAL, or the blanks after a mark
// (AFTERTERM). A word may stop at a mark that is the last byte buffered, which decides
// nothing yet either.
inline const char *runEnd(const char *p, const char *end, bool word) {
    if (!word) {
        while (p < end && (classOf(p) & kGapByte)) ++p;
        return p;
    }
    uint16_t seen = 0;
    p = wordEnd(p, seen);
    return (classOf(p) & kMarkByte) && p + 1 >= end ? end : p;
}

// A pause sends the scan back to the start of the token in progress, and the next call
// finds there the token that the last walk left running on to the end of the buffered
// bytes: only the bytes since are walked. True when it still runs on to the end (the
// rules take it); otherwise the walk is forgotten and the token is decided afresh, once.
bool TextScanner::walkRunsOn(const char *end) {
    fastWalk_.valid = false;
    const char *p = yy_c_buf_p;
    if (fastWalk_.inStart != inPos_ || fastWalk_.start != yy_start || fastWalk_.length > uint32_t(end - p)) return false;
    const char *after = runEnd(p + fastWalk_.length, end, yy_start == 1 + 2 * kInitial);
    if (after < end) return false;
    rememberFastWalk(uint32_t(after - p));
    return true;
}

uint16_t TextScanner::wordLettersByByte() const {
    uint16_t seen = 0;
    for (int i = 0; i < yyleng; ++i) seen |= classOf(yytext + i);
    return uint16_t((seen >> kWordLettersShift) & 7);
}

void TextScanner::fastTokens() {
    takeFastTokens();
    // As flex keeps it between matches: the byte at the scan position.
    yy_hold_char = *yy_c_buf_p;
}

void TextScanner::takeFastTokens() {
    const char *end = bufferedEnd();
    // flex ends the buffered bytes with its NUL; the word loop stops on it.
    if (*end != '\0') return;
    if (fastWalk_.valid && walkRunsOn(end)) return;
    for (;;) {
        char *p = yy_c_buf_p;
        if (p >= end) return;
        // flex's own start state, 1 + 2 x the condition, saves the division per token.
        switch (yy_start) {
        case 1 + 2 * kInitial:
            // INITIAL's tokens follow one another here without the switch: only a word
            // that ends in a mark changes the condition.
            for (;; p = yy_c_buf_p) {
                if (p >= end) return;
                uint16_t first = classOf(p);
                if (first & kWordByte) {
                    // Rules 4 and 101 are the only ones that can match here. A run of word bytes
                    // followed by a byte that is neither a word byte nor a mark is rule 101's
                    // word, whole; followed by one mark and then such a byte, rule 4's word that
                    // ends in the mark (rule 101 would need a word byte after the mark).
                    uint16_t seen = first;
                    const char *after = wordEnd(p + 1, seen);
                    if (after >= end) return rememberFastWalk(uint32_t(after - p));
                    uint16_t next = classOf(after);
                    bool endsInMark = next & kMarkByte;
                    if (endsInMark) {
                        if (after + 1 >= end) return rememberFastWalk(uint32_t(after - p));
                        if (classOf(after + 1) & (kWordByte | kMarkByte)) return;
                        ++after;
                    } else if (next & kWordByte) {
                        return;
                    }
                    uint32_t length = uint32_t(after - p);
                    if (blockIsFullFor(wordRoomFor(length))) return;
                    tokenCapitalsKnown_ = true;
                    tokenClasses_ = seen;
                    if (endsInMark) {
                        takeToken(p, length);
                        wordEndingInMark();
                        untakeToken();
                        tokenCapitalsKnown_ = false;
                        break;
                    } else {
                        // word() reads no byte past the word, so the byte after it need not
                        // be held back for a NUL.
                        yytext = p;
                        yyleng = int(length);
                        yy_c_buf_p = p + length;
                        word();
                    }
                    tokenCapitalsKnown_ = false;
                    continue;
                }
                // Control bytes: each is the last rule's match alone, and is dropped.
                if (first & kDropByte) {
                    uint32_t run = 1;
                    while (classOf(p + run) & kDropByte) ++run;
                    inPos_ += run;
                    yy_c_buf_p = p + run;
                    continue;
                }
                // One blank or line end before a word byte: rule 103 (no blank line can follow).
                // A line end and the first byte of the next line are a match of the line layout,
                // which the rules take where it may end a sentence: after a line whose end may
                // end one, or before what may begin a list item (a bullet, a dash, a list number,
                // a small letter before ")").
                const bool lineEnd = !(first & kBlankByte);
                uint32_t length = lineEnd ? lineEndAt(p, end) : 1;
                if (length == 0 || p + length >= end || !isWordByte(p + length)) return;
                if (lineEnd && (classOf(p + length) & (kDash | kBullet))) return;
                if (lineEnd && !(beginsNoLetteredItem(p + length, end) && beginsNoListNumber(p + length, end))) return;
                // After a heading or a bulleted line only a small letter goes on with the
                // sentence, and not even that after a heading in capitals.
                if (lineEnd && lineEndMayEndSentence() && (!(classOf(p + length) & kSmallLetter) || isCapitalHeading()))
                    return;
                if (blockIsFullFor(1)) return;
                // blank() without its look for a run of blanks after it: a word byte follows.
                oneBlank(length);
                if (lineEnd) startLine(false);
                yy_c_buf_p = p + length;
                continue;
            }
            continue;
        case 1 + 2 * kAfterTerm: {
            // Blanks, or one line end, before a word byte: rule 77 (no blank line follows).
            uint32_t length = 0;
            if (classOf(p) & kGapByte) {
                while (p + length < end && (classOf(p + length) & kGapByte)) ++length;
                if (p + length >= end) return rememberFastWalk(length);
            } else {
                length = lineEndAt(p, end);
            }
            if (length == 0 || p + length >= end || !isWordByte(p + length)) return;
            takeToken(p, length);
            gapAfterMark();
            untakeToken();
            continue;
        }
        case 1 + 2 * kAfterTermGap: {
            // A word byte after the gap decides (the one-byte rules that follow the gap); the
            // verdict "no sentence end" is taken here, a sentence end is left to the rules,
            // which close the block. A dash, an opening bracket or a Roman numeral may begin
            // a longer match that opens a sentence, and a bullet, a digit or a small letter one
            // that starts a list item; these go to the rules too, and so does all at the start
            // of a line.
            uint16_t c = classOf(p);
            if (!(c & kWordByte) || (c & (kLongOpener | kDigitByte | kBullet)) || lineEndInGap_) return;
            if (!beginsNoLetteredItem(p, end)) return;
            bool ends = colonStop_ ? (c & kDigitByte) && digitEndsSentence() : (c & kOpenByte) != 0;
            if (ends) return;
            noSentenceEndAfterGap();
            // The condition changed under the byte: what the automaton kept of a token that
            // a pause cut off at this byte belongs to the old one.
            progress_.valid = false;
            continue;
        }
        default: return;
        }
    }
}
