/* SPDX-License-Identifier: MIT */
// The scanner object: flex's yyFlexLexer specialised through %option yyclass. One call of
// scanBlock delivers one block: normalised text appended to the target's TextBuffer, and
// its markers, the block-start marker first. The rule actions are members so the rule file
// stays a readable table of patterns.
#pragma once

#include <cstdint>
#include <cstring>

#ifndef yyFlexLexerOnce
#include <FlexLexer.h>
#endif

#include "common/fast_paths.h"
#include "common/host_resources.h"
#include "common/markers.h"
#include "common/text_buffer.h"
#include "lexicon/lexicon.h"
#include "scanner/start_conditions.h"
#include "scanner/text_source.h"

// What one call of the scanner fills.
struct ScanTarget {
    TextBuffer *text;      // receives the block's text
    MarkerList *markers;   // expected empty; receives the block's markers
};

// Results of scanBlock.
constexpr int kScanInputPending = -1;   // the host had no text for now; call again
constexpr int kScanBlockAtEnd = 0;      // a block handed over at the end of input or by a name code
constexpr int kScanBlockEnded = 1;      // a block handed over by a sentence end, flush or mode code
constexpr int kScanBlockEndedLine = 2;  // ... by a blank line, a line end in terminator mode, a flush
                                        // there, or because its text was full
// What an action that may end the block answers when it did not.
constexpr int kKeepScanning = -100;

// Lines at most this long, in input bytes from their start to their line end, may be
// headings.
constexpr uint32_t kShortLine = 60;
// What a word holds that tells a heading: small letters, capitals, bytes of code. The fast
// path's byte classes (scanner_fast_path.cpp) hold the same bits shifted up by
// kWordLettersShift.
constexpr uint16_t kWordHasSmallLetter = 1, kWordHasCapital = 2, kWordHasCode = 4;
constexpr int kWordLettersShift = 9;
// The fast path's class of an ASCII capital, which the host word look-up reads from the
// word's classes.
constexpr uint16_t kWordByteAsciiCapital = 64;
// Words longer than this are dropped: they are never looked up, so that a word with the
// bytes a look-up restores around its reply stays far below the reply area.
constexpr uint32_t kLongestWord = 256;
// Each look-up call has a reply area of this size; the callback is not told the size.
constexpr uint32_t kReplyAreaSize = 1024;
// Indices into a look-up's working copy are 16-bit; longer tokens are not looked up.
constexpr uint32_t kLongestLookup = 65535;
// After a mark, the space that stands for dropped blanks (or the one ESC C adds) is
// appended without checking the room left, so every checked append leaves this much.
constexpr uint32_t kUncheckedSpace = 1;
// The longest token an alternate mode appends in one piece; longer ones are cut.
constexpr uint32_t kLongestToken = kTextBufferMaxLength - kUncheckedSpace;
// Codes and tags with no text between them would pile their markers into one block, and
// host memory would grow with the number of codes; an escape sequence in running text that
// finds this many made in the open block hands the block over first.
constexpr uint32_t kMostEscapeMarkersPerBlock = 1024;

class TextScanner : public yyFlexLexer {
public:
    TextScanner();
    ~TextScanner() override;
    TextScanner(const TextScanner &) = delete;
    TextScanner &operator=(const TextScanner &) = delete;

    // False when flex's buffer stack could not be allocated; such a scanner must not scan.
    bool usable() const { return yy_buffer_stack != nullptr; }

    void setResources(const HostResources &res);
    // The entry point. kScanInputPending, or a block handed over.
    int scanBlock(ScanTarget &target);
    // Full: start condition INITIAL, base condition 0, spell and pronunciation off. Not
    // full: keeps those, drops the open block and its markers. False when the new output
    // text could not be allocated (the scanner then appends nothing until the next reset).
    bool resetScanner(bool full);
    void applyModes(int32_t textMode, int32_t spell, int32_t pronunciation, int32_t readMode);
    // Makes `source` the input, dropping every byte already buffered.
    void switchInput(TextSource *source);

    // The last block was handed over because the input has ended.
    bool endedInput() const { return endedInput_; }
    int startCondition() const { return (yy_start - 1) / 2; }
    int32_t baseCondition() const { return baseCondition_; }
    uint32_t spellOn() const { return spellOn_; }
    uint32_t pronAddr() const { return pronAddr_; }
    uint32_t inPos() const { return inPos_; }
    uint32_t outPos() const { return outPos_; }

