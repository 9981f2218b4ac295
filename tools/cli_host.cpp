// SPDX-License-Identifier: MIT
#include "cli_host.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli_options.h"
#include "cli_spoken.h"

namespace {

// Fresh and grown memory is filled with this byte, so that a module that assumes zeroed
// memory misbehaves the same way on every platform instead of by chance.
constexpr unsigned char kFreshFill = 0xA5;
// A module that keeps answering "no text yet" while the host has text is stuck.
constexpr long kMaxPausesInRow = 1000;
// Released blocks up to this size are kept for reuse, at most kMaxSpares of each size. Under
// AddressSanitizer every release is a real free, so that a use after release is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t kMaxSpareSize = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces AddressSanitizer through a macro and Clang through __has_feature. The feature test
// sits in an #if of its own because a preprocessor without __has_feature could not parse the call,
// even behind a defined() check on the same line. A limit of 0 makes takeSpare and keepSpare
// refuse every size.
constexpr uint32_t kMaxSpareSize = 0;
#else
constexpr uint32_t kMaxSpareSize = 4096;
#endif
#else
// spares_ is indexed by block size, so this limit also bounds that table: it never grows beyond
// 4097 lists.
constexpr uint32_t kMaxSpareSize = 4096;
#endif
// This bounds the idle memory of one size: 256 blocks of 4096 bytes come to 1 MiB at most.
constexpr size_t kMaxSpares = 256;
// More tags than this in one list means the list does not end.
constexpr size_t kMaxTagsPerList = 100000;

// The constructor stores the host's address in every user-data word, so the cast is valid
// whichever slot the module calls through. It also ties the host to its address, which is why
// CliHost cannot be copied.
CliHost &hostOf(uintptr_t user) { return *reinterpret_cast<CliHost *>(user); }

// A look-up key or reply for the trace: UTF-8, control bytes (an ESC, a reply's frame) by value.
std::string traced(const std::string &windows1252) {
    // Each byte is converted alone, which works because Windows-1252 has one byte per character.
    // The cast to unsigned char matters where char is signed: bytes from 0x80 up would otherwise
    // be negative and be shown as control bytes.
    std::string out;
    for (char c : windows1252) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20) {
            out += utf8FromWindows1252(std::string(1, c));
            continue;
        }
        char shown[12];
        std::snprintf(shown, sizeof shown, "<0x%02X>", byte);
        out += shown;
    }
    return out;
}

// A chunk length is trusted only as far as the message buffer reaches.
int32_t clampedLength(int32_t size) {
    // A size of -5 becomes 0 and 1300 becomes 1280. collect compares the result with the original
    // to notice a bad length.
    return size < 0 ? 0 : size > VM_MESSAGE_BUFFER_SIZE ? VM_MESSAGE_BUFFER_SIZE : size;
}

}  // namespace

CliHost::CliHost(const HostSettings &settings) : settings_(settings) {
    // Slots that are not filled below stay null. That includes the look-up slot when there is no
    // table, so the module sees no look-up callback at all.
    std::memset(callbacks_, 0, sizeof callbacks_);
    for (uintptr_t &word : userData_) word = reinterpret_cast<uintptr_t>(this);
    callbacks_[VM_SLOT_INPUT] = reinterpret_cast<void *>(&CliHost::input);
    callbacks_[VM_SLOT_ALLOCATE] = reinterpret_cast<void *>(&CliHost::allocate);
    callbacks_[VM_SLOT_REALLOCATE] = reinterpret_cast<void *>(&CliHost::reallocate);
    callbacks_[VM_SLOT_RELEASE] = reinterpret_cast<void *>(&CliHost::release);
    callbacks_[VM_SLOT_ALLOCATE_TAG] = reinterpret_cast<void *>(&CliHost::allocateTag);
    callbacks_[VM_SLOT_SECOND_TAG] = reinterpret_cast<void *>(&CliHost::secondTag);
    if (settings_.lookup != nullptr) callbacks_[VM_SLOT_LOOKUP] = reinterpret_cast<void *>(&CliHost::lookup);
}

// runSession normally calls finish itself. A second call finds the books and spares empty, so
// nothing is freed twice; on a path that returns early, this call is the one that frees the
// memory.
CliHost::~CliHost() { finish(); }

