// SPDX-License-Identifier: MIT
#include "fuzz_host.h"

#include <cstring>

namespace {

FuzzHost &hostOf(uintptr_t user) { return *reinterpret_cast<FuzzHost *>(user); }

// FNV-1a: picks the words the look-up answers, the same ones on every run.
uint32_t hashOf(const char *text) {
    uint32_t h = 2166136261u;
    for (; *text; ++text) h = (h ^ uint8_t(*text)) * 16777619u;
    return h;
}

constexpr uint32_t kMostHits = 32;

const char *const kReplacements[] = {"casa", "dos palabras", "se\xF1or", "x", "etc. y m\xE1s", "fin.", "(a)", "1.000"};

// Writes the reply of `shape` into the 1024-byte area; returns the count to report.
uint32_t writeReply(ReplyShape shape, uint8_t variant, char *reply) {
    std::string text = kReplacements[variant % (sizeof kReplacements / sizeof *kReplacements)];
    std::string out;
    uint32_t count = 0;
    switch (shape) {
    case ReplyShape::Plain: out = text; break;
    case ReplyShape::Empty: out = ""; break;
    case ReplyShape::FrameAlternate: out = "\x10x" + text + "xx"; break;
    case ReplyShape::FramePlus: out = "\x11x+" + text + "\x1B/+"; break;
    case ReplyShape::FrameTilde: out = "\x11x~" + text + "\x1B/~"; break;
    case ReplyShape::ShortFrame: out = variant & 1 ? "\x10" "a" : "\x11x+"; break;
    case ReplyShape::WithCodes: out = "\x1BR5 " + text + "\n\n\x1B\\Pau=20\\fin"; break;
    case ReplyShape::Long: out.assign(1000, 'a' + variant % 26); break;
    case ReplyShape::CountTooLong:
        out = text;
        std::memcpy(reply, out.data(), out.size());
        return uint32_t(out.size()) + 1 + variant % 200;
    case ReplyShape::CountBeyondArea:
        out = text;
        std::memcpy(reply, out.data(), out.size());
        return 1024 + variant * 97u % 64000u;
    default: break;
    }
    std::memcpy(reply, out.data(), out.size());
    count = uint32_t(out.size());
    return count;
}

}  // namespace

FuzzHost::FuzzHost() {
    std::memset(callbacks_, 0, sizeof callbacks_);
    for (auto &word : userData_) word = reinterpret_cast<uintptr_t>(this);
    callbacks_[VM_SLOT_INPUT] = reinterpret_cast<void *>(&FuzzHost::input);
    callbacks_[VM_SLOT_ALLOCATE] = reinterpret_cast<void *>(&FuzzHost::allocate);
    callbacks_[VM_SLOT_REALLOCATE] = reinterpret_cast<void *>(&FuzzHost::reallocate);
    callbacks_[VM_SLOT_RELEASE] = reinterpret_cast<void *>(&FuzzHost::release);
    callbacks_[VM_SLOT_ALLOCATE_TAG] = reinterpret_cast<void *>(&FuzzHost::allocateTag);
    callbacks_[VM_SLOT_SECOND_TAG] = reinterpret_cast<void *>(&FuzzHost::secondTag);
    callbacks_[VM_SLOT_LOOKUP] = reinterpret_cast<void *>(&FuzzHost::lookup);
}

FuzzHost::~FuzzHost() {
    for (auto &entry : blocks_) std::free(entry.first);
    for (TagNode *tag : tags_) std::free(tag);
}

int32_t VM_CALLBACK FuzzHost::input(uintptr_t user, char *buffer, int32_t *count) {
    FuzzHost &host = hostOf(user);
    FUZZ_CHECK(buffer && count, "input callback called with a null buffer or count");
    int32_t room = *count;
    FUZZ_CHECK(room >= 0, "input callback offered a negative room %d", room);
    *count = 0;
    host.reads_++;
    if (host.ends_.count(host.offset_)) {
        host.ends_.erase(host.offset_);
        return VM_INPUT_END;
    }
    if (host.offset_ >= host.text_.size()) return VM_INPUT_END;
    if (host.pauses_.count(host.offset_)) {
        host.pauses_.erase(host.offset_);
        return VM_INPUT_NOT_YET;
    }
    if (host.pauseEveryRead_ && !host.pausedLast_) {
        host.pausedLast_ = true;
        return VM_INPUT_NOT_YET;
    }
    host.pausedLast_ = false;
    size_t n = host.text_.size() - host.offset_;
    if (n > size_t(room)) n = size_t(room);
    if (host.readSize_ > 0 && n > size_t(host.readSize_)) n = size_t(host.readSize_);
    // Stop short of the next scripted pause or end, so that it happens at its offset.
    for (const std::set<size_t> *marks : {&host.pauses_, &host.ends_}) {
        auto next = marks->upper_bound(host.offset_);
        if (next != marks->end() && *next - host.offset_ < n) n = *next - host.offset_;
    }
    std::memcpy(buffer, host.text_.data() + host.offset_, n);
    host.offset_ += n;
    *count = int32_t(n);
    if (host.reads_ == host.forgedRead_) {
        // A host that lies about the count: the module must clamp it, never trust it. What
        // lies behind the true count is made short words, so that a count clamped to the
        // room reads defined bytes and no token longer than a few bytes.
        for (int32_t i = int32_t(n); i < room; ++i) buffer[i] = (i - int32_t(n)) % 2 ? ' ' : 'a';
        host.forgedBytes_ += size_t(room);
        switch (host.forgedKind_ % 3) {
        case 0: *count = -1 - int32_t(n); break;
        case 1: *count = room + 1 + int32_t(n); break;
        default: *count = INT32_MAX; break;
        }
    }
    return 0;
}

