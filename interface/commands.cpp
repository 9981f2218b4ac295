// SPDX-License-Identifier: MIT
#include <climits>
#include <cstring>

#include "interface/preproc_instance.h"

// Runs the text commands a host sends to an instance, choosing by the first argument after
// checking every pointer. Settings are written straight into *modes_, which getMessage reads when
// it cuts chunks and builds tags, so no restart is needed. A reset instead flushes and hands the
// modes back to the scanner.
static const char *const kReadModeNames[] = {"spell", "word", "sentence", "terminator"};
constexpr int32_t kLongestReplyName = 11;   // "terminator" or "unknown", with the NUL

// The mask as atoi would read it: leading blanks, one sign, digits up to the first
// non-digit, 0 when none; beyond 32 bits it saturates instead of overflowing.
static uint32_t parseMask(const char *text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Capping on each digit keeps the multiplication inside 64 bits. The cap is one above
        // INT32_MAX so that -2147483648 stays reachable.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    // A negative number wraps to its bit pattern, so "-1" sets all 32 bits, while "4294967295"
    // saturates to 0x7FFFFFFF.
    return uint32_t(int32_t(value));
}

static int32_t readModeNumber(const char *name) {
    for (int32_t mode = 0; mode < 4; ++mode)
        if (std::strcmp(name, kReadModeNames[mode]) == 0) return mode;
    return -1;
}

int32_t PreprocInstance::command(int32_t argc, const char *const *argv, int32_t replySize, char *reply) {
    if (argc <= 0 || !argv) return VM_INVALID;
    for (int32_t i = 0; i < argc; ++i)
        if (!argv[i]) return VM_INVALID;
    if (replySize > 0 && !reply) return VM_INVALID;
    const char *verb = argv[0];

    if (std::strcmp(verb, "set") == 0) {
        if (argc < 3 || std::strcmp(argv[1], "readmode") != 0 || !modes_) return VM_INVALID;
        int32_t mode = readModeNumber(argv[2]);
        if (mode < 0) return VM_INVALID;
        modes_->readMode = mode;
        return VM_OK;
    }
    if (std::strcmp(verb, "get") == 0) {
        // strcpy has no bound of its own, so 11 bytes are demanded even for "word".
        if (argc < 2 || std::strcmp(argv[1], "readmode") != 0 || replySize < kLongestReplyName || !modes_)
            return VM_INVALID;
        // As unsigned, a negative mode also fails the one range test: -1 becomes 4294967295 and
        // reads "unknown".
        uint32_t mode = uint32_t(modes_->readMode);
        std::strcpy(reply, mode < 4 ? kReadModeNames[mode] : "unknown");
        return VM_OK;
    }
    if (std::strcmp(verb, "Ms") == 0) {
        if (argc != 2 || !modes_) return VM_INVALID;
        modes_->tagMask = parseMask(argv[1]);
        return VM_OK;
    }
    if (std::strcmp(verb, "reset") == 0) return resetCommand();
    return VM_INVALID;
}

// Discards what is pending and resumes in the modes of the last chunk delivered.
int32_t PreprocInstance::resetCommand() {
    switch (state_) {
    case kStateReady: return VM_OK;
    case kStateText:
    case kStateEnded: {
        // Copied before flush(), so the scanner gets the modes held beforehand, whatever the flush
        // changes.
        ReadModeState modes = *modes_;
        flush();
        scanner_.applyModes(modes.textMode, modes.spell, modes.pronunciation, modes.readMode);
        return VM_OK;
    }
    default: return VM_INVALID;
    }
}
