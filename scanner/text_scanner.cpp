// SPDX-License-Identifier: MIT
// The scanner object and its block assembly: input, reset, modes, and the operations that
// open, close and hand over blocks. The rule actions are in scanner_actions.cpp, the host
// word look-up in word_lookup.cpp.
#include "scanner/text_scanner.h"

#include <cstring>

TextScanner::TextScanner() : yyFlexLexer(static_cast<std::istream *>(nullptr), nullptr) {
    // flex allocates its buffer stack on first use and reports failure through an error
    // hook that cannot stop the scan; allocating it here (the second call sizes it for
    // good) leaves no later point where it can fail.
    yyensure_buffer_stack();
    yyensure_buffer_stack();
}

TextScanner::~TextScanner() {
    textBufferDestroy(resources_, &outText_);
    markerListReleaseAll(resources_, blockMarkers_);
    markerListReleaseAll(resources_, pendingMarkers_);
}

void TextScanner::setResources(const HostResources &res) {
    resources_ = res;
    lookupFn_ = hostCallback<LookupFn>(res, VM_SLOT_LOOKUP);
    lookupData_ = res.userData[VM_SLOT_LOOKUP];
}

int TextScanner::LexerInput(char *buffer, int size) {
    inputPending = 0;
    if (!source_ || source_->atEnd() || source_->failed()) return 0;
    clearRoom(buffer);
    source_->read(buffer, size);
    if (source_->bad()) return 0;
    int32_t count = source_->count();
    if (count < 0) count = 0;
    if (count > size) count = size;
    // Bytes the source claimed but did not write are zeros, and so are those it dropped.
    dirtyEnd_ = buffer + count;
    if (count == 0 && !source_->atEnd()) inputPending = 1;
    return count;
}

// The room of every read is all zero, so that the host sees nothing of the text before, nor
// memory never written, and a host that claims more bytes than it wrote hands over zeros.
// Clearing the whole room (8 KiB) costs a short read many times over, so only what earlier
// reads can have left is cleared: everything from dirtyEnd_ on is zero already. The bytes
// below the room are the token that flex moved to the front, and stay. A new or grown
// buffer is cleared once, from the room to its end.
void TextScanner::clearRoom(char *room) {
    char *start = bufferStart(), *limit = bufferLimit();
    if (start != cleanBase_ || limit != cleanLimit_) {
        cleanBase_ = start;
        cleanLimit_ = limit;
        dirtyEnd_ = limit;
    }
    if (dirtyEnd_ > room) std::memset(room, 0, size_t(dirtyEnd_ - room));
    dirtyEnd_ = room;
}

void TextScanner::switchInput(TextSource *source) {
    source_ = source;
    inputPending = 0;
    progress_.valid = false;
    fastWalk_.valid = false;
    // The buffer is made anew, perhaps where the old one was: nothing of it is known.
    cleanBase_ = cleanLimit_ = nullptr;
    switch_streams(static_cast<std::istream *>(nullptr), nullptr);
}

int TextScanner::pauseInput() {
    // The bytes of the token in progress were moved to the front of the buffer by the
    // refill; scanning resumes at their start, so the token is matched whole later.
    yy_c_buf_p = yytext;
    yy_hold_char = *yy_c_buf_p;
    return kScanInputPending;
}

// ---- Progress within a long token -------------------------------------------------------

void TextScanner::restoreProgress(yy_state_type &state) {
    state = progress_.state;
    if (progress_.acceptingOffset >= 0) {
        yy_last_accepting_state = progress_.acceptingState;
        yy_last_accepting_cpos = yytext + progress_.acceptingOffset;
    }
}

// Where yy_get_previous_state starts: the token's start, or as far as the automaton got.
char *TextScanner::progressStart(yy_state_type &state) {
    if (!progress_.valid || progress_.offset > yy_c_buf_p - yytext) return yytext;
    restoreProgress(state);
    return yytext + progress_.offset;
}

void TextScanner::rememberProgress(yy_state_type state) {
    bool accepted = yy_last_accepting_cpos >= yytext && yy_last_accepting_cpos <= yy_c_buf_p;
    progress_ = TokenProgress{true, int32_t(yy_c_buf_p - yytext), state, yy_last_accepting_state,
                              accepted ? int32_t(yy_last_accepting_cpos - yytext) : -1};
}

// A match that starts with progress kept: a new token forgets the last one's progress; the
// token that a pause cut off (the input is still pending, and pauseInput left the scan at
// its start) goes on where its automaton stopped.
char *TextScanner::resumedTokenStart(char *start, yy_state_type &state) {
    if (!inputPending || start != yytext) {
        progress_.valid = false;
        return start;
    }
    restoreProgress(state);
    return start + progress_.offset;
}

