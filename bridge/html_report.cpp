// SPDX-License-Identifier: MIT
#include "html_report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "code_pages.h"
#include "ssml_out.h"

namespace {

// Builds the HTML page for a decoded text as one string. htmlReport first classifies the input
// bytes with mapInput, then divides the input into consecutive bands, one for each chunk that
// opens with a summary tag, and assigns the SSML warnings to bands. After that it writes the page
// from top to bottom, and bandText merges badges, warnings and styled text for a band. The
// InputMap is made once and shared by the bands, because a spelled or alternate region can run
// across chunk boundaries. Text from the input, the document or the warnings is escaped as it
// enters the markup, while the style, script and legend go in raw.
const char kStyle[] = R"(
body{font:15px/1.5 system-ui,sans-serif;margin:24px;color:#1d2430;background:#f6f7f9}
h1{font-size:20px;margin:0 0 4px}
.meta{color:#5a6473;margin-bottom:16px}
.summary,.legend{background:#fff;border:1px solid #d8dde5;border-radius:8px;padding:10px 14px;margin-bottom:18px;
 font-size:13px}
.summary h2{font-size:14px;margin:0 0 4px}.summary ul{margin:2px 0 8px;padding-left:20px}
.summary a{color:#1f4fb8}
.legend{display:flex;flex-wrap:wrap;gap:8px 18px;align-items:center}
.band{background:#fff;border:1px solid #d8dde5;border-left:6px solid #3f6fd8;border-radius:8px;margin:0 0 12px;
 padding:8px 14px 10px}
.band:nth-of-type(even){border-left-color:#1f9d8a}
.band.speaking{background:#fffbe6;border-left-color:#a65400}
.head{display:flex;gap:10px;align-items:center;font-size:13px;color:#5a6473;margin-bottom:4px}
.num{font-weight:700;color:#1d2430;font-size:14px}
.reason{background:#eef1f6;border-radius:10px;padding:0 8px}
.play{font:600 12px/1.4 system-ui,sans-serif;color:#fff;background:#2f5cc4;border:0;border-radius:4px;padding:1px 8px;
 cursor:pointer}
.play:focus,.badge:focus,.warning:focus{outline:2px solid #1d2430;outline-offset:1px}
.text{font:15px/2 ui-monospace,Menlo,Consolas,monospace;white-space:pre-wrap;word-break:break-word}
.out{font:13px/1.5 ui-monospace,Menlo,Consolas,monospace;color:#5a6473;white-space:pre-wrap;margin-top:2px}
.out::before{content:"\2192  "}
.phonemes{font:13px/1.5 ui-monospace,Menlo,Consolas,monospace;color:#5a6473;white-space:pre-wrap}
.phonemes::before{content:"/";margin-right:4px}.phonemes::after{content:"/";margin-left:4px}
.badge,.key,.warning{display:inline-block;font:600 11px/1.5 system-ui,sans-serif;border-radius:4px;padding:0 5px;
 margin:0 2px;vertical-align:2px;color:#fff;position:relative}
.badge,.warning{cursor:help}
.tip{display:none;position:absolute;left:0;top:1.7em;z-index:10;min-width:16em;max-width:40em;background:#1d2430;
 color:#fff;font:12px/1.45 ui-monospace,Menlo,Consolas,monospace;white-space:pre-wrap;border-radius:4px;padding:4px 7px;
 box-shadow:0 2px 6px rgba(0,0,0,.3)}
.badge:hover .tip,.badge:focus .tip,.warning:hover .tip,.warning:focus .tip{display:block}
.t1{background:#2d3645}.t2{background:#5f6b7a}.t8{background:#1e7a3c}.t16{background:#2f5cc4}
.t32{background:#a65400}.t128{background:#8e44ad}.tx{background:#c0392b}.warning{background:#b3261e}
.code{font:11px/1.5 ui-monospace,monospace;color:#5a6473;background:#eceff3;border-radius:3px;padding:0 3px;
 margin:0 1px;vertical-align:2px}
.spell{background:#fff1a8}.alt{background:#d8ecff}.verbatim{background:#e6e6e6;outline:1px dashed #6b7480}
.dropped{text-decoration:line-through;text-decoration-color:#c0392b;text-decoration-thickness:2px;color:#a33}
.eol{color:#6b7480}
details{background:#fff;border:1px solid #d8dde5;border-radius:8px;padding:8px 14px;margin-bottom:18px}
pre{white-space:pre-wrap;margin:6px 0 0;font:13px/1.5 ui-monospace,monospace}
audio{width:100%;margin-bottom:14px}
)";

// Plays a band's chunk from its time, and marks the band being spoken.
const char kScript[] = R"(
(function(){var audio=document.getElementById("speech");var bands=[].slice.call(document.querySelectorAll(".band[data-start]"));
function mark(){var t=audio.currentTime,current=null;bands.forEach(function(b){if(+b.dataset.start<=t+0.001)current=b;});
bands.forEach(function(b){b.classList.toggle("speaking",b===current&&!audio.paused);});}
[].forEach.call(document.querySelectorAll(".play"),function(button){button.addEventListener("click",function(){
audio.currentTime=+button.dataset.start;audio.play();mark();});});
audio.addEventListener("timeupdate",mark);audio.addEventListener("pause",mark);})();
)";

// The page keeps line ends as they are: its text bands and the document show them.
std::string escaped(const std::string &utf8) { return xmlEscaped(utf8, LineEnds::Kept); }

// Start and length, not start and end: span(12, 5) gives "12+5".
std::string span(int32_t start, int32_t length) { return std::to_string(start) + "+" + std::to_string(length); }

// The code comes straight from the upper half of a prosody tag, so it can be any 16-bit number;
// the bound check keeps it inside the table.
const char *styleName(uint32_t code) {
    static const char *const kNames[] = {"normal", "calm", "monotone", "whisper", "noprosody",
                                         "computer", "excited", "singing", "loud"};
    return code < 9 ? kNames[code] : "unknown";
}

// Unpacks a summary value byte by byte: the low byte is the kind, the next is the character of a
// beep or tone, the third is the speaker's letter (1 for M, 2 for F) and the top one the speaker's
// number. A text value with 0x0302 in its upper half reads "text, speaker F3". With another letter
// value the speaker is left out.
std::string summaryText(uint32_t value) {
    std::string what;
    switch (value & 0xFF) {
        case kKindText: what = "text"; break;
        case kKindName: what = "name code"; break;
        case kKindBeep: what = std::string("beep ") + char((value >> 8) & 0xFF); break;
        case kKindTone: what = std::string("tone ") + char((value >> 8) & 0xFF); break;
        case kKindArticulation: what = "articulation"; break;
        case kKindReset: what = "reset"; break;
        default: what = "kind " + std::to_string(value & 0xFF);
    }
    uint32_t letter = (value >> 16) & 0xFF, number = value >> 24;
    if (letter == 1 || letter == 2) what += std::string(", speaker ") + (letter == 1 ? "M" : "F") + std::to_string(number);
    return what;
}

// The badge's label and what its hover says first.
std::pair<std::string, std::string> describe(const BridgeTag &tag, const ReportSource &source) {
    // A prosody tag carries two halves: the low 16 bits choose the setting and the high 16 bits
    // hold its value. Rate, pitch and S are stored with an offset of 0x30, so a high half of 0x37
    // is shown as 7; volume and style have no offset.
    uint32_t high = tag.value >> 16;
    switch (tag.type) {
        case kTagSummary: return {"#", "summary: " + summaryText(tag.value)};
        case kTagWordRun: return {"w", "word run"};
        case kTagBookmark: {
            std::string name = std::to_string(tag.value);
            // Bookmark numbers count from 1, so mark 1 is markNames[0]. A number of 0 or one past
            // the list is shown without a name instead of reading outside the vector.
            if (source.ssml && tag.value >= 1 && tag.value <= source.ssml->markNames.size())
                name += " (" + source.ssml->markNames[tag.value - 1] + ")";
            return {"mark " + std::to_string(tag.value), "bookmark " + name};
        }
        case kTagPause: return {"pause " + std::to_string(tag.value), "pause " + std::to_string(tag.value)};
        // The cast to int comes before the subtraction, so a value under 0x30 shows as a negative
        // number and doesn't wrap round to a huge unsigned one.
        case kTagWait: return {"wait " + std::to_string(int(tag.value) - 0x30), "wait " + std::to_string(int(tag.value) - 0x30)};
        case kTagProsody:
            switch (tag.value & 0xFFFF) {
                case kProsodyRate: return {"rate " + std::to_string(int(high) - 0x30), "prosody: rate " + std::to_string(int(high) - 0x30)};
                case kProsodyPitch: return {"pitch " + std::to_string(int(high) - 0x30), "prosody: pitch " + std::to_string(int(high) - 0x30)};
                case kProsodyVolume: return {"vol " + std::to_string(high), "prosody: volume " + std::to_string(high)};
                case kProsodyS: return {"S " + std::to_string(int(high) - 0x30), "prosody: S value " + std::to_string(int(high) - 0x30)};
                case kProsodyStyle: return {std::string("style ") + styleName(high), std::string("prosody: style ") + styleName(high)};
                default: return {"prosody", "prosody"};
            }
        default: return {"type " + std::to_string(tag.type), "tag type " + std::to_string(tag.type)};
    }
}

// The label and the details are built as plain text and escaped once at the end, because a mark
// name or a quoted piece of the document can hold markup characters. The line breaks in the
// details survive because the tip's style keeps white space.
std::string badge(const BridgeTag &tag, const ReportSource &source) {
    auto [label, what] = describe(tag, source);
    // "0x", eight digits and the terminating null take 11 bytes, so 16 are enough for any 32-bit
    // value.
    char value[16];
    std::snprintf(value, sizeof value, "0x%08X", unsigned(tag.value));
    std::string details = what + "\ntype " + std::to_string(tag.type) + ", value " + value + "\ninput " +
                          span(tag.inStart, tag.inLength) + ", output " + span(tag.outStart, tag.outLength);
    // Both pointers are needed: the SSML input maps the tag's input bytes back to a place in the
    // document, and the document supplies the text quoted there. The quote stops after 80 bytes so
    // that a tag covering a long stretch doesn't fill the tip.
    if (source.ssml != nullptr && source.document != nullptr) {
        DocumentSpan in = source.ssml->documentSpan(tag.inStart, tag.inLength);
        details += "\ndocument " + std::to_string(in.start) + "+" + std::to_string(in.end - in.start) + ": " +
                   source.document->substr(in.start, std::min<size_t>(in.end - in.start, 80));
    }
    // These six types have a colour class of their own in kStyle. Another type gets the class
    // "tx", while data-type still carries its real number.
    std::string type = tag.type == 1 || tag.type == 2 || tag.type == 8 || tag.type == 16 || tag.type == 32 || tag.type == 128
                           ? std::to_string(tag.type) : "x";
    // Focusable, so that the details are there for the keyboard too, not only the mouse.
    return "<span class=\"badge t" + type + "\" data-type=\"" + std::to_string(tag.type) + "\" tabindex=\"0\">" +
           escaped(label) + "<span class=\"tip\" role=\"tooltip\">" + escaped(details) + "</span></span>";
}

// An SSML warning at its place in the text.
std::string warningBadge(const SsmlWarning &warning, size_t number) {
    // `number` counts from 1 and makes the element's id, so it has to be unique on the page;
    // bandText passes the warning's index plus one.
    return "<span class=\"warning\" id=\"warning-" + std::to_string(number) + "\" tabindex=\"0\" lang=\"en\">warning" +
           "<span class=\"tip\" role=\"tooltip\">line " + std::to_string(warning.place.line) + ", column " +
           std::to_string(warning.place.column) + ": " + escaped(warning.what) + "</span></span>";
}

// What kind of text each input byte is: in a spelled, alternate or verbatim region, or a
// code.
struct InputMap {
    // One entry for each input byte, with the same indexes as the input.
    std::vector<uint8_t> flags;
    std::vector<long> codeAt;   // index into codes where a code starts, else -1
    std::vector<InputCode> codes;
};
// Bits, so that a byte can be in several regions at once, such as spelled and alternate. kCode is
// the exception: mapInput sets it alone, without the region bits.
constexpr uint8_t kSpell = 1, kAlternate = 2, kVerbatim = 4, kCode = 8;

// Brings a code's text to one form before it is compared: "\Spell = ON\" becomes "\spell=on\". The
// cast to unsigned char matters because tolower is undefined for the negative values that a plain
// char can have for bytes from 0x80 up.
std::string lowerNoBlanks(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\xA0') out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One pass over the input, with `state` holding the regions open at the current byte and `next`
// the first code that hasn't ended yet. `next` only moves forward, so the codes must come in input
// order.
InputMap mapInput(const std::string &input) {
    InputMap map;
    map.flags.assign(input.size(), 0);
    map.codeAt.assign(input.size(), -1);
    map.codes = findInputCodes(input);
    uint8_t state = 0;
    size_t next = 0;
    for (size_t p = 0; p < input.size(); ++p) {
        while (next < map.codes.size() && map.codes[next].end <= p) next++;
        if (next < map.codes.size() && map.codes[next].start <= p) {
            const InputCode &code = map.codes[next];
            // A verbatim stretch is listed among the codes, but its bytes are text to be shown:
            // they keep the regions around them, and codeAt stays -1.
            if (code.verbatim) {
                map.flags[p] = state | kVerbatim;
                continue;
            }
            map.flags[p] = kCode;
            // A code changes the state at its first byte only. Without this, a "/" code two bytes
            // long would switch the alternate region on and straight off again.
            if (p != code.start) continue;
            map.codeAt[p] = long(next);
            // The spelling codes are matched by how they begin, so what follows the matched part
            // doesn't matter; a lone "f" has to match whole.
            std::string text = lowerNoBlanks(code.text);
            if (text == "\\spell=on\\" || text.compare(0, 9, "\\spell=on") == 0) state |= kSpell;
            else if (text.compare(0, 10, "\\spell=off") == 0 || text == "f" || text.compare(0, 4, "\\rst") == 0)
                state &= uint8_t(~kSpell);
            // The same code opens and closes an alternate region, so it flips the bit: the first
            // "/" starts one and the second ends it.
            if (text == "/") state ^= kAlternate;
            continue;
        }
        map.flags[p] = state;
    }
    return map;
}

// Makes one input byte visible. A line feed gives a mark followed by a real line break, which the
// band's pre-wrap style honours; a carriage return gives nothing, so a CR LF pair shows as one
// line end. Other control bytes except the tab get a placeholder, and the rest go from
// Windows-1252 to UTF-8 and are then escaped.
std::string shownInput(unsigned char byte) {
    if (byte == '\n') return "<span class=\"eol\">\xE2\x86\xB5</span>\n";
    if (byte == '\r') return "";
    if (byte == '\t') return "\t";
    if (byte < 0x20 || byte == 0x7F) return "<span class=\"eol\">\xC2\xB7</span>";
    return escaped(utf8Encode(codePointOfWindows1252(byte)));
}

// Each name is added with a blank in front, and the first blank is cut off at the end: alternate
// and dropped give "alt dropped". No flags give an empty string, which bandText takes to mean that
// no span is needed.
std::string classesOf(uint8_t flags, bool dropped) {
    std::string classes;
    if (flags & kSpell) classes += " spell";
    if (flags & kAlternate) classes += " alt";
    if (flags & kVerbatim) classes += " verbatim";
    if (dropped) classes += " dropped";
    return classes.empty() ? "" : classes.substr(1);
}

// Works in three passes over the bytes from `from` up to `to`: mark the bytes the output lacks,
// widen those marks to whole words, then write the text with badges and warnings at their places.
// The chunk must have at least one tag, since the first is read as its summary.
std::string bandText(const BridgeChunk &chunk, const ReportSource &source, const InputMap &map, size_t from,
                     size_t to, const std::multimap<size_t, size_t> &warningsAt) {
    const std::string &input = source.input;
    DecodedChunk decoded = decodeChunk(chunk, input, map.codes);
    // decoded.inputUsed is indexed from the start of the chunk's input span, not from the start of
    // the band, which may begin earlier. Positions are shifted by this value before they are
    // looked up.
    size_t spanStart = size_t(std::max(0, chunk.tags[0].inStart));
    std::multimap<size_t, const BridgeTag *> badges;
    // Starts at 1 because the summary's badge goes in the band's heading. Positions are pulled
    // into the band so that no tag is lost: in a band from 10 to 20, a tag at 5 shows at 10 and
    // one at 30 shows at 20. Tags at the same place keep their order in the chunk, since a
    // multimap keeps equal keys in insertion order.
    for (size_t i = 1; i < chunk.tags.size(); ++i)
        badges.insert({std::min(to, std::max(from, size_t(std::max(0, chunk.tags[i].inStart)))), &chunk.tags[i]});
    // A word the output lacks as written (a host's look-up rewrote it, the module dropped
    // it) is struck through whole, not letter by letter where the two happen to agree.
    std::vector<bool> dropped(to - from, false);
    // A byte counts as dropped only if it lies in the chunk's span, went unused in the decoding,
    // is visible, is neither spelled nor part of a code, and belongs to a text chunk. Bytes
    // outside the span have no entry in inputUsed and are left unmarked.
    for (size_t p = from; p < to; ++p) {
        unsigned char byte = static_cast<unsigned char>(input[p]);
        bool inSpan = p >= spanStart && p - spanStart < decoded.inputUsed.size();
        dropped[p - from] = inSpan && !decoded.inputUsed[p - spanStart] && !(map.flags[p] & (kSpell | kCode)) &&
                            byte > ' ' && byte != 0xA0 && chunkKind(chunk) == kKindText;
    }
    // A code ends a word just as a blank does, so the letters before and after a code inside a
    // word are judged separately.
    auto isWordByte = [&](size_t p) {
        unsigned char byte = static_cast<unsigned char>(input[p]);
        return byte > ' ' && byte != 0xA0 && !(map.flags[p] & kCode);
    };
    for (size_t p = from; p < to;) {
        if (!isWordByte(p)) {
            p++;
            continue;
        }
        size_t end = p;
        bool any = false;
        while (end < to && isWordByte(end)) any |= dropped[end++ - from];
        // One dropped byte marks its whole word: if only the middle letter of "abc" is unused, all
        // three are struck through. Spelled bytes stay unmarked even when they adjoin a struck
        // word.
        for (size_t q = p; q < end; ++q) dropped[q - from] = any && !(map.flags[q] & kSpell);
        p = end;
    }
    // `open` holds the classes of the span now open, or is empty when there is none. setClass
    // closes the old span before it opens another, so these spans never nest, and neighbouring
    // bytes with the same classes share one.
    std::string out, open;
    auto setClass = [&](const std::string &classes) {
        if (classes == open) return;
        if (!open.empty()) out += "</span>";
        if (!classes.empty()) out += "<span class=\"" + classes + "\">";
        open = classes;
    };
    // Runs one step past the last byte so that badges and warnings placed at `to` are still
    // written; the loop is left before input[to] would be read as text.
    for (size_t p = from; p <= to; ++p) {
        auto range = badges.equal_range(p);
        auto warnings = warningsAt.equal_range(p);
        // The styled run is closed first, so that a badge doesn't end up inside a struck or
        // coloured span and take on its look.
        if (range.first != range.second || warnings.first != warnings.second) setClass("");
        for (auto it = warnings.first; it != warnings.second; ++it)
            out += warningBadge(source.ssml->warnings[it->second], it->second + 1);
        for (auto it = range.first; it != range.second; ++it) out += badge(*it->second, source);
        if (p == to) break;
        unsigned char byte = static_cast<unsigned char>(input[p]);
        if (map.flags[p] & kCode) {
            // A code is handled as a whole at its first byte; its other bytes, which have no
            // codeAt entry, write nothing.
            if (map.codeAt[p] < 0) continue;
            const InputCode &code = map.codes[size_t(map.codeAt[p])];
            setClass("");
            // Codes that make no tag of their own are shown as written; the others are
            // their badges.
            bool tagged = false;
            // A tag that starts exactly where the code does was made from it, and its badge has
            // already been written at this position, so the code isn't shown a second time.
            for (size_t i = 1; i < chunk.tags.size(); ++i)
                tagged |= size_t(std::max(0, chunk.tags[i].inStart)) == code.start;
            if (!tagged) out += "<span class=\"code\">&lt;ESC&gt;" + escaped(utf8FromWindows1252(code.text)) + "</span>";
            continue;
        }
        setClass(classesOf(map.flags[p] & (kSpell | kAlternate | kVerbatim), dropped[p - from]));
        out += shownInput(byte);
    }
    // Closes a span still open after the last byte; otherwise it would run on into the markup that
    // follows the band.
    setClass("");
    return out;
}

// Chunks that aren't text show their summary in parentheses in place of decoded output. `codes` is
// the list mapInput already found, which saves searching the input again for each chunk.
std::string outputLine(const BridgeChunk &chunk, const std::string &input, const std::vector<InputCode> &codes) {
    uint32_t kind = chunkKind(chunk);
    if (kind != kKindText) return "(" + summaryText(chunk.tags[0].value) + ")";
    return escaped(decodeChunk(chunk, input, codes).utf8);
}

// Pairs of sample markup and caption. Both go into the page without escaping, so a new entry must
// already be valid HTML, as "&lt;ESC&gt;" is here. The sample classes have to match those in
// kStyle.
const char *const kLegend[][2] = {
    {"<span class=\"key t1\">#</span>", "chunk summary"},
    {"<span class=\"key t16\">rate 7</span>", "rate, pitch, volume, S, style"},
    {"<span class=\"key t32\">pause</span>", "pause"},
    {"<span class=\"key t8\">mark</span>", "bookmark"},
    {"<span class=\"key t128\">wait</span>", "wait"},
    {"<span class=\"key t2\">w</span>", "word run"},
    {"<span class=\"code\">&lt;ESC&gt;/</span>", "a code with no tag of its own"},
    {"<span class=\"spell\">ONU</span>", "spelled"},
    {"<span class=\"alt\">(x)</span>", "alternate text"},
    {"<span class=\"verbatim\">C:\\x</span>", "verbatim"},
    {"<span class=\"dropped\">palabra</span>", "not in the output as written"},
};

}  // namespace

namespace {

// Used for the tally in the page's summary. Types without a name here are counted together as
// "other".
const char *tagKindName(int32_t type) {
    switch (type) {
        case kTagSummary: return "summary";
        case kTagWordRun: return "word run";
        case kTagBookmark: return "bookmark";
        case kTagProsody: return "prosody";
        case kTagPause: return "pause";
        case kTagWait: return "wait";
        default: return "other";
    }
}

// "3 sentence end, 1 blank line": the counts of a list of names, in the order they first
// appear.
template <typename Names>
std::string counts(const Names &names) {
    // A vector searched from the front, not a map, because a map would put the names in
    // alphabetical order. The lists have few distinct names, so the search stays short when they
    // repeat.
    std::vector<std::pair<std::string, size_t>> found;
    for (const auto &name : names) {
        auto it = std::find_if(found.begin(), found.end(), [&](const auto &entry) { return entry.first == name; });
        if (it == found.end()) found.push_back({name, 1});
        else it->second++;
    }
    std::string out;
    for (const auto &[name, count] : found) out += (out.empty() ? "" : ", ") + std::to_string(count) + " " + escaped(name);
    return out.empty() ? "none" : out;
}

// The input position of each SSML warning: the first byte of the module's text that comes
// from its place in the document or after it.
std::vector<size_t> warningPositions(const ReportSource &source) {
    // The result runs parallel to ssml->warnings, and is empty when there is no SSML, so later
    // loops over it never reach a null `ssml`. `origin` holds a document span for each input byte,
    // and the binary search relies on their ends never going down. With ends 4, 9, 9 and a warning
    // at offset 4, the first byte is passed over and the position is 1.
    std::vector<size_t> positions;
    if (source.ssml == nullptr) return positions;
    const std::vector<DocumentSpan> &origin = source.ssml->origin;
    for (const SsmlWarning &warning : source.ssml->warnings) {
        auto at = std::partition_point(origin.begin(), origin.end(),
                                       [&](const DocumentSpan &span) { return span.end <= warning.place.offset; });
        // A warning after the last byte that came from the document lands at the end of the input.
        positions.push_back(std::min(source.input.size(), size_t(at - origin.begin())));
    }
    return positions;
}

}  // namespace

// Chunks, bands and the per-chunk lists in `source` are matched by index throughout, so a chunk
// that is skipped still uses up its number.
std::string htmlReport(const ReportSource &source, const std::vector<BridgeChunk> &chunks) {
    InputMap map = mapInput(source.input);
    size_t tags = 0;
    std::vector<std::string> tagKinds;
    for (const BridgeChunk &chunk : chunks) {
        tags += chunk.tags.size();
        for (const BridgeTag &tag : chunk.tags) tagKinds.push_back(tagKindName(tag.type));
    }
    // Each band runs to the end of its chunk's input span, so the bytes between two spans
    // (codes, blanks) show in the band they lead into.
    std::vector<std::pair<size_t, size_t>> bands(chunks.size(), {0, 0});
    size_t from = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        // The loop that writes the bands further down skips chunks by the same test; the two must
        // agree, since a chunk passed over here keeps the placeholder {0, 0}.
        if (chunks[i].tags.empty() || chunks[i].tags[0].type != kTagSummary) continue;
        const BridgeTag &summary = chunks[i].tags[0];
        size_t to = std::min(source.input.size(), size_t(std::max(0, summary.inStart + summary.inLength)));
        // An end never falls behind the previous band's, so no input byte is shown twice; a chunk
        // whose span was already covered gets an empty band. The last chunk takes whatever is
        // left: spans 0+10 and 12+8 in an input of 25 bytes give the bands 0 to 10 and 10 to 25.
        to = std::max(to, from);
        if (i + 1 == chunks.size()) to = source.input.size();
        bands[i] = {from, to};
        from = to;
    }
    // Each warning in the band whose bytes hold its place (the last band takes the end).
    std::vector<size_t> warningAt = warningPositions(source);
    std::vector<size_t> warningBand(warningAt.size(), 0);
    std::vector<std::multimap<size_t, size_t>> bandWarnings(chunks.size());
    for (size_t w = 0; w < warningAt.size(); ++w) {
        // Counts the bands that begin at or before the warning, so the one wanted is the last of
        // them, at that count minus one. With bands 0 to 10 and 10 to 25, a warning at 10 gives 2
        // and so the second band, and one at 25 gives the second too.
        size_t band = size_t(std::partition_point(bands.begin(), bands.end(),
                                                  [&](const auto &b) { return b.first <= warningAt[w]; }) -
                             bands.begin());
        while (band > 1 && bands[band - 1].second == bands[band - 1].first) band--;   // an empty band holds nothing
        warningBand[w] = band == 0 ? 0 : band - 1;
        band = warningBand[w];
        // Without chunks there is no band to put the warning in and bandWarnings is empty; the
        // warning is still listed in the summary.
        if (!chunks.empty()) bandWarnings[band].insert({warningAt[w], w});
    }

    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>velmora: " +
                       escaped(source.name) + "</title>\n<style>" + kStyle + "</style></head>\n<body>\n";
    page += "<h1>" + escaped(source.name) + "</h1>\n<div class=\"meta\">" + std::to_string(chunks.size()) +
            (chunks.size() == 1 ? " chunk, " : " chunks, ") + std::to_string(tags) + (tags == 1 ? " tag, " : " tags, ") +
            std::to_string(source.input.size()) +
            " bytes of input. Hover over a badge, or reach it with Tab, for its tag.</div>\n";

    page += "<section class=\"summary\" aria-label=\"Summary\"><h2>Summary</h2><ul>";
    page += "<li>Chunks by end: " + counts(source.endReasons) + "</li>";
    page += "<li>Tags by kind: " + counts(tagKinds) + "</li>";
    // velmora-cli's warnings hold the document's own among them; the document's are linked
    // to their bands.
    size_t warnings = warningAt.size();
    // The larger of the two numbers, not their sum, which would count the document's warnings
    // twice: two from the document within a list of three give 3.
    page += "<li>Warnings: " + std::to_string(std::max(warnings, source.warnings.size())) + "</li></ul>";
    if (warnings != 0) {
        page += "<ul class=\"warnings\">";
        for (size_t w = 0; w < warnings; ++w) {
            const SsmlWarning &warning = source.ssml->warnings[w];
            // The link's target is the id that the band loop below gives its section, so both must
            // number the chunks from 1 in the same way.
            page += "<li><a href=\"#chunk-" + std::to_string(warningBand[w] + 1) + "\">chunk " +
                    std::to_string(warningBand[w] + 1) + "</a>: line " + std::to_string(warning.place.line) + ", column " +
                    std::to_string(warning.place.column) + ": " + escaped(warning.what) + "</li>";
        }
        page += "</ul>";
    }
    page += "</section>\n";

    page += "<div class=\"legend\">";
    for (const auto &entry : kLegend) page += std::string("<span>") + entry[0] + " " + entry[1] + "</span>";
    page += "</div>\n";
    if (!source.warnings.empty()) {
        page += "<details class=\"warnings\" open><summary>" + std::to_string(source.warnings.size()) +
                (source.warnings.size() == 1 ? " warning" : " warnings") + "</summary><ul>";
        for (const std::string &warning : source.warnings) page += "<li>" + escaped(warning) + "</li>";
        page += "</ul></details>\n";
    }
    // The player needs the WAV file and exactly one start time per chunk. If the counts differ,
    // the player, the play buttons, the data-start attributes and the script are all left out
    // together. This test is also what allows chunkSeconds[i] to be read below without a bound
    // check.
    bool audio = source.wav != nullptr && source.chunkSeconds.size() == chunks.size();
    if (audio)
        page += "<audio id=\"speech\" controls preload=\"auto\" src=\"data:audio/wav;base64," + base64Encoded(*source.wav) +
                "\"></audio>\n";
    if (source.document != nullptr)
        page += "<details><summary>The SSML document</summary><pre lang=\"es\">" + escaped(*source.document) +
                "</pre></details>\n";

    for (size_t i = 0; i < chunks.size(); ++i) {
        const BridgeChunk &chunk = chunks[i];
        if (chunk.tags.empty() || chunk.tags[0].type != kTagSummary) continue;
        const BridgeTag &summary = chunk.tags[0];
        std::string number = std::to_string(i + 1), start;
        if (audio) {
            char seconds[32];
            // Three decimals round the start to a millisecond, so it can come out slightly later
            // than the real one; the script allows for that by adding 0.001 to the playing time
            // when it looks for the current band.
            std::snprintf(seconds, sizeof seconds, "%.3f", source.chunkSeconds[i]);
            start = seconds;
        }
        // The list of reasons may be shorter than the list of chunks; the reason is then shown
        // empty.
        std::string reason = i < source.endReasons.size() ? source.endReasons[i] : "";
        page += "<section class=\"band\" data-chunk=\"" + number + "\" id=\"chunk-" + number + "\"" +
                (audio ? " data-start=\"" + start + "\"" : "") + "><div class=\"head\">" + badge(summary, source) +
                "<span class=\"num\">chunk " + number + "</span>" +
                (audio ? "<button class=\"play\" type=\"button\" data-start=\"" + start + "\" aria-label=\"Play chunk " +
                             number + " from " + start + " s\">play</button>"
                       : "") +
                "<span class=\"reason\">ends: " + escaped(reason) + "</span><span>" + escaped(summaryText(summary.value)) +
                ", input " + span(summary.inStart, summary.inLength) + "</span></div>\n";
        page += "<div class=\"text\" lang=\"es\">" +
                bandText(chunk, source, map, bands[i].first, bands[i].second, bandWarnings[i]) + "</div>\n";
        page += "<div class=\"out\" lang=\"es\">" + outputLine(chunk, source.input, map.codes) + "</div>";
        if (i < source.phonemes.size() && !source.phonemes[i].empty())
            page += "<div class=\"phonemes\" lang=\"es-fonipa\" translate=\"no\">" + escaped(source.phonemes[i]) + "</div>";
        page += "</section>\n";
    }
    // Placed after the bands because the script collects them as soon as it runs. It is left out
    // without audio, since it attaches listeners to the player without checking that there is one.
    if (audio) page += std::string("<script>") + kScript + "</script>\n";
    if (source.spoken != nullptr && !source.spoken->empty()) {
        // The input above is what the module read; here is what was written for each word.
        page += "<section class=\"spoken\"><h2>Spoken forms</h2><table><tr><th>written</th><th>said</th></tr>\n";
        // Both forms are held in Windows-1252, like the input, so they are converted to UTF-8
        // before they are escaped.
        for (const SpokenRewrite &rewrite : *source.spoken)
            page += "<tr><td>" + escaped(utf8FromWindows1252(rewrite.written)) + "</td><td>" +
                    escaped(utf8FromWindows1252(rewrite.spoken)) + "</td></tr>\n";
        page += "</table></section>\n";
    }
    page += "</body></html>\n";
    return page;
}