    // Set by LexerInput when a read delivered nothing while the text goes on; the patched
    // refill reads it to report "input pending".
    int inputPending = 0;

protected:
    int LexerInput(char *buffer, int size) override;
    void LexerOutput(const char *, int) override {}
    void LexerError(const char *) override {}

private:
    // The generated yyFlexLexer code calls the hooks below.
    friend class yyFlexLexer;

    // ---- Called from the patched generator code ----------------------------------------
    int pauseInput();
    int endWithoutInput(ScanTarget &target);

    // flex recomputes the automaton's state from the start of the token after every refill
    // (and after every NUL inside a token), which costs the token's length each time: a
    // long token (an unclosed tag, megabytes without a blank, a token cut by many pauses)
    // would take quadratic time. The state reached so far is remembered with its offset
    // into the token, so that each refill, and a token resumed after a pause, goes on
    // from there. Offsets count from yytext, which stays the token's start while the
    // refill moves the token to the front of the buffer.
    struct TokenProgress {
        bool valid;
        int32_t offset;                  // bytes of the token run through the automaton
        yy_state_type state;             // the state after them
        yy_state_type acceptingState;    // the last accepting state among them ...
        int32_t acceptingOffset;         // ... and where it was reached; -1: none yet
    };
    char *progressStart(yy_state_type &state);
    void rememberProgress(yy_state_type state);
    // At the start of every match: a new token, or the one a pause cut off, which goes on
    // from the progress kept for it.
    char *tokenStart(char *start, yy_state_type &state) {
        if (!progress_.valid) return start;
        return resumedTokenStart(start, state);
    }
    char *resumedTokenStart(char *start, yy_state_type &state);
    void restoreProgress(yy_state_type &state);

    // ---- The common tokens of running text, without the automaton (scanner_fast_path.cpp) ----
    // Called at the top of flex's loop, before each match: takes the words, words ending
    // in one mark, and blanks that the buffered bytes fully decide, with the rules' own
    // actions, and leaves the scan position at the first byte it did not take.
    void fastTokens();
    void takeFastTokens();
    bool walkRunsOn(const char *end);
    void rememberFastWalk(uint32_t length) { fastWalk_ = FastWalk{true, inPos_, yy_start, length}; }
    void takeToken(char *start, uint32_t length);
    void untakeToken();

    // ---- flex's input buffer --------------------------------------------------------------
    const char *bufferedEnd() const;
    char *bufferStart() const;
    char *bufferLimit() const;
    void clearRoom(char *room);

    // ---- Runs that the rules would take one byte at a time, after a look-ahead each ----
    uint32_t runAfterMatch(bool (*inRun)(char), char &after) const;
    void passBytes(uint32_t count);
    void takeBlankRun();
    void lineEndInTag();

    // Runs first in every call of scanBlock.
    void beginScan() {
        endedInput_ = false;
        blockPreamble();
    }

    // ---- Block assembly ------------------------------------------------------------------
    void blockPreamble();
    void flushPending();
    void closeBlock(int32_t value);
    void handOver(ScanTarget &target);
    int closeAndHandOver(ScanTarget &target, int32_t value, int result);
    void endOfInputCleanup();
    // Every word makes this step, and most words open a run: inline, like the marker's
    // creation, it costs no calls.
    void wordRunStep(uint32_t length) {
        if (newRun_) {
            openRun_ = addMarker(kMarkerWordRun, inPos_, length, outPos_, length, 0);
            newRun_ = false;
        } else if (openRun_) {
            openRun_->inLength = inPos_ + length - openRun_->inStart;
            openRun_->outLength = outPos_ + length - openRun_->outStart;
        }
    }
    bool hasText() const { return outText_ && !textBufferIsEmpty(*outText_); }
    // Asked before every append. The text's whole length, read or not, is far below the
    // limit nearly always, and then the unread part is too; that is asked first.
    bool blockIsFullFor(uint32_t bytes) const {
        return outText_ && uint32_t(outText_->length) + bytes + kUncheckedSpace > kTextBufferMaxLength && hasText() &&
               textBufferRemaining(*outText_) + bytes + kUncheckedSpace > kTextBufferMaxLength;
    }
    bool blockIsCrowded() const { return escapeMarkers_ >= kMostEscapeMarkersPerBlock && !markerListEmpty(blockMarkers_); }
    int handOverFullBlock(ScanTarget &target);
    uint32_t wordRoom() const { return wordRoomFor(uint32_t(yyleng)); }
    // A word appends itself, or the look-up's reply, which may fill the reply area less the
    // NUL; a dropped word appends nothing.
    uint32_t wordRoomFor(uint32_t length) const {
        if (length > kLongestWord) return 0;
        return lookupFn_ ? kReplyAreaSize - 1 : length;
    }