size_t FuzzHost::liveBlocks(int32_t kind) const {
    size_t n = 0;
    for (auto &entry : blocks_) n += entry.second.kind == kind;
    return n;
}

void *VM_CALLBACK FuzzHost::allocate(uintptr_t user, uint32_t size, int32_t kind) {
    FuzzHost &host = hostOf(user);
    FUZZ_CHECK(kind == VM_KIND_MESSAGE_BUFFER || kind == VM_KIND_WORKING, "allocation of unknown kind %d", kind);
    FUZZ_CHECK(size < (64u << 20), "allocation of %u bytes", size);
    if (host.allocationFails()) return nullptr;
    void *block = std::malloc(size ? size : 1);
    std::memset(block, 0xA5, size);
    host.blocks_[block] = Block{size, kind};
    return block;
}

void *VM_CALLBACK FuzzHost::reallocate(uintptr_t user, void *block, uint32_t size) {
    FuzzHost &host = hostOf(user);
    auto found = host.blocks_.find(block);
    FUZZ_CHECK(found != host.blocks_.end(), "reallocation of %p, which is not a live block", block);
    FUZZ_CHECK(size < (64u << 20), "reallocation to %u bytes", size);
    if (host.allocationFails()) return nullptr;
    // Always move, so that a pointer kept to the old block is caught by ASan.
    void *moved = std::malloc(size ? size : 1);
    std::memset(moved, 0xA5, size);
    std::memcpy(moved, block, found->second.size < size ? found->second.size : size);
    Block old = found->second;
    host.blocks_.erase(found);
    std::free(block);
    host.blocks_[moved] = Block{size, old.kind};
    return moved;
}

void VM_CALLBACK FuzzHost::release(uintptr_t user, void *block) {
    FuzzHost &host = hostOf(user);
    auto found = host.blocks_.find(block);
    FUZZ_CHECK(found != host.blocks_.end(), "release of %p, which is not a live block (double or foreign release)", block);
    std::free(block);
    host.blocks_.erase(found);
}

void FuzzHost::releaseHeld(void *block) {
    auto found = blocks_.find(block);
    FUZZ_CHECK(found != blocks_.end(), "a message buffer left with the host is not a live block: %p", block);
    FUZZ_CHECK(found->second.kind == VM_KIND_MESSAGE_BUFFER, "a buffer left with the host has kind %d",
               found->second.kind);
    std::free(block);
    blocks_.erase(found);
}

TagNode *VM_CALLBACK FuzzHost::allocateTag(uintptr_t user) {
    FuzzHost &host = hostOf(user);
    if (++host.tagAllocations_ == host.tagFailAt_) return nullptr;
    auto *tag = static_cast<TagNode *>(std::malloc(sizeof(TagNode)));
    std::memset(tag, 0xA5, sizeof *tag);
    tag->next = nullptr;
    host.tags_.insert(tag);
    return tag;
}

void VM_CALLBACK FuzzHost::secondTag(uintptr_t) { FUZZ_CHECK(false, "the second tag callback was called"); }

void FuzzHost::takeTags(TagNode *list) {
    size_t limit = tags_.size();
    for (size_t n = 0; list; ++n) {
        FUZZ_CHECK(n < limit + 1, "the tag list is longer than the tags handed out (a cycle?)");
        FUZZ_CHECK(tags_.count(list), "the tag list holds %p, which the host did not hand out or already got back", list);
        TagNode *next = list->next;
        tags_.erase(list);
        std::free(list);
        list = next;
    }
}

int32_t VM_CALLBACK FuzzHost::lookup(uintptr_t user, const char *text, char *reply, uint16_t *count) {
    FuzzHost &host = hostOf(user);
    FUZZ_CHECK(text && reply && count, "look-up called with a null argument");
    size_t length = std::strlen(text);   // ASan checks that the text is terminated inside its block
    FUZZ_CHECK(length < 70000, "look-up of a text of %zu bytes", length);
    const LookupScript &script = host.lookup_;
    if (script.modulus == 0 || hashOf(text) % script.modulus != 0) return VM_LOOKUP_MISS;
    // A bound on the hits: with a forged read count every word of 8 KB of filler would
    // become a 1000-byte reply, and in spell read mode every byte of those a message of its
    // own: millions of calls that find nothing a few thousand would not.
    if (host.hits_ >= kMostHits) return VM_LOOKUP_MISS;
    host.hits_++;
    if (script.shape == ReplyShape::Stop) return 0;
    if (script.shape == ReplyShape::Odd) return 7;
    uint32_t n = writeReply(script.shape, script.variant, reply);
    host.replyBytes_ += n;
    *count = uint16_t(n > 0xFFFF ? 0xFFFF : n);
    return VM_LOOKUP_HIT;
}
