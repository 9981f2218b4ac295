/* SPDX-License-Identifier: MIT */
// Drives a TextScanner over the fake host's input, as the driver does, and renders what
// each call hands over as one line, so that a scanner case is one row of a table:
//
//   'Hola.' block 0+6/0+5=0 run 0+5/0+5=0 ->1 | 'Adios' block 6+5/5+5=3 ->0
//
// Each block is its text (bytes outside printable ASCII as \xNN), its markers in list
// order as `type inStart+inLength/outStart+outLength=value` (a name marker's value is its
// string) and the call's result. Blocks are separated by " | "; a call that answered
// "input pending" is "~" when pauses are shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/host_resources.h"
#include "common/markers.h"
#include "interface/host_text_reader.h"
#include "scanner/text_scanner.h"
#include "scanner/text_source.h"
#include "support/fake_host.h"

enum RenderFlags : int {
    kHideRuns = 1,     // leave out the word-run markers
    kShowPauses = 2,   // render "input pending" as ~
};

struct ScannedMarker {
    int32_t type;
    uint32_t inStart, inLength, outStart, outLength;
    int32_t value;
    std::string name;
};

struct ScannedBlock {
    int result;
    std::string text;
    std::vector<ScannedMarker> markers;
};

std::string renderBlock(const ScannedBlock &block, int flags);

// Hands the scanner exactly the bytes given, `chunk` bytes per read (0: all at once),
// optionally answering "nothing for now" before every read that has bytes to give.
// (The host reader drops a 0x1A at the end of each read, which tests of every byte
// value must not have.)
class BytesSource : public TextSource {
public:
    explicit BytesSource(std::string bytes, int32_t chunk = 0, bool pauseFirst = false)
        : bytes_(std::move(bytes)), chunk_(chunk), pauseFirst_(pauseFirst) {}
    bool atEnd() const override { return ended_; }
    bool failed() const override { return false; }
    bool bad() const override { return false; }
    void read(char *buffer, int32_t room) override;
    int32_t count() const override { return count_; }

private:
    std::string bytes_;
    size_t at_ = 0;
    int32_t chunk_;
    bool pauseFirst_;
    bool pausedLast_ = false;
    bool ended_ = false;
    int32_t count_ = 0;
};

class ScannerHarness {
public:
    explicit ScannerHarness(bool withLookup = true);
    ~ScannerHarness();

    FakeHost host;
    HostResources resources{};
    TextScanner &scanner() { return *scanner_; }

    // Resets the scanner and gives it the host reader again, as the driver does at every
    // start of a text.
    void restart(bool full);
    // Reads from `source` instead of the host reader.
    void useSource(TextSource *source);
    // One call of scanBlock, with what it handed over.
    ScannedBlock scanRaw();
    // Calls until a block is handed over at the end of the input (or `limit` calls).
    std::vector<ScannedBlock> scanToEnd(int limit = 64);
    std::string render(const std::vector<ScannedBlock> &blocks, int flags) const;
    // Feeds `text` as one piece and renders every call up to the end of the input.
    std::string scanAll(const std::string &text, int flags = 0, int limit = 64);
    // Destroys the scanner; afterwards every host block must be back.
    void destroyScanner() { scanner_.reset(); }

private:
    std::unique_ptr<TextScanner> scanner_;
    HostTextReader reader_;
};
