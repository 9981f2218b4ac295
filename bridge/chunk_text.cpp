// SPDX-License-Identifier: MIT
#include "chunk_text.h"

#include <algorithm>

#include "code_pages.h"
#include "common/control_codes.h"
#include "module_forms.h"
#include "postproc/sequence_rules.h"

namespace {

constexpr unsigned char kEsc = 0x1B;

// The length of the code after an ESC at `at` (the ESC not counted), 0 when what follows is
// no code: the module's own table of its codes reads it.
size_t codeLength(const std::string &input, size_t at) {
    size_t length = 0;
    escapeCodeAt(input.data() + at, input.size() - at, length);
    return length;
}

struct KeptByte {
    unsigned char byte;
    size_t position;   // in the chunk
    bool inRegion;     // inside an alternate or verbatim region
};

// The engine's sequences that the module writes into a chunk, as its own post-processing
// defines them.
struct FixedSequence {
    const uint8_t *bytes;
    size_t length;
    EngineSequence kind;
};
const FixedSequence kFixedSequences[] = {
    {kTextModeSequence, sizeof kTextModeSequence, EngineSequence::Alternate},
    {kVerbatimPlusSequence, sizeof kVerbatimPlusSequence, EngineSequence::Verbatim},
    {kVerbatimTildeSequence, sizeof kVerbatimTildeSequence, EngineSequence::Verbatim2},
    {kQuoteSequence, sizeof kQuoteSequence, EngineSequence::Quote},
    {kSpellSequence, sizeof kSpellSequence, EngineSequence::Spell},
    {kPronunciationSequence, sizeof kPronunciationSequence, EngineSequence::Pronunciation},
};

bool sequenceAt(const std::string &text, size_t p, const uint8_t *bytes, size_t length) {
    if (p + length > text.size()) return false;
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[p + i]) != bytes[i]) return false;
    return true;
}

// The length of the engine sequence at `p`, 0 for none; `found` says which it is.
size_t engineSequenceAt(const std::string &text, size_t p, SequenceAt &found) {
    for (const FixedSequence &sequence : kFixedSequences) {
        if (!sequenceAt(text, p, sequence.bytes, sequence.length)) continue;
        found.kind = sequence.kind;
        return sequence.length;
    }
    // A part of speech or P value: the DC1 sequence's opening, a letter, its value, a blank.
    if (!sequenceAt(text, p, kQuoteSequence, 2) || p + kCodeSequenceLength > text.size()) return 0;
    unsigned char letter = static_cast<unsigned char>(text[p + 2]), value = static_cast<unsigned char>(text[p + 3]);
    bool known = letter == kPartOfSpeechSequenceLetter || letter == kPValueSequenceLetter;
    if (!known || value == 0 || text[p + kCodeSequenceLength - 1] != ' ') return 0;
    found.kind = letter == kPartOfSpeechSequenceLetter ? EngineSequence::PartOfSpeech : EngineSequence::PValue;
    found.argument = char(value);
    return kCodeSequenceLength;
}

// Reads the chunk's bytes, setting the control sequences apart.
void splitChunk(const std::string &text, std::vector<KeptByte> &kept, std::vector<SequenceAt> &sequences,
                std::vector<std::pair<size_t, size_t>> &sequenceSpans) {
    bool inRegion = false;
    for (size_t p = 0; p < text.size();) {
        SequenceAt found{EngineSequence::Quote, p, 0};
        size_t length = engineSequenceAt(text, p, found);
        if (length == 0) {
            kept.push_back({static_cast<unsigned char>(text[p]), p, inRegion});
            p++;
            continue;
        }
        if (found.kind == EngineSequence::Alternate || found.kind == EngineSequence::Verbatim ||
            found.kind == EngineSequence::Verbatim2)
            inRegion = !inRegion;
        sequences.push_back(found);
        sequenceSpans.push_back({p, p + length});
        p += length;
    }
}

