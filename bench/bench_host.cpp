// SPDX-License-Identifier: MIT
#include "bench_host.h"

#include <cstdlib>
#include <cstring>

namespace {

// Every block carries its size and kind in front, so release needs no map; the magic word
// tells a live block from one given back twice.
struct alignas(16) BlockHeader {
    uint32_t size;
    int32_t kind;
    uint32_t magic;
    uint32_t id;   // its number in a trace being recorded
};
constexpr uint32_t kLiveMagic = 0x4C495645;
constexpr uint32_t kDeadMagic = 0x44454144;

// Holds only for pointers that allocateBlock or reallocate gave out; a block of the null host has
// a NullHeader in front instead.
BlockHeader *headerOf(void *block) { return static_cast<BlockHeader *>(block) - 1; }
BenchHost &hostOf(uintptr_t user) { return *reinterpret_cast<BenchHost *>(user); }

// Words a host might want said its own way: acronyms and names of the manual pages. Most
// words of the corpus are not here, so the look-up mostly misses, as it does in practice.
const char *const kDictionary[][2] = {
    {"GNU", "gnu"},          {"Linux", "Línux"},      {"UNIX", "Iúnix"},      {"Unix", "Iúnix"},
    {"POSIX", "Pósix"},      {"ASCII", "Asqui"},      {"UTF-8", "u te efe ocho"}, {"URL", "u erre ele"},
    {"PID", "pe i de"},      {"UID", "u i de"},       {"GID", "ge i de"},     {"TCP", "te ce pe"},
    {"IP", "i pe"},          {"CPU", "ce pe u"},      {"NULL", "nul"},        {"EOF", "fin de archivo"},
    {"stdin", "entrada estándar"}, {"stdout", "salida estándar"}, {"stderr", "salida de errores"},
    {"etc.", "etcétera"},    {"p.ej.", "por ejemplo"}, {"Sr.", "señor"},      {"Sra.", "señora"},
    {"véase", "véase"},      {"man", "man"},          {"root", "rut"},        {"shell", "chel"},
    {"kernel", "kérnel"},    {"bash", "bach"},        {"login", "lóguin"},    {"email", "imeil"},
};

}  // namespace

// The callbacks are static functions and find their host through the user word of their slot.
// Those words hold this object's address, so the host must stay alive and in place while an
// instance is open.
BenchHost::BenchHost() {
    std::memset(callbacks_, 0, sizeof callbacks_);
    for (auto &word : userData_) word = reinterpret_cast<uintptr_t>(this);
    callbacks_[VM_SLOT_INPUT] = reinterpret_cast<void *>(&BenchHost::input);
    callbacks_[VM_SLOT_ALLOCATE] = reinterpret_cast<void *>(&BenchHost::allocate);
    callbacks_[VM_SLOT_REALLOCATE] = reinterpret_cast<void *>(&BenchHost::reallocate);
    callbacks_[VM_SLOT_RELEASE] = reinterpret_cast<void *>(&BenchHost::release);
    callbacks_[VM_SLOT_ALLOCATE_TAG] = reinterpret_cast<void *>(&BenchHost::allocateTag);
    callbacks_[VM_SLOT_SECOND_TAG] = reinterpret_cast<void *>(&BenchHost::secondTag);
    callbacks_[VM_SLOT_LOOKUP] = reinterpret_cast<void *>(&BenchHost::lookup);
    for (const auto &entry : kDictionary) dictionary_.emplace(entry[0], entry[1]);
}

// Takes a signed change, so growth and release share one path: 100 live bytes and a change of -40
// leave 60. The peak only rises here; resetPeak pulls it down to the live count.
void BenchHost::noteLive(int64_t bytes) {
    memory_.liveBytes = uint64_t(int64_t(memory_.liveBytes) + bytes);
    if (memory_.liveBytes > memory_.peakBytes) memory_.peakBytes = memory_.liveBytes;
}

