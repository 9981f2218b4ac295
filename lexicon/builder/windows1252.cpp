// SPDX-License-Identifier: MIT
#include "lexicon/builder/windows1252.h"

namespace {

// Characters of the bytes 0x80-0x9F; 0 marks the five bytes the code page leaves out.
// Every other byte is the Latin-1 character of the same number.
constexpr uint16_t kHighRow[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the sequence a lead byte opens and the bits it contributes; 0 if no lead.
int sequenceLength(unsigned char lead, uint32_t &bits) {
    if (lead < 0x80) { bits = lead; return 1; }
    if ((lead & 0xE0) == 0xC0) { bits = lead & 0x1F; return 2; }
    if ((lead & 0xF0) == 0xE0) { bits = lead & 0x0F; return 3; }
    if ((lead & 0xF8) == 0xF0) { bits = lead & 0x07; return 4; }
    // Continuation bytes 0x80-0xBF and the values from 0xF8 up end here.
    return 0;
}

// The shortest form is the only valid one: that rules out a second spelling of '.'.
bool isShortestForm(uint32_t codePoint, int length) {
    // Indexed by length: 0xC0 0xAE decodes to 0x2E, below the 0x80 that two bytes require, and is
    // refused.
    static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    return codePoint >= kLeast[length];
}

}  // namespace

bool decodeUtf8(const std::string &utf8, std::vector<uint32_t> &codePoints) {
    codePoints.clear();
    for (size_t i = 0; i < utf8.size();) {
        uint32_t codePoint = 0;
        const int length = sequenceLength(static_cast<unsigned char>(utf8[i]), codePoint);
        // Checked before the loop below, which would otherwise read past the end of a text cut off
        // inside a sequence.
        if (length == 0 || i + size_t(length) > utf8.size()) return false;
        for (int k = 1; k < length; ++k) {
            const unsigned char byte = static_cast<unsigned char>(utf8[i + size_t(k)]);
            if (!isContinuation(byte)) return false;
            // Each continuation byte adds six bits: 0xE2 0x82 0xAC gives 0x2, then 0x82, then
            // 0x20AC.
            codePoint = codePoint << 6 | (byte & 0x3F);
        }
        if (!isShortestForm(codePoint, length) || codePoint > 0x10FFFF) return false;
        // Surrogates are in shortest form at three bytes, so the test above lets them through.
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
        codePoints.push_back(codePoint);
        i += size_t(length);
    }
    return true;
}

int windows1252Byte(uint32_t codePoint) {
    // Code points 0x80-0x9F fall through to the table, which holds none of them, and end as -1.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return int(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kHighRow[i] != 0 && kHighRow[i] == codePoint) return 0x80 + i;
    return -1;
}

bool utf8ToWindows1252(const std::string &utf8, std::string &out, long &bad) {
    std::vector<uint32_t> codePoints;
    out.clear();
    if (!decodeUtf8(utf8, codePoints)) { bad = -1; return false; }
    for (uint32_t codePoint : codePoints) {
        const int byte = windows1252Byte(codePoint);
        // The characters before the offending one stay in `out`; after malformed UTF-8 it is
        // empty.
        if (byte < 0) { bad = long(codePoint); return false; }
        out.push_back(static_cast<char>(byte));
    }
    return true;
}

std::string windows1252ToUtf8(const std::string &bytes) {
    std::string out;
    for (char c : bytes) {
        const uint8_t byte = static_cast<uint8_t>(c);
        const bool high = byte >= 0x80 && byte < 0xA0;
        const uint32_t codePoint = high ? kHighRow[byte - 0x80] : byte;
        if (high && codePoint == 0) { out += '?'; continue; }   // one of the five undefined bytes
        if (codePoint < 0x80) {
            out += char(codePoint);
        } else if (codePoint < 0x800) {
            // Byte 0xE9 becomes 0xC3 0xA9.
            out += char(0xC0 | codePoint >> 6);
            out += char(0x80 | (codePoint & 0x3F));
        } else {
            // Three bytes are enough, as the table's largest character is 0x2122.
            out += char(0xE0 | codePoint >> 12);
            out += char(0x80 | (codePoint >> 6 & 0x3F));
            out += char(0x80 | (codePoint & 0x3F));
        }
    }
    return out;
}
