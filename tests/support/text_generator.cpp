// SPDX-License-Identifier: MIT
#include "text_generator.h"

namespace {

// splitmix64: the same numbers from the same seed on every platform and library. Or,
// for a fuzz target, the choices read from its input, two bytes at a time, until they run
// out.
class Random {
public:
    // choices_ stays null here, so next() takes the seeded branch and exhausted() stays false:
    // only the length ends such a text.
    explicit Random(uint64_t seed) : state_(seed) {}
    // Keeps the pointer without copying, so the bytes must outlive the object. A null pointer
    // leaves the seeded branch in charge, with state 0.
    Random(const uint8_t *choices, size_t size) : choices_(choices), size_(size) {}
    uint64_t next() {
        if (choices_) {
            // Low byte first: the bytes 0x34 0x12 give 0x1234. A value read this way is at most
            // 65535, so larger ranges asked of below() are not fully reached from choices.
            uint64_t value = at(used_) | uint64_t(at(used_ + 1)) << 8;
            used_ += 2;
            return value;
        }
        // The state moves by a fixed odd step and wraps in 64 bits. The shifts and multiplications
        // below only scramble the copy in z, so the sequence depends on the seed alone.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // With three bytes, two draws move used_ to 4 and this turns true. The second draw has then
    // paired the last byte with a zero.
    bool exhausted() const { return choices_ && used_ >= size_; }
    // n must not be 0, since it is the divisor. The result is 0 to n - 1.
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
    bool chance(uint32_t percent) { return below(100) < percent; }
    template <typename T, size_t N>
    const T &pick(const T (&items)[N]) { return items[below(uint32_t(N))]; }

private:
    // Reading past the end gives 0 rather than failing, so an item begun with the last choices can
    // still be completed.
    uint8_t at(size_t i) const { return i < size_ ? choices_[i] : 0; }
    uint64_t state_ = 0;
    const uint8_t *choices_ = nullptr;
    size_t size_ = 0;
    size_t used_ = 0;
};

const char kEsc = '\x1B';

// Letters whose code page 437 form is not ASCII, so that they add no letter of their own.
const char *const kAccented[] = {"\xE1", "\xE9", "\xED", "\xF3", "\xFA", "\xF1", "\xFC"};

// Compares ranges by hand because isalnum depends on the locale. A byte above 0x7F, such as an
// accented letter, is not counted.
bool isAsciiLetterOrDigit(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Strips only the two ends: 0xE1 "sol" 0xE9 becomes "sol", while an accented byte between letters
// stays. A word without ASCII letters or digits becomes empty.
std::string asciiCore(const std::string &w) {
    size_t from = 0, to = w.size();
    while (from < to && !isAsciiLetterOrDigit(static_cast<unsigned char>(w[from]))) ++from;
    while (to > from && !isAsciiLetterOrDigit(static_cast<unsigned char>(w[to - 1]))) --to;
    return w.substr(from, to - from);
}

std::string lowerCase(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

class Builder {
public:
    Builder(uint64_t seed, size_t length) : random_(seed), target_(length) {}
    Builder(const uint8_t *choices, size_t size, size_t length) : random_(choices, size), target_(length) {}

    // The length is tested only between items, so the text may pass the target by the last item
    // and its separator. Running out of choices ends the loop in the same way, never in the middle
    // of an item.
    GeneratedText build() {
        capital_ = true;
        while (out_.bytes.size() < target_ && !random_.exhausted()) {
            // The limits are cumulative: below 62 is a word, 62 to 81 a code, 82 to 85 a region,
            // and 97 to 99 a number. Moving one limit changes the share of both neighbours and the
            // text each seed gives.
            uint32_t roll = random_.below(100);
            if (roll < 62) word();
            else if (roll < 82) code();
            else if (roll < 86) region();
            else if (roll < 88) spelled();
            else if (roll < 90) pronounced();
            else if (roll < 93) lookupWord();
            else if (roll < 96) abbreviation();
            else if (roll < 97) longWord();
            else number();
            separator();
        }
        // Zero to three pauses, in no order and possibly equal. The + 1 lets a pause fall at the
        // very end of the text. Once the choices have run out the count is 0.
        for (int i = 0, n = int(random_.below(4)); i < n; ++i)
            out_.pauses.push_back(random_.below(uint32_t(out_.bytes.size() + 1)));
        return out_;
    }

private:
    // ---- Text -----------------------------------------------------------------------
    std::string randomWord(bool plainOnly) {
        std::string w;
        // 4 to 10 characters before any wrapping, so callers may read w[0] without testing for an
        // empty word.
        int length = 4 + int(random_.below(7));
        for (int i = 0; i < length; ++i) {
            // With plainOnly, rolls 8 to 11 fall through to the last branch and give an ordinary
            // letter.
            uint32_t roll = random_.below(100);
            if (roll < 8) w += random_.pick(kAccented);
            else if (roll < 10 && !plainOnly) w += "\x80";   // the euro sign: "EUR"
            else if (roll < 12 && !plainOnly) w += "\xDF";   // the sharp s: "ss"
            else w += char('a' + random_.below(26));
        }
        // Never one of the look-up's words, in any case, nor one that becomes one when the
        // look-up strips the bytes around it that are not ASCII letters or digits.
        if (generatedLookups().count(lowerCase(asciiCore(w)))) w = "x" + w + "x";
        // The added letters are ASCII, so stripping cannot remove them: "casa" leaves as "xcasax",
        // and 0xE1 "sol" as "x" 0xE1 "solx", whose core is the whole word.
        return w;
    }

    // Keeps the bytes and the expected letters in step. The bytes 'a' 0x80 0xE9 go in as they are
    // and add "aEUR" to the letters: the accented byte adds nothing.
    void appendText(const std::string &w) {
        out_.bytes += w;
        for (unsigned char c : w) {
            if (c == 0x80) out_.letters += "EUR";
            else if (c == 0xDF) out_.letters += "ss";
            else if (isAsciiLetterOrDigit(c)) out_.letters += char(c);
        }
    }

    void word() {
        std::string w = randomWord(false);
        // A word that starts with an accented, euro or sharp s byte stays as it is, yet still uses
        // up the pending capital.
        if (capital_ && w[0] >= 'a' && w[0] <= 'z') w[0] = char(w[0] - 'a' + 'A');
        appendText(w);
        capital_ = false;
    }

    void number() {
        std::string n = std::to_string(random_.below(100000));
        // The two draws give "%" and ",5" about 15 times in a hundred each. "42,5" adds "425" to
        // the expected letters, "42%" only "42". capital_ is left alone, so a pending capital
        // waits for the next word.
        if (random_.chance(30)) n += random_.chance(50) ? "%" : ",5";
        appendText(n);
    }

    // The period here belongs to the abbreviation, so the capital is cleared rather than
    // requested. The letters skip the accent and the period: the third entry adds "pg".
    void abbreviation() {
        static const char *const kAbbreviations[] = {"Sr.", "Sra.", "p\xE1g.", "etc.", "Dr."};
        appendText(random_.pick(kAbbreviations));
        capital_ = false;
    }

    // Dropped by the scanner: longer than 256 bytes. It adds no letters.
    void longWord() {
        // The run is 257 to 456 bytes and needs blanks on both sides to remain a word by itself.
        // It goes straight into bytes, since appendText() would add its letters to those expected.
        ensureBlank();
        out_.bytes += std::string(257 + random_.below(200), 'x');
        out_.bytes += ' ';
    }

    void lookupWord() {
        ensureBlank();
        auto it = generatedLookups().begin();
        // The map is ordered by key, so an index means the same word on every platform: 0 is
        // "casa", 1 is "luz".
        std::advance(it, random_.below(uint32_t(generatedLookups().size())));
        out_.bytes += it->first;
        // The expected letters come from the reply, not from the word written: "rio" adds
        // "riogrande" and "sol" adds nothing.
        out_.letters += lettersOf(it->second);
        capital_ = false;
    }

    // A tab does not count as a blank here, so a space is added after it. Empty text gets none.
    void ensureBlank() {
        if (!out_.bytes.empty() && out_.bytes.back() != ' ' && out_.bytes.back() != '\n') out_.bytes += ' ';
    }

    // Every branch ends in a space, tab or line end, so the next item cannot join the one before
    // it.
    void separator() {
        static const char *const kMarks[] = {". ", "? ", "! ", ": ", "; ", ", ", ",", "."};
        uint32_t roll = random_.below(100);
        if (roll < 55) {
            out_.bytes += ' ';
        } else if (roll < 80) {
            std::string mark = random_.pick(kMarks);
            out_.bytes += mark;
            // Any other mark clears a pending capital, while the plain space, tab and CR LF
            // branches leave it unchanged.
            capital_ = mark[0] == '.' || mark[0] == '?' || mark[0] == '!';
            if (mark.size() == 1) out_.bytes += ' ';
        } else if (roll < 87) {
            out_.bytes += "\r\n";
        } else if (roll < 92) {
            out_.bytes += ".\n\n";
            capital_ = true;
        } else if (roll < 96) {
            out_.bytes += '\t';
        } else {
            out_.bytes += "  ";
        }
    }

    // ---- Codes ----------------------------------------------------------------------
    void tagged(const std::string &sequence, int32_t tagType, int32_t kind = 0) {
        if (random_.chance(30)) ensureBlank();
        // Taken after the optional blank and before the sequence is appended, so the size is the
        // offset of the ESC itself: 12 bytes so far give at = 12.
        out_.codes.push_back(GeneratedCode{uint32_t(out_.bytes.size()), tagType, kind});
        out_.bytes += sequence;
        // A name runs on over letters and digits, a number over digits: a blank ends both.
        out_.bytes += ' ';
    }

    // Both ends are included and the result may have several digits: digit(1, 5000) draws 0 to
    // 4999 and adds 1. from must not exceed to.
    std::string digit(uint32_t from, uint32_t to) { return std::to_string(from + random_.below(to - from + 1)); }
    std::string esc(const std::string &rest) { return std::string(1, kEsc) + rest; }
    std::string tag(const std::string &body) { return esc("\\" + body + "\\"); }

    // Cases 0 to 23 go through tagged() and are recorded as codes. The rest go through plain():
    // quotes, parts of speech and P values are only counted, and the others leave no expectation
    // behind. A new code must go to the side that matches what the host receives.
    void code() {
        static const char *const kNames[] = {"voz", "juan2", "ana_b", "Marta"};
        static const char *const kStyles[] = {"normal", "calm", "computer", "excited", "loud",
                                              "monotone", "noprosody", "singing", "whisper"};
        // Eleven characters and a terminator. The draw below(11) in case 28 stops before the
        // terminator, so a longer list needs a larger bound there.
        static const char kSpeech[] = "@AJNRVajnrv";
        switch (random_.below(34)) {
        case 0: tagged(esc("R" + digit(1, 9)), 16); break;
        case 1: tagged(esc("I" + digit(1, 9)), 16); break;
        case 2: tagged(esc("V" + digit(1, 9)), 16); break;
        case 3: tagged(esc("S" + digit(1, 9)), 16); break;
        case 4: tagged(tag("Rate=" + digit(1, 9)), 16); break;
        case 5: tagged(tag("Pit=" + digit(1, 9)), 16); break;
        case 6: tagged(tag("Vol=" + digit(1, 9)), 16); break;
        case 7: tagged(tag(std::string("Chr=") + random_.pick(kStyles)), 16); break;
        case 8: tagged(esc("W" + digit(0, 9)), 128); break;
        case 9: tagged(tag("Wait=" + digit(0, 9)), 128); break;
        case 10: tagged(esc("H" + digit(1, 5000)), 32); break;
        case 11: tagged(tag("Pau=" + digit(1, 5000)), 32); break;
        case 12: tagged(esc("N" + digit(0, 100000)), 8); break;
        case 13: tagged(tag("Mrk=" + digit(0, 100000)), 8); break;
        case 14: tagged(esc("B" + digit(0, 9)), 1, 0x10); break;
        case 15: tagged(tag("Beep=" + digit(0, 9)), 1, 0x10); break;
        case 16: tagged(esc("T" + std::string(1, "0123456789abcdef"[random_.below(16)])), 1, 0x20); break;
        case 17: tagged(tag("Tone=" + digit(0, 9)), 1, 0x20); break;
        case 18: tagged(esc(random_.chance(50) ? "AF" : "AP"), 1, 0x40); break;
        case 19: tagged(tag(random_.chance(50) ? "Art=F" : "Art=P"), 1, 0x40); break;
        case 20: tagged(esc(std::string("%") + random_.pick(kNames)), 1, 2); break;
        case 21: tagged(tag(std::string("Pp=") + random_.pick(kNames)), 1, 2); break;
        case 22: tagged(esc("F"), 1, 0x80); break;
        case 23: tagged(tag("Rst"), 1, 0x80); break;
        case 24: plain(esc("S" + std::string(random_.chance(50) ? "F" : "M") + digit(1, 9))); break;
        case 25: plain(tag(std::string("Spk=") + (random_.chance(50) ? "F" : "M") + digit(1, 9))); break;
        case 26: plain(esc("\"")); out_.quotes++; break;
        case 27: plain(tag("\"")); out_.quotes++; break;
        case 28: plain(esc(std::string("@") + kSpeech[random_.below(11)])); out_.partsOfSpeech++; break;
        case 29: plain(tag(std::string("Pos=") + "N")); out_.partsOfSpeech++; break;
        case 30: plain(esc("P" + digit(1, 9))); out_.pValues++; break;
        case 31: plain(esc("M" + digit(0, 3))); break;
        case 32: plain(esc("E")); break;
        default: plain(esc("C")); break;
        }
    }

    void plain(const std::string &sequence) {
        if (random_.chance(30)) ensureBlank();
        out_.bytes += sequence;
        out_.bytes += ' ';
    }

    // Words inside a region are the writer's own: no look-up, no euro or sharp s.
    void regionWords() {
        for (int i = 0, n = 1 + int(random_.below(6)); i < n; ++i) {
            if (i > 0) out_.bytes += random_.chance(20) ? ", " : " ";
            appendText(randomWord(true));
        }
    }

    void region() {
        static const char *const kSwitches[] = {"/", "/+", "/~"};
        // Drawn once and kept, so that the same switch opens and closes the region.
        std::string sw = esc(random_.pick(kSwitches));
        ensureBlank();
        out_.bytes += sw;
        regionWords();
        out_.bytes += sw;
    }

    void spelled() {
        ensureBlank();
        out_.bytes += tag("Spell=on");
        appendText(randomWord(true));
        out_.bytes += tag("Spell=off");
        // One spelled word clears this for the whole text, although its letters are still
        // appended.
        out_.lettersKnown = false;
    }

    void pronounced() {
        ensureBlank();
        out_.bytes += tag("Pron=addr");
        regionWords();
        out_.bytes += tag("Pron=std");
    }

    Random random_;
    size_t target_;
    GeneratedText out_;
    bool capital_ = true;
};

}  // namespace

const std::map<std::string, std::string> &generatedLookups() {
    // Built on the first call and kept until the program ends, so references and iterators into it
    // stay valid. The replies range from nothing to 70 bytes ("mar": 6 + 60 + 4), so a replacement
    // may shrink or grow the text.
    static const std::map<std::string, std::string> kLookups = {
        {"casa", "vivienda"},
        {"sol", ""},
        {"mar", "oceano" + std::string(60, 'o') + "azul"},
        {"rio", "rio grande"},
        {"luz", "l"},
    };
    return kLookups;
}

GeneratedText generateText(uint64_t seed, size_t approximateLength) { return Builder(seed, approximateLength).build(); }

GeneratedText generateTextFrom(const uint8_t *choices, size_t size, size_t longest) {
    return Builder(choices, size, longest).build();
}

std::string lettersOf(const std::string &bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // A 0x11 that is the last byte has nothing to skip; it falls through and is dropped as
        // neither letter nor digit.
        if (c == 0x11 && i + 1 < bytes.size()) {
            unsigned char what = static_cast<unsigned char>(bytes[i + 1]);
            if (what == '/') {
                i += 1;
                if (i + 1 < bytes.size() && (bytes[i + 1] == '+' || bytes[i + 1] == '~')) i += 1;
            } else if (what == '@' || what == 'P') {
                // Together with the loop's own step this passes three bytes: 0x11, '@' or 'P', and
                // the value after it. Otherwise the N of 0x11 '@' 'N' would count as text.
                i += 2;
            } else {
                i += 1;
            }
            continue;
        }
        // The byte after 0x0F is dropped with it: 'a' 0x0F 'b' 'c' gives "ac".
        if (c == 0x0F) {
            i += 1;
            continue;
        }
        if (isAsciiLetterOrDigit(c)) out += char(c);
    }
    return out;
}
