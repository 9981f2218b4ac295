// SPDX-License-Identifier: MIT
// The key handling both lexicons share: the printable-byte test on a key in the caller's
// text, the packing of key codes into the bit stream the entries are stored in, and the
// binary search over one (length, group) range.
#include <cstring>

#include "lexicon/lexicon_tables.h"

namespace {

constexpr int kMaxCodes = int(sizeof(LexiconWorkArea::keyCodes)) - 1;   // keyCodes[0] is unused

// Packed codes plus the trailing zero byte must fit the packed-key field.
bool packingFits(int bitsPerCode, int count) {
    return (count * bitsPerCode + 7) / 8 + 1 <= int(sizeof(LexiconWorkArea::packedKey));
}

}  // namespace

// A negative `from` is a position before the text reference: not a key byte, so false
// rather than a read outside the caller's text.
bool keyIsPrintable(const LexiconWorkArea &work, int from, int to) {
    if (from > to) return true;
    if (from < 0 || work.text == nullptr) return false;
    for (int i = from; i <= to; ++i) {
        const uint8_t byte = static_cast<uint8_t>(work.text[i]);
        if (byte < 33 || byte > 254) return false;
    }
    return true;
}

void packCodes(LexiconWorkArea &work, int bitsPerCode, int count) {
    if (bitsPerCode < 1 || bitsPerCode > 8 || count < 0 || count > kMaxCodes) return;
    if (!packingFits(bitsPerCode, count)) return;
    const unsigned mask = (1u << bitsPerCode) - 1;
    unsigned pending = 0;   // bits not yet written, right-aligned
    int held = 0;
    int out = 0;
    for (int i = 1; i <= count; ++i) {
        pending = (pending << bitsPerCode) | (work.keyCodes[i] & mask);
        held += bitsPerCode;
        while (held >= 8) {
            held -= 8;
            work.packedKey[out++] = static_cast<uint8_t>(pending >> held);
            pending &= (1u << held) - 1;
        }
    }
    if (held > 0) work.packedKey[out++] = static_cast<uint8_t>(pending << (8 - held));
    work.packedKey[out] = 0;
}

int keyLength(int first, int last, int maxLength) {
    if (first < 1) return 0;
    const int length = last - first + 1;
    return length >= 1 && length <= maxLength ? length : 0;
}

int searchEntries(const LexiconWorkArea &work, const uint8_t *entries, int entryBytes,
                  int base, int width, int offsetMask, int lo, int hi) {
    if (width < 1 || width >= int(sizeof(work.packedKey))) return -1;
    auto compareWith = [&](int k, int &order) {
        const int offset = (base + width * k) & offsetMask;
        if (k < 0 || offset + width > entryBytes) return false;
        order = std::memcmp(work.packedKey, entries + offset, size_t(width));
        return true;
    };
    int order = 0;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (!compareWith(mid, order)) return -1;
        if (order > 0) lo = mid + 1; else hi = mid;
    }
    if (!compareWith(lo, order)) return -1;
    return order == 0 ? lo : -1;
}