    // ---- Escape sequences ------------------------------------------------------------------
    void openCode(int32_t resumeIn);
    void openTag(int32_t resumeIn);
    void resumeAfterEscape() { setCondition(returnCondition_); }
    Marker *escapeMarker(int32_t type, int32_t value);
    void codeMarker(int32_t type, int32_t value);
    int flushCode(ScanTarget &target);
    void continueCode();
    int verbatimCode(ScanTarget &target);
    int alternateCode(ScanTarget &target);
    int readModeCode(ScanTarget &target);
    void resetModes();
    void resetCode();
    void resetTag();
    int nameCode(ScanTarget &target, char *identifier, bool inTag);
    void pronunciationTag();
    void tagMarker(int32_t type, int32_t value);
    void spellTag(uint32_t on);
    void pronunciationModeTag(uint32_t addr);
    void emptyTag();
    void unknownTagByte();
    void closeTag();
    void unclosedTag();
    void closeVerbatim();
    void verbatimByte();

    // ---- Values of codes and tags ----------------------------------------------------------
    uint32_t codeNumber(int skip) const;
    const char *tagDigits() const;
    uint32_t tagNumber() const;
    int32_t tagSpeaker() const;
    char *tagIdentifier();

    // ---- Running text ------------------------------------------------------------------------
    // Positions advance whether or not the text could be appended: a failed allocation
    // loses the bytes, never the positions of what follows. A reset whose output text
    // could not be allocated would otherwise lose the whole text; the allocation is tried
    // again here, so only what comes while it fails is lost.
    void appendOutput(const char *bytes, uint32_t count) {
        if (!outText_) outText_ = textBufferCreate(resources_);
        if (outText_) textBufferAppend(resources_, *outText_, bytes, count);
        outPos_ += count;
    }
    void appendAsIs();
    void appendWordText();
    void word();
    void wordEndingInMark();
    bool isAbbreviation();
    bool findKey(char *text, int16_t first, int16_t last);
    bool findJoinedPieces(int16_t first, int16_t last);
    bool findLastInitial(int16_t length);
    void rememberPiece(bool abbreviates, int16_t first, int16_t last);
    void singleMark();
    void blank();
    // The blank itself, of `length` input bytes. The fast path takes it alone before a word,
    // where no run of blanks follows.
    void oneBlank(uint32_t length) {
        blankFrom_ = inPos_;
        blankTo_ = inPos_ + length;
        appendOutput(" ", 1);
        inPos_ += length;
        newRun_ = true;
    }
    void termModeBlank();
    void dropBytes();
    int blankLine(ScanTarget &target);
    int lineEndInTermMode(ScanTarget &target);

    // ---- The decision after a terminator mark ---------------------------------------------
    void enterSentenceEnd(char mark);
    int blankLineAfterMark(ScanTarget &target);
    int blankLineAfterGap(ScanTarget &target);
    void gapAfterMark();
    void moreGapAfterMark();
    int dashAfterGap(ScanTarget &target);
    bool closingMarkDecides() const;
    void noSentenceEnd(int32_t textCondition);
    void noSentenceEndAfterGap();
    int openerAfterGap(ScanTarget &target);
    int romanAfterGap(ScanTarget &target);
    bool digitEndsSentence() const;
    int digitAfterGap(ScanTarget &target);
    int itemAfterGap(ScanTarget &target);

