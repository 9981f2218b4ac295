// SPDX-License-Identifier: MIT
// Fuzz target over the whole exported API, as a host drives it.
//
// Input: either plain text (Windows-1252, any bytes), read with the default settings, or
//   0x02, mode, choices
// where the choices pick a generated text (tests/support/text_generator.h), read in the
// read mode `mode` modulo 4 with the mask 65535 and checked for the properties of the
// generated-text test: every code reaches exactly one tag of its kind at its ESC, every
// letter its text chunk once and in order, every quote, part-of-speech and P-value code
// its sequence; no two chunks' input spans overlap. Or
//   0x03, mode, kind, lo, hi, choices
// the same generated text with the host refusing its (1 + lo + 256 hi)th allocation (kind
// even) or tag (kind odd), checked as the allocation-failure test checks it: the run
// reports a failure (-3 or -8) or gives the clean run's messages. Or
//   0x01, n, n script bytes, text
// where the script is a series of operations, each an operation byte (its value modulo 16)
// and its argument bytes (missing ones read as 0):
//
//   0  when mode        "set" "readmode" <spell|word|sentence|terminator|Word> before call `when`
//   1  when lo hi       "Ms" <lo + 256 hi> before call `when`
//   2  when             "reset" before call `when`
//   3  lo hi            the input answers "no text for now" once at offset (lo + 256 hi) mod (size + 1)
//   4  lo hi            the (1 + lo + 256 hi)th allocation or reallocation fails
//   5  n                the (1 + n)th tag allocation fails
//   6  m shape variant  the look-up answers the words whose hash mod (m mod 9) is 0 (0: none)
//                       with a reply of the given shape (plain, empty, framed, short frame,
//                       bad counts, codes, stop, odd answer, long)
//   7  n                reads deliver at most n bytes (0: as much as there is room for)
//   8  read kind        the count of that read is forged (negative, above the room, INT32_MAX)
//   9                   the module supplies the message buffers (null pointers)
//   10 when             stdSetResources with the full set before call `when`
//   11 when size        "get" "readmode" with a reply buffer of `size mod 32` bytes
//   12                  the input answers "no text for now" before every read
//   13 lo hi            the input answers "end of text" once at that offset (a second text follows)
//   14 when kind        a malformed command (no arguments, nulls, wrong counts)
//   15                  no look-up callback
//
// The target opens an instance, calls stdGetMessage until the text has ended (or a call
// limit, which is itself a failure), and checks on every call: the result is one the
// interface allows; a chunk is NUL-terminated inside its buffer and shorter than 1280
// bytes; no tag covers input beyond what the host delivered, and the text chunks' input
// spans do not overlap; the attribute bytes count exactly the delivered tags at their
// positions; every tag is one the host handed out, and none is held back by the tag mask;
// the attached count matches the buffers the module supplied; every VM_OK's tags start
// with one summary and lie inside the chunk. A script that makes the host refuse an
// allocation or a tag runs a second time without the refusal: unless the first run
// reported a failure (-3 or -8), both runs give the same messages. After stdClose no working
// block (kind 2) and no tag may be left, and nothing may have been released twice or from
// elsewhere (the host checks that on every call).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_host.h"
#include "support/fake_host.h"
#include "support/text_generator.h"