// The index of the first code that ends after `position`: codes are in text order and do
// not overlap.
size_t firstCodeEndingAfter(const std::vector<InputCode> &codes, size_t position) {
    return size_t(std::upper_bound(codes.begin(), codes.end(), position,
                                   [](size_t p, const InputCode &code) { return p < code.end; }) -
                  codes.begin());
}

struct InputByte {
    unsigned char byte;
    size_t position;   // in the input
};

// The input bytes of [start, end) that are text, codes left out.
std::vector<InputByte> inputText(const std::string &input, size_t start, size_t end,
                                 const std::vector<InputCode> &codes) {
    std::vector<InputByte> bytes;
    size_t next = firstCodeEndingAfter(codes, start);
    for (size_t p = start; p < end; ++p) {
        while (next < codes.size() && codes[next].end <= p) next++;
        if (next < codes.size() && !codes[next].verbatim && codes[next].start <= p) continue;
        bytes.push_back({static_cast<unsigned char>(input[p]), p});
    }
    return bytes;
}

// The characters worth giving back: printable ones that differ from what the chunk shows.
bool worthRestoring(unsigned char byte) { return byte >= 0x80 && byte != 0xA0 && byte != 0xAD; }

// Characters that XML cannot carry are left out of the decoded text.
std::string xmlSafeUtf8(unsigned long codePoint) {
    if (codePoint < 0x20 && codePoint != '\t' && codePoint != '\n' && codePoint != '\r') return "";
    if (codePoint == 0x7F) return "";
    return utf8Encode(codePoint);
}

// Aligns the chunk's bytes with its input (a longest common subsequence, where an input
// character matches the bytes the module's conversion makes of it), and returns for each
// kept byte the input byte it came from, or -1.
std::vector<long> alignWithInput(const std::vector<KeptByte> &kept, const std::vector<InputByte> &source) {
    size_t n = kept.size(), m = source.size();
    std::vector<long> from(n, -1);
    // Beyond this the table would take too much memory; the text is then shown as the
    // module wrote it.
    if (n == 0 || m == 0 || n * m > 8000000) return from;
    std::vector<uint16_t> best;
    auto cell = [&](size_t i, size_t j) -> uint16_t & { return best[i * (m + 1) + j]; };
    auto formLength = [&](size_t i, size_t j) -> size_t {
        const std::string &form = moduleForm(source[j].byte, kept[i].inRegion);
        if (i + form.size() > n) return 0;
        for (size_t k = 0; k < form.size(); ++k)
            if (kept[i + k].byte != static_cast<unsigned char>(form[k])) return 0;
        return form.size();
    };
    // Most chunks are their input converted, byte for byte (the input may go on with the
    // blanks after the chunk): one walk finds that, and a match for every byte of the
    // chunk is as long as a match can be.
    for (size_t i = 0, j = 0;; j++) {
        if (i == n) return from;
        size_t length = j < m ? formLength(i, j) : 0;
        if (length == 0) break;
        from[i] = long(j);
        for (size_t k = 1; k < length; ++k) from[i + k] = -2;
        i += length;
    }
    from.assign(n, -1);
    best.assign((n + 1) * (m + 1), 0);
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            uint16_t value = std::max(cell(i + 1, j), cell(i, j + 1));
            size_t length = formLength(i, j);
            if (length) value = std::max<uint16_t>(value, uint16_t(1 + cell(i + length, j + 1)));
            cell(i, j) = value;
        }
    }
    for (size_t i = 0, j = 0; i < n && j < m;) {
        size_t length = formLength(i, j);
        if (length && cell(i, j) == 1 + cell(i + length, j + 1)) {
            from[i] = long(j);
            for (size_t k = 1; k < length; ++k) from[i + k] = -2;   // part of the same character
            i += length;
            j++;
        } else if (cell(i, j) == cell(i + 1, j)) {
            i++;
        } else {
            j++;
        }
    }
    return from;
}

}  // namespace

uint32_t chunkKind(const BridgeChunk &chunk) {
    if (chunk.tags.empty() || chunk.tags[0].type != kTagSummary) return 0;
    return chunk.tags[0].value & 0xFF;
}

