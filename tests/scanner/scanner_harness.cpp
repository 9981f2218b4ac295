// SPDX-License-Identifier: MIT
#include "scanner_harness.h"

#include <cstring>

namespace {

// The marker type is used directly as the index, so the order of the names has to follow the
// numeric values of the marker types; a type below 0 or past the table renders as "unknown".
const char *shortName(int32_t type) {
    static const char *const kNames[] = {"none",  "name", "block", "run",   "mode", "quote", "pos",   "read",
                                         "rate",  "pitch", "vol",  "s",     "spk",  "wait",  "reset", "p",
                                         "spell", "pron",  "style", "art",  "pause", "beep", "tone",  "mark"};
    return type >= 0 && type < int32_t(sizeof kNames / sizeof kNames[0]) ? kNames[type] : "unknown";
}

}  // namespace

std::string renderBlock(const ScannedBlock &block, int flags) {
    // A pending call that did hand over text or markers is rendered in full, so nothing it
    // delivered is hidden behind the "~".
    if (block.result == kScanInputPending && block.text.empty() && block.markers.empty()) return "~";
    std::string out = "'" + escapeBytes(block.text) + "'";
    for (const ScannedMarker &m : block.markers) {
        if ((flags & kHideRuns) && m.type == kMarkerWordRun) continue;
        out += " ";
        out += shortName(m.type);
        out += " " + std::to_string(m.inStart) + "+" + std::to_string(m.inLength) + "/" +
               std::to_string(m.outStart) + "+" + std::to_string(m.outLength) + "=";
        out += m.type == kMarkerName ? "\"" + m.name + "\"" : std::to_string(m.value);
    }
    return out + " ->" + std::to_string(block.result);
}

// The end shows only on the read after the last byte: with 5 bytes and a chunk of 2 the counts are
// 2, 2, 1, then 0 with atEnd() true. With pauseFirst_ each of the first three is preceded by a
// read of count 0 that leaves atEnd() false; the final one is not, as the end is tested first.
void BytesSource::read(char *buffer, int32_t room) {
    count_ = 0;
    if (at_ >= bytes_.size()) {
        ended_ = true;
        return;
    }
    if (pauseFirst_ && !pausedLast_) {
        pausedLast_ = true;
        return;
    }
    pausedLast_ = false;
    size_t n = bytes_.size() - at_;
    if (chunk_ > 0 && n > size_t(chunk_)) n = size_t(chunk_);
    if (n > size_t(room)) n = size_t(room);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    count_ = int32_t(n);
}

ScannerHarness::ScannerHarness(bool withLookup) {
    // Goes before the loop, which copies the host's slots into `resources`; the scanner is given
    // those copies.
    if (!withLookup) host.removeLookup();
    for (int i = 0; i < VM_RESOURCE_SLOTS; ++i) {
        resources.callbacks[i] = host.callbacks()[i];
        resources.userData[i] = host.userData()[i];
    }
    scanner_.reset(new TextScanner());
    scanner_->setResources(resources);
    restart(true);
}

// Members are destroyed in reverse order of declaration, which would take reader_ first while the
// scanner still has a pointer to it, so the scanner is released explicitly.
ScannerHarness::~ScannerHarness() { scanner_.reset(); }

void ScannerHarness::restart(bool full) {
    scanner_->resetScanner(full);
    reader_.attach(resources.userData[VM_SLOT_INPUT], hostCallback<InputFn>(resources, VM_SLOT_INPUT));
    scanner_->switchInput(&reader_);
}

void ScannerHarness::useSource(TextSource *source) { scanner_->switchInput(source); }

ScannedBlock ScannerHarness::scanRaw() {
    TextBuffer *text = textBufferCreate(resources);
    MarkerList markers{nullptr, nullptr};
    ScanTarget target{text, &markers};
    // The scan runs inside this initializer, so `text` and `markers` are filled from here on.
    // Everything is copied into std::string and values before the release calls below, and the
    // result outlives the host's blocks.
    ScannedBlock block{scanner_->scanBlock(target), {}, {}};
    if (text && text->text) block.text.assign(text->text + text->readPos, textBufferRemaining(*text));
    for (Marker *m = markers.head; m; m = m->next)
        block.markers.push_back(ScannedMarker{m->type, m->inStart, m->inLength, m->outStart, m->outLength, m->value,
                                              m->name ? std::string(m->name) : std::string()});
    markerListReleaseAll(resources, markers);
    textBufferDestroy(resources, &text);
    return block;
}

std::vector<ScannedBlock> ScannerHarness::scanToEnd(int limit) {
    std::vector<ScannedBlock> blocks;
    for (int call = 0; call < limit; ++call) {
        blocks.push_back(scanRaw());
        // Both conditions must hold. For "Hola." the first call answers 1, a sentence end, so the
        // loop goes on to collect the empty last block that answers 0.
        if (blocks.back().result == kScanBlockAtEnd && scanner_->endedInput()) break;
    }
    return blocks;
}

std::string ScannerHarness::render(const std::vector<ScannedBlock> &blocks, int flags) const {
    std::string out;
    for (const ScannedBlock &block : blocks) {
        // Empty pauses are skipped, so input read in pieces can be compared with the same expected
        // line as input read at once.
        if (block.result == kScanInputPending && !(flags & kShowPauses) && block.text.empty() &&
            block.markers.empty())
            continue;
        if (!out.empty()) out += " | ";
        out += renderBlock(block, flags);
    }
    return out;
}

std::string ScannerHarness::scanAll(const std::string &text, int flags, int limit) {
    // There is no restart here: the scan goes on from the scanner's present state and source.
    host.feed(text);
    return render(scanToEnd(limit), flags);
}
