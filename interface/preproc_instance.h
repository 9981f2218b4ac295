/* SPDX-License-Identifier: MIT */
// One processing pipeline: its reader, scanner, pending block and read-mode settings, on
// the callbacks its host handed over.
#pragma once

#include <cstdint>

#include "common/host_resources.h"
#include "common/read_mode_state.h"
#include "interface/host_text_reader.h"
#include "postproc/postproc.h"
#include "scanner/text_scanner.h"

enum InstanceState : int32_t {
    kStateIncomplete = 0,   // resources incomplete
    kStateReady = 2,        // ready, no text started
    kStateText = 4,         // a text in progress
    kStateEnded = 6,        // the end of the text reached, its last tags delivered
    kStateFailed = 10,      // final; only stdClose leaves it
};

class PreprocInstance {
public:
    PreprocInstance(void *const *callbacks, const uintptr_t *userData, int32_t count);
    ~PreprocInstance();
    PreprocInstance(const PreprocInstance &) = delete;
    PreprocInstance &operator=(const PreprocInstance &) = delete;

    int32_t applyResources(void *const *callbacks, const uintptr_t *userData, int32_t count);
    int32_t getMessage(MessageBlock *block, TagNode **tags);
    int32_t command(int32_t argc, const char *const *argv, int32_t replySize, char *reply);

    int32_t state() const { return state_; }
    const ReadModeState *modes() const { return modes_; }
    const TextScanner &scanner() const { return scanner_; }

    // Set while an entry point runs on this instance. The host's callbacks run inside it,
    // and a call they make on the same handle would free or rewrite what the running call
    // still holds (the pending text, the scanner's buffers, the callbacks themselves); the
    // entry points refuse such a call.
    bool busy() const { return busy_; }
    void setBusy(bool on) { busy_ = on; }

private:
    void startText(bool fullReset);
    void flush() { startText(false); }
    void releasePending();
    int32_t exchange(MessageBlock &block, TagNode **tags);
    int32_t runDriver(ChunkBuffers &chunk, TagNode **tags);
    int32_t scanNextBlock(TextBuffer &text);
    bool leftoverWaiting() const;
    int32_t deliverLeftoverMarkers(ChunkBuffers &chunk, TagNode **tags, bool &delivered);
    int32_t deliverLeftoverPiece(ChunkBuffers &chunk, TagNode **tags, bool &scanAgain);
    int32_t cutChunk(ChunkBuffers &chunk, Marker *&chunkMarkers);
    int32_t finishChunk(ChunkBuffers &chunk, Marker *chunkMarkers, TagNode **tags);
    int32_t finishTags(ChunkBuffers &chunk, Marker *markers, TagNode **tags);
    int32_t reportFailure();
    int32_t resetCommand();

    int32_t state_ = kStateIncomplete;
    HostResources resources_{};
    // The last set with every required callback: what the instance's memory goes back
    // through when a later, incomplete set has failed the instance.
    HostResources lastComplete_{};
    bool hasComplete_ = false;
    HostTextReader reader_;
    PendingBlock pending_{nullptr, 0, {nullptr, nullptr}};
    // The pending text's length up to its first NUL, measured once per block: the chunks
    // are cut from it while it stays as it is.
    uint32_t pendingLength_ = 0;
    TextScanner scanner_;
    ReadModeState *modes_ = nullptr;
    bool busy_ = false;
    // Allocations the host refused since the last failure reported (HostResources::refusals).
    uint32_t refusals_ = 0;
};