long chunkPosition(const BridgeChunk &chunk, const BridgeTag &tag) {
    if (chunk.tags.empty()) return 0;
    return long(tag.outStart) - long(chunk.tags[0].outStart);
}

std::vector<InputCode> findInputCodes(const std::string &input) {
    std::vector<InputCode> codes;
    for (size_t p = 0; p < input.size(); ++p) {
        if (static_cast<unsigned char>(input[p]) != kEsc) continue;
        size_t end;
        if (p + 1 < input.size() && input[p + 1] == '\\') {
            end = p + 2 + tagLength(input.data() + p + 2, input.size() - p - 2);
        } else {
            end = std::min(input.size(), p + 1 + codeLength(input, p + 1));
        }
        codes.push_back({p, end, input.substr(p + 1, end - p - 1), false});
        std::string text = codes.back().text;
        if (text == "/+" || text == "/~") {
            // A verbatim region: its bytes are text up to the same code again.
            std::string closer = "\x1B" + text;
            size_t close = input.find(closer, end);
            size_t regionEnd = close == std::string::npos ? input.size() : close;
            if (regionEnd > end) codes.push_back({end, regionEnd, input.substr(end, regionEnd - end), true});
            if (close != std::string::npos) codes.push_back({close, close + 3, text, false});
            p = (close == std::string::npos ? input.size() : close + 3) - 1;
            continue;
        }
        p = end - 1;
    }
    return codes;
}

DecodedChunk decodeChunk(const BridgeChunk &chunk, const std::string &input) {
    return decodeChunk(chunk, input, findInputCodes(input));
}

DecodedChunk decodeChunk(const BridgeChunk &chunk, const std::string &input, const std::vector<InputCode> &codes) {
    DecodedChunk decoded;
    std::vector<KeptByte> kept;
    std::vector<std::pair<size_t, size_t>> sequenceSpans;
    splitChunk(chunk.text, kept, decoded.sequences, sequenceSpans);

    size_t start = 0, end = 0;
    if (!chunk.tags.empty() && chunk.tags[0].type == kTagSummary) {
        start = std::min(input.size(), size_t(std::max(0, chunk.tags[0].inStart)));
        end = std::min(input.size(), start + size_t(std::max(0, chunk.tags[0].inLength)));
    }
    std::vector<InputByte> source = inputText(input, start, end, codes);
    std::vector<long> from = alignWithInput(kept, source);

    decoded.inputUsed.assign(end - start, false);
    for (size_t c = firstCodeEndingAfter(codes, start); c < codes.size() && codes[c].start < end; ++c) {
        const InputCode &code = codes[c];
        for (size_t p = std::max(code.start, start); p < std::min(code.end, end); ++p)
            if (!code.verbatim) decoded.inputUsed[p - start] = true;   // codes are never "dropped"
    }

    decoded.textAt.assign(chunk.text.size() + 1, 0);
    size_t next = 0;         // next kept byte
    bool restored = false;   // the current input character came back in place of its bytes
    long shown = -1;         // the input byte of the current character
    for (size_t p = 0; p <= chunk.text.size(); ++p) {
        decoded.textAt[p] = decoded.utf8.size();
        if (next >= kept.size() || kept[next].position != p) continue;
        long j = from[next++];
        if (j == -2 && restored) continue;
        restored = j >= 0 && worthRestoring(source[size_t(j)].byte);
        if (j >= 0) decoded.inputUsed[source[size_t(j)].position - start] = true;
        if (j != -2) shown = j >= 0 ? long(source[size_t(j)].position) : -1;
        if (restored) decoded.utf8 += utf8Encode(codePointOfWindows1252(source[size_t(j)].byte));
        else decoded.utf8 += xmlSafeUtf8(cp437CodePoint(kept[next - 1].byte));
        decoded.inputOf.resize(decoded.utf8.size(), shown);
    }
    return decoded;
}
