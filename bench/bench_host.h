/* SPDX-License-Identifier: MIT */
// A realistic host for measurements: memory straight from malloc with a small header that
// keeps the counts (live and peak bytes, blocks by kind), tags from malloc, a hash-map word
// look-up that mostly misses, and input in reads of 8 KiB from a text in memory or
// generated on the fly. It checks nothing beyond what it needs to count: the tests and the
// fuzz targets do the checking.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "corpus.h"
#include "velmora.h"

struct HostMemory {
    uint64_t liveBytes = 0;      // working memory, message buffers and tags not yet given back
    uint64_t peakBytes = 0;
    uint64_t liveBlocks = 0;     // blocks of kind 1 and 2 (tags not included)
    uint64_t liveTags = 0;
    uint64_t allocations = 0;    // allocate and reallocate calls
    uint64_t faults = 0;         // releases of blocks that are not live
};

// Every callback the module made during a run, in order, so that the host's own share of
// the work can be timed without the module: the same allocations, releases, reads, tags and
// look-ups, replayed against the same host.
struct HostTrace {
    enum class Call : uint8_t { Allocate, Reallocate, Release, AllocateTag, FreeTag, Lookup, Input };
    struct Event {
        Call call;
        int32_t kind;    // of an allocation
        uint32_t id;     // block or tag number, in the order they were made
        uint32_t size;   // bytes to allocate or read; for a look-up, its text's offset in `texts`
    };
    std::vector<Event> events;
    std::string texts;   // the looked-up words, each ending in a NUL
    uint32_t blocks = 0;
    uint32_t tags = 0;
    std::unordered_map<const TagNode *, uint32_t> tagIds;   // only while recording
};

// What one text did, from stdOpen to stdClose.
struct RunStats {
    uint64_t inputBytes = 0;     // bytes the module read
    uint64_t outputBytes = 0;    // chunk characters delivered
    uint64_t chunks = 0;         // results 0
    uint64_t pauses = 0;         // results -2
    uint64_t failures = 0;       // results -3 while the text went on
    uint64_t tags = 0;
    uint64_t lookups = 0;
    uint64_t lookupHits = 0;
    uint64_t checksum = 0;       // of the chunks' bytes, so no work can be left out
    uint64_t peakHostBytes = 0;
    uint64_t blocksLeftAfterClose = 0;
    uint64_t faults = 0;
    int32_t lastResult = 0;      // -5 when the text ended normally
    bool stoppedAtDeadline = false;
    double seconds = 0;
};

class BenchHost {
public:
    BenchHost();
    BenchHost(const BenchHost &) = delete;
    BenchHost &operator=(const BenchHost &) = delete;

    void *const *callbacks() const { return callbacks_; }
    const uintptr_t *userData() const { return userData_; }
    void withoutLookup() { callbacks_[VM_SLOT_LOOKUP] = nullptr; }
    // The cheapest host a module could have: a look-up that misses at once, and memory
    // and tags from free lists that malloc only while they are empty. With it, what a run
    // costs is almost all the module's own work. It counts no memory (the peak stays 0)
    // and records nothing.
    void beNull();

    // ---- Input -------------------------------------------------------------------------
    void setText(const GeneratedText *text) { text_ = text; offset_ = 0; stoppedAtDeadline_ = false; }
    void setReadSize(size_t bytes) { readSize_ = bytes; }
    // Answers "no text for now" before every read that would deliver bytes.
    void setPauseBeforeReads(bool on) { pauseBeforeReads_ = on; }
    // After this moment the input answers "end of text", so a run that is too slow stops.
    void setDeadline(std::chrono::steady_clock::time_point when) { deadline_ = when; hasDeadline_ = true; }
    uint64_t offset() const { return offset_; }
    bool stoppedAtDeadline() const { return stoppedAtDeadline_; }

    // ---- Memory ------------------------------------------------------------------------
    const HostMemory &memory() const { return memory_; }
    void resetPeak() { memory_.peakBytes = memory_.liveBytes; }
    void freeTags(TagNode *list);

    // ---- Look-up -----------------------------------------------------------------------
    uint64_t lookups() const { return lookups_; }
    uint64_t lookupHits() const { return lookupHits_; }

    // ---- The host's share -----------------------------------------------------------
    // While a trace is set every callback is recorded into it (null: no recording).
    void record(HostTrace *trace) { trace_ = trace; }
    // Makes the recorded calls again, against this host and the recorded text, and
    // returns the seconds they took.
    double replay(const HostTrace &trace, const GeneratedText &text);

    static void *allocateBlock(BenchHost &host, uint32_t size, int32_t kind);
    static void releaseBlock(BenchHost &host, void *block);

private:
    static int32_t VM_CALLBACK input(uintptr_t user, char *buffer, int32_t *count);
    static void *VM_CALLBACK allocate(uintptr_t user, uint32_t size, int32_t kind);
    static void *VM_CALLBACK reallocate(uintptr_t user, void *block, uint32_t size);
    static void VM_CALLBACK release(uintptr_t user, void *block);
    static TagNode *VM_CALLBACK allocateTag(uintptr_t user);
    static void VM_CALLBACK secondTag(uintptr_t user);
    static int32_t VM_CALLBACK lookup(uintptr_t user, const char *text, char *reply, uint16_t *count);
    static void *VM_CALLBACK nullAllocate(uintptr_t user, uint32_t size, int32_t kind);
    static void *VM_CALLBACK nullReallocate(uintptr_t user, void *block, uint32_t size);
    static void VM_CALLBACK nullRelease(uintptr_t user, void *block);
    static TagNode *VM_CALLBACK nullAllocateTag(uintptr_t user);
    static int32_t VM_CALLBACK nullLookup(uintptr_t user, const char *text, char *reply, uint16_t *count);

    void noteLive(int64_t bytes);
    void note(HostTrace::Call call, uint32_t id, uint32_t size = 0, int32_t kind = 0) {
        trace_->events.push_back(HostTrace::Event{call, kind, id, size});
    }

    void *callbacks_[VM_RESOURCE_SLOTS];
    uintptr_t userData_[VM_RESOURCE_SLOTS];

    const GeneratedText *text_ = nullptr;
    uint64_t offset_ = 0;
    size_t readSize_ = 8192;
    bool pauseBeforeReads_ = false;
    bool pausedLast_ = false;
    bool hasDeadline_ = false;
    bool stoppedAtDeadline_ = false;
    std::chrono::steady_clock::time_point deadline_{};

    HostMemory memory_;
    uint64_t lookups_ = 0;
    uint64_t lookupHits_ = 0;
    std::unordered_map<std::string_view, std::string_view> dictionary_;
    HostTrace *trace_ = nullptr;

    // The null host's free lists: one per 16-byte size class up to kNullClasses * 16
    // bytes (larger blocks come from malloc and go back to it), and one of tags.
    static constexpr uint32_t kNullClasses = 256;
    bool null_ = false;
    void *freeBlocks_[kNullClasses + 1] = {};
    TagNode *freeTags_ = nullptr;
    void dropFreeLists();
    static void *takeFromFreeList(BenchHost &host, uint32_t size);
    static void giveToFreeList(BenchHost &host, void *block);

public:
    ~BenchHost();
};

// How a text is read out.
enum class ReadMode { Default, Spell, Word, Sentence, Terminator };

// Opens an instance, sets the read mode, calls stdGetMessage with the host's own 1280-byte
// buffers until the end of the text (retrying "no text for now"), frees every tag, closes
// the instance, and times it all.
RunStats runText(BenchHost &host, const GeneratedText &text, ReadMode mode = ReadMode::Default);