// Answers in a fixed order: end of text, deadline, pause, then a read. A pause is therefore given
// only while bytes are left to deliver.
int32_t VM_CALLBACK BenchHost::input(uintptr_t user, char *buffer, int32_t *count) {
    BenchHost &host = hostOf(user);
    // count brings the buffer's room in and takes the delivered bytes out. The room has to be
    // saved before the next line clears it, and every early return then reports 0 bytes.
    int32_t room = *count;
    *count = 0;
    if (!host.text_ || host.offset_ >= host.text_->size()) return VM_INPUT_END;
    if (host.hasDeadline_ && std::chrono::steady_clock::now() > host.deadline_) {
        host.stoppedAtDeadline_ = true;
        return VM_INPUT_END;
    }
    // pausedLast_ makes pauses and reads alternate: the first call sets it and answers "not yet",
    // the next one clears it and reads. Without it the caller would retry forever.
    if (host.pauseBeforeReads_ && !host.pausedLast_) {
        host.pausedLast_ = true;
        return VM_INPUT_NOT_YET;
    }
    host.pausedLast_ = false;
    // A negative room counts as 0, since the cast to size_t would turn it into a huge number. With
    // a room of 20000 and the default read size, 8192 bytes are asked for.
    size_t want = room < 0 ? 0 : size_t(room);
    if (want > host.readSize_) want = host.readSize_;
    size_t n = host.text_->read(host.offset_, buffer, want);
    host.offset_ += n;
    *count = int32_t(n);
    // The room is recorded rather than n, because replay passes it to input again and meets the
    // same cap there.
    if (host.trace_) host.note(HostTrace::Call::Input, 0, uint32_t(room < 0 ? 0 : room));
    return 0;
}

void *BenchHost::allocateBlock(BenchHost &host, uint32_t size, int32_t kind) {
    host.memory_.allocations++;
    auto *header = static_cast<BlockHeader *>(std::malloc(sizeof(BlockHeader) + size));
    if (!header) return nullptr;
    *header = BlockHeader{size, kind, kLiveMagic, 0};
    if (host.trace_) {
        // Numbers run from 0 in the order of allocation, so replay can use them as indexes into
        // its vector of blocks.
        header->id = host.trace_->blocks++;
        host.note(HostTrace::Call::Allocate, header->id, size, kind);
    }
    host.memory_.liveBlocks++;
    host.noteLive(size);
    return header + 1;
}

// Null is accepted, and replay leans on this when it sweeps over blocks already given back. The id
// and size are read from the header, so the note and the counts must come before the free.
void BenchHost::releaseBlock(BenchHost &host, void *block) {
    if (!block) return;
    BlockHeader *header = headerOf(block);
    if (header->magic != kLiveMagic) {
        host.memory_.faults++;
        return;
    }
    header->magic = kDeadMagic;
    if (host.trace_) host.note(HostTrace::Call::Release, header->id);
    host.memory_.liveBlocks--;
    host.noteLive(-int64_t(header->size));
    std::free(header);
}

void *VM_CALLBACK BenchHost::allocate(uintptr_t user, uint32_t size, int32_t kind) {
    return allocateBlock(hostOf(user), size, kind);
}

// Keeps the block's number across a move: realloc copies the header along with the contents, so
// moved->id is still the id given at allocation.
void *VM_CALLBACK BenchHost::reallocate(uintptr_t user, void *block, uint32_t size) {
    BenchHost &host = hostOf(user);
    host.memory_.allocations++;
    if (!block) return allocateBlock(host, size, VM_KIND_WORKING);
    BlockHeader *header = headerOf(block);
    if (header->magic != kLiveMagic) {
        host.memory_.faults++;
        return nullptr;
    }
    // Saved now because header may point to freed memory once realloc has succeeded.
    uint32_t old = header->size;
    auto *moved = static_cast<BlockHeader *>(std::realloc(header, sizeof(BlockHeader) + size));
    if (!moved) return nullptr;
    moved->size = size;
    if (host.trace_) host.note(HostTrace::Call::Reallocate, moved->id, size);
    // Only the difference is booked: growing from 100 to 160 bytes adds 60, shrinking back takes
    // 60 off.
    host.noteLive(int64_t(size) - int64_t(old));
    return moved + 1;
}

void VM_CALLBACK BenchHost::release(uintptr_t user, void *block) { releaseBlock(hostOf(user), block); }

// Tags carry no header, so while recording their trace number is kept in a map by address.
TagNode *VM_CALLBACK BenchHost::allocateTag(uintptr_t user) {
    BenchHost &host = hostOf(user);
    auto *tag = static_cast<TagNode *>(std::malloc(sizeof(TagNode)));
    if (!tag) return nullptr;
    std::memset(tag, 0, sizeof *tag);
    if (host.trace_) {
        host.trace_->tagIds[tag] = host.trace_->tags;
        host.note(HostTrace::Call::AllocateTag, host.trace_->tags++);
    }
    host.memory_.liveTags++;
    host.noteLive(sizeof(TagNode));
    return tag;
}