int TextScanner::endWithoutInput(ScanTarget &target) {
    setCondition(kInitial);
    endedInput_ = true;
    flushPending();
    return closeAndHandOver(target, kBlockEndInput, kScanBlockAtEnd);
}

bool TextScanner::resetScanner(bool full) {
    yy_init = 0;
    if (full) setCondition(kInitial);
    inPos_ = escInPos_ = outPos_ = escOutPos_ = 0;
    if (full) baseCondition_ = kInitial, spellOn_ = 0, pronAddr_ = 0;
    colonStop_ = false;
    romanStop_ = false;
    lineEndInGap_ = false;
    startLine(true);
    newRun_ = true;
    openRun_ = nullptr;
    tagMarker_ = nullptr;
    progress_.valid = false;
    fastWalk_.valid = false;
    markerListReleaseAll(resources_, pendingMarkers_);
    currentList_ = nullptr;
    textBufferDestroy(resources_, &outText_);
    markerListReleaseAll(resources_, blockMarkers_);
    // Made again before the first byte is appended, should the host refuse it now.
    outText_ = textBufferCreate(quietly(resources_));
    abbrevWork_.text = nullptr;
    // The positions restart, so a piece or a blank remembered from before would seem to
    // stand in the new text; forgotten, the same text is read the same way after any other.
    pieceLength_ = 0;
    pieceEnd_ = blankFrom_ = blankTo_ = 0;
    return outText_ != nullptr;
}

void TextScanner::applyModes(int32_t textMode, int32_t spell, int32_t pronunciation, int32_t readMode) {
    bool terminator = uint32_t(readMode) >= 3u;
    switch (textMode) {
    case 0: baseCondition_ = terminator ? kTermMode : kInitial; setCondition(baseCondition_); break;
    case 1: baseCondition_ = terminator ? kAltTermMode : kAltMode; setCondition(baseCondition_); break;
    case 2: baseCondition_ = kInitial; setCondition(kSkipToPlus); break;
    case 3: baseCondition_ = kInitial; setCondition(kSkipToTilde); break;
    default: break;
    }
    spellOn_ = uint32_t(spell);
    pronAddr_ = uint32_t(pronunciation);
}

// ---- Block assembly ---------------------------------------------------------------------

void TextScanner::blockPreamble() {
    if (hasText() || !markerListEmpty(blockMarkers_)) return;
    if (markerListEmpty(pendingMarkers_)) {
        auto point = [&](int32_t type, int32_t value) {
            markerAppend(resources_, blockMarkers_, type, inPos_, 0, outPos_, 0, value);
        };
        point(kMarkerBlockStart, 0);
        if (spellOn_ == 1) point(kMarkerSpell, 1);
        if (isAlternateBase(baseCondition_)) point(kMarkerTextMode, 1);
        else if (startCondition() == kSkipToPlus) point(kMarkerTextMode, 2);
        else if (startCondition() == kSkipToTilde) point(kMarkerTextMode, 3);
        if (pronAddr_ != 0) point(kMarkerPronunciation, int32_t(pronAddr_));
    } else {
        const Marker first = *pendingMarkers_.head;
        markerAppend(resources_, blockMarkers_, kMarkerBlockStart, first.inStart, 0, first.outStart, 0, 0);
        // Restated modes stand where the first pending marker stands at that moment.
        auto restate = [&](int32_t type, int32_t value) {
            const Marker &at = pendingMarkers_.head ? *pendingMarkers_.head : first;
            markerAppend(resources_, blockMarkers_, type, at.inStart, 0, at.outStart, 0, value);
        };
        auto firstPending = [&](int32_t type) -> Marker * {
            for (Marker *m = pendingMarkers_.head; m; m = m->next)
                if (m->type == type) return m;
            return nullptr;
        };
        // A pending switch-off of a mode that the new block does not restate says nothing.
        auto dropIfOff = [&](Marker *m) {
            if (m && m->value == 0) {
                markerListUnlink(pendingMarkers_, m);
                markerRelease(resources_, m);
            }
        };

        Marker *spell = firstPending(kMarkerSpell);
        if (!spell && spellOn_ != 0) restate(kMarkerSpell, int32_t(spellOn_));
        else dropIfOff(spell);

        // The block began in the alternate mode when that mode is on and no pending marker
        // switched it on, or when it is off and the last pending marker switched it off.
        // A verbatim region opened after the mark (a text-mode marker of value 2 or 3) does
        // not touch the alternate mode, so it restates nothing: restating the alternate
        // mode in front of it would turn the region's parity around and expand its bytes.
        Marker *last = pendingMarkers_.tail;
        bool alternate = isAlternateBase(baseCondition_);
        bool switchedOff = last && last->type == kMarkerTextMode && last->value == 0;
        if (last && (alternate ? last->type != kMarkerTextMode : switchedOff)) restate(kMarkerTextMode, 1);

        dropIfOff(firstPending(kMarkerPronunciation));
        if (pronAddr_ != 0) {
            int32_t pending = 0;
            for (Marker *m = pendingMarkers_.head; m; m = m->next)
                if (m->type == kMarkerPronunciation) pending = m->value;
            if (pending != int32_t(pronAddr_)) restate(kMarkerPronunciation, int32_t(pronAddr_));
        }
        markerListSplice(blockMarkers_, pendingMarkers_);
    }
    openRun_ = nullptr;
    currentList_ = &blockMarkers_;
    newRun_ = true;
    escapeMarkers_ = 0;
}