    // ---- Line layout: lists, labels and headings in INITIAL ---------------------------------
    // Where the line stands: nothing yet, a bullet, a label ("Art."), a list number, or text.
    enum class LineLead : uint8_t { kStart, kAfterBullet, kAfterLabel, kAfterNumber, kInText };
    void startLine(bool fresh);
    // A word as the layout sees it: text, a label found in the lexicon ("Art."), or the
    // number of an item or an article.
    enum class LineWord : uint8_t { kText, kLabel, kNumber };
    void noteWordOnLine(LineWord kind);
    bool previousWordNames() const;
    // What the current word holds, for a heading (kWordHas...): from the fast path's byte
    // classes when it took the word, else byte by byte.
    uint16_t wordLetters() const {
        return tokenCapitalsKnown_ ? uint16_t((tokenClasses_ >> kWordLettersShift) & 7) : wordLettersByByte();
    }
    uint16_t wordLettersByByte() const;
    bool isListNumberAtLead() const;
    void noteHeadingLetters();
    bool lastWordBinds(uint8_t next) const;
    // A short line at the margin that starts its paragraph or follows a sentence end at a
    // line end, and begins with a capital, a digit or an opening mark: a heading, a
    // headline, a line of a letterhead. A term of a list of definitions ("-v, --verbose",
    // "TMPDIR" set in from the margin) is none. Asked at every line end, so inline.
    bool isHeadingLine() const {
        return lineIsFresh_ && lineHigh_ && (lineCapitals_ || lineSmallLetters_) && inPos_ - lineFrom_ <= kShortLine;
    }
    bool isCapitalHeading() const;
    bool lineEndEndsSentence() const;
    bool itemEndsLine() const;
    int decideLineEnd(bool ends);
    int decidedLineEnd(ScanTarget &target);
    // The line is one whose end may end a sentence (lineEndEndsSentence decides by what follows).
    // The words of the line still tell whether it is a heading in capitals.
    bool watchesHeading() const { return lineIsFresh_ && lineHigh_ && !lineSmallLetters_; }
    bool lineEndMayEndSentence() const {
        return bulletedLine_ || isHeadingLine();
    }
    // The bytes of the matched line end and of the blanks after it.
    int lineEndLength() const { return yytext[0] == '\r' ? 2 : 1; }
    int lineLeadLength() const;
    int lineEndSentence(ScanTarget &target);
    int sentenceEnd(ScanTarget &target, int32_t textCondition);
    void altGapAfterMark();

    // ---- End of input ----------------------------------------------------------------------
    int endOfInput(ScanTarget &target);
    int endAfterMark(ScanTarget &target);
    int endInVerbatim(ScanTarget &target);

    // ---- Host word look-up -----------------------------------------------------------------
    // What becomes of a hit's reply: the text that replaces the token, or nothing (a
    // pronunciation tag's reply is not used).
    enum class ReplyUse { kText, kUnused };
    bool wordLookup(const char *token, uint32_t length, char *reply, uint32_t &replyLength, ReplyUse use);
    int32_t askHost(char *copy, int32_t from, int32_t end, char *reply, uint16_t &count);
    // mayHoldCapital false: the token holds no ASCII capital, so the lower-case variant
    // is the copy as it stands.
    bool findVariant(char *copy, int32_t length, bool mayHoldCapital, char *reply, int32_t &start, int32_t &end,
                     uint16_t &count);
    bool plainVariants(char *copy, int32_t length, bool mayHoldCapital, char *reply, uint16_t &count);
    bool shapeReply(const char *token, const char *copy, int32_t length, int32_t start, int32_t end, char *reply,
                    uint16_t count, ReplyUse use);
    // A host that claims more reply bytes than it wrote would hand over whatever the area
    // held before (an earlier answer); cleared, those bytes are zeros, and the first of
    // them ends the reply. Most words were misses, and then there is nothing to clear.
    void clearReplyArea() {
        if (replyDirty_ == 0) return;
        std::memset(replyArea_, 0, replyDirty_);
        replyDirty_ = 0;
    }
    // The bytes a hit claims, or that its shaping wrote.
    void noteReplyBytes(uint32_t bytes) {
        if (bytes > kReplyAreaSize) bytes = kReplyAreaSize;
        if (bytes > replyDirty_) replyDirty_ = bytes;
    }

    void setCondition(int condition) { yy_start = 1 + 2 * condition; }
    Marker *addMarker(int32_t type, uint32_t inStart, uint32_t inLength, uint32_t outStart, uint32_t outLength,
                      int32_t value) {
        MarkerList &list = currentList_ ? *currentList_ : blockMarkers_;
        return markerAppend(resources_, list, type, inStart, inLength, outStart, outLength, value);
    }

