// SPDX-License-Identifier: MIT
#include "fake_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Plays the host side for the module under test: it delivers scripted input, hands out memory and
// tags, and answers word look-ups. The host's own address travels as the user word, and hostOf
// turns it back into the object, so the static callbacks share one script, one set of maps and one
// set of counters. Callbacks other than secondTag go through enter first, which counts the call
// and may run a test's hook. Misuse is added to faults_ instead of stopping the test, so a test
// has to read that list.
static FakeHost &hostOf(uintptr_t user) { return *reinterpret_cast<FakeHost *>(user); }

// Slots not filled in here stay null. Since the user words hold this object's address, the host
// must outlive the instances opened with it.
FakeHost::FakeHost() {
    std::memset(callbacks_, 0, sizeof callbacks_);
    for (auto &word : userData_) word = reinterpret_cast<uintptr_t>(this);
    callbacks_[VM_SLOT_INPUT] = reinterpret_cast<void *>(&FakeHost::input);
    callbacks_[VM_SLOT_ALLOCATE] = reinterpret_cast<void *>(&FakeHost::allocate);
    callbacks_[VM_SLOT_REALLOCATE] = reinterpret_cast<void *>(&FakeHost::reallocate);
    callbacks_[VM_SLOT_RELEASE] = reinterpret_cast<void *>(&FakeHost::release);
    callbacks_[VM_SLOT_ALLOCATE_TAG] = reinterpret_cast<void *>(&FakeHost::allocateTag);
    callbacks_[VM_SLOT_SECOND_TAG] = reinterpret_cast<void *>(&FakeHost::secondTag);
    callbacks_[VM_SLOT_LOOKUP] = reinterpret_cast<void *>(&FakeHost::lookup);
}

FakeHost::~FakeHost() {
    for (auto &entry : blocks_) std::free(entry.first);
    for (auto &entry : tags_) delete static_cast<TagNode *>(entry.first);
}

void FakeHost::feed(const std::string &bytes) { script_.push_back(Step{Step::Bytes, bytes}); }
void FakeHost::duringCallback(int slot, int nth, std::function<void()> action) {
    hookSlot_ = slot;
    // The target is an absolute call number: with 3 calls made so far, nth 2 gives 5. There is one
    // hook, so a second request replaces a pending one.
    hookAt_ = calls_[slot] + nth;
    hook_ = std::move(action);
    hookRan_ = false;
}

// The action runs once; it is taken out first, so that the callbacks it causes do not run it again.
void FakeHost::enter(int slot) {
    calls_[slot]++;
    if (slot != hookSlot_ || calls_[slot] != hookAt_ || !hook_) return;
    std::function<void()> action = std::move(hook_);
    hook_ = nullptr;
    hookSlot_ = -1;
    hookRan_ = true;
    action();
}

void FakeHost::pauseInput() { script_.push_back(Step{Step::Pause, {}}); }
void FakeHost::endInput() { script_.push_back(Step{Step::End, {}}); }

int32_t VM_CALLBACK FakeHost::input(uintptr_t user, char *buffer, int32_t *count) {
    FakeHost &host = hostOf(user);
    host.enter(VM_SLOT_INPUT);
    int32_t room = *count;
    int32_t result = readInput(host, buffer, count);
    // The buffer is quoted only when the count lies within the room given, so a forged count of -1
    // or one above the room logs an empty text instead of reading outside the buffer.
    host.log("read " + std::to_string(room) + " -> " + std::to_string(result) + " " + std::to_string(*count) + " [" +
             escapeBytes(std::string(buffer, result == 0 && *count > 0 && *count <= room ? size_t(*count) : 0)) + "]");
    return result;
}