namespace {

// FUZZ_TRACE=1 in the environment prints every call, for reading a reproducer.
bool tracing() {
    static const bool on = std::getenv("FUZZ_TRACE") != nullptr;
    return on;
}

void trace(uint64_t call, int32_t result, const MessageBlock &block, const TagNode *tags) {
    std::fprintf(stderr, "call %llu: result %d", (unsigned long long)call, result);
    if (result == VM_OK && block.slot[0].buffer) {
        int32_t length = block.slot[0].size;
        const auto *text = static_cast<const uint8_t *>(block.slot[0].buffer);
        const auto *attributes = static_cast<const uint8_t *>(block.slot[1].buffer);
        std::fprintf(stderr, ", chunk of %d: \"", length);
        for (int32_t i = 0; i < length && i < 200; ++i)
            std::fprintf(stderr, text[i] >= 0x20 && text[i] < 0x7F && text[i] != '"' ? "%c" : "\\x%02X", text[i]);
        std::fprintf(stderr, "\"\n  attributes:");
        for (int32_t i = 0; i < length + 4 && i < 64; ++i) std::fprintf(stderr, " %02X", attributes ? attributes[i] : 0);
    }
    std::fprintf(stderr, "\n");
    for (const TagNode *tag = tags; tag; tag = tag->next)
        std::fprintf(stderr, "  tag type %d in %d+%d out %d+%d value %d\n", tag->type, tag->inStart, tag->inLength,
                     tag->outStart, tag->outLength, tag->value);
}

enum Op : uint8_t {
    kOpReadMode, kOpMask, kOpReset, kOpPause, kOpFailAllocation, kOpFailTag, kOpLookup, kOpReadSize,
    kOpForgeCount, kOpModuleBuffers, kOpSetResources, kOpGetReadMode, kOpPauseEveryRead, kOpEndAt,
    kOpBadCommand, kOpNoLookup,
};

struct Command {
    uint32_t when;
    Op op;
    uint32_t a, b;
};

struct Script {
    std::vector<Command> commands;
    bool moduleBuffers = false;
    bool noLookup = false;
    bool refuses = false;   // the script makes the host refuse an allocation or a tag
};

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t word() { uint32_t lo = byte(); return lo | uint32_t(byte()) << 8; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

Script parseScript(const uint8_t *ops, size_t size, FuzzHost &host, size_t textSize, bool refusals) {
    Script script;
    Reader r(ops, size);
    while (!r.done()) {
        Op op = Op(r.byte() % 16);
        switch (op) {
        case kOpReadMode: { uint32_t when = r.byte(); script.commands.push_back({when, op, r.byte(), 0}); break; }
        case kOpMask: { uint32_t when = r.byte(); script.commands.push_back({when, op, r.word(), 0}); break; }
        case kOpReset: case kOpSetResources: script.commands.push_back({r.byte(), op, 0, 0}); break;
        case kOpGetReadMode: case kOpBadCommand: { uint32_t when = r.byte(); script.commands.push_back({when, op, r.byte(), 0}); break; }
        case kOpPause: host.pauseAt(r.word() % (textSize + 1)); break;
        case kOpEndAt: host.endAt(r.word() % (textSize + 1)); break;
        case kOpFailAllocation: {
            uint32_t nth = 1 + r.word();
            if (refusals) host.failAllocation(nth);
            script.refuses = true;
            break;
        }
        case kOpFailTag: {
            uint32_t nth = 1 + r.byte();
            if (refusals) host.failTagAllocation(nth);
            script.refuses = true;
            break;
        }
        case kOpLookup: {
            LookupScript lookup;
            lookup.modulus = r.byte() % 9;
            lookup.shape = ReplyShape(r.byte() % uint8_t(ReplyShape::Count));
            lookup.variant = r.byte();
            host.setLookup(lookup);
            break;
        }
        case kOpReadSize: host.setReadSize(r.byte()); break;
        case kOpForgeCount: { int read = 1 + r.byte(); host.forgeCountAtRead(read, r.byte()); break; }
        case kOpModuleBuffers: script.moduleBuffers = true; break;
        case kOpPauseEveryRead: host.setPauseEveryRead(true); break;
        case kOpNoLookup: script.noLookup = true; break;
        }
    }
    return script;
}

const char *const kReadModes[] = {"spell", "word", "sentence", "terminator", "Word"};

// The instance's tag mask as the host set it, so the tag lists can be checked against it.
struct Expected {
    uint32_t tagMask = VM_DEFAULT_TAG_MASK;
};

void runCommand(FuzzHost &host, int32_t handle, const Command &c, Expected &expected) {
    switch (c.op) {
    case kOpReadMode: {
        const char *argv[] = {"set", "readmode", kReadModes[c.a % 5]};
        int32_t result = stdCommand(handle, 3, argv, 0, nullptr);
        FUZZ_CHECK(result == (c.a % 5 == 4 ? VM_INVALID : VM_OK), "set readmode %s returned %d", argv[2], result);
        break;
    }
    case kOpMask: {
        std::string value = std::to_string(c.a);
        const char *argv[] = {"Ms", value.c_str()};
        int32_t result = stdCommand(handle, 2, argv, 0, nullptr);
        FUZZ_CHECK(result == VM_OK, "Ms %s returned %d", argv[1], result);
        expected.tagMask = c.a;
        break;
    }
    case kOpReset: {
        const char *argv[] = {"reset"};
        int32_t result = stdCommand(handle, 1, argv, 0, nullptr);
        FUZZ_CHECK(result == VM_OK, "reset returned %d on an open instance", result);
        break;
    }
    case kOpSetResources: {
        int32_t result = stdSetResources(handle, host.callbacks(), host.userData(), VM_RESOURCE_SLOTS);
        FUZZ_CHECK(result == VM_OK || result == VM_RESOURCES_LOCKED, "stdSetResources returned %d", result);
        break;
    }
    case kOpGetReadMode: {
        int32_t size = int32_t(c.a % 32);
        char reply[32];
        std::memset(reply, 0x5A, sizeof reply);
        const char *argv[] = {"get", "readmode"};
        int32_t result = stdCommand(handle, 2, argv, size, reply);
        FUZZ_CHECK(result == (size >= 11 ? VM_OK : VM_INVALID), "get readmode with %d bytes returned %d", size, result);
        if (result == VM_OK) {
            FUZZ_CHECK(std::memchr(reply, 0, size_t(size)) != nullptr, "get readmode wrote no NUL inside %d bytes", size);
            std::string name(reply);
            FUZZ_CHECK(name == "spell" || name == "word" || name == "sentence" || name == "terminator" || name == "unknown",
                       "get readmode answered \"%s\"", name.c_str());
        }
        for (int i = size; i < 32; ++i) FUZZ_CHECK(uint8_t(reply[i]) == 0x5A, "get readmode wrote past its %d bytes", size);
        break;
    }
    case kOpBadCommand: {
        const char *none[] = {nullptr, nullptr, nullptr};
        const char *ms3[] = {"Ms", "1", "2"};
        const char *set[] = {"set", "readmode"};
        const char *other[] = {"SET", "readmode", "word"};
        int32_t result = VM_OK;
        switch (c.a % 6) {
        case 0: result = stdCommand(handle, 0, ms3, 0, nullptr); break;
        case 1: result = stdCommand(handle, 2, nullptr, 0, nullptr); break;
        case 2: result = stdCommand(handle, 3, none, 0, nullptr); break;
        case 3: result = stdCommand(handle, 3, ms3, 0, nullptr); break;
        case 4: result = stdCommand(handle, 2, set, 0, nullptr); break;
        default: result = stdCommand(handle, 3, other, 0, nullptr); break;
        }
        FUZZ_CHECK(result == VM_INVALID, "malformed command %u returned %d", c.a % 6, result);
        break;
    }
    default: break;
    }
}

void checkChunk(const MessageBlock &block, const TagNode *tags, bool hostBuffers, const Expected &expected,
                uint64_t delivered) {
    int32_t length = block.slot[0].size;
    FUZZ_CHECK(length >= 0 && length < VM_MESSAGE_BUFFER_SIZE, "chunk length %d", length);
    FUZZ_CHECK(block.slot[1].size == length, "attribute slot size %d for a chunk of %d", block.slot[1].size, length);
    if (length > 0) FUZZ_CHECK(block.slot[0].buffer && block.slot[1].buffer, "a chunk of %d bytes without buffers", length);
    if (!block.slot[0].buffer) return;
    const auto *text = static_cast<const uint8_t *>(block.slot[0].buffer);
    const auto *attributes = static_cast<const uint8_t *>(block.slot[1].buffer);
    FUZZ_CHECK(text[length] == 0, "the chunk of %d bytes is not NUL-terminated at its end (byte 0x%02X there; first NUL at %d)",
               length, text[length], int(static_cast<const uint8_t *>(std::memchr(text, 0, VM_MESSAGE_BUFFER_SIZE))
                                             ? static_cast<const uint8_t *>(std::memchr(text, 0, VM_MESSAGE_BUFFER_SIZE)) - text
                                             : -1));

    FUZZ_CHECK(tags && tags->type == VM_TAG_SUMMARY, "a VM_OK whose tags do not start with a summary (first type %d)",
               tags ? tags->type : 0);
    for (const TagNode *tag = tags; tag; tag = tag->next) {
        FUZZ_CHECK(tag == tags || tag->type != VM_TAG_SUMMARY, "a chunk with a second summary");
        int64_t at = int64_t(tag->outStart) - int64_t(tags->outStart);
        FUZZ_CHECK(at >= 0 && at <= length, "a tag of type %d at %lld, outside its chunk of %d bytes", tag->type,
                   (long long)at, length);
        FUZZ_CHECK(tag->type == VM_TAG_SUMMARY || (uint32_t(tag->type) & expected.tagMask) != 0,
                   "a tag of type %d went out under the mask 0x%X", tag->type, expected.tagMask);
        // A tag covers input the module has read: never more than the host delivered.
        FUZZ_CHECK(uint64_t(tag->inStart) + uint32_t(tag->inLength) <= delivered,
                   "a tag of type %d covers input %u+%u, but only %llu bytes were delivered", tag->type, tag->inStart,
                   uint32_t(tag->inLength), (unsigned long long)delivered);
    }
    if (!attributes) return;
    // The attribute bytes count the delivered tags at their positions, counted from the
    // first tag, in all 1280 bytes, also for a chunk of markers left without text.
    (void)hostBuffers;
    uint8_t counted[VM_MESSAGE_BUFFER_SIZE] = {};
    for (const TagNode *tag = tags; tag; tag = tag->next) {
        uint32_t at = uint32_t(tag->outStart) - uint32_t(tags->outStart);
        if (at < VM_MESSAGE_BUFFER_SIZE && counted[at] != 0xFF) counted[at]++;
    }
    for (int i = 0; i < VM_MESSAGE_BUFFER_SIZE; ++i)
        FUZZ_CHECK(attributes[i] == counted[i], "attribute byte %d is %u, but %u tags start there (chunk of %d bytes)", i,
                   attributes[i], counted[i], length);
}

int checkGenerated(const uint8_t *data, size_t size) {
    static const char *const kModes[] = {"spell", "word", "sentence", "terminator"};
    const char *mode = kModes[size > 0 ? data[0] % 4 : 2];
    GeneratedText text = size > 1 ? generateTextFrom(data + 1, size - 1, 4000) : GeneratedText{};
    std::string problem = checkGeneratedText(text, mode);
    FUZZ_CHECK(problem.empty(), "%s, in %s read mode, for the text\n  %s", problem.c_str(), mode,
               escapeBytes(text.bytes).c_str());
    return 0;
}

int checkGeneratedRefusal(const uint8_t *data, size_t size) {
    static const char *const kModes[] = {"spell", "word", "sentence", "terminator"};
    Reader r(data, size);
    const char *mode = kModes[r.byte() % 4];
    bool tag = r.byte() & 1;
    int nth = 1 + int(r.word());
    size_t used = size < 4 ? size : 4;
    GeneratedText text = size > used ? generateTextFrom(data + used, size - used, 2000) : GeneratedText{};
    std::string problem = checkRefusedAllocation(text, mode, nth, tag);
    FUZZ_CHECK(problem.empty(), "%s, refusing %s %d in %s read mode, for the text\n  %s", problem.c_str(),
               tag ? "tag" : "allocation", nth, mode, escapeBytes(text.bytes).c_str());
    return 0;
}

// One message as the host saw it, for comparing two runs.
void render(std::string &out, int32_t result, const MessageBlock &block, const TagNode *tags) {
    out += std::to_string(result);
    if (result == VM_OK && block.slot[0].buffer) {
        int32_t length = block.slot[0].size;
        out += " [" + std::string(static_cast<const char *>(block.slot[0].buffer), size_t(length)) + "]";
        if (block.slot[1].buffer) out += std::string(static_cast<const char *>(block.slot[1].buffer), size_t(length));
    }
    for (const TagNode *tag = tags; tag; tag = tag->next)
        out += " " + std::to_string(tag->type) + ":" + std::to_string(tag->value) + "@" + std::to_string(tag->inStart) +
               "+" + std::to_string(tag->inLength) + "/" + std::to_string(tag->outStart) + "+" +
               std::to_string(tag->outLength);
    out += "\n";
}

struct ScriptRun {
    bool refuses = false;   // the script asks for a refusal
    bool reported = false;  // some call answered -3 or -8
    std::string messages;
};

ScriptRun runScript(const uint8_t *data, size_t size, bool refusals) {
    ScriptRun run;
    FuzzHost host;
    const uint8_t *text = data;
    size_t textSize = size;
    const uint8_t *ops = nullptr;
    size_t opsSize = 0;
    if (size >= 2 && data[0] == 0x01) {
        opsSize = data[1] < size - 2 ? data[1] : size - 2;
        ops = data + 2;
        text = ops + opsSize;
        textSize = size - 2 - opsSize;
    }
    host.setText(text, textSize);
    Script script = parseScript(ops, opsSize, host, textSize, refusals);
    run.refuses = script.refuses;
    if (script.noLookup) const_cast<void **>(host.callbacks())[VM_SLOT_LOOKUP] = nullptr;

    int32_t buffers = 0;
    int32_t handle = stdOpen(&buffers, host.callbacks(), host.userData(), VM_RESOURCE_SLOTS, 0, 0);
    FUZZ_CHECK(buffers == VM_BUFFERS_PER_MESSAGE, "stdOpen stored %d buffers", buffers);
    if (handle == VM_OPEN_FAILED) {
        // Only an allocation the script failed can make the open fail.
        FUZZ_CHECK(host.liveBlocks(VM_KIND_WORKING) == 0, "a failed stdOpen left %zu working blocks",
                   host.liveBlocks(VM_KIND_WORKING));
        run.reported = true;
        return run;
    }
    FUZZ_CHECK(handle == 1, "stdOpen returned handle %d with no other instance open", handle);

    std::vector<uint8_t> ownText(VM_MESSAGE_BUFFER_SIZE), ownAttributes(VM_MESSAGE_BUFFER_SIZE);
    Expected expected;
    uint64_t spanEnd = 0;   // the input end of the last text chunk, while the count goes on
    uint64_t call = 0;
    uint32_t failures = 0;
    for (;; ++call) {
        // Spell mode makes a chunk of every character; a forged count adds what it claims,
        // and the look-up's replies add their length.
        const uint64_t callLimit = 200 * (uint64_t(textSize) + host.forgedBytes() + host.replyBytes() + 8) + 2000;
        FUZZ_CHECK(call < callLimit, "no end of text after %llu calls (%zu of %zu bytes read)",
                   (unsigned long long)call, host.offset(), host.textSize());
        for (const Command &c : script.commands) {
            if (c.when != call) continue;
            runCommand(host, handle, c, expected);
            spanEnd = 0;
        }

        MessageBlock block{};
        block.slots = 2;
        if (!script.moduleBuffers) {
            std::memset(ownText.data(), 0xA5, ownText.size());
            std::memset(ownAttributes.data(), 0xA5, ownAttributes.size());
            block.slot[0] = MessageSlot{VM_MESSAGE_BUFFER_SIZE, ownText.data()};
            block.slot[1] = MessageSlot{VM_MESSAGE_BUFFER_SIZE, ownAttributes.data()};
        }
        // A list pointer left over from the last call, as a careless host keeps it: every
        // -5 must store null over it.
        TagNode stale{};
        TagNode *tags = &stale;
        int32_t result = stdGetMessage(handle, &block, &tags);
        FUZZ_CHECK(result != VM_END_OF_TEXT || tags == nullptr, "-5 left the host's tag pointer as it was");
        if (tags == &stale) tags = nullptr;
        FUZZ_CHECK(result == VM_OK || result == VM_NO_TEXT_YET || result == VM_INVALID || result == VM_END_OF_TEXT ||
                       result == VM_BUFFER_FAILED,
                   "stdGetMessage returned %d", result);
        FUZZ_CHECK(result != VM_BUFFER_FAILED || script.moduleBuffers, "-8 with the host's own 1280-byte buffers");
        if (result != VM_OK) FUZZ_CHECK(tags == nullptr, "result %d came with a tag list", result);
        if (tracing()) trace(call, result, block, tags);
        render(run.messages, result, block, tags);
        run.reported = run.reported || result == VM_INVALID || result == VM_BUFFER_FAILED;
        if (result == VM_OK) checkChunk(block, tags, !script.moduleBuffers, expected, host.offset() + host.forgedBytes());
        // The text chunks' input spans follow each other: none starts before the last one
        // ended. A reset, a failure or the end of a text starts the count again.
        if (result != VM_OK) spanEnd = 0;
        if (result == VM_OK && tags && tags->type == VM_TAG_SUMMARY && (tags->value & 0xFF) == 1 && block.slot[0].size > 0) {
            // Positions are unsigned 32-bit numbers (the %u below reads them so too).
            uint64_t spanStart = uint32_t(tags->inStart);
            FUZZ_CHECK(spanStart >= spanEnd, "a text chunk's input starts at %u, before the last one's end at %llu",
                       uint32_t(tags->inStart), (unsigned long long)spanEnd);
            spanEnd = spanStart + uint32_t(tags->inLength);
        }

        int supplied = 0;
        if (script.moduleBuffers)
            for (const MessageSlot &slot : block.slot) supplied += slot.buffer != nullptr;
        FUZZ_CHECK(block.attached == supplied, "attached is %u with %d module buffers left with the host", block.attached,
                   supplied);
        host.takeTags(tags);
        if (script.moduleBuffers)
            for (MessageSlot &slot : block.slot)
                if (slot.buffer) host.releaseHeld(slot.buffer);

        if (result == VM_INVALID) FUZZ_CHECK(++failures < 10000, "stdGetMessage keeps failing");
        if (result == VM_END_OF_TEXT && host.offset() >= host.textSize() && !host.moreTextBreaks()) break;
    }

    FUZZ_CHECK(stdClose(handle) == VM_OK, "stdClose failed");
    FUZZ_CHECK(host.liveBlocks(VM_KIND_WORKING) == 0, "%zu working blocks (kind 2) left after stdClose",
               host.liveBlocks(VM_KIND_WORKING));
    FUZZ_CHECK(host.liveBlocks(VM_KIND_MESSAGE_BUFFER) == 0, "%zu message buffers left with neither host nor module",
               host.liveBlocks(VM_KIND_MESSAGE_BUFFER));
    FUZZ_CHECK(host.liveTags() == 0, "%zu tags allocated but never delivered", host.liveTags());
    TagNode *tags = nullptr;
    MessageBlock block{};
    block.slots = 2;
    FUZZ_CHECK(stdGetMessage(handle, &block, &tags) == VM_BAD_HANDLE, "a closed handle still answers");
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size >= 1 && data[0] == 0x02) return checkGenerated(data + 1, size - 1);
    if (size >= 1 && data[0] == 0x03) return checkGeneratedRefusal(data + 1, size - 1);
    ScriptRun run = runScript(data, size, true);
    if (run.refuses && !run.reported) {
        ScriptRun clean = runScript(data, size, false);
        FUZZ_CHECK(run.messages == clean.messages,
                   "a refused allocation was not reported, yet the messages differ from the clean run's");
    }
    return 0;
}
