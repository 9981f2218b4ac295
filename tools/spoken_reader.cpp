// SPDX-License-Identifier: MIT
#include "spoken_reader.h"

#include <cstring>
#include <map>

#include "cli_tags.h"

namespace {

// Turns numbers, dates, times, amounts, Roman numerals and abbreviations in Spanish text into the
// words to be said, and copies the rest unchanged. The reader walks the text once; at the start of
// a word it tries phrases, numbers, Roman numerals and single words in turn, and the first match
// replaces what was written. Hints from the caller come before these, and control codes are marked
// beforehand so that they pass through. The readers draw on tables built once from the list of
// spoken forms, and share a small memory of the word before the current place. The output carries
// one source offset per byte.
constexpr unsigned char kEsc = 0x1B;
// Windows-1252 bytes the reader looks for.
constexpr unsigned char kMasculineOrdinal = 0xBA, kFeminineOrdinal = 0xAA, kDegree = 0xB0;
constexpr unsigned char kNoBreakSpace = 0xA0;

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// The no-break space counts as a blank, so a word next to one starts and ends as it would next to
// a plain space.
bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == kNoBreakSpace; }
// Accented capitals run from 0xC0 to 0xDE in Windows-1252, with the multiplication sign 0xD7 in
// the middle of them, which is no letter.
bool isUpper(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }
// 0xF7 is the division sign among the small accented letters. The ordinal signs count as letters
// so that the point in "1.º" is not taken for the end of a word by wordEnd().
bool isLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || isUpper(c) || (c >= 0xDF && c != 0xF7) || c == kMasculineOrdinal ||
           c == kFeminineOrdinal;
}
// Capitals and small letters lie 0x20 apart both in ASCII and in the accented range: 'A' 0x41
// gives 0x61, and 0xC1 gives 0xE1. This holds without regard to the locale.
unsigned char lower(unsigned char c) { return isUpper(c) ? static_cast<unsigned char>(c + 0x20) : c; }
std::string lowered(std::string text) {
    for (char &c : text) c = char(lower(static_cast<unsigned char>(c)));
    return text;
}

// Punctuation that may open a word ("¿", "¡", "«", quotes, brackets, dashes) or close it.
bool opensWord(unsigned char c) {
    return c == '(' || c == '[' || c == '"' || c == '\'' || c == 0xBF || c == 0xA1 || c == 0xAB || c == 0x93 ||
           c == 0x91 || c == 0x96 || c == 0x97;
}
// The point is left out on purpose of this set: it may belong to an abbreviation, so wordEnd()
// looks at what follows it, and tryWord() keeps it in the word. Straight quotes are in both sets,
// since the same byte opens and closes.
bool closesWord(unsigned char c) {
    return c == ',' || c == ';' || c == ':' || c == ')' || c == ']' || c == '"' || c == '\'' || c == '!' || c == '?' ||
           c == 0xBB || c == 0x94 || c == 0x92 || c == 0x85;
}

struct Form {
    std::string spoken;    // singular, or the only form
    std::string plural;    // empty: the same as spoken
    char gender = 'm';
    // Keeps the entry out of the lower-case table and makes tryPhrase() accept the exact spelling
    // alone.
    bool matchCase = false;
    bool several = false;
    bool ends = false;     // may end its sentence, so its final point may be one too
    bool money = false;    // a currency: its hundredths come after "con"
    bool agrees = false;   // an adjective, in the gender of the noun before it
};

// A written form goes to one place by its kind: things said after a number are looked up by
// readCounted(), phrases with a blank by tryPhrase(), and the rest by tryWord(). A form in
// `afterNumber` is therefore not found when it stands without a number.
struct Tables {
    std::map<std::string, Form> words;        // abbreviations and lone symbols, exact
    std::map<std::string, Form> folded;       // the same in lower case, for the entries without "case"
    std::vector<std::pair<std::string, Form>> phrases;   // written with a blank, longest first
    std::map<std::string, Form> afterNumber;  // units, currencies, symbols with a plural
    // Number words by key: plain digits such as "7" or "200", "1xx" for 101 to 199, "/3" for a
    // fraction's lower part with singular and plural split by a bar, and an ordinal's digits
    // followed by a point and the masculine sign.
    std::map<std::string, std::string> numbers;
};

// Finds `flag` as a whole word in a list parted by blanks, so a flag that is a piece of a longer
// one does not count. `flag` must not be empty, because the search moves on by its length.
bool hasFlag(const char *flags, const char *flag) {
    size_t n = std::strlen(flag);
    for (const char *p = flags; (p = std::strstr(p, flag)) != nullptr; p += n)
        if ((p == flags || p[-1] == ' ') && (p[n] == '\0' || p[n] == ' ')) return true;
    return false;
}

// Built on the first call and kept until the program ends, so references and pointers into the
// tables stay valid for the callers that hold them.
const Tables &tables() {
    static const Tables built = [] {
        Tables t;
        for (size_t i = 0; i < kSpokenFormCount; ++i) {
            const SpokenFormEntry &entry = kSpokenForms[i];
            std::string group = entry.group, written = entry.written, spoken = entry.spoken;
            if (group == "numbers") {
                t.numbers[written] = spoken;
                continue;
            }
            Form form;
            // "singular|plural" is split at the bar. Without a bar, substr() gets npos as its
            // length and takes the whole string, and the plural stays empty, which readCounted()
            // takes as "same as the singular".
            size_t bar = spoken.find('|');
            form.spoken = spoken.substr(0, bar);
            if (bar != std::string::npos) form.plural = spoken.substr(bar + 1);
            form.gender = hasFlag(entry.flags, "f") ? 'f' : 'm';
            form.matchCase = hasFlag(entry.flags, "case");
            form.several = hasFlag(entry.flags, "several");
            form.ends = hasFlag(entry.flags, "end");
            form.money = group == "currencies";
            form.agrees = hasFlag(entry.flags, "agrees");
            // A form with a plural is a counted one whatever its group, because a number is needed
            // to choose between its two forms.
            bool counted = group == "units" || group == "currencies" || bar != std::string::npos;
            if (counted) {
                t.afterNumber[written] = form;
                continue;
            }
            if (form.several) continue;
            if (written.find(' ') != std::string::npos) {
                t.phrases.push_back({written, form});
                continue;
            }
            t.words[written] = form;
            // Entries that ask for their case are left out here, so lower-casing the text cannot
            // reach them. If two spellings fold to the same key, the later entry replaces the
            // earlier one.
            if (!form.matchCase) t.folded[lowered(written)] = form;
        }
        // Insertion sort by falling length. tryPhrase() takes the first phrase that fits, so a
        // long one has to come before a shorter one that begins the same way. Phrases of equal
        // length keep the order of the list.
        for (size_t i = 1; i < t.phrases.size(); ++i)
            for (size_t j = i; j > 0 && t.phrases[j].first.size() > t.phrases[j - 1].first.size(); --j)
                std::swap(t.phrases[j], t.phrases[j - 1]);
        return t;
    }();
    return built;
}

