/* SPDX-License-Identifier: MIT */
// The host side of velmora-cli: the 15 callbacks the module is opened with (every user-data
// word points back at the CliHost), memory on malloc with a record of every block and tag,
// and the message loop that collects what stdGetMessage returns.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli_format.h"
#include "cli_module.h"
#include "cli_stream.h"
#include "cli_text.h"
#include "pointer_book.h"
#include "spoken_reader.h"
#include "velmora.h"

struct HostSettings {
    const std::string *text = nullptr;   // Windows-1252, as the module is to read it; outlives the host
    TextView *streamed = nullptr;        // or the same read a piece at a time
    const LookupTable *lookup = nullptr;   // null: no look-up callback
    int32_t readSize = 0;         // at most this many bytes per read; 0: as many as there is room for
    bool pauseBeforeReads = false;// answer "no text for now" before every read that would deliver
    FILE *trace = nullptr;        // where look-ups are traced, or null
};

// What the host's memory looked like at the end.
struct MemoryReport {
    long blocksAllocated[3] = {0, 0, 0};   // by kind: [1] message buffers, [2] working memory, [0] others
    long reallocations = 0;
    long releases = 0;
    long blocksHeld = 0;                   // not given back: leaks once the instance is closed
    long tagsAllocated = 0;
    long tagsFreed = 0;
    long tagsHeld = 0;                     // allocated but never handed over in a list
    long secondTagCalls = 0;
    std::vector<std::string> faults;       // releases of unknown blocks, foreign tags, ...
};

class CliHost {
public:
    explicit CliHost(const HostSettings &settings);
    ~CliHost();
    CliHost(const CliHost &) = delete;
    CliHost &operator=(const CliHost &) = delete;

    void *const *callbacks() const { return callbacks_; }
    const uintptr_t *userData() const { return userData_; }

    // After a stdGetMessage call: copies the chunk, its attributes and its tags, and frees
    // the tags (they are the host's once the call has returned).
    ReceivedMessage collect(int32_t result, const MessageBlock &block, TagNode *tags);
    // Gives back a message buffer that the module supplied and left with the host.
    void releaseHostBlock(void *block) { release(reinterpret_cast<uintptr_t>(this), block); }
    // Notes a misuse seen by the message loop.
    void noteFault(const std::string &fault) { report_.faults.push_back(fault); }

    // The state of the host's memory; call after stdClose. Frees what is still held.
    MemoryReport finish();

private:
    struct Block {
        uint32_t size = 0;
        int32_t kind = 0;
    };

    static int32_t VM_CALLBACK input(uintptr_t user, char *buffer, int32_t *count);
    static void *VM_CALLBACK allocate(uintptr_t user, uint32_t size, int32_t kind);
    static void *VM_CALLBACK reallocate(uintptr_t user, void *block, uint32_t size);
    static void VM_CALLBACK release(uintptr_t user, void *block);
    static TagNode *VM_CALLBACK allocateTag(uintptr_t user);
    static void VM_CALLBACK secondTag(uintptr_t user);
    static int32_t VM_CALLBACK lookup(uintptr_t user, const char *text, char *reply, uint16_t *count);

    std::vector<ReceivedTag> takeTags(TagNode *list);

    HostSettings settings_;
    size_t delivered_ = 0;
    bool pausedLast_ = false;
    void *callbacks_[VM_RESOURCE_SLOTS];
    uintptr_t userData_[VM_RESOURCE_SLOTS];
    PointerBook<Block> blocks_;
    // Released blocks and tags, by their exact size, for the next allocation of that size:
    // the module allocates and releases in bursts of one size for every chunk, more than
    // malloc's own quick lists keep. Null when reuse is off (under AddressSanitizer).
    void *takeSpare(uint32_t size);
    bool keepSpare(void *block, uint32_t size);
    std::vector<std::vector<void *>> spares_;
    PointerBook<bool> tags_;
    MemoryReport report_;
};

struct SessionOptions {
    std::string readMode;         // empty: leave the module's default
    bool hasMask = false;
    uint32_t mask = 0;
    bool hostBuffers = false;     // pass own 1280-byte buffers instead of null pointers
    long maxMessages = 0;         // 0: no limit
    const std::string *input = nullptr;               // the text the module reads, for the chunk ends
    const std::vector<uint32_t> *fileOffsets = nullptr;   // its bytes' offsets in the user's file
    TextView *streamed = nullptr;   // or both read a piece at a time
    bool json = false;
    bool verbose = false;
    bool quiet = false;           // print no messages (another output takes their place)
    std::vector<ReceivedMessage> *collected = nullptr;   // when set, every message is kept here
    // When set, what it gives for a chunk is printed right after the chunk's message.
    std::function<std::string(const ReceivedMessage &)> annotate;
    const std::vector<SpokenRewrite> *spoken = nullptr;  // the host's spoken forms in the input, or null
};

// Opens an instance on `host`, sends the commands, collects and prints every message up to
// the end of the text (on `out`), closes the instance and, in verbose mode, reports the
// host's memory (on `err`). Returns the program's exit code.
int runSession(const ModuleApi &api, CliHost &host, const SessionOptions &options, FILE *out, FILE *err);