    TextSource *source_ = nullptr;
    HostResources resources_{};
    LookupFn lookupFn_ = nullptr;
    uintptr_t lookupData_ = 0;
    // The area the host's look-up answers into, kept from word to word: zeros but for the
    // first replyDirty_ bytes, which the last hit claimed or its shaping wrote. Only those
    // are cleared before the next word is asked for, not the whole area.
    char replyArea_[kReplyAreaSize] = {};
    uint32_t replyDirty_ = 0;
    TextBuffer *outText_ = nullptr;
    MarkerList blockMarkers_{};
    MarkerList pendingMarkers_{};
    MarkerList *currentList_ = nullptr;
    Marker *openRun_ = nullptr;
    bool newRun_ = true;
    bool colonStop_ = false;
    // The mark ended an abbreviation that stands before Roman numerals ("s." of "s. XIX").
    bool romanStop_ = false;
    // The blanks after the mark hold a line end: the next byte starts a line.
    bool lineEndInGap_ = false;
    // The line being scanned: what stands first on it, whether it began with a bullet or a
    // dash item, whether it is fresh (it starts its paragraph or follows a sentence end at
    // a line end), and the input position where it began.
    LineLead lineLead_ = LineLead::kStart;
    bool bulletedLine_ = false;
    bool lineIsFresh_ = true;
    uint32_t lineFrom_ = 0;
    // What the layout rule that matched a line end decided (decideLineEnd).
    bool lineEndEnds_ = false;
    // Of a fresh line: its first word stands at the margin and begins with a capital, a
    // digit or an opening mark; it holds small letters; it holds capitals.
    bool lineHigh_ = false;
    bool lineSmallLetters_ = false;
    bool lineCapitals_ = false;
    // The next word of the line matters to its layout (noteWordOnLine).
    bool lineNeedsWords_ = true;
    // The line holds a word past its bullet, label and number; it holds a label; it began
    // with a list number.
    bool lineHasText_ = false;
    bool lineLabelled_ = false;
    bool numberedLine_ = false;
    // The marker that the tag being read made, whose span its closing backslash extends;
    // null when the tag made none (then the backslash must not touch an earlier marker).
    Marker *tagMarker_ = nullptr;
    uint32_t escInPos_ = 0;
    uint32_t inPos_ = 0;
    uint32_t escOutPos_ = 0;
    uint32_t outPos_ = 0;
    int32_t baseCondition_ = kInitial;
    int32_t returnCondition_ = kInitial;
    uint32_t spellOn_ = 0;
    uint32_t pronAddr_ = 0;
    LexiconWorkArea abbrevWork_{};
    // The last abbreviation found, for the piece that may follow it (findJoinedPieces):
    // its key, the input position after it, and the input span of the last blank.
    char pieceKey_[kAbbreviationKeyMax] = {};
    uint8_t pieceLength_ = 0;
    uint32_t pieceEnd_ = 0;
    uint32_t blankFrom_ = 0;
    uint32_t blankTo_ = 0;
    bool endedInput_ = false;
    uint32_t escapeMarkers_ = 0;   // escape markers made since the open block began
    TokenProgress progress_{};
    // How far the fast path got over a token that ran on to the end of the buffered bytes,
    // so that it goes on from there when a pause brings the scan back to the token's start:
    // walked again from its start after every pause, a long word would cost quadratic
    // time. The token is known by its input position and start condition.
    struct FastWalk {
        bool valid;
        uint32_t inStart;   // input position of the token's first byte
        int start;          // flex's start state then
        uint32_t length;    // bytes walked, all of the token's kind
    };
    FastWalk fastWalk_{};
    // flex's input buffer is known to hold only zeros from dirtyEnd_ up to its end, as long
    // as it is the buffer from cleanBase_ to cleanLimit_.
    const char *cleanBase_ = nullptr;
    const char *cleanLimit_ = nullptr;
    char *dirtyEnd_ = nullptr;
    // Set by the fast path around the word it hands to the rules' actions: the byte classes
    // of the word (scanner_fast_path.cpp), which tell whether an ASCII capital stands in it
    // (known only then).
    bool tokenCapitalsKnown_ = false;
    uint16_t tokenClasses_ = 0;
};