// A missing key gives an empty string, not an error. The reference points to static data, so it
// may be kept.
const std::string &numberWord(const std::string &key) {
    static const std::string none;
    auto found = tables().numbers.find(key);
    return found == tables().numbers.end() ? none : found->second;
}

// Works on one number word at a time and looks at its ending. NumberForm::Alone falls through both
// branches and leaves the word as the table has it.
std::string withEnding(std::string word, NumberForm form) {
    // "uno" before a noun: "un", "veintiún"; "una", "veintiuna"; hundreds in -as.
    auto ends = [&](const char *tail) {
        size_t n = std::strlen(tail);
        return word.size() >= n && word.compare(word.size() - n, n, tail) == 0;
    };
    if (form == NumberForm::Feminine) {
        // "veintiuno" becomes "veintiuna" by its last letter. In "doscientos" the "o" is the last
        // letter but one, hence the replacement at size minus 2, which gives "doscientas".
        if (ends("uno")) word.back() = 'a';
        else if (ends("ientos")) word.replace(word.size() - 2, 1, "a");
    } else if (form == NumberForm::Masculine && ends("uno")) {
        // Cutting "uno" from "veintiuno" leaves "veinti", which takes an accented "ún". Cutting it
        // from "uno" leaves nothing, and "un" has no accent.
        word.resize(word.size() - 3);
        word += word.empty() ? "un" : "\xFAn";   // veinti + "ún"
    }
    return word;
}

// 0 to 999.
std::string belowThousand(unsigned n, NumberForm form) {
    if (n < 30 || (n < 100 && n % 10 == 0)) return withEnding(numberWord(std::to_string(n)), form);
    // The ending is applied to the ones word before joining. For 31 in the masculine, "uno" alone
    // becomes "un" and gives "treinta y un"; applied to the joined words, the same rule would put
    // the accented "ún" there.
    if (n < 100) return numberWord(std::to_string(n / 10 * 10)) + " y " + withEnding(numberWord(std::to_string(n % 10)), form);
    if (n == 100) return numberWord("100");
    // 100 by itself has its own word, while 101 to 199 begin with the "1xx" word, which has no
    // gender. From 200 up the hundreds agree: 231 in the feminine gives "doscientas", then the
    // call for the remaining 31 adds "treinta y una".
    std::string hundreds = n < 200 ? numberWord("1xx") : withEnding(numberWord(std::to_string(n / 100 * 100)), form);
    return n % 100 == 0 ? hundreds : hundreds + " " + belowThousand(n % 100, form);
}

std::string digitsWords(const std::string &digits) {
    std::string out;
    for (char c : digits) out += (out.empty() ? "" : " ") + numberWord(std::string(1, c));
    return out;
}

// ---- Reading the text ------------------------------------------------------------------

// The bytes the reader leaves alone: control codes, and alternate and verbatim regions.
std::vector<bool> codeBytes(const std::string &text) {
    // One flag per byte of the text. Readers stop at a flagged byte, so a match made from letters
    // or digits does not run into a code.
    std::vector<bool> code(text.size(), false);
    // `to` may lie past the end of the text, as with an escape byte that comes last, so the loop
    // checks the size as well.
    auto mark = [&](size_t from, size_t to) {
        for (size_t i = from; i < to && i < text.size(); ++i) code[i] = true;
    };
    for (size_t p = 0; p < text.size(); ++p) {
        if (static_cast<unsigned char>(text[p]) != kEsc) continue;
        char next = p + 1 < text.size() ? text[p + 1] : '\0';
        size_t end = p + 2;
        if (next == '\\') {
            end = tagEnd(text, p);
        } else if (next == '/') {
            // A region runs to the same code again.
            std::string opener = text.substr(p, p + 2 < text.size() && (text[p + 2] == '+' || text[p + 2] == '~') ? 3 : 2);
            // The search starts after the opener, or it would find the opener itself. A region
            // that is not closed runs to the end of the text.
            size_t close = text.find(opener, p + opener.size());
            end = close == std::string::npos ? text.size() : close + opener.size();
        } else {
            // These codes take one more byte before their digits: after the escape byte, "S"
            // followed by a letter and "2" makes four bytes in all. Without the extra step the
            // letter would be read as text.
            if (next == '@' || ((next == 'S' || next == 's') && p + 2 < text.size() && !isDigit(text[p + 2]))) end++;
            while (end < text.size() && isDigit(static_cast<unsigned char>(text[end]))) end++;
        }
        mark(p, end);
        // The loop adds one, so the next byte looked at is the first one after the code.
        p = end - 1;
    }
    return code;
}

// Holds the text by reference and one place in it through the run. The try and read members share
// one contract: on true, `end` is the first byte after the match and `spoken` its words; on false
// both may have been overwritten and must not be used.
class Reader {
public:
    // The text, the offsets and the hints are not copied, so they have to outlive the reader.
    // `offsets` may be null.
    Reader(const std::string &text, const std::vector<uint32_t> *offsets, const std::vector<SpokenHint> &hints)
        : text_(text), offsets_(offsets), hints_(hints), code_(codeBytes(text)) {}

    SpokenText run();

private:
    // Gives 0 past the end. As 0 is no digit, letter, blank or mark, the readers can look several
    // bytes ahead without checking the size each time.
    unsigned char at(size_t i) const { return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0; }
    bool codeAt(size_t i) const { return i < code_.size() && code_[i]; }
    bool digitAt(size_t i) const { return isDigit(at(i)) && !codeAt(i); }
    // Where a word may start: the text's start, after a blank or an opening mark.
    bool wordStart(size_t i) const {
        // A code just before also starts a word, so a word that follows a change of voice or style
        // is still read.
        return i == 0 || isBlank(at(i - 1)) || opensWord(at(i - 1)) || codeAt(i - 1);
    }
    // Where a word may end: nothing more of the word follows.
    bool wordEnd(size_t i) const {
        // A point ends the word if no letter or digit follows it. So "kg." ends before its point,
        // while the inner points of "a.m." and "1.5" do not end anything.
        return i >= text_.size() || isBlank(at(i)) || closesWord(at(i)) || codeAt(i) ||
               (at(i) == '.' && !isLetter(at(i + 1)) && !isDigit(at(i + 1)));
    }
    size_t skipOneBlank(size_t i) const { return i < text_.size() && at(i) == ' ' ? i + 1 : i; }

    // A final point after a rewritten word stays when it can end the sentence: at the end
    // of the text, or before a capital, an opening mark or a line end.
    bool pointEndsSentence(size_t after) const;
    std::string finish(const std::string &spoken, size_t &end, bool ends) const;

    bool tryHint(size_t p, size_t &end, std::string &spoken);
    bool tryPhrase(size_t p, size_t &end, std::string &spoken) const;
    bool tryNumber(size_t p, size_t &end, std::string &spoken) const;
    bool tryRoman(size_t p, size_t &end, std::string &spoken) const;
    bool tryWord(size_t p, size_t &end, std::string &spoken) const;
    // A canonical Roman numeral at `p` that ends its word, and its value (0: none).
    unsigned romanAt(size_t p, size_t *end = nullptr) const;