int32_t FakeHost::readInput(FakeHost &host, char *buffer, int32_t *count) {
    host.reads_++;
    int32_t room = *count;
    *count = 0;
    // Pauses and deliveries alternate: pausedLast_ lets the read after a pause through, or no text
    // would ever arrive.
    if (host.pauseEveryRead_ && !host.pausedLast_ && !host.script_.empty()) {
        host.pausedLast_ = true;
        return VM_INPUT_NOT_YET;
    }
    host.pausedLast_ = false;
    if (host.script_.empty()) return host.pauseWhenDrained_ ? VM_INPUT_NOT_YET : VM_INPUT_END;
    Step &step = host.script_.front();
    if (step.kind == Step::Pause) {
        host.script_.pop_front();
        return VM_INPUT_NOT_YET;
    }
    if (step.kind == Step::End) {
        host.script_.pop_front();
        return VM_INPUT_END;
    }
    int32_t n = int32_t(step.bytes.size());
    // With 10 bytes queued, room for 4 and a limit of 3, this read gives 3 bytes and leaves 7 at
    // the front of the script.
    if (n > room) n = room;
    if (host.readLimit_ > 0 && n > host.readLimit_) n = host.readLimit_;
    std::memcpy(buffer, step.bytes.data(), size_t(n));
    step.bytes.erase(0, size_t(n));
    if (step.bytes.empty()) host.script_.pop_front();
    *count = n;
    // The true bytes are already in the buffer; just the count is falsified. Pauses and ends
    // return earlier, so a forged count waits for the next read that takes a Bytes step.
    if (host.forgeCount_) {
        host.forgeCount_ = false;
        *count = host.forgedCount_;
    }
    return 0;
}

// Allocations and reallocations share one counter, and a refused attempt counts too. After 2
// attempts failAllocation(1) sets failAt_ to 3, so the next attempt alone fails, whereas failFrom_
// keeps refusing from its number on.
bool FakeHost::nextAllocationFails() {
    allocations_++;
    return allocations_ == failAt_ || (failFrom_ >= 0 && allocations_ >= failFrom_);
}

size_t FakeHost::liveBlocks(int32_t kind) const {
    size_t n = 0;
    for (auto &entry : blocks_) n += entry.second.kind == kind;
    return n;
}

void *VM_CALLBACK FakeHost::allocate(uintptr_t user, uint32_t size, int32_t kind) {
    FakeHost &host = hostOf(user);
    host.enter(VM_SLOT_ALLOCATE);
    if (kind != VM_KIND_MESSAGE_BUFFER && kind != VM_KIND_WORKING)
        host.faults_.push_back("allocation of unknown kind " + std::to_string(kind));
    if (host.nextAllocationFails()) return nullptr;
    void *block = std::malloc(size ? size : 1);
    if (!block) return nullptr;
    std::memset(block, 0xA5, size);
    host.blocks_[block] = Block{size, kind, ++host.blocksMade_};
    host.log("allocate " + std::to_string(size) + " kind " + std::to_string(kind) + " -> #" + std::to_string(host.blocksMade_));
    host.liveBytes_ += size;
    if (host.liveBytes_ > host.peakBytes_) host.peakBytes_ = host.liveBytes_;
    return block;
}

void *VM_CALLBACK FakeHost::reallocate(uintptr_t user, void *block, uint32_t size) {
    FakeHost &host = hostOf(user);
    host.enter(VM_SLOT_REALLOCATE);
    auto found = host.blocks_.find(block);
    host.log("reallocate " + host.blockName(block) + " to " + std::to_string(size));
    if (found == host.blocks_.end()) {
        host.faults_.push_back("reallocation of a block the host never handed out");
        return nullptr;
    }
    // A refusal leaves the old block live and unchanged, still owned by the caller, as with
    // realloc.
    if (host.nextAllocationFails()) return nullptr;
    // Always move, so that code holding the old pointer is caught.
    void *moved = std::malloc(size ? size : 1);
    if (!moved) return nullptr;
    std::memset(moved, 0xA5, size);
    std::memcpy(moved, block, found->second.size < size ? found->second.size : size);
    // Copied out because erase destroys the map entry. The id carries over to the moved block, so
    // the log goes on naming it by the same number.
    Block old = found->second;
    host.blocks_.erase(found);
    std::memset(block, 0x5A, old.size);
    std::free(block);
    host.blocks_[moved] = Block{size, old.kind, old.id};
    host.liveBytes_ = host.liveBytes_ - old.size + size;
    if (host.liveBytes_ > host.peakBytes_) host.peakBytes_ = host.liveBytes_;
    return moved;
}

void VM_CALLBACK FakeHost::release(uintptr_t user, void *block) {
    FakeHost &host = hostOf(user);
    host.enter(VM_SLOT_RELEASE);
    host.log("release " + host.blockName(block));
    host.releaseBlock(block);
}

