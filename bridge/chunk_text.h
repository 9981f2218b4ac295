/* SPDX-License-Identifier: MIT */
// What a chunk of the module's output says, read back: its text for an engine that does not
// know code page 437 or the module's in-text control sequences, and where each tag falls in
// that text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A tag as the host received it (the fields of TagNode).
struct BridgeTag {
    int32_t type = 0;
    int32_t inStart = 0;
    int32_t inLength = 0;
    int32_t outStart = 0;
    int32_t outLength = 0;
    uint32_t value = 0;
};

// One chunk as stdGetMessage returned it: code page 437 text and its tags, summary first.
struct BridgeChunk {
    std::string text;
    std::vector<BridgeTag> tags;
    bool endsParagraph = false;   // the host saw a blank line after it
};

// The module's tag types and the kinds of the summary tag (the first byte of its value).
constexpr int32_t kTagSummary = 1, kTagWordRun = 2, kTagBookmark = 8, kTagProsody = 16, kTagPause = 32,
                  kTagWait = 128;
constexpr uint32_t kKindText = 0x01, kKindName = 0x02, kKindBeep = 0x10, kKindTone = 0x20,
                   kKindArticulation = 0x40, kKindReset = 0x80;
// The low half of a prosody tag's value says what it sets.
constexpr uint32_t kProsodyVolume = 0x01, kProsodyPitch = 0x02, kProsodyRate = 0x04, kProsodyS = 0x08,
                   kProsodyStyle = 0x10;

// The summary's kind, 0 when the chunk has no summary.
uint32_t chunkKind(const BridgeChunk &chunk);
// Where a tag falls in the chunk's bytes: its output start minus the summary's.
long chunkPosition(const BridgeChunk &chunk, const BridgeTag &tag);

// The engine's own control sequences, written into the chunk by the module.
enum class EngineSequence { Alternate, Verbatim, Verbatim2, Quote, PartOfSpeech, PValue, Spell, Pronunciation };

struct SequenceAt {
    EngineSequence kind;
    size_t position;    // chunk byte where the sequence starts
    char argument;      // the part-of-speech letter or the P digit, else 0
};

struct DecodedChunk {
    std::string utf8;                 // the text without the control sequences, in UTF-8
    std::vector<size_t> textAt;       // for each chunk byte 0..n, where it lands in utf8
    std::vector<SequenceAt> sequences;
    std::vector<bool> inputUsed;      // for each byte of the chunk's input span: found in the text
    std::vector<long> inputOf;        // for each byte of utf8: the input byte it shows, or -1
};

// Decodes a chunk. `input` is the whole Windows-1252 text the module read: where the chunk
// shows a character only as the module's replacement ("EUR", "ss", "A" for "À", a blank
// for "°"), and the chunk's input span shows the character itself, the character comes
// back.
DecodedChunk decodeChunk(const BridgeChunk &chunk, const std::string &input);

// A control sequence of the module's input: a code after ESC, or a tag between ESC
// backslash and backslash, or the bytes of a verbatim region.
struct InputCode {
    size_t start;
    size_t end;          // one past the last byte
    std::string text;    // the sequence without its ESC ("R7", "\Rate=7\", "/+")
    bool verbatim;       // the bytes of a verbatim region, which are text, not a code
};

// Finds the control sequences of a module input text where its scanner finds them (read
// with the module's table of its codes, common/control_codes.h); used to keep them out of
// the comparison with the chunks and to show them.
std::vector<InputCode> findInputCodes(const std::string &input);

// The same decoding with the input's codes found once for the whole text (findInputCodes),
// so that decoding every chunk of a text takes time linear in it.
DecodedChunk decodeChunk(const BridgeChunk &chunk, const std::string &input, const std::vector<InputCode> &codes);
