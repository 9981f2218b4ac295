// SPDX-License-Identifier: MIT
// Converts a chunk from Windows-1252 to code page 437, the engine's code page, in place.
// Outside text-mode regions it also spells out what the engine cannot read as it is: the
// sharp s as "ss", the euro sign as "EUR", and control bytes and the graphics and symbols
// of code page 437 from 0xB0 up as a blank. Inside a region the text is the writer's own
// and only the code page changes.
#include "common/fast_paths.h"
#include "postproc/chunk_edit.h"
#include "postproc/code_page_437.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Every input byte's conversion and its replacement outside regions, in one table, so
// the common byte costs one look-up.
struct ByteTable {
    uint8_t converted[256];
    const char *expansion[256];
    uint8_t growth[256];   // the bytes an expansion adds, for the chunker's measure
};

constexpr ByteTable makeByteTable() {
    ByteTable table{};
    for (int c = 0; c < 256; ++c) {
        uint8_t converted = c >= 0x80 ? kCodePage437[c - 0x80] : uint8_t(c);
        table.converted[c] = converted;
        table.expansion[c] = expansionOf(uint8_t(c), converted);
        uint8_t length = 0;
        for (const char *e = table.expansion[c]; e && e[length]; ++length) {}
        table.growth[c] = length > 1 ? uint8_t(length - 1) : 0;
    }
    return table;
}

constexpr ByteTable kBytes = makeByteTable();

// Each byte's result outside regions when it expands to one byte at most, in one table.
struct OutsideTable {
    uint8_t byte[256];
};

constexpr OutsideTable makeOutsideTable() {
    OutsideTable table{};
    for (int c = 0; c < 256; ++c) {
        const char *replacement = kBytes.expansion[c];
        table.byte[c] = replacement ? uint8_t(replacement[0]) : kBytes.converted[c];
    }
    return table;
}

constexpr OutsideTable kOutside = makeOutsideTable();

// The input bytes whose replacement is longer than they are: the euro sign and the sharp s.
constexpr bool grows(uint8_t c) { return c == kEuro1252 || c == 0xDF; }
static_assert(kBytes.expansion[0xDF] && kBytes.expansion[0xDF][1] && kBytes.expansion[kEuro1252][1],
              "the sharp s and the euro sign are the bytes that grow");

// Most chunks hold no text-mode marker and no byte that grows. Then no marker moves and
// no region starts, so the pass is a byte-for-byte replacement in place. False, with the
// text untouched, when the chunk needs the whole pass.
bool convertInPlace(uint8_t *text, uint32_t n, uint32_t markerKinds) {
    if (markerKinds & (1u << kMarkerTextMode)) return false;
    uint32_t p = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: a block with no euro sign and no sharp s passes the test at
    // once, and in one of bytes from 0x0E to 0x7F (which stay as they are) nothing changes.
    const __m128i euro = _mm_set1_epi8(char(kEuro1252)), sharpS = _mm_set1_epi8(char(0xDF));
    for (; p + 16 <= n; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, euro), _mm_cmpeq_epi8(v, sharpS)))) return false;
    }
#endif
    for (uint32_t q = p; q < n; ++q)
        if (grows(text[q])) return false;
    p = 0;
#ifdef __SSE2__
    const __m128i low = _mm_set1_epi8(0x0E);
    for (; p + 16 <= n; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p));
        // Signed: the bytes from 0x80 up compare as negative, so one test finds them and
        // the controls below 0x0E together.
        uint32_t changing = uint32_t(_mm_movemask_epi8(_mm_cmplt_epi8(v, low)));
        while (changing) {
            uint32_t lane = uint32_t(__builtin_ctz(changing));
            text[p + lane] = kOutside.byte[text[p + lane]];
            changing &= changing - 1;
        }
    }
#endif
    for (; p < n; ++p) text[p] = kOutside.byte[text[p]];
    return true;
}

}  // namespace

uint32_t conversionGrowth(uint8_t byte) { return kBytes.growth[byte]; }

int32_t convertChunk(ChunkBuffers &chunk, Marker *markers) {
    if (!chunk.text || !chunk.attributes) return -1;
    countUncounted(chunk);
    uint32_t capacity = usableCapacity(chunk);
    uint32_t n = chunkLength(chunk);
    if (n >= capacity) return -1;
    Marker *next = markers;
    bool inRegion = false;
    bool room = true;   // once an expansion does not fit, the rest keep their first byte only
    uint32_t shift = 0;
    // The buffers are read through locals: a byte written through the record's pointers
    // could, for the compiler, change the record itself.
    uint8_t *const text = chunk.text;
    const uint32_t base = markers ? markers->outStart : 0;
    for (uint32_t p = 0; p < n; ++p) {
        // The markers lie where the chunk's bytes were before this pass inserted any.
        next = visitMarkersAt(p - shift, base, next, [&](Marker &m) {
            m.outStart += shift;
            if (m.type == kMarkerTextMode) inRegion = !inRegion;
        });
        uint8_t input = text[p];
        text[p] = kBytes.converted[input];
        const char *replacement = kBytes.expansion[input];
        if (inRegion || !replacement) continue;
        uint32_t extra = uint32_t(std::strlen(replacement)) - 1;
        text[p] = uint8_t(replacement[0]);
        if (extra == 0 || !room) continue;
        if (n + extra >= capacity) {
            room = false;
            continue;
        }
        openGap(chunk, n, p + 1, extra);
        std::memcpy(text + p + 1, replacement + 1, extra);
        n += extra;
        shift += extra;
        p += extra;
    }
    shiftMarkersFrom(next, shift);
    chunk.last = uint16_t(n);
    return room ? 0 : -1;
}

int32_t convertChunkQuickly(ChunkBuffers &chunk, Marker *markers) {
    if (fastPathsEnabled() && chunk.text && chunk.attributes) {
        uint32_t n = chunkLength(chunk);
        chunk.kinds = markerKindsOf(markers);
        chunk.kindsOf = markers;
        if (n < usableCapacity(chunk) && convertInPlace(chunk.text, n, chunk.kinds)) {
            chunk.last = uint16_t(n);
            return 0;
        }
    }
    return convertChunk(chunk, markers);
}