    struct Number {
        size_t end = 0;
        unsigned long long whole = 0;
        // Kept beside the value because the length matters: times take at most two digits, and a
        // date's year takes two or four. Leading zeros count here.
        std::string wholeDigits;   // as written, without the points
        std::string decimals;      // after the comma
        bool grouped = false;      // written with thousands points
    };
    bool readNumber(size_t p, Number &number) const;
    std::string numberWords(const Number &number, NumberForm form) const;
    bool readCounted(const Number &number, size_t &end, std::string &spoken) const;
    bool readTime(const Number &hour, size_t &end, std::string &spoken) const;
    bool readDate(const Number &first, size_t &end, std::string &spoken, const std::string &order = "dmy") const;
    bool readTelephone(size_t p, size_t &end, std::string &spoken) const;
    bool readLongDate(const Number &day, size_t &end, std::string &spoken) const;
    std::string dayPart(size_t p, size_t &end, unsigned hour) const;
    bool matchAt(size_t p, const std::string &written) const { return text_.compare(p, written.size(), written) == 0; }
    // The word of letters after one blank at `p`, in lower case, or nothing.
    std::string nextWord(size_t p) const {
        // Without a blank at `p` the result is empty, so letters stuck to the number are not taken
        // for its noun.
        size_t from = skipOneBlank(p), stop = from;
        while (stop < text_.size() && isLetter(at(stop)) && !codeAt(stop)) stop++;
        return from > p && wordEnd(stop) ? lowered(text_.substr(from, stop - from)) : "";
    }

    const std::string &text_;
    const std::vector<uint32_t> *offsets_;
    const std::vector<SpokenHint> &hints_;
    std::vector<bool> code_;
    // The first hint that may still apply. It moves forward and not back, so the hints have to
    // come in the order of their places in the text.
    size_t nextHint_ = 0;
    std::string previousWord_;   // the word before the current place, in lower case
    // The word that counted the last Roman numeral, which goes on counting after "y":
    // "siglos XV y XVI", "Carlos I y V".
    mutable std::string countingWord_;
    // Set by tryRoman() and reset by run() at each place it tries, to tell whether the latest
    // match was a numeral and the counting word is to be kept.
    mutable bool romanMatched_ = false;
};

// A noun that is most likely feminine: it ends in -a or -as, and is none of the common
// masculine nouns that do ("día", "problema", "mapa", "tema"...), or it is one of the
// common feminine nouns in -e ("parte", "noche").
bool feminineNoun(const std::string &word) {
    static const char *const kMasculine[] = {"d\xED" "a", "problema", "sistema", "tema", "programa", "mapa", "clima",
                                             "idioma", "planeta", "poema", "esquema", "dilema", "lema", "drama",
                                             "pijama", "sof\xE1", "cometa", "diploma", "aroma", "fantasma", "panorama",
                                             "d\xF3lar", "telegrama", "crucigrama", "diagrama", "gorila"};
    static const char *const kFeminineInE[] = {"parte", "noche", "tarde", "gente", "leche", "clase", "calle",
                                               "llave", "fuente", "carne", "frase", "base", "nube", "suerte"};
    // One final "s" is dropped so that plurals meet the same lists: "clases" is looked up as
    // "clase" and "mapas" as "mapa".
    std::string singular = word.size() > 2 && word.back() == 's' ? word.substr(0, word.size() - 1) : word;
    // Checked before the test for a final "a", which would turn these words down.
    for (const char *feminine : kFeminineInE)
        if (singular == feminine) return true;
    if (singular.size() < 2 || singular.back() != 'a') return false;
    for (const char *masculine : kMasculine)
        if (singular == masculine) return false;
    return true;
}

// The words that join two numerals of one count.
bool connects(const std::string &word) { return word == "y" || word == "e" || word == "o" || word == "u" || word == "a"; }

bool Reader::pointEndsSentence(size_t after) const {
    size_t i = after;
    bool lineEnd = false;
    while (i < text_.size() && isBlank(at(i)) && !codeAt(i)) lineEnd |= at(i++) == '\n';
    if (i >= text_.size()) return true;
    // No blank after the point means that the text goes on directly, so it is no sentence end.
    if (i == after) return false;
    unsigned char c = at(i);
    // "etc. Luego" ends its sentence, while "etc. y luego" does not. After a line end the next
    // character does not matter.
    return lineEnd || isUpper(c) || c == 0xBF || c == 0xA1 || c == 0xAB || c == '"' || c == 0x93 || c == 0x96 ||
           c == 0x97 || codeAt(i);
}

// The spoken form of a match that ended at `end`. A point written just before `end` that
// can end the sentence is left out of the match, so that it stays in the text after the
// spoken form as the sentence's own point.
std::string Reader::finish(const std::string &spoken, size_t &end, bool ends) const {
    // Moving `end` back by one hands the point to run(), which copies it as ordinary text. For
    // "etc." at the end of the text, `end` goes from 4 to 3 and the sentence keeps its point.
    // Forms that cannot end a sentence swallow it.
    if (end > 0 && at(end - 1) == '.' && ends && pointEndsSentence(end)) end--;
    return spoken;
}

bool Reader::readNumber(size_t p, Number &number) const {
    // `number` must be a fresh one, since digits are appended to its strings.
    if (!digitAt(p)) return false;
    size_t i = p;
    while (digitAt(i)) number.wholeDigits += char(at(i++));
    // Thousands points: groups of three after one to three digits.
    while (number.wholeDigits.size() <= 15 && at(i) == '.' && digitAt(i + 1) && digitAt(i + 2) && digitAt(i + 3) &&
           !digitAt(i + 4) && (number.grouped || i - p <= 3)) {
        // "1.250" gives the digits "1250". "1234.567" is not joined, because four digits stand
        // before the point, nor is "1.2500", because a fourth digit follows; in both the number
        // ends before the point.
        number.wholeDigits += text_.substr(i + 1, 3);
        number.grouped = true;
        i += 4;
    }
    if (at(i) == ',' && digitAt(i + 1)) {
        i++;
        while (digitAt(i)) number.decimals += char(at(i++));
    }
    // Twelve digits are the most that cardinalWords() puts into words, and they fit well within
    // unsigned long long, so the conversion cannot overflow. Leading zeros count toward the
    // twelve.
    if (number.wholeDigits.size() > 12) return false;
    number.whole = std::stoull(number.wholeDigits);
    number.end = i;
    return true;
}

std::string Reader::numberWords(const Number &number, NumberForm form) const {
    // Gender is passed on for whole numbers; with decimals the part before "coma" is said in its
    // default form.
    if (number.decimals.empty()) return cardinalWords(number.whole, form);
    std::string out = cardinalWords(number.whole) + " coma ";
    const std::string &d = number.decimals;
    // "3,14" is read as "tres coma catorce". "3,05" goes digit by digit, or its zero would be
    // lost, and so do three decimals or more, which also keeps the conversion below to two digits.
    if (d[0] == '0' || d.size() > 2) return out + digitsWords(d);
    return out + cardinalWords(std::stoull(d));
}