void VM_CALLBACK BenchHost::secondTag(uintptr_t) {}

// ---- The null host ------------------------------------------------------------------------
// A block's size class stands in front of it; a released block links to the next free one
// of its class through its first word.

void BenchHost::beNull() {
    // Has to be set before the module takes any block: the two hosts put different headers in
    // front, and each release reads its own kind. The look-up slot is filled here too, so
    // withoutLookup works only when called afterwards.
    null_ = true;
    callbacks_[VM_SLOT_ALLOCATE] = reinterpret_cast<void *>(&BenchHost::nullAllocate);
    callbacks_[VM_SLOT_REALLOCATE] = reinterpret_cast<void *>(&BenchHost::nullReallocate);
    callbacks_[VM_SLOT_RELEASE] = reinterpret_cast<void *>(&BenchHost::nullRelease);
    callbacks_[VM_SLOT_ALLOCATE_TAG] = reinterpret_cast<void *>(&BenchHost::nullAllocateTag);
    callbacks_[VM_SLOT_LOOKUP] = reinterpret_cast<void *>(&BenchHost::nullLookup);
}

namespace {
// Alignment pads this to 16 bytes. The link of a free block lies in the payload behind it, so the
// size class survives while the block waits in its list.
struct alignas(16) NullHeader {
    uint32_t sizeClass;   // kNullClasses + 1 and above: from malloc, this many 16-byte units
};
}  // namespace

// The callbacks below call none of each other: the instruction count toggles its
// collection off on entry to each of them (bench/instructions.sh), and a nested one
// would toggle it on again.
void *BenchHost::takeFromFreeList(BenchHost &host, uint32_t size) {
    // Rounds up to 16-byte units: 1 to 16 bytes give class 1, 17 give 2, 4096 give 256, the last
    // class with a list. A request for 0 bytes is raised to class 1, which has room for the
    // free-list link.
    uint32_t sizeClass = (size + 15) / 16;
    if (sizeClass == 0) sizeClass = 1;
    if (sizeClass <= kNullClasses) {
        if (void *block = host.freeBlocks_[sizeClass]) {
            host.freeBlocks_[sizeClass] = *static_cast<void **>(block);
            return block;
        }
    }
    auto *header = static_cast<NullHeader *>(std::malloc(sizeof(NullHeader) + size_t(sizeClass) * 16));
    if (!header) return nullptr;
    header->sizeClass = sizeClass;
    return header + 1;
}

void *VM_CALLBACK BenchHost::nullAllocate(uintptr_t user, uint32_t size, int32_t) {
    return takeFromFreeList(hostOf(user), size);
}

// Grows in place as long as the size class has room. A block of 20 bytes has class 2 and 32 usable
// bytes, so 30 fits where it is, while 40 takes a class 3 block, copies 32 bytes and gives the old
// one back.
void *VM_CALLBACK BenchHost::nullReallocate(uintptr_t user, void *block, uint32_t size) {
    BenchHost &host = hostOf(user);
    if (!block) return takeFromFreeList(host, size);
    uint32_t had = (static_cast<NullHeader *>(block) - 1)->sizeClass * 16;
    if (size <= had) return block;
    void *moved = takeFromFreeList(host, size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, had);
    giveToFreeList(host, block);
    return moved;
}

void VM_CALLBACK BenchHost::nullRelease(uintptr_t user, void *block) { giveToFreeList(hostOf(user), block); }

void BenchHost::giveToFreeList(BenchHost &host, void *block) {
    if (!block) return;
    NullHeader *header = static_cast<NullHeader *>(block) - 1;
    if (header->sizeClass > kNullClasses) {
        std::free(header);
        return;
    }
    *static_cast<void **>(block) = host.freeBlocks_[header->sizeClass];
    host.freeBlocks_[header->sizeClass] = block;
}