// `count` carries the room in the buffer on entry and the number of bytes delivered on return. It
// is zeroed first, so the end and "not yet" answers report no bytes.
int32_t VM_CALLBACK CliHost::input(uintptr_t user, char *buffer, int32_t *count) {
    CliHost &host = hostOf(user);
    int32_t room = *count;
    *count = 0;
    TextView *streamed = host.settings_.streamed;
    size_t left = (streamed ? streamed->size() : host.settings_.text->size()) - host.delivered_;
    // The end is tested before the pause, so the end of the text is never delayed by a "not yet"
    // answer.
    if (left == 0) return VM_INPUT_END;
    // pausedLast_ makes pauses and deliveries alternate: one call answers "not yet", the next one
    // delivers and clears the flag. Without it the host would pause forever.
    if (host.settings_.pauseBeforeReads && !host.pausedLast_) {
        host.pausedLast_ = true;
        return VM_INPUT_NOT_YET;
    }
    host.pausedLast_ = false;
    // The read is the smallest of the room, the bytes left and readSize when that is set. With
    // room for 512, a readSize of 100 and 30 bytes left, 30 are delivered. A negative room counts
    // as 0, since the cast to size_t would turn it into a huge number.
    size_t n = room > 0 ? size_t(room) : 0;
    if (n > left) n = left;
    if (host.settings_.readSize > 0 && n > size_t(host.settings_.readSize)) n = size_t(host.settings_.readSize);
    if (streamed) streamed->copy(host.delivered_, n, buffer);
    else std::memcpy(buffer, host.settings_.text->data() + host.delivered_, n);
    host.delivered_ += n;
    *count = int32_t(n);
    return 0;
}

// Hands out a spare of exactly this size if there is one, otherwise fresh memory, and records it
// in blocks_ so that release and reallocate can recognise it. An unknown kind is noted as a fault
// and counted under [0], but the block is still handed out.
void *VM_CALLBACK CliHost::allocate(uintptr_t user, uint32_t size, int32_t kind) {
    CliHost &host = hostOf(user);
    void *block = host.takeSpare(size);
    // malloc(0) may return null, which would look like a failed allocation, so an empty request
    // gets one byte. The book still records size 0.
    if (block == nullptr) block = std::malloc(size ? size : 1);
    if (block == nullptr) return nullptr;
    // A spare still holds its last user's bytes, so it is refilled just like new memory.
    std::memset(block, kFreshFill, size);
    host.blocks_.insert(block, Block{size, kind});
    host.report_.blocksAllocated[kind == VM_KIND_MESSAGE_BUFFER || kind == VM_KIND_WORKING ? kind : 0]++;
    if (kind != VM_KIND_MESSAGE_BUFFER && kind != VM_KIND_WORKING)
        host.report_.faults.push_back("allocation of unknown kind " + std::to_string(kind));
    return block;
}

void *VM_CALLBACK CliHost::reallocate(uintptr_t user, void *block, uint32_t size) {
    CliHost &host = hostOf(user);
    // realloc on a pointer that did not come from malloc is undefined, so the block is looked up
    // before it is touched.
    Block *found = host.blocks_.find(block);
    if (found == nullptr) {
        host.report_.faults.push_back("reallocation of a block the host never handed out");
        return nullptr;
    }
    // This is a copy, because `found` points to the book's own entry and that entry is erased
    // below.
    Block old = *found;
    void *moved = std::realloc(block, size ? size : 1);
    if (moved == nullptr) return nullptr;   // the old block stays valid, as the module expects
    // Only the added part is filled: growing from 100 to 160 bytes fills 60 bytes from offset 100.
    // Shrinking fills nothing.
    if (size > old.size) std::memset(static_cast<char *>(moved) + old.size, kFreshFill, size - old.size);
    // The entry is keyed by address and realloc may move the block, so it is entered again even
    // when only the size has changed. The kind is carried over, since the module does not pass it
    // again.
    host.blocks_.erase(block);
    host.blocks_.insert(moved, Block{size, old.kind});
    host.report_.reallocations++;
    return moved;
}

// An unknown or already released pointer is noted as a fault and never reaches free, so a double
// release by the module cannot corrupt the heap. Null counts as a fault too.
void VM_CALLBACK CliHost::release(uintptr_t user, void *block) {
    CliHost &host = hostOf(user);
    Block *found = host.blocks_.find(block);
    if (found == nullptr) {
        host.report_.faults.push_back(block ? "release of a block that is not live" : "release of null");
        return;
    }
    // The size is read before the erase, which removes the entry that `found` points to. The block
    // must leave the book before it becomes a spare, or finish would free it from both places.
    uint32_t size = found->size;
    host.blocks_.erase(block);
    if (!host.keepSpare(block, size)) std::free(block);
    host.report_.releases++;
}

