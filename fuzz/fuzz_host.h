/* SPDX-License-Identifier: MIT */
// The host of the API fuzz target: every callback checks what the module does with it and
// stops the process (so that libFuzzer reports the input) on the first misuse: a release
// of a block that is not live, a reallocation of an unknown block, an allocation of an
// unknown kind, a tag list holding a tag it never handed out. Its input, allocation
// failures and look-up replies are scripted by the fuzz input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "velmora.h"

// Stops the run with a message that names the broken invariant.
#define FUZZ_CHECK(condition, ...)                                              \
    do {                                                                        \
        if (!(condition)) {                                                     \
            std::fprintf(stderr, "\nINVARIANT BROKEN: %s\n  ", #condition);     \
            std::fprintf(stderr, __VA_ARGS__);                                  \
            std::fprintf(stderr, "\n");                                         \
            std::abort();                                                       \
        }                                                                       \
    } while (0)

// How the look-up answers a word it picks.
enum class ReplyShape : uint8_t {
    Plain,           // a replacement, its true length
    Empty,           // a hit with an empty reply
    FrameAlternate,  // 0x10 x <text> x x: the alternate text mode
    FramePlus,       // 0x11 x + <text> ...: a verbatim region up to ESC /+
    FrameTilde,      // 0x11 x ~ <text> ...: a verbatim region up to ESC /~
    ShortFrame,      // a frame byte with fewer bytes than its frame needs
    CountTooLong,    // a count beyond the bytes written, within the 1024-byte area
    CountBeyondArea, // a count beyond the area itself
    WithCodes,       // a replacement that holds escape codes and a blank line
    Stop,            // answers 0: the look-up stops without a hit
    Odd,             // answers 7: neither hit nor miss
    Long,            // 1000 bytes
    Count,
};

struct LookupScript {
    uint8_t modulus = 0;        // 0: always miss; otherwise words whose hash % modulus == 0 are picked
    ReplyShape shape = ReplyShape::Plain;
    uint8_t variant = 0;        // picks the replacement text
};

class FuzzHost {
public:
    FuzzHost();
    ~FuzzHost();

    void *const *callbacks() const { return callbacks_; }
    const uintptr_t *userData() const { return userData_; }

    // ---- Input -------------------------------------------------------------------------
    void setText(const uint8_t *data, size_t size) { text_.assign(data, data + size); }
    void pauseAt(size_t offset) { pauses_.insert(offset); }
    void endAt(size_t offset) { ends_.insert(offset); }          // "end of text" there once
    void setReadSize(int32_t bytes) { readSize_ = bytes; }
    void setPauseEveryRead(bool on) { pauseEveryRead_ = on; }
    void forgeCountAtRead(int read, int32_t kind) { forgedRead_ = read, forgedKind_ = kind; }
    size_t offset() const { return offset_; }
    size_t textSize() const { return text_.size(); }
    bool moreTextBreaks() const { return !ends_.empty(); }
    // Bytes the module may take as read beyond the text: a forged count clamped to the room.
    size_t forgedBytes() const { return forgedBytes_; }

    // ---- Memory ------------------------------------------------------------------------
    void failAllocation(uint32_t nth) { failAt_ = nth; }
    void failTagAllocation(uint32_t nth) { tagFailAt_ = nth; }
    size_t liveBlocks(int32_t kind) const;
    bool isLiveBlock(const void *block) const { return blocks_.count(const_cast<void *>(block)) != 0; }
    // The host's own release of a message buffer that the module left with it.
    void releaseHeld(void *block);
    // Checks the list (only tags handed out and not yet freed, no cycle) and frees it.
    void takeTags(TagNode *list);
    size_t liveTags() const { return tags_.size(); }

    // ---- Look-up -----------------------------------------------------------------------
    void setLookup(const LookupScript &script) { lookup_ = script; }
    // Bytes of the replies the look-up gave; each may become a chunk in spell read mode.
    size_t replyBytes() const { return replyBytes_; }

private:
    struct Block { uint32_t size; int32_t kind; };

    static int32_t VM_CALLBACK input(uintptr_t user, char *buffer, int32_t *count);
    static void *VM_CALLBACK allocate(uintptr_t user, uint32_t size, int32_t kind);
    static void *VM_CALLBACK reallocate(uintptr_t user, void *block, uint32_t size);
    static void VM_CALLBACK release(uintptr_t user, void *block);
    static TagNode *VM_CALLBACK allocateTag(uintptr_t user);
    static void VM_CALLBACK secondTag(uintptr_t user);
    static int32_t VM_CALLBACK lookup(uintptr_t user, const char *text, char *reply, uint16_t *count);
    bool allocationFails() { return ++allocations_ == failAt_; }

    void *callbacks_[VM_RESOURCE_SLOTS];
    uintptr_t userData_[VM_RESOURCE_SLOTS];

    std::vector<uint8_t> text_;
    size_t offset_ = 0;
    std::set<size_t> pauses_;
    std::set<size_t> ends_;
    int32_t readSize_ = 0;
    bool pauseEveryRead_ = false;
    bool pausedLast_ = false;
    int reads_ = 0;
    int forgedRead_ = -1;
    int32_t forgedKind_ = 0;
    size_t forgedBytes_ = 0;

    std::map<void *, Block> blocks_;
    uint32_t allocations_ = 0;
    uint32_t failAt_ = 0;
    std::set<TagNode *> tags_;
    uint32_t tagAllocations_ = 0;
    uint32_t tagFailAt_ = 0;

    LookupScript lookup_;
    uint32_t hits_ = 0;
    size_t replyBytes_ = 0;
};