// The hour's part of the day after "a. m." or "p. m.", or nothing.
std::string Reader::dayPart(size_t p, size_t &end, unsigned hour) const {
    static const char *const kForms[] = {"a. m.", "a.m.", "p. m.", "p.m."};
    size_t from = skipOneBlank(p);
    // The blank is required here, so "9a.m." gives nothing. `end` is left alone unless a form
    // matches.
    if (from == p) return "";
    for (const char *form : kForms) {
        size_t n = std::strlen(form);
        if (!matchAt(from, form) || !wordEnd(from + n)) continue;
        end = from + n;
        if (form[0] == 'a') return hour >= 1 && hour <= 5 ? " de la madrugada" : " de la ma\xF1" "ana";
        if (hour == 12) return " del mediod\xED" "a";
        // The hour is the one written on a twelve-hour clock: 3 p. m. is "de la tarde", 9 p. m.
        // "de la noche", and 12 p. m. has its own wording above.
        return hour >= 8 ? " de la noche" : " de la tarde";
    }
    return "";
}

// After the hour: ":30", or ".30" with "h" after it, then "h" or "a. m." if written.
bool Reader::readTime(const Number &hour, size_t &end, std::string &spoken) const {
    size_t i = hour.end;
    unsigned char mark = at(i);
    if (hour.grouped || !hour.decimals.empty() || hour.whole > 24 || hour.wholeDigits.size() > 2) return false;
    // Exactly two digits must follow the mark; "10:5" and "10:305" are not times.
    if ((mark != ':' && mark != '.') || !digitAt(i + 1) || !digitAt(i + 2) || digitAt(i + 3)) return false;
    unsigned minutes = unsigned((at(i + 1) - '0') * 10 + (at(i + 2) - '0'));
    if (minutes > 59) return false;
    size_t after = i + 3;
    // "h", "h.", "hrs." or "horas" after the time are not said: the minutes say it is a time.
    size_t unit = skipOneBlank(after);
    bool hours = false;
    // Longer spellings come before the shorter ones they contain, so that the point of "hrs." or
    // "h." is taken in with the unit.
    for (const char *word : {"horas", "hrs.", "hrs", "h.", "h"}) {
        size_t n = std::strlen(word);
        if (matchAt(unit, word) && wordEnd(unit + n)) {
            hours = true;
            after = unit + n;
            break;
        }
    }
    if (mark == '.' && !hours) return false;   // "10.30" alone is a decimal or a score
    if (!wordEnd(after) && !hours) return false;
    unsigned hourValue = unsigned(hour.whole);
    // Hours are feminine in Spanish, so 1:30 gives "una y media". On the full hour "horas" is said
    // if a unit was written: "10:00 h" gives "diez horas", "10:00" just "diez".
    spoken = cardinalWords(hourValue, NumberForm::Feminine);
    if (minutes == 15) spoken += " y cuarto";
    else if (minutes == 30) spoken += " y media";
    else if (minutes == 0) spoken += hours ? " horas" : "";
    else spoken += " y " + cardinalWords(minutes);
    end = after;
    // The part of the day is looked for when no unit was written. If it or the unit ends in a
    // point, finish() then decides whether that point also closes the sentence.
    if (!hours) spoken += dayPart(after, end, hourValue);
    spoken = finish(spoken, end, true);
    return true;
}

// "3/2/1990", "3-2-1990": day, month, year, in the order given.
bool Reader::readDate(const Number &first, size_t &end, std::string &spoken, const std::string &order) const {
    static const char *const kMonths[] = {"ene.", "feb.", "mar.", "abr.", "may.", "jun.",
                                          "jul.", "ago.", "sep.", "oct.", "nov.", "dic."};
    static const char *const kMarch = "marzo", *const kMay = "mayo";
    std::vector<unsigned long long> fields{first.whole};
    std::vector<size_t> lengths{first.wholeDigits.size()};
    size_t i = first.end;
    unsigned char separator = at(i);
    if ((separator != '/' && separator != '-') || first.grouped || !first.decimals.empty()) return false;
    // The same separator has to stand between the fields, so "3/2-1990" stops after two. Reading
    // goes on until there are as many fields as `order` has letters.
    while (fields.size() < order.size() && at(i) == separator && digitAt(i + 1)) {
        size_t start = ++i;
        unsigned long long value = 0;
        while (digitAt(i) && i - start < 4) value = value * 10 + (at(i++) - '0');
        fields.push_back(value);
        lengths.push_back(i - start);
    }
    // With the usual three-letter order "3/4" fails here and is left for the fractions in
    // tryNumber(). A field of five digits fails too, as a digit is left over after the fourth.
    if (fields.size() != order.size() || digitAt(i) || !wordEnd(i) || fields.size() < 2) return false;
    unsigned long long day = 0, month = 0, year = 0;
    bool hasDay = false, hasYear = false;
    // The letters of `order` give the fields their meaning by position: with "mdy", "2/3/1990" is
    // the third of February. A letter that is not there leaves its part out of the spoken date.
    for (size_t k = 0; k < order.size(); ++k) {
        if (order[k] == 'd') day = fields[k], hasDay = true;
        else if (order[k] == 'm') month = fields[k];
        else if (order[k] == 'y') year = fields[k], hasYear = true;
        if (order[k] == 'y' && lengths[k] != 2 && lengths[k] != 4) return false;
        if (order[k] != 'y' && lengths[k] > 2) return false;
    }
    // The day is checked against 31 whatever the month. The month check also keeps the index into
    // the month list in range.
    if (month < 1 || month > 12 || (hasDay && (day < 1 || day > 31))) return false;
    auto found = tables().words.find(kMonths[month - 1]);
    // March and May are written out here; the other names come from the table of abbreviations,
    // where one that is not found gives an empty name.
    std::string monthName = month == 3 ? kMarch : month == 5 ? kMay : found != tables().words.end() ? found->second.spoken : "";
    spoken = hasDay ? cardinalWords(day) + " de " + monthName : monthName;
    if (hasYear) spoken += " de " + cardinalWords(year);
    end = i;
    return true;
}