// calloc leaves next null, as the module requires of a fresh tag.
TagNode *VM_CALLBACK CliHost::allocateTag(uintptr_t user) {
    CliHost &host = hostOf(user);
    // Tags share the spares with ordinary blocks of the same size. A reused one is zeroed here, so
    // that it looks the same as one from calloc.
    auto *tag = static_cast<TagNode *>(host.takeSpare(sizeof(TagNode)));
    if (tag != nullptr) std::memset(tag, 0, sizeof(TagNode));
    else tag = static_cast<TagNode *>(std::calloc(1, sizeof(TagNode)));
    if (tag == nullptr) return nullptr;
    host.tags_.insert(tag, true);
    host.report_.tagsAllocated++;
    return tag;
}

void VM_CALLBACK CliHost::secondTag(uintptr_t user) { hostOf(user).report_.secondTagCalls++; }

// Finds the key in the table and copies its reply into the module's area. On a miss, `reply` and
// `count` are left untouched.
int32_t VM_CALLBACK CliHost::lookup(uintptr_t user, const char *text, char *reply, uint16_t *count) {
    CliHost &host = hostOf(user);
    auto found = host.settings_.lookup->find(text);
    bool hit = found != host.settings_.lookup->end();
    if (host.settings_.trace != nullptr) {
        std::string line = "velmora-cli: look-up '" + traced(text) + "'";
        line += hit ? " -> '" + traced(found->second) + "'\n" : ": miss\n";
        std::fputs(line.c_str(), host.settings_.trace);
    }
    if (!hit) return VM_LOOKUP_MISS;
    // Replies are at most kMaxReplyLength bytes, well inside the module's 1024-byte area.
    std::memcpy(reply, found->second.data(), found->second.size());
    // The terminator is not counted: a reply of 5 bytes writes 6 and sets the count to 5.
    reply[found->second.size()] = '\0';
    *count = uint16_t(found->second.size());
    return VM_LOOKUP_HIT;
}

// Returns a spare of exactly this size, the one released last, or null when there is none. Its
// contents are stale, so the caller has to fill it.
void *CliHost::takeSpare(uint32_t size) {
    if (size == 0 || size > kMaxSpareSize || size >= spares_.size() || spares_[size].empty()) return nullptr;
    void *block = spares_[size].back();
    spares_[size].pop_back();
    return block;
}

// True means that the spares now own the block; false leaves it with the caller, who must free it.
// The table grows on demand: the first spare of 1280 bytes extends it to 1281 lists.
bool CliHost::keepSpare(void *block, uint32_t size) {
    if (size == 0 || size > kMaxSpareSize) return false;
    if (size >= spares_.size()) spares_.resize(size + 1);
    if (spares_[size].size() >= kMaxSpares) return false;
    spares_[size].push_back(block);
    return true;
}

// Copies each tag of the list and gives its memory back in the same pass. When the walk stops on a
// fault, the tags already copied are still returned, and any host tags not reached stay in tags_,
// where finish counts and frees them.
std::vector<ReceivedTag> CliHost::takeTags(TagNode *list) {
    std::vector<ReceivedTag> received;
    while (list != nullptr) {
        if (received.size() == kMaxTagsPerList) {
            report_.faults.push_back("a tag list longer than " + std::to_string(kMaxTagsPerList) + " tags");
            break;
        }
        // A tag met twice (a list that loops) is no longer in the set: the walk stops there.
        if (!tags_.erase(list)) {
            report_.faults.push_back("a tag list holds a tag the host never allocated or already freed");
            break;
        }
        received.push_back(ReceivedTag{list->type, list->inStart, list->inLength, list->outStart, list->outLength,
                                       uint32_t(list->value)});
        // `next` has to be read before the tag is given back, because after that the memory may be
        // freed.
        TagNode *next = list->next;
        if (!keepSpare(list, sizeof(TagNode))) std::free(list);
        report_.tagsFreed++;
        list = next;
    }
    return received;
}

