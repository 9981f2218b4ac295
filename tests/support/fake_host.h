/* SPDX-License-Identifier: MIT */
// A host for tests: it supplies the 15 callbacks (every user-data word points back at
// it), scripts the input including "no text for now", answers word look-ups from a map,
// fills fresh blocks with 0xA5 to catch code that assumes zeroed memory, can fail the nth
// allocation, and reports leaks, double and foreign releases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "velmora.h"

class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost &) = delete;
    FakeHost &operator=(const FakeHost &) = delete;

    // ---- Resources -------------------------------------------------------------------
    void *const *callbacks() const { return callbacks_; }
    const uintptr_t *userData() const { return userData_; }
    void setCallback(int slot, void *fn) { callbacks_[slot] = fn; }
    void removeLookup() { callbacks_[VM_SLOT_LOOKUP] = nullptr; }
    // Opens an instance through the exports with all 15 slots; returns the handle.
    int32_t open(int32_t count = VM_RESOURCE_SLOTS);

    // ---- Input script ----------------------------------------------------------------
    void feed(const std::string &bytes);          // delivered over as many reads as it needs
    void pauseInput();                            // the next read answers "no text for now"
    void endInput();                              // the next read answers "end of text"
    void setReadLimit(int32_t bytes) { readLimit_ = bytes; }   // 0: as much as there is room for
    void setPauseAfterEveryRead(bool on) { pauseEveryRead_ = on; }
    // Stores this count instead of the true one (negative, or above the room) on the next read.
    void forgeNextCount(int32_t count) { forgedCount_ = count; forgeCount_ = true; }
    // Once the script is used up the input answers "end of text" (default) or "no text for now".
    void setPauseWhenDrained(bool on) { pauseWhenDrained_ = on; }
    int reads() const { return reads_; }

    // ---- Memory ----------------------------------------------------------------------
    // The nth allocation or reallocation from now (1 = the next one) returns null.
    void failAllocation(int nth) { failAt_ = allocations_ + nth; }
    // Every allocation or reallocation from the nth one on returns null.
    void failAllocationsFrom(int nth) { failFrom_ = allocations_ + nth; }
    void failTagAllocation(int nth) { tagFailAt_ = tagAllocations_ + nth; }
    int tagAllocationsMade() const { return tagAllocations_; }
    int allocations() const { return allocations_; }
    size_t liveBlocks() const { return blocks_.size(); }
    size_t liveBlocks(int32_t kind) const;
    size_t liveBytes() const { return liveBytes_; }
    size_t peakBytes() const { return peakBytes_; }
    void resetPeak() { peakBytes_ = liveBytes_; }
    // Releases a kind-1 block the module left with the host (message buffers).
    void releaseHostBlock(void *block);
    // Misuse seen so far: double and foreign releases, reallocation of unknown blocks.
    const std::vector<std::string> &faults() const { return faults_; }

    // ---- Tags ------------------------------------------------------------------------
    void freeTags(TagNode *list);
    size_t liveTags() const { return tags_.size(); }

    // ---- Word look-up ----------------------------------------------------------------
    void lookupAnswer(const std::string &word, const std::string &reply) { replies_[word] = reply; }
    // The look-up answers this code (neither hit nor miss) for the word.
    void lookupCode(const std::string &word, int32_t code) { codes_[word] = code; }
    const std::vector<std::string> &lookups() const { return lookups_; }
    void clearLookups() { lookups_.clear(); }
    // Stores this count with the next hit instead of the reply's true length.
    void forgeNextReplyCount(uint16_t count) { forgedReply_ = count; forgeReply_ = true; }

    // ---- Call log --------------------------------------------------------------------
    // While on, every callback the module makes is written down, one line each, in order
    // and with its arguments and answer: reads, allocations and reallocations (size, kind),
    // releases, tag allocations and look-ups (text, answer). Blocks and tags are named by
    // the number of their allocation, so two runs compare whatever addresses they got.
    void logCalls(bool on) { logging_ = on; }
    const std::string &callLog() const { return callLog_; }
    // ---- Hostile hosts ---------------------------------------------------------------
    // Runs `action` inside the nth call from now (1 = the next) of the callback in `slot`,
    // before the callback does its own work: a host that calls back into the module.
    void duringCallback(int slot, int nth, std::function<void()> action);
    bool callbackActionRan() const { return hookRan_; }
    // Tags come with garbage in every field, next included, as from an allocator that
    // does not clear its records.
    void setDirtyTags(bool on) { dirtyTags_ = on; }