// "15 de feb. de 2021", "3 de agosto de 1990": the day, the month (a name or its
// abbreviation) and the year, said as one date. Only with an abbreviated month or a year:
// "15 de marzo" alone is left to the engine.
bool Reader::readLongDate(const Number &day, size_t &end, std::string &spoken) const {
    static const char *const kMonths[] = {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio",
                                          "agosto", "septiembre", "octubre", "noviembre", "diciembre"};
    if (day.grouped || !day.decimals.empty() || day.whole < 1 || day.whole > 31 || !matchAt(day.end, " de ")) return false;
    // 4 is the length of " de ".
    size_t i = day.end + 4, stop = i;
    while (stop < text_.size() && isLetter(at(stop)) && !codeAt(stop)) stop++;
    std::string word = lowered(text_.substr(i, stop - i)), month;
    bool abbreviated = at(stop) == '.' && wordEnd(stop + 1);
    if (abbreviated) {
        // The abbreviation is looked up with its point and in lower case, and counts if its spoken
        // form is one of the twelve names above. Other abbreviations after "de" leave the month
        // empty, and the match fails.
        auto found = tables().folded.find(word + ".");
        if (found == tables().folded.end()) return false;
        for (const char *name : kMonths)
            if (found->second.spoken == name) month = name;
        stop++;
    } else {
        for (const char *name : kMonths)
            if (word == name && wordEnd(stop)) month = name;
    }
    if (month.empty()) return false;
    spoken = cardinalWords(day.whole) + " de " + month;
    end = stop;
    Number year;
    // The year has to be a plain number of up to four digits. If it does not fit, an abbreviated
    // month still makes a date on its own, ending after the month's point.
    if (matchAt(stop, " de ") && readNumber(stop + 4, year) && year.decimals.empty() && !year.grouped &&
        year.wholeDigits.size() <= 4 && wordEnd(year.end)) {
        spoken += " de " + cardinalWords(year.whole);
        end = year.end;
    } else if (!abbreviated) {
        return false;
    }
    spoken = finish(spoken, end, true);
    return true;
}

// Groups of two or three digits, single blanks between them, seven digits at least:
// each group is said as a number, with a pause between them ("91 234 56 78").
bool Reader::readTelephone(size_t p, size_t &end, std::string &spoken) const {
    size_t i = p;
    std::string out;
    // A country code is a plus sign, one to three digits and a blank: "+34 " becomes "más treinta
    // y cuatro" and a pause.
    if (at(i) == '+' && digitAt(i + 1)) {
        size_t start = ++i;
        while (digitAt(i) && i - start < 3) i++;
        if (at(i) != ' ') return false;
        out = "m\xE1s " + cardinalWords(std::stoull(text_.substr(start, i - start))) + ", ";
        i++;
    }
    size_t groups = 0, digits = 0;
    std::string said;
    for (;;) {
        size_t start = i;
        while (digitAt(i)) i++;
        size_t n = i - start;
        // The first group of another length stops the reading. `end` stays after the last group
        // that fitted, and the totals below decide whether those groups are enough.
        if (n < 2 || n > 3 || !wordEnd(i)) {
            i = start;
            break;
        }
        std::string group = text_.substr(start, n);
        size_t zeros = 0;
        std::string words;
        while (zeros + 1 < group.size() && group[zeros] == '0') words += numberWord("0") + " ", zeros++;
        // Leading zeros are said one by one, as a number would drop them: "05" gives "cero cinco".
        // The loop leaves the last digit alone, so "00" gives "cero cero" and the conversion has
        // at least one digit.
        words += cardinalWords(std::stoull(group.substr(zeros)));
        said += (groups ? ", " : "") + words;
        groups++, digits += n;
        end = i;
        if (at(i) != ' ' || !digitAt(i + 1)) break;
        i++;
    }
    // "10 20 30" has three groups but six digits, so it stays three numbers. "91 234 56 78" has
    // four groups and nine digits.
    if (groups < 3 || digits < 7) return false;
    spoken = out + said;
    return true;
}

// A unit, currency or counted symbol after the number ("3 kg", "25 €", "20 °C"), or a
// percentage.
bool Reader::readCounted(const Number &number, size_t &end, std::string &spoken) const {
    size_t from = number.end;
    if (at(from) == ' ' || at(from) == kNoBreakSpace) from++;
    if (at(from) == '%' || at(from) == 0x89) {
        end = from + 1;
        spoken = numberWords(number, NumberForm::Alone) + (at(from) == '%' ? " por ciento" : " por mil");
        return wordEnd(end);
    }
    const Form *best = nullptr;
    size_t bestLength = 0;
    // The map is in alphabetical order, so it is gone through to the end and the longest form that
    // ends its word wins. Requiring the word end keeps a unit "m" from matching in "3 metros".
    for (const auto &[written, form] : tables().afterNumber) {
        if (written.size() <= bestLength || !matchAt(from, written)) continue;
        size_t stop = from + written.size();
        if (!wordEnd(stop) && !(at(stop) == '.' && wordEnd(stop + 1))) continue;
        best = &form, bestLength = written.size();
    }
    if (best == nullptr) return false;
    end = from + bestLength;
    bool money = best->money;
    // "1 kg" takes the singular; with decimals written, even "1,0 kg" takes the plural.
    bool one = number.decimals.empty() && number.whole == 1;
    // A noun follows, so NumberForm::Alone is not used: 1 becomes "un" or "una", and a round
    // million gets its "de", as in "un millón de euros".
    NumberForm form = best->gender == 'f' ? NumberForm::Feminine : NumberForm::Masculine;
    const std::string &plural = best->plural.empty() ? best->spoken : best->plural;
    // Hundredths are filled up to two digits, so "1,5 €" is read like "1,50 €": "uno con cincuenta
    // euros". Zero hundredths are not said, and three decimals or more are not read as money.
    if (money && !number.decimals.empty()) {
        // "1,50 €": uno con cincuenta euros; a tenth is tens of hundredths.
        std::string cents = number.decimals.size() == 1 ? number.decimals + "0" : number.decimals.substr(0, 2);
        unsigned long long hundredths = std::stoull(cents);
        if (number.decimals.size() > 2) return false;
        if (hundredths == 0) spoken = cardinalWords(number.whole, form) + " " + (number.whole == 1 ? best->spoken : plural);
        else spoken = cardinalWords(number.whole) + " con " + cardinalWords(hundredths) + " " + plural;
    } else {
        spoken = numberWords(number, form) + " " + (one ? best->spoken : plural);
    }
    if (at(end) == '.' && wordEnd(end + 1) && !wordEnd(end)) end++;
    spoken = finish(spoken, end, true);
    return true;
}