// Text and attributes are read only for a VM_OK answer, but the tags are taken whatever the
// result, since they belong to the host after every call. The buffers are copied, not released, so
// this must run before releaseSuppliedBuffers.
ReceivedMessage CliHost::collect(int32_t result, const MessageBlock &block, TagNode *tags) {
    ReceivedMessage message;
    message.result = result;
    if (result == VM_OK && block.slot[0].buffer != nullptr) {
        int32_t length = clampedLength(block.slot[0].size);
        if (length != block.slot[0].size) report_.faults.push_back("a chunk length outside 0 to 1280");
        message.text.assign(static_cast<const char *>(block.slot[0].buffer), size_t(length));
        if (block.slot[1].buffer != nullptr) {
            const uint8_t *attributes = static_cast<const uint8_t *>(block.slot[1].buffer);
            // The attributes use the clamped length of the text, so there is one for each byte of
            // the chunk.
            message.attributes.assign(attributes, attributes + length);
        }
    }
    message.tags = takeTags(tags);
    return message;
}

MemoryReport CliHost::finish() {
    // The counts are taken before anything is freed, because they are what shows a leak. Spares
    // are not included: the module has already given those back.
    report_.blocksHeld = long(blocks_.size());
    report_.tagsHeld = long(tags_.size());
    blocks_.forEach([](void *block, const Block &) { std::free(block); });
    for (std::vector<void *> &kept : spares_)
        for (void *block : kept) std::free(block);
    spares_.clear();
    tags_.forEach([](void *tag, bool) { std::free(tag); });
    blocks_.clear();
    tags_.clear();
    return report_;
}

