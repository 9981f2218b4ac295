// SPDX-License-Identifier: MIT
// The host's word look-up: the token as written, then fixed variants of it, until the
// host answers with a hit; the bytes a variant left out are put back around the reply.
//
// The callback is the host's and is not told the size of the reply area, so nothing it
// reports is trusted: a reply count that leaves no room for the NUL in the area, a framed
// reply shorter than its frame, and a reply that would not fit with the bytes put back
// around it are all taken as no hit. The token then goes in as written, and nothing is
// read or written outside the area.
#include <cstring>

#include "scanner/text_scanner.h"

namespace {

// The host's answers: a hit, "not found" (-1 and -2 alike), and anything else, which
// stops the look-up.
enum class Answer { kHit, kMiss, kStop };

Answer classify(int32_t answer) {
    if (answer == VM_LOOKUP_HIT) return Answer::kHit;
    if (answer == VM_LOOKUP_MISS || answer == -2) return Answer::kMiss;
    return Answer::kStop;
}

// What the variants ask of a byte, one table look-up each: leading bytes that a variant
// skips are all but ASCII letters, digits, "." and "+"; trailing ones the same, and dots.
enum : uint8_t { kKeepsStart = 1, kKeepsEnd = 2 };

struct VariantBytes {
    uint8_t of[256];
    constexpr VariantBytes() : of() {
        for (int c = 0; c < 256; ++c) {
            bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            if (letterOrDigit || c == '.' || c == '+') of[c] |= kKeepsStart;
            if (letterOrDigit || c == '+') of[c] |= kKeepsEnd;
        }
    }
};
constexpr VariantBytes kVariantBytes;

bool keepsStart(char c) { return kVariantBytes.of[uint8_t(c)] & kKeepsStart; }
bool keepsEnd(char c) { return kVariantBytes.of[uint8_t(c)] & kKeepsEnd; }

// Reply frames: 0x10 asks for the alternate mode (two bytes each side), 0x11 for a
// verbatim region (three bytes each side; its third byte "+" picks the region of ESC /+).
struct Frame {
    int32_t textMode;   // 0: no frame
    uint32_t before;
    uint32_t after;
};

Frame frameOf(const char *reply, uint32_t length) {
    if (length > 0 && reply[0] == '\x10') return Frame{1, 2, 2};
    if (length > 0 && reply[0] == '\x11') return Frame{length > 2 && reply[2] == '+' ? 2 : 3, 3, 3};
    return Frame{0, 0, 0};
}

}  // namespace

// Asks for copy[from, end): the byte at `end` is a NUL for the call and is put back after.
int32_t TextScanner::askHost(char *copy, int32_t from, int32_t end, char *reply, uint16_t &count) {
    char kept = copy[end];
    copy[end] = '\0';
    count = 0;
    int32_t answer = lookupFn_(lookupData_, copy + from, reply, &count);
    copy[end] = kept;
    return answer;
}

// The variants, in order, on the working copy of `length` bytes. On a hit, [start, end]
// (inclusive) is the part that was found; the copy is then lower-cased and cut after it.
bool TextScanner::findVariant(char *copy, int32_t length, bool mayHoldCapital, char *reply, int32_t &start,
                              int32_t &end, uint16_t &count) {
    int32_t s = 0, e = length - 1;
    // 1: as written.
    Answer answer = classify(askHost(copy, 0, length, reply, count));
    if (answer != Answer::kMiss) return start = s, end = e, answer == Answer::kHit;

    // 2: without leading punctuation, and without trailing punctuation but for one final dot.
    while (s < length && !keepsStart(copy[s])) ++s;
    if (s < length) {
        while (e > s && !keepsEnd(copy[e])) --e;
        if (e + 1 < length && copy[e + 1] == '.') ++e;
        if (s > 0 || e < length - 1) {
            answer = classify(askHost(copy, s, e + 1, reply, count));
            if (answer != Answer::kMiss) return start = s, end = e, answer == Answer::kHit;
        }
    }

    // 3: without that final dot.
    if (e >= s && copy[e] == '.') {
        answer = classify(askHost(copy, s, e, reply, count));
        e -= 1;
        if (answer != Answer::kMiss) return start = s, end = e, answer == Answer::kHit;
    }

    // 4: the same part with all the dots that follow it, in lower case (ASCII only).
    while (e + 1 < length && copy[e + 1] == '.') ++e;
    copy[e + 1] = '\0';
    if (mayHoldCapital)
        for (int32_t i = s; i <= e; ++i)
            if (copy[i] >= 'A' && copy[i] <= 'Z') copy[i] = char(copy[i] + ('a' - 'A'));
    answer = classify(askHost(copy, s, e + 1, reply, count));
    if (answer != Answer::kMiss) return start = s, end = e, answer == Answer::kHit;

    // 5: trailing dots off one at a time; here any answer but a hit means "not found".
    while (e >= s && copy[e] == '.') {
        copy[e] = '\0';
        bool hit = classify(askHost(copy, s, e, reply, count)) == Answer::kHit;
        e -= 1;
        if (hit) return start = s, end = e, true;
    }
    return false;
}

