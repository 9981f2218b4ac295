/* SPDX-License-Identifier: MIT */
// The read mode, tag mask and carried marker values of one instance. The chunker keeps the
// carried values up to date from the markers it passes; "reset" hands them to the scanner.
#pragma once

#include <cstdint>

enum ReadMode : int32_t {
    kReadSpell = 0,
    kReadWord = 1,
    kReadSentence = 2,
    kReadTerminator = 3,
};

struct ReadModeState {
    int32_t textMode;        // value of the last text-mode marker passed: 0 normal, 1 alternate, 2, 3 verbatim
    int32_t spell;           // value of the last spell marker passed
    int32_t pronunciation;   // value of the last pronunciation marker passed
    int32_t readMode;        // ReadMode; may hold other values, which read as "unknown"
    uint32_t tagMask;        // a tag of type t other than the summary goes out only if t & tagMask
};

constexpr uint32_t kDefaultTagMask = 0xFFF9;   // holds back word runs (2) and type 4