namespace {

// Writes by length, so a NUL inside the text does not cut it short. A failed write shows up in the
// ferror check of exchangeMessages.
void write(FILE *out, const std::string &text) { std::fwrite(text.data(), 1, text.size(), out); }

// Sends one command that expects no reply. A refusal is printed with each word in quotes, so that
// an empty argument remains visible.
bool sendCommand(const ModuleApi &api, int32_t handle, std::vector<const char *> argv, FILE *err) {
    int32_t result = api.command(handle, int32_t(argv.size()), argv.data(), 0, nullptr);
    if (result == VM_OK) return true;
    std::string command;
    for (const char *word : argv) command += std::string(command.empty() ? "" : " ") + "\"" + word + "\"";
    std::fprintf(err, "velmora-cli: the module refused the command %s: %d (%s)\n", command.c_str(), int(result),
                 resultName(result).c_str());
    return false;
}

// Stops at the first refused command; runSession then exchanges no messages but still closes the
// instance.
bool sendCommands(const ModuleApi &api, int32_t handle, const SessionOptions &options, FILE *err) {
    if (!options.readMode.empty() && !sendCommand(api, handle, {"set", "readmode", options.readMode.c_str()}, err))
        return false;
    if (options.hasMask) {
        // The string must outlive the call, because the argument list holds only a pointer to its
        // characters.
        std::string mask = std::to_string(options.mask);
        if (!sendCommand(api, handle, {"Ms", mask.c_str()}, err)) return false;
    }
    if (options.verbose) {
        // The mode is read back from the module, so what is printed is the mode in force and not
        // the one asked for. If this query is refused, the session goes on without the line.
        char reply[16] = "";
        const char *get[] = {"get", "readmode"};
        if (api.command(handle, 2, get, int32_t(sizeof reply), reply) == VM_OK)
            std::fprintf(err, "velmora-cli: read mode %s\n", reply);
    }
    return true;
}

// The buffers of one call: the host's own, or null pointers for the module to fill.
void prepareBlock(MessageBlock &block, bool hostBuffers, char *text, char *attributes) {
    // The block is set up again before each call, since the previous one may have changed the
    // sizes and releaseSuppliedBuffers sets the pointers to null.
    block.slots = 2;
    block.slot[0].buffer = hostBuffers ? text : nullptr;
    block.slot[1].buffer = hostBuffers ? attributes : nullptr;
    block.slot[0].size = block.slot[1].size = hostBuffers ? VM_MESSAGE_BUFFER_SIZE : 0;
}

// Buffers that the module supplied stay with the host after the call; this host gives them
// back at once and takes them off the record's count.
void releaseSuppliedBuffers(CliHost &host, MessageBlock &block) {
    for (MessageSlot &slot : block.slot) {
        if (slot.buffer == nullptr) continue;
        host.releaseHostBlock(slot.buffer);
        slot.buffer = nullptr;
        // With two supplied buffers and a count of 2, the loop ends at 0. A count of 3 would leave
        // 1, which is noted below; the reset then keeps the error from carrying over into the next
        // message.
        block.attached--;
    }
    if (block.attached != 0) host.noteFault("the message block's count of attached buffers is off");
    block.attached = 0;
}

// The read mode the chunk was cut in, the reason it ended and its tags' spans in the file.
void describeChunk(const ModuleApi &api, int32_t handle, const SessionOptions &options, ReceivedMessage &message) {
    char reply[16] = "";
    const char *get[] = {"get", "readmode"};
    if (api.command(handle, 2, get, int32_t(sizeof reply), reply) == VM_OK) message.readMode = reply;
    if (options.streamed != nullptr) {
        for (ReceivedTag &tag : message.tags) {
            // A negative position is read as 0, because as a size_t it would become a huge offset.
            auto fileAt = [&options](int64_t position) {
                return int32_t(options.streamed->offset(position < 0 ? 0 : size_t(position)));
            };
            tag.fileStart = fileAt(tag.inStart);
            // The length is the distance between the two mapped ends, not inLength, because a byte
            // of input may stand for more or fewer bytes in the file. The sum is made in 64 bits
            // so that it cannot overflow.
            tag.fileLength = fileAt(int64_t(tag.inStart) + tag.inLength) - tag.fileStart;
        }
    } else if (options.fileOffsets != nullptr && !options.fileOffsets->empty()) {
        const std::vector<uint32_t> &offsets = *options.fileOffsets;
        auto fileAt = [&offsets](int64_t position) {
            // Positions past the table map to its last entry: with 5 offsets, position 9 gives
            // offsets[4]. The test for an empty table above is needed because size() - 1 would
            // wrap around. With offsets 10, 11, 13, 14, a tag at 0 of length 3 gets file start 10
            // and length 4.
            size_t at = position < 0 ? 0 : size_t(position) < offsets.size() ? size_t(position) : offsets.size() - 1;
            return int32_t(offsets[at]);
        };
        for (ReceivedTag &tag : message.tags) {
            tag.fileStart = fileAt(tag.inStart);
            tag.fileLength = fileAt(int64_t(tag.inStart) + tag.inLength) - tag.fileStart;
        }
    }
    // The spoken words and the end reason need the chunk's input span, which is taken from a
    // summary tag at the head of the list. Without one, the words stay empty and the end stays
    // Unknown.
    if (options.spoken != nullptr && !message.tags.empty() && message.tags[0].type == VM_TAG_SUMMARY)
        message.spokenWords = spokenWordsIn(*options.spoken, message.tags[0].inStart, message.tags[0].inLength,
                                            options.fileOffsets);
    if (options.streamed != nullptr && !message.tags.empty() && message.tags[0].type == VM_TAG_SUMMARY)
        message.end = chunkEnd(*options.streamed, message.tags[0].inStart, message.tags[0].inLength,
                               message.tags[0].value, message.readMode);
    else if (options.input != nullptr && !message.tags.empty() && message.tags[0].type == VM_TAG_SUMMARY)
        message.end = chunkEnd(*options.input, message.tags[0].inStart, message.tags[0].inLength,
                               message.tags[0].value, message.readMode);
}

// Kept by runSession, so that the closing summary is right even when the exchange stops early. The
// end-of-text answer counts as a message but not as a chunk: three chunks and the end give 4
// messages, 3 with text.
struct Totals {
    long messages = 0;
    long chunks = 0;
    long tags = 0;
    long pauses = 0;
};

// Asks for messages until the end of the text, an error, a limit or a failed write, and returns
// the exit code. Each answer is collected before its buffers are released, then described, stored
// and printed.
int exchangeMessages(const ModuleApi &api, CliHost &host, int32_t handle, const SessionOptions &options, FILE *out,
                     FILE *err, Totals &totals) {
    MessageBlock block;
    // Cleared only once: this gives `attached` its starting value, which prepareBlock does not
    // set.
    std::memset(&block, 0, sizeof block);
    std::vector<char> text(VM_MESSAGE_BUFFER_SIZE), attributes(VM_MESSAGE_BUFFER_SIZE);
    long pausesInRow = 0;
    for (;;) {
        // Tested before the next request, so a text whose end arrives exactly at the limit still
        // succeeds. "No text yet" answers do not count towards it.
        if (options.maxMessages > 0 && totals.messages >= options.maxMessages) {
            std::fprintf(err, "velmora-cli: %ld messages and the text has not ended; stopping (see --max-messages)\n",
                         totals.messages);
            return kExitFailed;
        }
        prepareBlock(block, options.hostBuffers, text.data(), attributes.data());
        TagNode *tags = nullptr;
        int32_t result = api.getMessage(handle, &block, &tags);
        ReceivedMessage message = host.collect(result, block, tags);
        if (!options.hostBuffers) releaseSuppliedBuffers(host, block);
        if (result == VM_NO_TEXT_YET) {
            totals.pauses++;
            // Such an answer is neither printed nor counted as a message. The 1000th in a row ends
            // the run, and any other answer starts the count again.
            if (++pausesInRow < kMaxPausesInRow) continue;
            std::fprintf(err, "velmora-cli: the module answered \"no text yet\" %ld times in a row; stopping\n",
                         pausesInRow);
            return kExitFailed;
        }
        pausesInRow = 0;
        totals.messages++;
        if (result == VM_OK) describeChunk(api, handle, options, message);
        if (options.collected != nullptr) options.collected->push_back(message);
        if (!options.quiet) {
            write(out, options.json ? formatMessageJson(message, int(totals.messages))
                                    : formatMessage(message, int(totals.messages)));
            if (result == VM_OK && options.annotate) write(out, options.annotate(message));
            // Output that cannot be written ends the run; the caller says so.
            if (std::ferror(out)) return kExitFailed;
        }
        // Checked after the printing, so the final message is shown as well. Its tags are not
        // added to the totals.
        if (result == VM_END_OF_TEXT) return kExitOk;
        if (result != VM_OK) {
            std::fprintf(err, "velmora-cli: stdGetMessage answered %d (%s); stopping\n", int(result),
                         resultName(result).c_str());
            return kExitFailed;
        }
        totals.chunks += !message.text.empty();
        totals.tags += long(message.tags.size());
    }
}

void reportMemory(const MemoryReport &report, FILE *err) {
    std::fprintf(err,
                 "velmora-cli: memory: %ld blocks allocated (%ld message buffers, %ld working), %ld reallocations, "
                 "%ld releases\n",
                 report.blocksAllocated[0] + report.blocksAllocated[1] + report.blocksAllocated[2],
                 report.blocksAllocated[1], report.blocksAllocated[2], report.reallocations, report.releases);
    std::fprintf(err, "velmora-cli: tags: %ld allocated, %ld freed\n", report.tagsAllocated, report.tagsFreed);
    std::fprintf(err, "velmora-cli: leaks: %ld blocks, %ld tags\n", report.blocksHeld, report.tagsHeld);
    if (report.secondTagCalls != 0)
        std::fprintf(err, "velmora-cli: the second tag callback was called %ld times\n", report.secondTagCalls);
    for (const std::string &fault : report.faults) std::fprintf(err, "velmora-cli: fault: %s\n", fault.c_str());
}

}  // namespace