// Most words begin with a byte that variant 2 keeps and end with one it keeps too (no dot
// among them): then variants 2, 3 and 5 ask nothing, and variant 4 asks for the whole
// token in lower case. The copy ends in its NUL already. The same calls as findVariant.
bool TextScanner::plainVariants(char *copy, int32_t length, bool mayHoldCapital, char *reply, uint16_t &count) {
    count = 0;
    Answer answer = classify(lookupFn_(lookupData_, copy, reply, &count));
    if (answer != Answer::kMiss) return answer == Answer::kHit;
    if (mayHoldCapital)
        for (int32_t i = 0; i < length; ++i)
            if (copy[i] >= 'A' && copy[i] <= 'Z') copy[i] = char(copy[i] + ('a' - 'A'));
    count = 0;
    return classify(lookupFn_(lookupData_, copy, reply, &count)) == Answer::kHit;
}

// Turns a hit's reply into the text that replaces the whole token: the frame removed
// (with its two text-mode markers), the skipped leading bytes in front (from the copy,
// which is not lower-cased there) and the token's bytes after the part found behind (as
// the token wrote them). False, with no marker made, when the reply cannot be trusted or
// would not fit into the area with its NUL.
bool TextScanner::shapeReply(const char *token, const char *copy, int32_t length, int32_t start, int32_t end,
                             char *reply, uint16_t count, ReplyUse use) {
    noteReplyBytes(uint32_t(count) + 1u);
    if (count >= kReplyAreaSize) return false;
    reply[count] = '\0';
    // A NUL inside the reply ends it: the text must not hold one.
    uint32_t replyLength = uint32_t(std::strlen(reply));
    Frame frame = frameOf(reply, replyLength);
    if (replyLength < frame.before + frame.after) return false;
    uint32_t body = replyLength - frame.before - frame.after;
    uint32_t lead = uint32_t(start);
    uint32_t tail = uint32_t(length - 1 - end);
    if (lead + body + tail + 1 > kReplyAreaSize) return false;

    if (frame.textMode != 0) {
        // An unused reply writes no text, so its frame encloses none: both markers stand
        // where the output is. Output positions beyond it would belong to the text that
        // follows, and would switch that text's mode in the middle of its words.
        uint32_t opens = use == ReplyUse::kText ? outPos_ + lead : outPos_;
        uint32_t closes = use == ReplyUse::kText ? outPos_ + lead + body : outPos_;
        addMarker(kMarkerTextMode, inPos_ + lead, 0, opens, 0, frame.textMode);
        addMarker(kMarkerTextMode, inPos_ + uint32_t(end + 1), 0, closes, 0, 0);
    }
    std::memmove(reply + lead, reply + frame.before, body);
    std::memcpy(reply, copy, lead);
    std::memcpy(reply + lead + body, token + end + 1, tail);
    reply[lead + body + tail] = '\0';
    noteReplyBytes(lead + body + tail + 1);
    return true;
}

bool TextScanner::wordLookup(const char *token, uint32_t length, char *reply, uint32_t &replyLength, ReplyUse use) {
    if (!lookupFn_ || length == 0 || length > kLongestLookup) return false;
    auto *copy = static_cast<char *>(hostAllocate(resources_, length + 1));
    if (!copy) return false;
    copyBytes(copy, token, length);
    copy[length] = '\0';
    int32_t n = int32_t(length), start = 0, end = n - 1;
    uint16_t count = 0;
    // The fast path has seen every byte of its words, and knows whether one is a capital.
    bool mayHoldCapital = !fastPathsEnabled() || !tokenCapitalsKnown_ || (tokenClasses_ & kWordByteAsciiCapital) != 0;
    bool plain = fastPathsEnabled() && keepsStart(copy[0]) && keepsEnd(copy[n - 1]);
    // The host answers into the instance's own area, and a hit's text is copied out.
    // Only a hit is read, and a hit ends the questions about a word: the bytes it claimed
    // and those its shaping wrote are all that is cleared, before the next word's.
    clearReplyArea();
    char *area = replyArea_;
    bool found = plain ? plainVariants(copy, n, mayHoldCapital, area, count)
                       : findVariant(copy, n, mayHoldCapital, area, start, end, count);
    bool hit = found && shapeReply(token, copy, n, start, end, area, count, use);
    hostRelease(resources_, copy);
    // The token's own bytes may hold a NUL (a pronunciation tag may); the text ends there.
    if (hit) {
        replyLength = uint32_t(std::strlen(area));
        std::memcpy(reply, area, replyLength + 1);
    }
    return hit;
}
