// SPDX-License-Identifier: MIT
#include "code_pages.h"

namespace {

// Indexed by the byte minus 0x80 and read both ways: codePointOfWindows1252 looks a byte up,
// windows1252Byte searches for a code point and turns its index back into a byte. The order of the
// entries is therefore the mapping, and a value entered twice would only ever give its first byte.
const unsigned short kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,   // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,   // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,   // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};  // 98-9F

// Here the whole upper half needs entries, up to 0xFF. Byte 0xE6 is held as the micro sign 0x00B5,
// so the Greek letter mu, 0x03BC, has no byte in cp437Byte.
const unsigned short kCp437High[128] = {
    /* 8x */ 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
             0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    /* 9x */ 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
             0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    /* Ax */ 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
             0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    /* Bx */ 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
             0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    /* Cx */ 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
             0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    /* Dx */ 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
             0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    /* Ex */ 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
             0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    /* Fx */ 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
             0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

std::string utf8Encode(unsigned long c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // 0x20AC, for example, becomes E2 82 AC: its top 4 bits, then two groups of 6.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// `at` must lie before the end, or the string's terminating null reads as a valid one-byte
// sequence. `codePoint` may hold a partial value after a return of 0.
size_t utf8Decode(const std::string &bytes, size_t at, unsigned long &codePoint) {
    unsigned char lead = static_cast<unsigned char>(bytes[at]);
    size_t length;
    unsigned long minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        // Continuation bytes, 0xC0 and 0xC1 (which could begin only overlong forms) and leads
        // above 0xF4 (beyond 0x10FFFF).
        return 0;
    }
    // Keeps the loop inside the string; a sequence cut off by the end counts as invalid.
    if (at + length > bytes.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Catches what the lead byte lets through: E0 80 80 gives 0, below its minimum of 0x800; ED A0
    // 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

unsigned long codePointOfWindows1252(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : byte;
}

int windows1252Byte(unsigned long codePoint) {
    // Code points 0x80 to 0x9F go on to the search: 0x81 is found there, but 0x80 is not, as that
    // byte means 0x20AC.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return int(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == codePoint) return 0x80 + i;
    return -1;
}

// Every byte has a code point, so this cannot fail, but the result can be longer: 0xE9 takes two
// bytes, 0x80 three.
std::string utf8FromWindows1252(const std::string &text) {
    std::string out;
    for (char c : text) out += utf8Encode(codePointOfWindows1252(static_cast<unsigned char>(c)));
    return out;
}

unsigned long cp437CodePoint(unsigned char byte) { return byte < 0x80 ? byte : kCp437High[byte - 0x80]; }

int cp437Byte(unsigned long codePoint) {
    if (codePoint < 0x80) return int(codePoint);
    // 0x00A0, the last entry, is found at index 127 and gives 0xFF.
    for (int i = 0; i < 128; ++i)
        if (kCp437High[i] == codePoint) return 0x80 + i;
    return -1;
}