void FakeHost::releaseBlock(void *block) {
    FakeHost &host = *this;
    auto found = host.blocks_.find(block);
    if (found == host.blocks_.end()) {
        host.faults_.push_back(block ? "release of a block that is not live" : "release of null");
        return;
    }
    host.liveBytes_ -= found->second.size;
    std::memset(block, 0x5A, found->second.size);
    std::free(block);
    host.blocks_.erase(found);
}

// Goes straight to releaseBlock, so frees made by the test itself are neither counted by enter nor
// logged.
void FakeHost::releaseHostBlock(void *block) { releaseBlock(block); }

TagNode *VM_CALLBACK FakeHost::allocateTag(uintptr_t user) {
    FakeHost &host = hostOf(user);
    host.enter(VM_SLOT_ALLOCATE_TAG);
    host.tagAllocations_++;
    host.log("allocate tag #" + std::to_string(host.tagAllocations_));
    // The counter has already moved and the line is already logged, so a refused tag uses up a
    // number too.
    if (host.tagAllocations_ == host.tagFailAt_) return nullptr;
    auto *tag = new TagNode;
    std::memset(tag, 0xA5, sizeof *tag);
    if (!host.dirtyTags_) tag->next = nullptr;
    host.tags_[tag] = true;
    return tag;
}

void VM_CALLBACK FakeHost::secondTag(uintptr_t user) { hostOf(user).log("second tag"); }

std::string FakeHost::blockName(void *block) const {
    if (!block) return "null";
    auto found = blocks_.find(block);
    return found == blocks_.end() ? "unknown" : "#" + std::to_string(found->second.id);
}

void FakeHost::freeTags(TagNode *list) {
    while (list) {
        TagNode *next = list->next;
        if (tags_.erase(list)) delete list;
        else faults_.push_back("tag list holds a tag the host never allocated");
        list = next;
    }
}

int32_t VM_CALLBACK FakeHost::lookup(uintptr_t user, const char *text, char *reply, uint16_t *count) {
    FakeHost &host = hostOf(user);
    host.enter(VM_SLOT_LOOKUP);
    std::string word(text);
    host.lookups_.push_back(word);
    if (*count != 0) host.faults_.push_back("look-up entered with *count " + std::to_string(*count) + ", not 0");
    host.log("look up [" + escapeBytes(word) + "]");
    // Codes win over replies for the same word and leave reply and *count untouched.
    auto code = host.codes_.find(word);
    if (code != host.codes_.end()) return code->second;
    auto found = host.replies_.find(word);
    if (found == host.replies_.end()) return VM_LOOKUP_MISS;
    // No NUL is appended: *count alone tells where the reply ends. The area's size is not passed
    // in, so the test must choose replies that fit.
    std::memcpy(reply, found->second.data(), found->second.size());
    *count = uint16_t(found->second.size());
    if (host.forgeReply_) {
        host.forgeReply_ = false;
        *count = host.forgedReply_;
    }
    return VM_LOOKUP_HIT;
}

std::string escapeBytes(const std::string &bytes) {
    std::string out;
    char hex[8];
    // Taken as unsigned, so byte 0xA1 prints as \xA1 without sign extension. Backslashes are
    // doubled to keep a literal \x41 in the text apart from an escape.
    for (unsigned char c : bytes) {
        if (c == '\\') out += "\\\\";
        else if (c >= 0x20 && c < 0x7F) out += char(c);
        else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string renderMessages(const std::vector<Message> &messages) {
    std::string out;
    for (const Message &m : messages) {
        out += std::to_string(m.result) + " [" + escapeBytes(m.text) + "] attributes";
        for (uint8_t a : m.attributes) out += " " + std::to_string(a);
        // A tag reads type:value@input start+length/output start+length, so 3:1@0+4/2+5 is type 3,
        // value 1, input 0 to 4, output 2 to 7.
        for (const TagNode &t : m.tags)
            out += " | " + std::to_string(t.type) + ":" + std::to_string(t.value) + "@" + std::to_string(t.inStart) + "+" +
                   std::to_string(t.inLength) + "/" + std::to_string(t.outStart) + "+" + std::to_string(t.outLength);
        out += "\n";
    }
    return out;
}
