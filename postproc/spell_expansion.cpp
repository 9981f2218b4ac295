// SPDX-License-Identifier: MIT
// Spell mode: every character of a spell region whose lower-cased code has a name in the
// character lexicon becomes that name and a blank. The chunker relies on that blank to
// find the end of each spelled character and to count input bytes in spell mode.
//
// A region is expanded in one go: the growth is measured first, the text reallocated once
// and rewritten from the back, and the markers behind each replacement moved in one walk.
// The result is the same as replacing one character at a time and moving everything
// behind it, which would reallocate and move the tail once per character.
#include "postproc/spell_expansion.h"

#include <cstring>

#include "common/fast_paths.h"
#include "common/text_buffer.h"

namespace {

// Block texts, expanded or not, stay within what a TextBuffer can hold, so that the
// pending offset, relative positions and chunk lengths all keep fitting 16 bits.
constexpr uint32_t kExpandedTextMax = kTextBufferMaxLength;

constexpr uint8_t kNotLookedUp = 0xFF;

// Windows-1252 lower case as the lexicon keys it; 0x8E (Z caron) has no key of its own.
uint8_t lowerCase1252(uint8_t c) {
    if ((c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) return uint8_t(c + 0x20);
    if (c == 0x8A) return 0x9A;
    if (c == 0x8C) return 0x9C;
    if (c == 0x9F) return 0xFF;
    return c;
}

// The key is the code written in decimal without leading zeros ("%u").
int16_t writeDecimalKey(uint8_t code, char *area) {
    char digits[3];
    int16_t count = 0;
    do {
        digits[count++] = char('0' + code % 10);
        code = uint8_t(code / 10);
    } while (code != 0);
    for (int16_t i = 0; i < count; ++i) area[i] = digits[count - 1 - i];
    return count;
}

class SpellPass {
public:
    SpellPass(PendingBlock &block, const HostResources &res, CharacterNameLookup lookup, char *area)
        : block_(block), res_(res), lookup_(lookup), head_(block.markers.head), base_(head_->outStart) {
        std::memset(&work_, 0, sizeof work_);
        work_.text = area;
        std::memset(nameLength_, kNotLookedUp, sizeof nameLength_);
        total_ = uint32_t(std::strlen(block.text));
        remaining_ = block.offset <= total_ ? total_ - block.offset : 0;
    }

    void run();

private:
    uint32_t relative(const Marker *marker) const { return marker->outStart - base_; }
    uint8_t byteAt(uint32_t d) const { return uint8_t(block_.text[block_.offset + d]); }
    uint8_t growthOf(uint8_t c);
    uint32_t lookUp(uint8_t c);
    void expand(uint32_t from, uint32_t to, Marker *opener);
    void moveMarkers(uint32_t from, uint32_t to, Marker *opener);
    void rewrite(uint32_t from, uint32_t to, uint32_t growth);

    PendingBlock &block_;
    const HostResources &res_;
    CharacterNameLookup lookup_;
    LexiconWorkArea work_;
    Marker *head_;
    uint32_t base_;
    uint32_t total_;       // the text's length from its first byte
    uint32_t remaining_;   // from the offset on
    bool stopped_ = false;
    uint8_t nameLength_[256];   // by lower-cased code: name length, 0 for none, or kNotLookedUp
    char name_[256][kLexiconNameMax];   // by lower-cased code: the name, once looked up
};

// Looks the character up and leaves its replacement, the name and a blank, at the start
// of the text area. Returns the name's length, 0 on a miss. A name shorter than its key
// comes back padded with '~' up to the key's end; the filler is not part of the name (the
// engine would read it out), so it is cut off. A length outside what the lexicon can give
// is taken as a miss rather than trusted.
uint32_t SpellPass::lookUp(uint8_t c) {
    int16_t first = 1;
    int16_t keyEnd = writeDecimalKey(lowerCase1252(c), work_.text);
    int16_t last = keyEnd;
    if (lookup_(work_, first, last) <= 0) return 0;
    if (last < 1 || last > kLexiconNameMax) return 0;
    while (last > first && last <= keyEnd && work_.text[last - 1] == '~') --last;
    work_.text[last] = ' ';
    return uint32_t(last);
}

// One look-up per distinct character and pass is enough: the lexicon is fixed. The name
// is kept too, so that writing a region out asks the lexicon nothing more.
uint8_t SpellPass::growthOf(uint8_t c) {
    uint8_t key = lowerCase1252(c);
    if (nameLength_[key] == kNotLookedUp) {
        uint32_t length = lookUp(c);
        std::memcpy(name_[key], work_.text, length);
        nameLength_[key] = uint8_t(length);
    }
    return nameLength_[key];
}

// Region tracking: spell-off and text-mode regions end a spell region; the end of a
// text-mode region that interrupted one resumes it, even when spell mode was switched
// off inside the text-mode region.
void SpellPass::run() {
    bool open = false, endKnown = false, inTextMode = false, interrupted = false;
    uint32_t start = 0, end = 0;
    Marker *opener = nullptr;
    for (Marker *m = head_; m && !stopped_; m = m->next) {
        if (m->type == kMarkerSpell) {
            if (m->value == 1) {
                start = relative(m);
                endKnown = false;
                open = true;
                opener = m;
            } else {
                end = relative(m);
                endKnown = true;
            }
        } else if (m->type == kMarkerTextMode) {
            if (inTextMode) {
                if (interrupted) {
                    start = relative(m);
                    endKnown = false;
                    interrupted = false;
                    open = true;
                    opener = m;
                }
            } else if (open) {
                end = relative(m);
                endKnown = true;
                interrupted = true;
            }
            inTextMode = !inTextMode;
        }
        if (open && endKnown) {
            expand(start, end, opener);
            open = false;
        }
    }
    if (open && !stopped_) expand(start, remaining_, opener);
}

// Expands [from, to). A replacement that would take the text past kExpandedTextMax ends
// the pass there: the characters from it on stay as they are. A failed reallocation
// leaves the whole region unexpanded and ends the pass.
void SpellPass::expand(uint32_t from, uint32_t to, Marker *opener) {
    if (to > remaining_) to = remaining_;
    if (from >= to) return;
    uint32_t growth = 0;
    uint32_t stop = to;
    for (uint32_t d = from; d < to; ++d) {
        uint32_t r = growthOf(byteAt(d));
        if (r == 0) continue;
        if (total_ + growth + r > kExpandedTextMax) {
            stop = d;
            stopped_ = true;
            break;
        }
        growth += r;
    }
    if (growth == 0) return;
    void *grown = hostReallocate(res_, block_.text, total_ + growth + 1);
    if (!grown) {
        stopped_ = true;
        return;
    }
    block_.text = static_cast<char *>(grown);
    moveMarkers(from, stop, opener);
    rewrite(from, stop, growth);
    head_->outLength += growth;
    total_ += growth;
    remaining_ += growth;
}

// A marker after the opener moves by the growth of the replacements that lie before it;
// one on a replaced character stays at the start of its replacement. Markers come in
// position order, so the running sum only goes forward; an out-of-order marker restarts it.
void SpellPass::moveMarkers(uint32_t from, uint32_t to, Marker *opener) {
    uint32_t cursor = from;
    uint32_t moved = 0;
    for (Marker *m = opener->next; m; m = m->next) {
        uint32_t at = relative(m);
        uint32_t target = at < from ? from : (at > to ? to : at);
        if (target < cursor) {
            cursor = from;
            moved = 0;
        }
        for (; cursor < target; ++cursor) moved += growthOf(byteAt(cursor));
        m->outStart += moved;
    }
}

// Shifts the tail once, then writes the region from its end backwards, so that every
// write lands at or after the bytes still to be read.
void SpellPass::rewrite(uint32_t from, uint32_t to, uint32_t growth) {
    char *text = block_.text + block_.offset;
    std::memmove(text + to + growth, text + to, remaining_ - to + 1);
    uint32_t write = to + growth;
    for (uint32_t d = to; d-- > from;) {
        uint8_t c = uint8_t(text[d]);
        uint32_t r = growthOf(c);
        if (r == 0) {
            text[--write] = char(c);
            continue;
        }
        write -= r + 1;
        std::memcpy(text + write, name_[lowerCase1252(c)], r);
        text[write + r] = ' ';
    }
}

bool opensSpellRegion(const Marker *markers) {
    for (const Marker *m = markers; m; m = m->next)
        if (m->type == kMarkerSpell) return true;
    return false;
}

}  // namespace

int32_t expandSpellRegionsWith(PendingBlock &block, const HostResources &res, CharacterNameLookup lookup) {
    if (!block.text || !block.markers.head || !lookup) return 0;
    // Only a spell marker opens a region (a text-mode marker only resumes one it ended);
    // most blocks hold none, and then the pass would change nothing, nor would its area
    // refused lose anything.
    bool spells = opensSpellRegion(block.markers.head);
    auto *area = static_cast<char *>(hostAllocate(quietly(res), kSpellWorkAreaSize));
    if (!area) {
        if (spells) noteRefusal(res);
        return 0;
    }
    if (!fastPathsEnabled() || spells) SpellPass(block, res, lookup, area).run();
    hostRelease(res, area);
    return 0;
}

int32_t expandSpellRegions(PendingBlock &block, const HostResources &res) {
    return expandSpellRegionsWith(block, res, &findCharacterName);
}