private:
    struct Block { size_t size; int32_t kind; int id; };
    struct Step { enum Kind { Bytes, Pause, End } kind; std::string bytes; };

    static int32_t VM_CALLBACK input(uintptr_t user, char *buffer, int32_t *count);
    static int32_t readInput(FakeHost &host, char *buffer, int32_t *count);
    static void *VM_CALLBACK allocate(uintptr_t user, uint32_t size, int32_t kind);
    static void *VM_CALLBACK reallocate(uintptr_t user, void *block, uint32_t size);
    static void VM_CALLBACK release(uintptr_t user, void *block);
    static TagNode *VM_CALLBACK allocateTag(uintptr_t user);
    static void VM_CALLBACK secondTag(uintptr_t user);
    static int32_t VM_CALLBACK lookup(uintptr_t user, const char *text, char *reply, uint16_t *count);
    bool nextAllocationFails();
    void log(const std::string &line) {
        if (logging_) callLog_ += line + "\n";
    }
    std::string blockName(void *block) const;
    void enter(int slot);
    void releaseBlock(void *block);

    void *callbacks_[VM_RESOURCE_SLOTS];
    uintptr_t userData_[VM_RESOURCE_SLOTS];

    std::deque<Step> script_;
    int32_t readLimit_ = 0;
    bool pauseEveryRead_ = false;
    bool pausedLast_ = false;
    bool pauseWhenDrained_ = false;
    bool forgeCount_ = false;
    int32_t forgedCount_ = 0;
    int reads_ = 0;

    std::map<void *, Block> blocks_;
    size_t liveBytes_ = 0;
    size_t peakBytes_ = 0;
    int allocations_ = 0;
    int failAt_ = -1;
    int failFrom_ = -1;
    std::vector<std::string> faults_;

    std::map<void *, bool> tags_;
    int tagAllocations_ = 0;
    int tagFailAt_ = -1;

    std::map<std::string, std::string> replies_;
    std::map<std::string, int32_t> codes_;
    std::vector<std::string> lookups_;
    bool forgeReply_ = false;
    uint16_t forgedReply_ = 0;

    bool logging_ = false;
    std::string callLog_;
    int blocksMade_ = 0;
    int calls_[VM_RESOURCE_SLOTS] = {};
    int hookSlot_ = -1;
    int hookAt_ = 0;
    std::function<void()> hook_;
    bool hookRan_ = false;
    bool dirtyTags_ = false;
};

// One message as the host received it.
struct Message {
    int32_t result;
    std::string text;                 // the chunk, code page 437
    std::vector<uint8_t> attributes;  // one per character of the chunk
    std::vector<TagNode> tags;        // copies, next pointers cleared
};

// Calls stdGetMessage with module-supplied buffers until the end of the text (or `limit`
// calls), frees every tag and buffer, and returns what came back. Pauses (-2) are retried
// and not recorded unless `keepPauses`.
std::vector<Message> collectMessages(FakeHost &host, int32_t handle, int limit = 100000, bool keepPauses = false);

// Bytes as C escapes, for readable failure messages.
std::string escapeBytes(const std::string &bytes);

// Every message in full, one line each: result, text, attribute bytes, and each tag's type,
// value and spans; two runs that the host could tell apart never render the same.
std::string renderMessages(const std::vector<Message> &messages);

// The first VM_OK whose tags do not start with one summary, or have a tag outside the
// chunk (an output start before the summary's or past the chunk's end), described; or an
// empty string.
std::string firstMalformed(const std::vector<Message> &messages);