void TextScanner::flushPending() {
    markerListSplice(blockMarkers_, pendingMarkers_);
    currentList_ = &blockMarkers_;
}

void TextScanner::closeBlock(int32_t value) {
    Marker *start = blockMarkers_.head;
    if (!start) return;
    if (pendingMarkers_.head) {
        start->inLength = pendingMarkers_.head->inStart - start->inStart;
        start->outLength = pendingMarkers_.head->outStart - start->outStart;
    } else {
        start->inLength = inPos_ - start->inStart;
        start->outLength = outPos_ - start->outStart;
    }
    start->value = value;
}

// The text goes straight from our buffer into the target's: they are different buffers,
// so no temporary copy is needed, and there is no copy whose allocation could fail and
// leave the old text behind to be mistaken for the start of the next block. If the
// target cannot take it, the text is lost, but it is dropped here all the same.
void TextScanner::handOver(ScanTarget &target) {
    if (hasText()) {
        if (target.text)
            textBufferAppend(resources_, *target.text, outText_->text + outText_->readPos,
                             textBufferRemaining(*outText_));
        outText_->readPos = outText_->length;
        textBufferCompact(*outText_);
    }
    if (target.markers) markerListSplice(*target.markers, blockMarkers_);
    else markerListReleaseAll(resources_, blockMarkers_);
    blockMarkers_ = MarkerList{nullptr, nullptr};
    // Handed-over markers belong to the caller now.
    openRun_ = nullptr;
    tagMarker_ = nullptr;
}

int TextScanner::closeAndHandOver(ScanTarget &target, int32_t value, int result) {
    closeBlock(value);
    handOver(target);
    return result;
}

// Read-mode, text-mode, spell and pronunciation markers alone need no text; anything else
// must stand on a character, so a block of markers only gets one space.
static bool needsNoText(int32_t type) {
    return type == kMarkerWordRun || type == kMarkerTextMode || type == kMarkerReadMode || type == kMarkerSpell ||
           type == kMarkerPronunciation;
}

void TextScanner::endOfInputCleanup() {
    if (hasText() || !blockMarkers_.head || !blockMarkers_.head->next) return;
    bool needsText = false;
    for (Marker *m = blockMarkers_.head->next; m; m = m->next) needsText |= !needsNoText(m->type);
    if (!needsText) return;
    Marker *before = blockMarkers_.head;
    for (Marker *m = before->next; m;) {
        Marker *next = m->next;
        if (needsNoText(m->type)) {
            before->next = next;
            if (blockMarkers_.tail == m) blockMarkers_.tail = before;
            if (openRun_ == m) openRun_ = nullptr;
            if (tagMarker_ == m) tagMarker_ = nullptr;
            markerRelease(resources_, m);
        } else {
            before = m;
        }
        m = next;
    }
    appendOutput(" ", 1);
}

// ---- A block whose text is full ---------------------------------------------------------
// A TextBuffer takes at most kTextBufferMaxLength bytes and refuses the rest, and refused
// text would be lost. So an action that appends first asks whether its bytes could fail
// to fit (keeping kUncheckedSpace for the one space that may follow a mark unasked); if
// so, the open block goes out as it is, as if a line had ended there, and the match is
// scanned again at the start of the next block. A block without text never goes out this
// way: every checked append fits into an empty buffer.

int TextScanner::handOverFullBlock(ScanTarget &target) {
    return closeAndHandOver(target, kBlockEndLine, kScanBlockEndedLine);
}
