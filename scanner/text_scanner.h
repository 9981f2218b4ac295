// The scanner object: flex's yyFlexLexer specialised through %option yyclass. One call of
// scanBlock delivers one block: normalised text appended to the target's TextBuffer, and
// its markers, the block-start marker first. The rule actions are members so the rule file
// stays a readable table of patterns.
#pragma once

#include <cstdint>

#ifndef yyFlexLexerOnce
#include <FlexLexer.h>
#endif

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
constexpr int kScanBlockEndedLine = 2;  // ... by a blank line, a line end in terminator mode, a flush there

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
    // ---- Called from the patched generator code ----------------------------------------
    int pauseInput();
    int endWithoutInput(ScanTarget &target);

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
    void wordRunStep(uint32_t length);

    // ---- Actions ---------------------------------------------------------------------
    void appendOutput(const char *bytes, uint32_t count);
    void appendWord();
    void appendBlank();
    void dropBytes();
    int endOfInput(ScanTarget &target);

    void setCondition(int condition) { yy_start = 1 + 2 * condition; }
    Marker *addMarker(int32_t type, uint32_t inStart, uint32_t inLength, uint32_t outStart, uint32_t outLength,
                      int32_t value);

    TextSource *source_ = nullptr;
    HostResources resources_{};
    LookupFn lookupFn_ = nullptr;
    uintptr_t lookupData_ = 0;
    TextBuffer *outText_ = nullptr;
    MarkerList blockMarkers_{};
    MarkerList pendingMarkers_{};
    MarkerList *currentList_ = nullptr;
    Marker *openRun_ = nullptr;
    bool newRun_ = true;
    bool colonStop_ = false;
    bool tagMarkerOpen_ = false;
    uint32_t escInPos_ = 0;
    uint32_t inPos_ = 0;
    uint32_t escOutPos_ = 0;
    uint32_t outPos_ = 0;
    int32_t baseCondition_ = kInitial;
    int32_t returnCondition_ = kInitial;
    uint32_t spellOn_ = 0;
    uint32_t pronAddr_ = 0;
    LexiconWorkArea abbrevWork_{};
    bool endedInput_ = false;
};