bool Reader::tryNumber(size_t p, size_t &end, std::string &spoken) const {
    // Telephone numbers go first, or the first group of "91 234 56 78" would be taken as a number
    // by itself.
    if (readTelephone(p, end, spoken)) return true;
    // A currency sign before the amount: "$10", "€ 25".
    for (const char *sign : {"\x80", "$", "\xA3"}) {
        if (at(p) != static_cast<unsigned char>(sign[0])) continue;
        size_t from = at(p + 1) == ' ' ? p + 2 : p + 1;
        Number amount;
        if (!readNumber(from, amount) || !wordEnd(amount.end)) return false;
        // Read as if the sign followed the number.
        std::string moved = text_.substr(from, amount.end - from) + " " + sign;
        std::vector<SpokenHint> none;
        Reader inner(moved, nullptr, none);
        Number again;
        size_t stop = 0;
        if (!inner.readNumber(0, again) || !inner.readCounted(again, stop, spoken)) return false;
        // The inner position belongs to the rearranged text, so the end comes from the amount in
        // the original one.
        end = amount.end;
        return true;
    }
    Number number;
    if (!readNumber(p, number)) return false;
    size_t i = number.end;
    // Ordinals: "1.º", "2.ª", "3.er", "1º".
    if (number.decimals.empty() && !number.grouped) {
        size_t s = at(i) == '.' ? i + 1 : i;
        bool feminine = at(s) == kFeminineOrdinal, masculine = at(s) == kMasculineOrdinal;
        // "er" needs a point before it, while the ordinal signs may follow the number directly.
        bool shortened = at(i) == '.' && at(s) == 'e' && at(s + 1) == 'r';
        if ((feminine || masculine || shortened) && wordEnd(s + (shortened ? 2 : 1))) {
            // Numbers above 100 are passed as 0, for which ordinalWords() returns nothing, and the
            // text is left as written. The test comes before the cast, so a large value is not cut
            // down to a small one.
            std::string words = ordinalWords(unsigned(number.whole > 100 ? 0 : number.whole), feminine, shortened);
            if (words.empty()) return false;
            end = s + (shortened ? 2 : 1);
            spoken = words;
            return true;
        }
    }
    if (readTime(number, end, spoken)) return true;
    // Day, month and year; "3/4" alone is a fraction, not the third of April.
    if (readDate(number, end, spoken) || readLongDate(number, end, spoken)) return true;
    // A year before Christ or after him: "753 a. C.".
    for (const char *era : {" a. C.", " d. C.", " a.C.", " d.C."}) {
        if (!number.decimals.empty() || number.grouped || !matchAt(i, era) || !wordEnd(i + std::strlen(era))) continue;
        end = i + std::strlen(era);
        // The letter after the blank tells the two eras apart.
        spoken = cardinalWords(number.whole) + (era[1] == 'a' ? " antes de Cristo" : " despu\xE9s de Cristo");
        spoken = finish(spoken, end, true);
        return true;
    }
    // Fractions: "1/2", "3/4".
    if (at(i) == '/' && number.decimals.empty() && !number.grouped && digitAt(i + 1)) {
        size_t j = i + 1;
        unsigned long long below = 0;
        while (digitAt(j) && j - i < 4) below = below * 10 + (at(j++) - '0');
        // Up to three digits are read below the line; a fourth fails the word-end test. The number
        // above may run from 1 to 99, and 0 or 1 below makes no fraction.
        if (!wordEnd(j) || below < 2 || number.whole == 0 || number.whole > 99) return false;
        bool many = number.whole != 1;
        std::string name;
        if (below <= 10) {
            const std::string &pair = numberWord("/" + std::to_string(below));
            size_t bar = pair.find('|');
            // The table holds singular and plural in one string. Without a bar, npos plus 1 wraps
            // to 0 and both branches give the whole string.
            name = many ? pair.substr(bar + 1) : pair.substr(0, bar);
        } else {
            // From 11 up the name is built from the cardinal: 3/20 gives "tres veinteavos".
            name = cardinalWords(below) + (many ? "avos" : "avo");
        }
        // Before its noun a fraction agrees with it: "1/2 taza" media taza, "1/2 kilo" medio
        // kilo, "3/4 partes" tres cuartas partes.
        std::string noun = nextWord(j);
        // With "de" or "del" after it, the fraction is a noun itself and keeps its masculine name.
        bool beforeNoun = !noun.empty() && noun != "de" && noun != "del";
        bool feminine = beforeNoun && feminineNoun(noun) && below <= 10;
        // The last "o" is the one that agrees: "cuartos" becomes "cuartas". The table's names for
        // 2 to 10 must contain an "o", since replace() throws on a position that was not found.
        if (feminine) name.replace(name.rfind('o'), 1, "a");
        if (beforeNoun && number.whole == 1 && below == 2) spoken = name;
        else spoken = cardinalWords(number.whole, feminine ? NumberForm::Feminine : NumberForm::Masculine) + " " + name;
        end = j;
        return true;
    }
    // "9 a. m."
    if (number.decimals.empty() && !number.grouped && number.whole <= 12) {
        size_t stop = i;
        std::string part = dayPart(i, stop, unsigned(number.whole));
        if (!part.empty()) {
            spoken = cardinalWords(number.whole, NumberForm::Feminine) + part;
            end = stop;
            return true;
        }
    }
    if (readCounted(number, end, spoken)) return true;
    if (!wordEnd(i)) return false;
    // Returning false lets run() copy the digits. Numbers with thousands points or decimals go on,
    // to be put into words here.
    if (!number.grouped && number.decimals.empty()) return false;   // a plain number: the engine says it
    // "1.250 entradas": the number agrees with the noun after it.
    bool feminine = number.decimals.empty() && feminineNoun(nextWord(i));
    // "2.200 personas" gives "dos mil doscientas", with the gender taken from the next word. With
    // decimals the number does not agree.
    spoken = numberWords(number, feminine ? NumberForm::Feminine : NumberForm::Alone);
    end = i;
    return true;
}

