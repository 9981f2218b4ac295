// SPDX-License-Identifier: MIT
// The rule actions of scanner.l: escape codes and tags, running text, the decision after
// a terminator mark, and the end of the input. Every action counts the bytes it consumes
// in inPos and the bytes it appends in outPos; both are unsigned and wrap in a defined way
// on a text of more than 4 GiB.
#include <cstring>

#include "common/control_codes.h"
#include "scanner/text_scanner.h"

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char toLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

// Decimal digits as an unsigned 32-bit number. Digits beyond its range saturate, so that
// an absurd number still meets the value limits as "very large" rather than wrapping to
// some small value.
uint32_t readNumber(const char *digits) {
    uint32_t value = 0;
    for (; isDigit(*digits); ++digits) {
        uint32_t digit = uint32_t(*digits - '0');
        if (value > (0xFFFFFFFFu - digit) / 10) return 0xFFFFFFFFu;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

// ---- Values of codes and tags -------------------------------------------------------------
// The values (oneToNine, letterValue and the rest) are the control-code table's
// (common/control_codes.h), which hosts that read the codes again share.

uint32_t TextScanner::codeNumber(int skip) const { return readNumber(yytext + skip); }

// A tag's number starts at the first digit of the match: the tag spacing and the name
// before it hold none.
const char *TextScanner::tagDigits() const {
    const char *p = yytext;
    while (*p && !isDigit(*p)) ++p;
    return p;
}

uint32_t TextScanner::tagNumber() const { return readNumber(tagDigits()); }

// Spk=F1: the letter stands right before the digits.
int32_t TextScanner::tagSpeaker() const {
    const char *digits = tagDigits();
    return speakerValue(digits[-1], readNumber(digits));
}

// Pp=name: the identifier starts at the first letter after "="; only tag spacing is
// between them.
char *TextScanner::tagIdentifier() {
    char *p = std::strchr(yytext, '=');
    while (!isAsciiLetter(*p)) ++p;
    return p;
}

// ---- Escape sequences -------------------------------------------------------------------

void TextScanner::openCode(int32_t resumeIn) {
    returnCondition_ = resumeIn;
    escInPos_ = inPos_;
    escOutPos_ = outPos_;
    inPos_ += uint32_t(yyleng);
    setCondition(kEscCode);
}

void TextScanner::openTag(int32_t resumeIn) {
    returnCondition_ = resumeIn;
    tagMarker_ = nullptr;
    escInPos_ = inPos_;
    escOutPos_ = outPos_;
    inPos_ += uint32_t(yyleng);
    setCondition(kEscTag);
}

// A marker made inside an escape sequence covers it from the ESC to the end of the
// current match.
Marker *TextScanner::escapeMarker(int32_t type, int32_t value) {
    escapeMarkers_++;
    return addMarker(type, escInPos_, inPos_ + uint32_t(yyleng) - escInPos_, escOutPos_, outPos_ - escOutPos_,
                     value);
}

void TextScanner::codeMarker(int32_t type, int32_t value) {
    escapeMarker(type, value);
    inPos_ += uint32_t(yyleng);
    setCondition(returnCondition_);
}

// ESC E ends the block only when there is text to end; right after a mark the markers met
// since stay in this block, as the code asks for this text to be spoken now.
int TextScanner::flushCode(ScanTarget &target) {
    inPos_ += 1;
    setCondition(baseCondition_);
    if (!hasText()) return kKeepScanning;
    if (isAfterTerm(returnCondition_)) flushPending();
    int result = (baseCondition_ & 2) ? kScanBlockEndedLine : kScanBlockEnded;
    return closeAndHandOver(target, kBlockEndFlush, result);
}

// ESC C after a mark: the sentence goes on. The blanks dropped after the mark come back
// as one space (the normal modes only; the alternate ones dropped none into the text).
void TextScanner::continueCode() {
    if (returnCondition_ == kAfterTerm || returnCondition_ == kAfterTermGap) appendOutput(" ", 1);
    inPos_ += 1;
    flushPending();
    setCondition(baseCondition_);
}

// Mode codes right after a mark end the sentence there: the new mode starts a new block,
// whose first markers are the pending ones, this code's included.
int TextScanner::verbatimCode(ScanTarget &target) {
    bool plus = yytext[1] == '+';
    setCondition(plus ? kSkipToPlus : kSkipToTilde);
    escapeMarker(kMarkerTextMode, plus ? 2 : 3);
    inPos_ += uint32_t(yyleng);
    if (!isAfterTerm(returnCondition_)) return kKeepScanning;
    return closeAndHandOver(target, kBlockEndSentence, kScanBlockEnded);
}

int TextScanner::alternateCode(ScanTarget &target) {
    baseCondition_ ^= 1;
    escapeMarker(kMarkerTextMode, isAlternateBase(baseCondition_) ? 1 : 0);
    inPos_ += uint32_t(yyleng);
    setCondition(baseCondition_);
    if (!isAfterTerm(returnCondition_)) return kKeepScanning;
    return closeAndHandOver(target, kBlockEndSentence, kScanBlockEnded);
}

// ESC M n: 0 spell, 1 word, 2 sentence, 3 terminator. Only the terminator read mode
// changes how the text is scanned (bit 1 of the base condition).
int TextScanner::readModeCode(ScanTarget &target) {
    uint32_t mode = uint32_t(readModeValue(codeNumber(1)));
    if (mode == 2) baseCondition_ &= 1;
    if (mode == 3) baseCondition_ |= 2;
    setCondition(baseCondition_);
    escapeMarker(kMarkerReadMode, int32_t(mode));
    inPos_ += uint32_t(yyleng);
    if (!isAfterTerm(returnCondition_)) return kKeepScanning;
    return closeAndHandOver(target, kBlockEndSentence, kScanBlockEnded);
}

// ESC F and the tag Rst put spell and pronunciation back to their defaults (saying so
// with markers only when they were not) and leave the terminator read mode; the
// alternate mode stays. A decision after a mark stays open.
void TextScanner::resetModes() {
    if (spellOn_ != 0) {
        escapeMarker(kMarkerSpell, 0);
        spellOn_ = 0;
    }
    if (pronAddr_ != 0) {
        escapeMarker(kMarkerPronunciation, 0);
        pronAddr_ = 0;
    }
    baseCondition_ &= 1;
    if (!isAfterTerm(returnCondition_)) returnCondition_ = baseCondition_;
    tagMarker_ = escapeMarker(kMarkerReset, 0);
    inPos_ += uint32_t(yyleng);
}

void TextScanner::resetCode() {
    resetModes();
    setCondition(returnCondition_);
}

void TextScanner::resetTag() {
    resetModes();
    setCondition(kTagRest);
}

// ESC %name and Pp=name: a marker that owns a lower-case copy of the name, and the block
// ends with it. "text" names the default and is no marker. Without memory for the copy
// the marker is left out, as any marker that cannot be allocated, but the block still
// ends here, as the code asks.
int TextScanner::nameCode(ScanTarget &target, char *identifier, bool inTag) {
    for (char *p = identifier; *p; ++p) *p = toLowerAscii(*p);
    uint32_t length = uint32_t(yyleng);
    if (std::strcmp(identifier, "text") == 0) {
        inPos_ += length;
        if (inTag) {
            tagMarker_ = nullptr;
            setCondition(kTagRest);
        } else {
            setCondition(returnCondition_);
        }
        return kKeepScanning;
    }
    // The match is longer than the identifier, so it has room for the NUL.
    auto *copy = static_cast<char *>(hostAllocate(resources_, length));
    if (copy) {
        std::memcpy(copy, identifier, std::strlen(identifier) + 1);
        Marker *marker = escapeMarker(kMarkerName, 0);
        if (marker) marker->name = copy;
        else hostRelease(resources_, copy);
    }
    endOfInputCleanup();
    inPos_ += length;
    setCondition(inTag ? kEscTag : returnCondition_);
    int result = closeAndHandOver(target, kBlockEndInput, kScanBlockAtEnd);
    // The rest of the tag goes into the next block, so its markers cover it from here: from
    // the tag's ESC they would start before that block does.
    escInPos_ = inPos_;
    escOutPos_ = outPos_;
    return result;
}

// The tag goes to the host's look-up, which may mark the text with a framed reply; the
// reply itself is not used. A tag too long for the look-up's 16-bit indices is not looked
// up at all.
void TextScanner::pronunciationTag() {
    uint32_t length = uint32_t(yyleng);
    if (length <= kLongestLookup) {
        char reply[kReplyAreaSize];
        uint32_t replyLength = 0;
        wordLookup(yytext, length, reply, replyLength, ReplyUse::kUnused);
    }
    inPos_ += length;
}

void TextScanner::tagMarker(int32_t type, int32_t value) {
    tagMarker_ = escapeMarker(type, value);
    inPos_ += uint32_t(yyleng);
    setCondition(kTagRest);
}

// Spell and pronunciation tags say something only when they change the state.
void TextScanner::spellTag(uint32_t on) {
    tagMarker_ = spellOn_ != on ? escapeMarker(kMarkerSpell, int32_t(on)) : nullptr;
    spellOn_ = on;
    inPos_ += uint32_t(yyleng);
    setCondition(kTagRest);
}

void TextScanner::pronunciationModeTag(uint32_t addr) {
    tagMarker_ = pronAddr_ != addr ? escapeMarker(kMarkerPronunciation, int32_t(addr)) : nullptr;
    pronAddr_ = addr;
    inPos_ += uint32_t(yyleng);
    setCondition(kTagRest);
}

void TextScanner::emptyTag() {
    inPos_ += uint32_t(yyleng);
    setCondition(returnCondition_);
}

void TextScanner::unknownTagByte() {
    tagMarker_ = nullptr;
    inPos_ += 1;
    setCondition(kTagRest);
}

// The closing backslash stretches the tag's marker over the whole tag.
void TextScanner::closeTag() {
    if (tagMarker_) {
        tagMarker_->inLength = inPos_ + 1 - escInPos_;
        tagMarker_->outLength = outPos_ - escOutPos_;
    }
    inPos_ += 1;
    setCondition(returnCondition_);
}

// A tag without its closing backslash ends at the end of its line or at the next ESC,
// which are given back: what follows is text again, not swallowed up to some later
// backslash. Its marker covers what the tag took.
void TextScanner::unclosedTag() {
    if (tagMarker_) {
        tagMarker_->inLength = inPos_ - escInPos_;
        tagMarker_->outLength = outPos_ - escOutPos_;
    }
    setCondition(returnCondition_);
}

// The closing code's marker spans three output bytes although nothing is appended for
// it: post-processing counts the region's end that way.
void TextScanner::closeVerbatim() {
    addMarker(kMarkerTextMode, inPos_, 3, outPos_, 3, 0);
    inPos_ += 3;
    setCondition(baseCondition_);
}

// Verbatim bytes pass unchanged, except NUL: the block's text is NUL-terminated, so a NUL
// inside it would cut the text short of every position that follows. It is dropped; its
// input byte counts, its output byte does not exist.
void TextScanner::verbatimByte() {
    inPos_ += 1;
    if (yytext[0] != '\0') appendOutput(yytext, 1);
}

// ---- Running text ---------------------------------------------------------------------------

void TextScanner::appendAsIs() {
    uint32_t length = uint32_t(yyleng);
    appendOutput(yytext, length);
    inPos_ += length;
}

// A word joins the word run, then goes in as written or as the host's look-up replaces it.
// The reply area is this call's own, on the stack.
void TextScanner::appendWordText() {
    uint32_t length = uint32_t(yyleng);
    wordRunStep(length);
    char reply[kReplyAreaSize];
    uint32_t replyLength = 0;
    if (wordLookup(yytext, length, reply, replyLength, ReplyUse::kText)) appendOutput(reply, replyLength);
    else appendOutput(yytext, length);
}

void TextScanner::word() {
    if (uint32_t(yyleng) <= kLongestWord) appendWordText();
    inPos_ += uint32_t(yyleng);
    if (lineNeedsWords_) noteWordOnLine(LineWord::kText);
}

// A word ending in ! ? ; opens a decision; one ending in . or : does so unless it is an
// abbreviation. A dropped word opens it whatever its mark.
void TextScanner::wordEndingInMark() {
    uint32_t length = uint32_t(yyleng);
    char mark = yytext[length - 1];
    bool label = false, number = false;
    if (length > kLongestWord) {
        enterSentenceEnd(mark);
    } else {
        appendWordText();
        bool lexiconMark = mark == '.' || mark == ':';
        label = lexiconMark && isAbbreviation();
        if (!label && isListNumberAtLead()) {
            // The number of a list item or an article ends nothing: its text follows.
            number = true;
        } else if (!label) {
            enterSentenceEnd(mark);
            romanStop_ = lexiconMark && (abbrevWork_.lastFlags & kAbbreviationBeforeRoman);
        }
    }
    inPos_ += length;
    if (lineNeedsWords_) noteWordOnLine(label ? LineWord::kLabel : number ? LineWord::kNumber : LineWord::kText);
}

// What may stand before a word without being part of it: quotes of every kind, opening
// brackets, the inverted marks and the dashes of dialogue (en and em dash). The
// abbreviation key starts after them. A hyphen or a slash glued to a word belongs to it:
// "-v." is an option and "/etc." a path, not the initial "v." and "etc.".
static bool opensWord(char c) {
    switch (static_cast<unsigned char>(c)) {
    case '"': case '\'': case '`': case '(': case '[': case '{':
    case 0x82: case 0x84: case 0x8B: case 0x91: case 0x92: case 0x93: case 0x94: case 0x96: case 0x97:
    case 0x9B: case 0xA1: case 0xAB: case 0xBB: case 0xBF:
        return true;
    default:
        return false;
    }
}

bool TextScanner::findKey(char *text, int16_t first, int16_t last) {
    abbrevWork_.text = text;
    return findAbbreviation(abbrevWork_, first, last) != 0;
}

// An abbreviation written with a space ("EE. UU.", "a. C.", "S. A.") comes piece by piece,
// and the lexicon knows it joined ("EE.UU."), where its flags say whether it ends its
// sentence. So a piece is tried joined to the abbreviation right before it, when a single
// blank stands between them.
bool TextScanner::findJoinedPieces(int16_t first, int16_t last) {
    const int16_t length = int16_t(last - first + 1);
    if (pieceLength_ == 0 || blankFrom_ != pieceEnd_ || blankTo_ != inPos_ ||
        pieceLength_ + length > kAbbreviationKeyMax)
        return false;
    char joined[kAbbreviationKeyMax];
    std::memcpy(joined, pieceKey_, pieceLength_);
    std::memcpy(joined + pieceLength_, yytext + first - 1, size_t(length));
    return findKey(joined, 1, int16_t(pieceLength_ + length));
}

// Initials written together ("J.R.R.") are not in the lexicon as a whole, so the last
// letter and dot are tried alone.
bool TextScanner::findLastInitial(int16_t length) {
    const char *end = yytext + length;
    if (length < 3 || end[-3] != '.' || !isCapitalLetter(uint8_t(end[-2])) || end[-1] != '.') return false;
    return findKey(yytext + length - 2, 1, 2);
}

// The key starts where the word does, after its opening marks, and ends at the final
// mark: "\xE9l." (an accented word) is looked up whole, not as the initial "l.". A word
// that the lexicon says ends sentences as often as it abbreviates ("etc.") is found but
// still opens the decision, so that a capital after it starts a new sentence.
bool TextScanner::isAbbreviation() {
    const int16_t length = int16_t(yyleng);
    int16_t first = 1;
    while (first <= length && opensWord(yytext[first - 1])) ++first;
    const bool found = findJoinedPieces(first, length) || findKey(yytext, first, length) || findLastInitial(length);
    const uint8_t flags = abbrevWork_.lastFlags;
    const bool ends = (flags & (kAbbreviationEndsSentence | kAbbreviationBeforeRoman)) ||
                      ((flags & kAbbreviationAfterName) && previousWordNames());
    const bool abbreviates = found && !ends;
    rememberPiece(abbreviates, first, length);
    return abbreviates;
}

void TextScanner::rememberPiece(bool abbreviates, int16_t first, int16_t last) {
    const int16_t length = int16_t(last - first + 1);
    pieceLength_ = abbreviates && length <= kAbbreviationKeyMax ? uint8_t(length) : 0;
    if (pieceLength_ == 0) return;
    std::memcpy(pieceKey_, yytext + first - 1, pieceLength_);
    pieceEnd_ = inPos_ + uint32_t(yyleng);
}

void TextScanner::singleMark() {
    char mark = yytext[0];
    appendOutput(yytext, 1);
    inPos_ += 1;
    enterSentenceEnd(mark);
}

// One line end or one blank of INITIAL: one plain space, and the next word starts a run.
void TextScanner::blank() {
    oneBlank(uint32_t(yyleng));
    if (yytext[0] == ' ' || yytext[0] == '\xA0') takeBlankRun();
    else startLine(false);
}


// ---- Line layout --------------------------------------------------------------------------
// Lists, notices, statutes, letters and headlines set their parts on lines of their own,
// often without a final mark. What stands first on a line (a bullet, a dash item, a list
// number, a label) and how short a line is tell where such parts end.

namespace {

// A bullet or a dash item standing alone as a word: * (2A), the bullet 95, the en and em
// dashes 96 97, the middle dot B7, and runs of up to three hyphens.
bool isBulletWord(const char *word, int length) {
    if (length == 1) {
        switch (static_cast<unsigned char>(word[0])) {
        case '*': case '-': case 0x95: case 0x96: case 0x97: case 0xB7: return true;
        default: return false;
        }
    }
    if (length > 3) return false;
    for (int i = 0; i < length; ++i)
        if (word[i] != '-') return false;
    return true;
}

struct Word {
    const char *text;
    size_t length;
};
template <size_t N> constexpr Word word(const char (&text)[N]) { return {text, N - 1}; }

// The words are grouped by their first byte, so a word is held only against those that
// begin as it does.
bool isOneOf(const Word *words, size_t count, const char *text, size_t length) {
    for (size_t i = 0; i < count; ++i)
        if (words[i].length == length && std::memcmp(words[i].text, text, length) == 0) return true;
    return false;
}
template <size_t N> bool isOneOf(const Word (&words)[N], const char *text, size_t length) {
    return isOneOf(words, N, text, length);
}

// Words that name the part of a text a number follows: "Art\xEDculo 5. La asociaci\xF3n...".
bool isLabelWord(const char *text, int length) {
    if (length < 4 || length > 9) return false;
    static constexpr Word kA[] = {word("Art\xED" "culo"), word("Apartado"), word("Anexo")};
    static constexpr Word kC[] = {word("Cap\xED" "tulo"), word("Cl\xE1usula")};
    static constexpr Word kL[] = {word("Lecci\xF3n")};
    static constexpr Word kP[] = {word("Paso"), word("Parte")};
    static constexpr Word kR[] = {word("Regla")};
    static constexpr Word kS[] = {word("Secci\xF3n")};
    static constexpr Word kT[] = {word("T\xEDtulo"), word("Tema")};
    const size_t n = size_t(length);
    switch (text[0]) {
    case 'A': return isOneOf(kA, text, n);
    case 'C': return isOneOf(kC, text, n);
    case 'L': return isOneOf(kL, text, n);
    case 'P': return isOneOf(kP, text, n);
    case 'R': return isOneOf(kR, text, n);
    case 'S': return isOneOf(kS, text, n);
    case 'T': return isOneOf(kT, text, n);
    default: return false;
    }
}

// Words that bind a line to the next, so that it is no heading: articles, prepositions,
// conjunctions ("Se vende piso en\nMadrid").
bool isBindingWord(const char *text, size_t length) {
    if (length == 0 || length > 5) return false;
    static constexpr Word kA[] = {word("a"), word("al"), word("ante")};
    static constexpr Word kC[] = {word("con")};
    static constexpr Word kD[] = {word("de"), word("del"), word("desde")};
    static constexpr Word kE[] = {word("e"), word("el"), word("en"), word("entre")};
    static constexpr Word kH[] = {word("hacia"), word("hasta")};
    static constexpr Word kL[] = {word("la"), word("las"), word("lo"), word("los")};
    static constexpr Word kN[] = {word("ni")};
    static constexpr Word kO[] = {word("o")};
    static constexpr Word kP[] = {word("para"), word("pero"), word("por")};
    static constexpr Word kQ[] = {word("que")};
    static constexpr Word kS[] = {word("se"), word("sin"), word("sobre"), word("su"), word("sus")};
    static constexpr Word kU[] = {word("u"), word("un"), word("una")};
    static constexpr Word kY[] = {word("y")};
    switch (text[0]) {
    case 'a': return isOneOf(kA, text, length);
    case 'c': return isOneOf(kC, text, length);
    case 'd': return isOneOf(kD, text, length);
    case 'e': return isOneOf(kE, text, length);
    case 'h': return isOneOf(kH, text, length);
    case 'l': return isOneOf(kL, text, length);
    case 'n': return isOneOf(kN, text, length);
    case 'o': return isOneOf(kO, text, length);
    case 'p': return isOneOf(kP, text, length);
    case 'q': return isOneOf(kQ, text, length);
    case 's': return isOneOf(kS, text, length);
    case 'u': return isOneOf(kU, text, length);
    case 'y': return isOneOf(kY, text, length);
    default: return false;
    }
}

// One to three digits in groups ("1", "12", "2.3"), and a final point where `pointed`.
bool isListNumber(const char *word, int length, bool pointed) {
    if (pointed) {
        if (length < 2 || word[length - 1] != '.') return false;
        --length;
    }
    int digits = 0;
    for (int i = 0; i < length; ++i) {
        if (isDigit(word[i])) {
            if (++digits > 3) return false;
        } else if (word[i] == '.' && digits > 0) {
            digits = 0;
        } else {
            return false;
        }
    }
    return digits > 0;
}

}  // namespace

void TextScanner::startLine(bool fresh) {
    lineLead_ = LineLead::kStart;
    bulletedLine_ = false;
    lineIsFresh_ = fresh;
    lineFrom_ = inPos_;
    lineHigh_ = false;
    lineSmallLetters_ = false;
    lineCapitals_ = false;
    lineHasText_ = false;
    lineLabelled_ = false;
    numberedLine_ = false;
    lineNeedsWords_ = true;
}

// Whether a line may be a heading shows in its first word (at the margin, and a capital,
// a digit or an opening mark first), in its words (an option such as "-nt" or the bytes
// of code, "_ $ { } = < > | \\ @ # ~ ^", make it a term of a list of definitions:
// "GREP_COLORS", "{,m}") and in its letters (none: a value such as "0"; capitals only: a
// section title).
void TextScanner::noteHeadingLetters() {
    const uint8_t first = uint8_t(yytext[0]);
    if (lineLead_ == LineLead::kStart)
        lineHigh_ = inPos_ - uint32_t(yyleng) == lineFrom_ &&
                    (isCapitalLetter(first) || isDigit(char(first)) || opensWord(char(first)));
    if (!lineHigh_) return;
    const uint16_t letters = wordLetters();
    if (inPos_ - lineFrom_ > kShortLine || (first == '-' && yyleng > 1) || (letters & kWordHasCode)) {
        lineHigh_ = false;
        return;
    }
    if (letters & kWordHasSmallLetter) lineSmallLetters_ = true;
    if (letters & kWordHasCapital) lineCapitals_ = true;
}

// After a word of INITIAL that the line's layout still needs: what now stands first on
// the line, and what its letters say of a heading. Once text stands on a line that can be
// no heading, or one whose small letters make it no heading in capitals, its further
// words need not be seen (an option or code after them is taken for a heading's text).
void TextScanner::noteWordOnLine(LineWord kind) {
    const char first = yytext[0];
    if (lineIsFresh_) noteHeadingLetters();
    lineNeedsWords_ = watchesHeading();
    if (lineLead_ == LineLead::kInText) return;
    lineNeedsWords_ = true;
    const bool lead = lineLead_ == LineLead::kStart || lineLead_ == LineLead::kAfterBullet;
    if (lineLead_ == LineLead::kStart && isBulletWord(yytext, yyleng)) {
        bulletedLine_ = true;
        lineLead_ = LineLead::kAfterBullet;
    } else if (lead && (kind == LineWord::kLabel || isLabelWord(yytext, yyleng))) {
        lineLead_ = LineLead::kAfterLabel;
        lineLabelled_ = true;
    } else if (kind == LineWord::kNumber ||
               (lineLead_ == LineLead::kAfterBullet && isDigit(first) && isListNumber(yytext, yyleng, false))) {
        lineLead_ = LineLead::kAfterNumber;   // "1.", "\x95 3": the item's number
        numberedLine_ = true;
    } else {
        lineLead_ = LineLead::kInText;
        lineHasText_ = true;
        lineNeedsWords_ = watchesHeading();
    }
}

// The word before the one just appended is a name (it has a capital and does not open the
// block) or "y", "e", "&": a company form after it ends the name ("P\xE9rez y C\xEDa.",
// "Garc\xEDa Hnos."), and one after anything else stands before a name ("la C\xEDa.
// Telef\xF3nica"). Asked only of company forms, so it reads the block's text back.
bool TextScanner::previousWordNames() const {
    if (!hasText()) return false;
    const char *from = outText_->text + outText_->readPos, *p = outText_->text + outText_->length;
    while (p > from && p[-1] != ' ') --p;
    while (p > from && p[-1] == ' ') --p;
    const char *end = p;
    while (p > from && p[-1] != ' ') --p;
    if (p == end) return false;
    if (end - p == 1 && (*p == 'y' || *p == 'e' || *p == '&')) return true;
    return p > from && isCapitalLetter(uint8_t(*p));
}

// A list number with its final point ("1.", "12.", "2.3."), first on a fresh line, after
// a bullet or after a label.
bool TextScanner::isListNumberAtLead() const {
    if (lineLead_ == LineLead::kInText || lineLead_ == LineLead::kAfterNumber || !lineIsFresh_) return false;
    return isListNumber(yytext, yyleng, true);
}

// The last word of the block's text so far ends in a mark or a hyphen (an
// abbreviation: "2.\xBA izq.\n28002 Madrid"), or in a comma before anything but a capital
// (a closing formula before its signature ends: "Atentamente,\nLa Alcald\xEDa"), or is an
// article, a preposition or a conjunction: the line goes on in the next one. A line that
// holds only a label and its number ("Art. 1.") is a heading.
bool TextScanner::lastWordBinds(uint8_t next) const {
    const bool beforeCapital = isCapitalLetter(next);
    if (!hasText()) return false;
    const char *from = outText_->text + outText_->readPos, *end = outText_->text + outText_->length;
    while (end > from && end[-1] == ' ') --end;
    const char *word = end;
    while (word > from && word[-1] != ' ') --word;
    if (word == end) return false;
    if (lineLead_ == LineLead::kAfterNumber) return false;
    if (std::strchr("-.:;!?\x85", end[-1])) return true;
    if (end[-1] == ',') return !beforeCapital;
    return isBindingWord(word, size_t(end - word));
}

// A heading in capitals only ("DESCRIPCI\xD3N"), which ends before whatever follows it.
bool TextScanner::isCapitalHeading() const {
    return isHeadingLine() && !lineSmallLetters_ && lineCapitals_ && inPos_ - lineFrom_ >= 2;
}

// A line end that no mark stands before, with `next` first on the next line: it ends the
// sentence after a heading in capitals; before a capital, an opening mark, a digit or an
// opening bracket it ends it after a bulleted line and after a heading; unless the line's
// last word binds it to the next.
bool TextScanner::lineEndEndsSentence() const {
    const uint8_t next = uint8_t(yytext[yyleng - 1]);
    if (lineLead_ == LineLead::kStart || !hasText()) return false;
    const bool opens = isCapitalLetter(next) || isDigit(char(next)) || opensWord(char(next));
    // A bullet or a number alone leads an item whose text is on the next line; a label and
    // its number ("Art. 1.") are a heading.
    const bool content = lineHasText_ || (lineLabelled_ && !bulletedLine_);
    const bool ends = content && (isCapitalHeading() || (opens && lineEndMayEndSentence()));
    return ends && !lastWordBinds(next);
}

int TextScanner::lineLeadLength() const {
    int length = lineEndLength();
    while (length < yyleng && std::strchr("\t \xA0", yytext[length]) && yytext[length] != '\0') ++length;
    return length;
}

// A line end before a bullet, a dash item, a list number or a lettered item ends the
// sentence unless the line's last word binds it to the next ("fue de\n120. Luego"). A
// number or a letter other than the first of a list ("1.", "a)") starts an item only
// after an item or a heading: in running text wrapped at the margin, "...se devuelve\n0.
// En caso contrario" ends after the number, not before it.
bool TextScanner::itemEndsLine() const {
    const int lead = lineLeadLength();
    const char c = yytext[lead];
    const bool counted = isDigit(c) || (c >= 'a' && c <= 'z');
    const bool first = c == 'a' || (c == '1' && !isDigit(yytext[lead + 1]));
    if (counted && !first && !numberedLine_ && !bulletedLine_ && !isHeadingLine()) return false;
    return !lastWordBinds(uint8_t(c));
}

// What a layout rule keeps of its match: the line end and the indent when the sentence
// ends (the next line starts at its first byte), or the line end alone, one blank.
int TextScanner::decideLineEnd(bool ends) {
    lineEndEnds_ = ends;
    return ends ? lineLeadLength() : lineEndLength();
}

int TextScanner::decidedLineEnd(ScanTarget &target) {
    if (lineEndEnds_) return lineEndSentence(target);
    blank();
    return kKeepScanning;
}

// The line end and the blanks after it (the match, given back up to what starts the next
// line) end the sentence, when there is one to end.
int TextScanner::lineEndSentence(ScanTarget &target) {
    inPos_ += uint32_t(yyleng);
    newRun_ = true;
    startLine(true);
    lineFrom_ = inPos_ - uint32_t(yyleng - lineEndLength());
    if (!hasText()) return kKeepScanning;
    return closeAndHandOver(target, kBlockEndSentence, kScanBlockEnded);
}

// ---- Runs taken in one step -------------------------------------------------------------------
// Some bytes are matched one at a time only after a look-ahead over the whole run they
// stand in: a blank of INITIAL (a blank line might follow) and a lone LF in a tag (tag
// spacing might lead to a name). Byte by byte a long run would cost quadratic time. Once
// the run's end is in the buffer and the byte there rules the longer matches out, every
// byte of the run would be matched alone by the same rule, so the run is taken at once.

// The bytes after the current match that belong to the run, and the byte that ends it;
// 0 when the run reaches past what is buffered.
uint32_t TextScanner::runAfterMatch(bool (*inRun)(char), char &after) const {
    // The match is NUL-terminated in place; the byte it hides is yy_hold_char.
    const char *next = yy_c_buf_p, *end = bufferedEnd(), *p = next;
    auto byteAt = [&](const char *q) { return q == next ? yy_hold_char : *q; };
    while (p < end && inRun(byteAt(p))) ++p;
    if (p >= end) return 0;
    after = byteAt(p);
    return uint32_t(p - next);
}

// Moves the scan over `count` bytes that follow the match, as if further matches had
// consumed them.
void TextScanner::passBytes(uint32_t count) {
    *yy_c_buf_p = yy_hold_char;
    yy_c_buf_p += count;
    yy_hold_char = *yy_c_buf_p;
}

static bool isBlankByte(char c) { return c == ' ' || c == '\xA0'; }
static bool isLineFeed(char c) { return c == '\n'; }

// More blanks, up to a byte that cannot start a line end: no blank line can follow any
// of them, so each is one blank, one space. Only as many as the block has room for.
void TextScanner::takeBlankRun() {
    char after = 0;
    uint32_t run = runAfterMatch(isBlankByte, after);
    if (run == 0 || after == '\n' || after == '\r') return;
    uint32_t taken = 0;
    while (taken < run && !blockIsFullFor(1)) {
        appendOutput(" ", 1);
        ++taken;
    }
    inPos_ += taken;
    passBytes(taken);
}

// Bytes that may follow tag spacing in a match of ESCTAG: more spacing (space, no-break
// space, the CR of CR LF), the closing backslash, and the first byte of a tag's name (the
// control-code table's names, the quote among them).
static bool continuesTagSpacing(char c) {
    return c == ' ' || c == '\xA0' || c == '\r' || c == '\\' || canBeginTagName(c);
}

// A lone LF in a tag, taken by flex's default rule: it has no effect, but it counts, as
// every byte of the text does. So do the LFs after it, up to a byte that neither continues
// tag spacing nor can begin a tag's name: no tag can start at any of them, so each would go
// to the default rule alone.
void TextScanner::lineEndInTag() {
    inPos_ += uint32_t(yyleng);
    if (startCondition() != kEscTag || yytext[0] != '\n') return;
    char after = 0;
    uint32_t run = runAfterMatch(isLineFeed, after);
    if (run == 0 || continuesTagSpacing(after)) return;
    inPos_ += run;
    passBytes(run);
}

// In the terminator read mode blanks stay as they are, TAB included.
void TextScanner::termModeBlank() {
    appendAsIs();
    newRun_ = true;
}

void TextScanner::dropBytes() { inPos_ += uint32_t(yyleng); }

// A blank line ends the paragraph, if there is one.
int TextScanner::blankLine(ScanTarget &target) {
    inPos_ += uint32_t(yyleng);
    newRun_ = true;
    startLine(true);
    if (!hasText()) return kKeepScanning;
    return closeAndHandOver(target, kBlockEndSentence, kScanBlockEndedLine);
}

// In the terminator read mode every line is a block of its own.
int TextScanner::lineEndInTermMode(ScanTarget &target) {
    inPos_ += uint32_t(yyleng);
    newRun_ = true;
    if (!hasText()) return kKeepScanning;
    return closeAndHandOver(target, kBlockEndLine, kScanBlockEndedLine);
}

// ---- The decision after a terminator mark ---------------------------------------------------
// Until the next bytes decide, the markers of escape sequences wait in pendingMarkers: if
// the sentence ends they open the next block, otherwise they join this one.

void TextScanner::enterSentenceEnd(char mark) {
    setCondition(startCondition() == kAltMode ? kAltAfterTerm : kAfterTerm);
    colonStop_ = mark == ':' || mark == ';';
    romanStop_ = false;
    currentList_ = &pendingMarkers_;
}

// Right after the mark the block ends before the blank line; after a gap it ends after
// it. (The two differ only in the block-start marker's span.)
int TextScanner::blankLineAfterMark(ScanTarget &target) {
    flushPending();
    closeBlock(kBlockEndSentence);
    inPos_ += uint32_t(yyleng);
    handOver(target);
    setCondition(kInitial);
    startLine(true);
    return kScanBlockEnded;
}

int TextScanner::blankLineAfterGap(ScanTarget &target) {
    inPos_ += uint32_t(yyleng);
    flushPending();
    setCondition(kInitial);
    startLine(true);
    return closeAndHandOver(target, kBlockEndSentence, kScanBlockEnded);
}

void TextScanner::gapAfterMark() {
    inPos_ += uint32_t(yyleng);
    newRun_ = true;
    lineEndInGap_ = yytext[yyleng - 1] == '\n';
    if (lineEndInGap_) startLine(true);
    setCondition(kAfterTermGap);
}

void TextScanner::moreGapAfterMark() {
    dropBytes();
    if (yytext[yyleng - 1] != '\n') return;
    lineEndInGap_ = true;
    startLine(true);
}

// A dash at the start of a line after a sentence mark opens the next line of dialogue or
// the next entry of a list ("-l  emplea un formato largo"), whatever follows it: the
// narrator's words after a line of dialogue go on in the same line. Within a line it opens
// a sentence only before a blank or what opens one (the rules before this one).
int TextScanner::dashAfterGap(ScanTarget &target) {
    if (lineEndInGap_ && !colonStop_) return sentenceEnd(target, kInitial);
    noSentenceEndAfterGap();
    return kKeepScanning;
}

// After : or ; a closing mark decides at once (no sentence end); so does one that might
// not fit into the block: scanned again as text, it hands the full block over.
bool TextScanner::closingMarkDecides() const { return colonStop_ || blockIsFullFor(1); }

void TextScanner::noSentenceEnd(int32_t textCondition) {
    flushPending();
    setCondition(textCondition);
}

// The blanks after the mark were dropped; the sentence goes on, so one space stands for them.
void TextScanner::noSentenceEndAfterGap() {
    if (newRun_) appendOutput(" ", 1);
    if (lineEndInGap_) lineIsFresh_ = false;
    flushPending();
    setCondition(kInitial);
}

// What opens a sentence after . ! ? and blanks ends the one before; after : ; it does not.
int TextScanner::openerAfterGap(ScanTarget &target) {
    if (!colonStop_) return sentenceEnd(target, kInitial);
    noSentenceEndAfterGap();
    return kKeepScanning;
}

// After : or ; a number starts a new sentence only on a new line (a numbered list after
// its heading); inside a line it is what the colon introduces ("ejemplo: 42",
// "Pin-Priority: 1001"). After . ! ? a number goes on with the sentence.
bool TextScanner::digitEndsSentence() const { return colonStop_ && lineEndInGap_; }

int TextScanner::digitAfterGap(ScanTarget &target) {
    if (digitEndsSentence()) return sentenceEnd(target, kInitial);
    noSentenceEndAfterGap();
    return kKeepScanning;
}

// A bullet or a list number that starts a line starts a new item; within a line it goes
// on with the sentence.
int TextScanner::itemAfterGap(ScanTarget &target) {
    if (lineEndInGap_) return sentenceEnd(target, kInitial);
    if (yytext[0] == '\x96') return openerAfterGap(target);   // a dash of dialogue, as ever
    noSentenceEndAfterGap();
    return kKeepScanning;
}

// A Roman numeral goes on with the sentence after an abbreviation that stands before one
// ("s. XIX"); after any other word it opens a sentence, as a capital does.
int TextScanner::romanAfterGap(ScanTarget &target) {
    if (!romanStop_) return openerAfterGap(target);
    noSentenceEndAfterGap();
    return kKeepScanning;
}

int TextScanner::sentenceEnd(ScanTarget &target, int32_t textCondition) {
    setCondition(textCondition);
    return closeAndHandOver(target, kBlockEndSentence, kScanBlockEnded);
}

void TextScanner::altGapAfterMark() {
    inPos_ += uint32_t(yyleng);
    setCondition(kAltAfterTermGap);
}

// ---- End of input -----------------------------------------------------------------------------

int TextScanner::endOfInput(ScanTarget &target) {
    setCondition(kInitial);
    endedInput_ = true;
    endOfInputCleanup();
    flushPending();
    return closeAndHandOver(target, kBlockEndInput, kScanBlockAtEnd);
}

// The text ended right after a mark: that is a sentence end. The next call meets the end
// again, in INITIAL, and hands over the last, empty block.
int TextScanner::endAfterMark(ScanTarget &target) {
    flushPending();
    setCondition(kInitial);
    return closeAndHandOver(target, kBlockEndSentence, kScanBlockEnded);
}

// An unclosed region is closed where the text ends.
int TextScanner::endInVerbatim(ScanTarget &target) {
    addMarker(kMarkerTextMode, inPos_, 3, outPos_, 3, 0);
    setCondition(kInitial);
    endedInput_ = true;
    endOfInputCleanup();
    return closeAndHandOver(target, kBlockEndInput, kScanBlockAtEnd);
}