TagNode *VM_CALLBACK BenchHost::nullAllocateTag(uintptr_t user) {
    BenchHost &host = hostOf(user);
    TagNode *tag = host.freeTags_;
    if (tag) host.freeTags_ = tag->next;
    else tag = static_cast<TagNode *>(std::malloc(sizeof(TagNode)));
    // Clears recycled tags as well, whose next still links into the free list.
    if (tag) std::memset(tag, 0, sizeof *tag);
    return tag;
}

int32_t VM_CALLBACK BenchHost::nullLookup(uintptr_t, const char *, char *, uint16_t *) { return VM_LOOKUP_MISS; }

// Each link is read before the memory that holds it is freed. Blocks and tags not yet given back
// are on no list and stay untouched.
void BenchHost::dropFreeLists() {
    for (void *&list : freeBlocks_) {
        while (list) {
            void *next = *static_cast<void **>(list);
            std::free(static_cast<NullHeader *>(list) - 1);
            list = next;
        }
    }
    while (freeTags_) {
        TagNode *next = freeTags_->next;
        std::free(freeTags_);
        freeTags_ = next;
    }
}

BenchHost::~BenchHost() { dropFreeLists(); }

// Takes over the whole chain, so the caller must not use its tags afterwards. The null host keeps
// them for nullAllocateTag; otherwise they go back to malloc and leave the live counts.
void BenchHost::freeTags(TagNode *list) {
    if (null_) {
        while (list) {
            TagNode *next = list->next;
            list->next = freeTags_;
            freeTags_ = list;
            list = next;
        }
        return;
    }
    while (list) {
        TagNode *next = list->next;
        if (trace_) {
            auto found = trace_->tagIds.find(list);
            note(HostTrace::Call::FreeTag, found == trace_->tagIds.end() ? 0 : found->second);
            if (found != trace_->tagIds.end()) trace_->tagIds.erase(found);
        }
        std::free(list);
        memory_.liveTags--;
        noteLive(-int64_t(sizeof(TagNode)));
        list = next;
    }
}

// Matches whole words with their case: "UNIX" and "Unix" have entries of their own, while "unix"
// misses.
int32_t VM_CALLBACK BenchHost::lookup(uintptr_t user, const char *text, char *reply, uint16_t *count) {
    BenchHost &host = hostOf(user);
    host.lookups_++;
    if (host.trace_) {
        // Taken before the append, so the offset is where this word will start: after "GNU" and
        // its NUL the next one is at 4.
        host.note(HostTrace::Call::Lookup, 0, uint32_t(host.trace_->texts.size()));
        host.trace_->texts.append(text).push_back('\0');
    }
    auto found = host.dictionary_.find(std::string_view(text));
    if (found == host.dictionary_.end()) return VM_LOOKUP_MISS;
    host.lookupHits_++;
    std::memcpy(reply, found->second.data(), found->second.size());
    *count = uint16_t(found->second.size());
    return VM_LOOKUP_HIT;
}

double BenchHost::replay(const HostTrace &trace, const GeneratedText &text) {
    HostTrace *recording = trace_;
    // The replayed callbacks would otherwise record themselves, perhaps into the very trace being
    // walked.
    trace_ = nullptr;
    setText(&text);
    std::vector<void *> blocks(trace.blocks, nullptr);
    std::vector<TagNode *> tags(trace.tags, nullptr);
    static char readBuffer[65536];
    char reply[1024];
    auto user = reinterpret_cast<uintptr_t>(this);
    auto start = std::chrono::steady_clock::now();
    for (const HostTrace::Event &e : trace.events) {
        switch (e.call) {
        case HostTrace::Call::Allocate: blocks[e.id] = allocate(user, e.size, e.kind); break;
        case HostTrace::Call::Reallocate:
            // A failed reallocate leaves the old block live, so its pointer is kept for the later
            // release.
            if (void *moved = reallocate(user, blocks[e.id], e.size)) blocks[e.id] = moved;
            break;
        case HostTrace::Call::Release: release(user, blocks[e.id]), blocks[e.id] = nullptr; break;
        case HostTrace::Call::AllocateTag: tags[e.id] = allocateTag(user); break;
        case HostTrace::Call::FreeTag:
            if (TagNode *tag = tags[e.id]) tag->next = nullptr, freeTags(tag), tags[e.id] = nullptr;
            break;
        case HostTrace::Call::Lookup: {
            uint16_t count = 0;
            lookup(user, trace.texts.data() + e.size, reply, &count);
            break;
        }
        case HostTrace::Call::Input: {
            int32_t room = int32_t(e.size < sizeof readBuffer ? e.size : sizeof readBuffer);
            input(user, readBuffer, &room);
            break;
        }
        }
    }
    // Taken before the clean-up below, so left-over blocks and tags do not count.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Whatever the run left (nothing, when the module gave everything back) goes now.
    for (void *block : blocks) releaseBlock(*this, block);
    for (TagNode *tag : tags)
        if (tag) tag->next = nullptr, freeTags(tag);
    trace_ = recording;
    return seconds;
}