unsigned Reader::romanAt(size_t p, size_t *end) const {
    static const std::map<char, unsigned> kValues = {{'I', 1}, {'V', 5}, {'X', 10}, {'L', 50}, {'C', 100}, {'D', 500}, {'M', 1000}};
    size_t i = p;
    unsigned value = 0;
    std::string letters;
    while (kValues.count(char(at(i))) && !codeAt(i)) letters += char(at(i++));
    if (letters.empty() || !wordEnd(i)) return 0;
    for (size_t k = 0; k < letters.size(); ++k) {
        unsigned v = kValues.at(letters[k]);
        unsigned next = k + 1 < letters.size() ? kValues.at(letters[k + 1]) : 0;
        // A smaller letter before a larger one is subtracted. In "IX" the unsigned value first
        // wraps below zero to 0 - 1, and adding 10 brings it to 9; unsigned arithmetic defines
        // this.
        value = v < next ? value - v : value + v;
    }
    // Only the canonical spelling is a numeral: "IIII", "VX" are not.
    static const char *const kOnes[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    static const char *const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char *const kHundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    if (value == 0 || value > 3999) return 0;
    // The value is spelled again from its digits and compared with what was written. "IIII" adds
    // up to 4, which is spelled "IV", so it is refused. The limit of 3999 above goes with a
    // spelling that has at most three "M".
    std::string canonical = std::string(value / 1000, 'M') + kHundreds[value / 100 % 10] + kTens[value / 10 % 10] + kOnes[value % 10];
    if (canonical != letters) return 0;
    if (end != nullptr) *end = i;
    return value;
}

// Roman numerals after the words that count with them: cardinal after "siglo",
// "capítulo", "tomo" and the like, ordinal up to ten after a king's or pope's name.
bool Reader::tryRoman(size_t p, size_t &end, std::string &spoken) const {
    static const char *const kCounting[] = {"siglo", "siglos", "cap\xEDtulo", "tomo", "volumen", "parte",
                                            "libro", "acto", "escena", "fasc\xED" "culo", "canto"};
    static const char *const kNames[] = {
        "felipe", "carlos", "fernando", "alfonso", "isabel", "juan", "pablo", "enrique", "jaime", "pedro", "luis",
        "juana", "sancho", "ramiro", "p\xEDo", "benedicto", "gregorio", "le\xF3n", "clemente", "urbano", "inocencio",
        "francisco", "leopoldo", "napole\xF3n", "jorge", "guillermo", "eduardo", "ricardo", "mar\xED" "a", "catalina",
        "federico", "alejandro", "nicol\xE1s", "iv\xE1n", "constantino", "bonifacio", "sixto", "mart\xEDn", "amadeo",
        "ana", "victoria"};
    static const char *const kQueens[] = {"isabel", "juana", "mar\xED" "a", "catalina", "ana", "victoria"};
    size_t i = p;
    unsigned value = romanAt(p, &i);
    if (value == 0) return false;
    // In "siglos XV y XVI" the word before "XVI" is "y", so the word that counted "XV" is used
    // again.
    std::string trigger = connects(previousWord_) && !countingWord_.empty() ? countingWord_ : previousWord_;
    bool counting = false, name = false;
    for (const char *word : kCounting) counting |= trigger == word;
    for (const char *word : kNames) name |= trigger == word;
    // A lone "I" or "V" is an ordinary letter elsewhere, so a numeral needs one of these words
    // before it. After a name it may not exceed 30.
    if (!counting && !(name && value <= 30)) return false;
    bool queen = false;
    for (const char *word : kQueens) queen |= trigger == word;
    // The trigger is stored, not the "y" before the numeral, so a chain of several numerals goes
    // on working.
    countingWord_ = trigger;
    romanMatched_ = true;
    // "Carlos V" gives "quinto", "Isabel II" "segunda" and "Alfonso XIII" "trece". After counting
    // words the number is a cardinal at any size.
    spoken = name && value <= 10 ? ordinalWords(value, queen) : cardinalWords(value);
    end = i;
    return true;
}

// Abbreviations written with a blank: "EE. UU.", "p. ej.", "a. C.".
bool Reader::tryPhrase(size_t p, size_t &end, std::string &spoken) const {
    // The list runs from longest to shortest, so the first phrase that fits and ends its word is
    // the longest one. Unless the entry asks for its case, lower-case copies of both sides are
    // compared too.
    for (const auto &[written, form] : tables().phrases) {
        if (!matchAt(p, written) && !(!form.matchCase && lowered(text_.substr(p, written.size())) == lowered(written)))
            continue;
        size_t stop = p + written.size();
        if (!wordEnd(stop)) continue;
        end = stop;
        spoken = finish(form.spoken, end, form.ends);
        return true;
    }
    return false;
}

bool Reader::tryWord(size_t p, size_t &end, std::string &spoken) const {
    size_t i = p;
    while (i < text_.size() && !isBlank(at(i)) && !codeAt(i) && !closesWord(at(i))) i++;
    // A point that ends the word after an abbreviation belongs to it; more points do not.
    std::string word = text_.substr(p, i - p);
    // Happens when a closing mark stands at `p`.
    if (word.empty()) return false;
    // "s." before a Roman numeral is the siglo, "t." the tomo, "cap." the capítulo.
    static const std::map<std::string, std::string> kBeforeNumeral = {
        {"s.", "siglo"}, {"t.", "tomo"}, {"cap.", "cap\xEDtulo"}, {"Cap.", "cap\xEDtulo"}, {"vol.", "volumen"}};
    auto counting = kBeforeNumeral.find(word);
    // "s. XV" becomes "siglo" here, ahead of the general tables. The numeral is merely checked,
    // not consumed: run() stores "siglo" as the previous word, and tryRoman() then finds it when
    // it reaches "XV".
    if (counting != kBeforeNumeral.end() && at(i) == ' ' && romanAt(i + 1)) {
        end = i;
        spoken = counting->second;
        return true;
    }
    // The exact spelling comes first, so an entry that depends on its case wins over one that
    // differs from it in case alone.
    auto found = tables().words.find(word);
    if (found == tables().words.end()) {
        found = tables().folded.find(lowered(word));
        if (found == tables().folded.end()) return false;
    }
    end = i;
    spoken = finish(found->second.spoken, end, found->second.ends);
    // "la cifra máx.": an adjective agrees with the noun before it.
    if (found->second.agrees && feminineNoun(previousWord_) && !spoken.empty() && spoken.back() == 'o')
        spoken.back() = 'a';
    return true;
}

bool Reader::tryHint(size_t p, size_t &end, std::string &spoken) {
    while (nextHint_ < hints_.size() && hints_[nextHint_].end <= p) nextHint_++;
    if (nextHint_ >= hints_.size() || hints_[nextHint_].start != p) return false;
    const SpokenHint &hint = hints_[nextHint_];
    // The hinted piece gets its own reader, so nothing outside it can be drawn into the match.
    // `content` and `none` must live as long as that reader.
    std::string content = text_.substr(hint.start, hint.end - hint.start);
    std::vector<SpokenHint> none;
    Reader inner(content, nullptr, none);
    Number number, first;
    bool whole = inner.readNumber(0, first) && first.end == content.size();
    size_t stop = 0;
    // Returning false from a case refuses the hint, and run() reads the text at this place in the
    // normal way.
    switch (hint.kind) {
        case SayAs::Cardinal:
            if (!whole) return false;
            spoken = inner.numberWords(first, NumberForm::Alone);
            break;
        case SayAs::Ordinal: {
            Number plain;
            if (!inner.readNumber(0, plain) || !plain.decimals.empty()) return false;
            spoken = ordinalWords(unsigned(plain.whole > 100 ? 0 : plain.whole), false);
            if (spoken.empty()) return false;
            break;
        }
        case SayAs::Characters:
            for (char c : content) {
                if (isBlank(static_cast<unsigned char>(c))) continue;
                // Digits are said by name and other characters stand as they are, parted by
                // blanks: "A3 B" gives "A tres B". `spoken` is appended to, so it has to arrive
                // empty.
                std::string name = isDigit(static_cast<unsigned char>(c)) ? numberWord(std::string(1, c)) : std::string(1, c);
                spoken += (spoken.empty() ? "" : " ") + name;
            }
            break;
        case SayAs::Date: {
            std::string order;
            // Separators and other letters in the format are ignored; if nothing usable is left,
            // the order is day, month, year.
            for (char c : hint.format)
                if (c == 'd' || c == 'm' || c == 'y') order += c;
            if (order.empty()) order = "dmy";
            if (!inner.readNumber(0, number) || !inner.readDate(number, stop, spoken, order) || stop != content.size())
                return false;
            break;
        }
        case SayAs::Time:
            if (!inner.readNumber(0, number)) return false;
            // A bare number is an hour: "1" gives "una".
            if (number.end == content.size() && number.decimals.empty()) {
                spoken = cardinalWords(number.whole, NumberForm::Feminine);
                break;
            }
            if (!inner.readTime(number, stop, spoken)) return false;
            break;
        case SayAs::Telephone: {
            std::string said;
            if (!inner.readTelephone(0, stop, said) || stop != content.size()) {
                // A number that is not written in groups is said digit by digit, skipping other
                // characters: "112" gives "uno uno dos".
                said.clear();
                for (char c : content)
                    if (isDigit(static_cast<unsigned char>(c))) said += (said.empty() ? "" : " ") + numberWord(std::string(1, c));
                if (said.empty()) return false;
            }
            spoken = said;
            break;
        }
        case SayAs::Currency:
            if (!inner.tryNumber(0, stop, spoken) || stop != content.size()) return false;
            break;
    }
    end = hint.end;
    nextHint_++;
    return true;
}

SpokenText Reader::run() {
    SpokenText out;
    // Maps a place in the text to its place in the source. Without offsets the two are the same; a
    // place past the end of the list gets its last entry.
    auto fileAt = [&](size_t i) -> uint32_t {
        if (offsets_ == nullptr || offsets_->empty()) return uint32_t(i);
        return (*offsets_)[i < offsets_->size() ? i : offsets_->size() - 1];
    };
    size_t p = 0;
    while (p < text_.size()) {
        size_t end = p;
        std::string spoken;
        bool matched = false;
        romanMatched_ = false;
        if (!codeAt(p)) {
            // Hints are tried at every byte that is no code, even inside a word; the other readers
            // need a word start.
            matched = tryHint(p, end, spoken);
            if (!matched && wordStart(p)) {
                // The order matters, as the first success ends the search. Phrases come before
                // single words because a phrase's first part may be an abbreviation of its own.
                matched = tryPhrase(p, end, spoken) || tryNumber(p, end, spoken) || tryRoman(p, end, spoken) ||
                          tryWord(p, end, spoken);
            }
        }
        // An empty match would leave `p` where it is and the loop would not end, so it is treated
        // as no match.
        if (matched && end > p) {
            SpokenRewrite rewrite;
            // Taken before the spoken words are appended, so it is where they begin in the output.
            rewrite.start = out.text.size();
            rewrite.length = spoken.size();
            rewrite.writtenStart = p;
            rewrite.writtenLength = end - p;
            rewrite.written = text_.substr(p, end - p);
            rewrite.spoken = spoken;
            out.text += spoken;
            // The spoken bytes share the offset of the first written byte, which keeps the offsets
            // in step with the text.
            out.offsets.insert(out.offsets.end(), spoken.size(), fileAt(p));
            out.rewrites.push_back(rewrite);
            // The spoken form is remembered, not the written one, so that an abbreviation can
            // serve as the trigger for a numeral or as the noun an adjective agrees with.
            previousWord_ = lowered(spoken);
            if (!romanMatched_) countingWord_.clear();
            p = end;
            continue;
        }
        // Keep the word before the next one, for the Roman numerals.
        if (wordStart(p) && !codeAt(p) && !isBlank(at(p)) && !opensWord(at(p))) {
            // Looks ahead over the whole word at its first letter, while the copying below still
            // goes byte by byte.
            size_t i = p;
            while (i < text_.size() && !isBlank(at(i)) && !codeAt(i) && !closesWord(at(i))) i++;
            previousWord_ = lowered(text_.substr(p, i - p));
            if (!connects(previousWord_)) countingWord_.clear();
        } else if (!isBlank(at(p)) && !opensWord(at(p)) && wordEnd(p) && at(p) != '.') {
            previousWord_.clear();   // a comma or a bracket between them parts them
        }
        out.text += text_[p];
        out.offsets.push_back(fileAt(p));
        p++;
    }
    // One offset more than there are bytes, for the position just past the end.
    out.offsets.push_back(fileAt(text_.size()));
    return out;
}

}  // namespace