// The order matters: open, commands, messages, close, then the memory report. Once the instance is
// open, every path reaches stdClose, even when a command was refused.
int runSession(const ModuleApi &api, CliHost &host, const SessionOptions &options, FILE *out, FILE *err) {
    int32_t bufferCount = 0;
    int32_t handle = api.open(&bufferCount, host.callbacks(), host.userData(), VM_RESOURCE_SLOTS, 0, 0);
    if (handle <= 0) {
        std::fprintf(err, "velmora-cli: stdOpen failed: %d (%s)\n", int(handle), resultName(handle).c_str());
        return kExitFailed;
    }
    if (bufferCount != VM_BUFFERS_PER_MESSAGE)
        host.noteFault("stdOpen asked for " + std::to_string(bufferCount) + " buffers per message");
    Totals totals;
    int code = sendCommands(api, handle, options, err) ? exchangeMessages(api, host, handle, options, out, err, totals)
                                                       : kExitFailed;
    // Left out in JSON mode, where each line of output has to be an object.
    if (!options.json && !options.quiet) {
        std::string summary = "end: " + counted(totals.messages, "message", "messages") + ", " +
                              std::to_string(totals.chunks) + " with text, " + counted(totals.tags, "tag", "tags");
        if (totals.pauses != 0) summary += ", " + counted(totals.pauses, "answer", "answers") + " of no text yet";
        write(out, summary + "\n");
    }
    int32_t closed = api.close(handle);
    if (closed != VM_OK) {
        std::fprintf(err, "velmora-cli: stdClose failed: %d (%s)\n", int(closed), resultName(closed).c_str());
        code = kExitFailed;
    }
    // Only after stdClose does a block still held count as a leak. Calling this earlier would also
    // free memory that the module is still using.
    MemoryReport report = host.finish();
    if (options.verbose) reportMemory(report, err);
    return code;
}