// Null for Default, which makes runText send no command.
static const char *modeName(ReadMode mode) {
    switch (mode) {
    case ReadMode::Spell: return "spell";
    case ReadMode::Word: return "word";
    case ReadMode::Sentence: return "sentence";
    case ReadMode::Terminator: return "terminator";
    default: return nullptr;
    }
}

RunStats runText(BenchHost &host, const GeneratedText &text, ReadMode mode) {
    RunStats stats;
    host.setText(&text);
    host.resetPeak();
    // The host's counters run on over all its texts, so a run's share is the difference from these
    // values.
    uint64_t lookupsBefore = host.lookups(), hitsBefore = host.lookupHits();
    uint64_t faultsBefore = host.memory().faults;
    static char textBuffer[VM_MESSAGE_BUFFER_SIZE];
    static uint8_t attributeBuffer[VM_MESSAGE_BUFFER_SIZE];

    auto start = std::chrono::steady_clock::now();
    int32_t buffers = 0;
    int32_t handle = stdOpen(&buffers, host.callbacks(), host.userData(), VM_RESOURCE_SLOTS, 0, 0);
    // Only a positive handle is an open instance. The failure code goes out in lastResult, and the
    // other fields keep their zeros.
    if (handle <= 0) {
        stats.lastResult = handle;
        return stats;
    }
    if (const char *name = modeName(mode)) {
        const char *argv[] = {"set", "readmode", name};
        stdCommand(handle, 3, argv, 0, nullptr);
    }
    for (;;) {
        // Built anew for each call because the size field works both ways: it gives the buffer
        // size going in and is read below as the length delivered.
        MessageBlock block{};
        block.slots = 2;
        block.slot[0] = MessageSlot{VM_MESSAGE_BUFFER_SIZE, textBuffer};
        block.slot[1] = MessageSlot{VM_MESSAGE_BUFFER_SIZE, attributeBuffer};
        TagNode *tags = nullptr;
        int32_t result = stdGetMessage(handle, &block, &tags);
        stats.lastResult = result;
        if (result == VM_OK) {
            stats.chunks++;
            int32_t length = block.slot[0].size;
            stats.outputBytes += uint64_t(length);
            // Mixes in the length and last byte of each chunk. From 0, a chunk of 3 bytes ending
            // in "c" (99) gives 102, and the same again gives 102 * 31 + 102 = 3264.
            if (length > 0) stats.checksum = stats.checksum * 31 + uint8_t(textBuffer[length - 1]) + uint64_t(length);
        }
        // Counted before freeTags takes the chain apart. Both happen for every result, so tags
        // that came with a failure are freed too.
        for (TagNode *tag = tags; tag; tag = tag->next) stats.tags++;
        host.freeTags(tags);
        if (result == VM_OK) continue;
        if (result == VM_NO_TEXT_YET) {
            stats.pauses++;
            continue;
        }
        // A failure inside drops the pending block and goes on with the input; a host
        // would too, as long as the input still advances.
        if (result == VM_INVALID && stats.failures++ < 1000) continue;
        // Any other result ends the loop here, as does the 1001st VM_INVALID, which leaves
        // failures at 1001.
        break;
    }
    stdClose(handle);
    stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stats.inputBytes = host.offset();
    stats.lookups = host.lookups() - lookupsBefore;
    stats.lookupHits = host.lookupHits() - hitsBefore;
    stats.peakHostBytes = host.memory().peakBytes;
    // Read after the close. It is the host's total, so leftovers of an earlier run would show as
    // well.
    stats.blocksLeftAfterClose = host.memory().liveBlocks;
    stats.faults = host.memory().faults - faultsBefore;
    stats.stoppedAtDeadline = host.stoppedAtDeadline();
    return stats;
}