std::string cardinalWords(unsigned long long n, NumberForm form) {
    // Larger numbers come back as digits.
    if (n > 999999999999ULL) return std::to_string(n);
    if (n < 1000) return belowThousand(unsigned(n), form);
    std::string out;
    // 1234567 splits into 1, 234 and 567. The millions may reach 999999, so the call to itself
    // handles thousands of millions: 2000000000 gives "dos mil millones".
    unsigned long long millions = n / 1000000, thousands = n / 1000 % 1000, rest = n % 1000;
    if (millions == 1) out = "un mill\xF3n";
    else if (millions > 1) out = cardinalWords(millions, NumberForm::Masculine) + " millones";
    if (thousands > 0) {
        if (!out.empty()) out += " ";
        // One thousand is "mil" without "un". Before "mil" the form for a number alone becomes
        // masculine, which shortens "uno": 21000 gives "veintiún mil". The feminine is kept, as in
        // "doscientas mil".
        out += thousands == 1 ? "mil" : belowThousand(unsigned(thousands), form == NumberForm::Feminine ? form : NumberForm::Masculine) + " mil";
    }
    if (rest > 0) out += " " + belowThousand(unsigned(rest), form);
    // A round number of millions needs "de" before its noun; standing alone it does not.
    if (millions > 0 && thousands == 0 && rest == 0 && form != NumberForm::Alone) out += " de";
    return out;
}

// Covers 1 to 100 and returns an empty string outside that range, which callers take as a refusal.
std::string ordinalWords(unsigned n, bool feminine, bool shortened) {
    if (n == 0 || n > 100) return "";
    std::string out;
    unsigned tens = n / 10 * 10, ones = n % 10;
    if (n <= 12 || n == 100 || ones == 0) {
        out = numberWord(std::to_string(n) + ".\xBA");
    } else if (n < 20) {
        out = (ones == 8 ? "decim" : "decimo") + numberWord(std::to_string(ones) + ".\xBA");   // decimoctavo
    } else {
        // 21 is made of the words for 20 and 1: "vigésimo primero".
        out = numberWord(std::to_string(tens) + ".\xBA") + " " + numberWord(std::to_string(ones) + ".\xBA");
    }
    if (feminine) {
        out.back() = 'a';
        // In a name of two words both agree: "vigésima primera".
        size_t space = out.find(' ');
        if (space != std::string::npos && out[space - 1] == 'o') out[space - 1] = 'a';
    } else if (shortened && (ones == 1 || ones == 3) && n != 11) {
        // Dropping the last "o" also serves 13 and 21, "decimotercer" and "vigésimo primer". For
        // other numbers `shortened` changes nothing.
        out.resize(out.size() - 1);   // primer, tercer
    }
    return out;
}

// Makes a new reader for the call, so the memory of previous words does not carry over from one
// text to the next.
SpokenText applySpokenForms(const std::string &text, const std::vector<uint32_t> *offsets,
                            const std::vector<SpokenHint> &hints) {
    Reader reader(text, offsets, hints);
    return reader.run();
}
