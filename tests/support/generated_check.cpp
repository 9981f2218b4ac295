// SPDX-License-Identifier: MIT
// The properties every generated text must have, checked through the exported API; shared
// by the property test and the API fuzz target.
#include <algorithm>
#include <string>
#include <vector>

#include "fake_host.h"
#include "text_generator.h"

namespace {

// Feeds a generated text through a FakeHost and checks the messages that come back against what
// the generator recorded about it. run opens, feeds, collects and closes; firstBroken then
// compares letters, codes and input spans, while firstMalformed looks at the shape of the messages
// alone. checkRefusedAllocation runs the text twice on fresh hosts, once clean and once with a
// refusal, and compares the two renderings. In the checks an empty string means that nothing was
// wrong; any other result describes the first problem to report.
size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The tags that only a code makes: voice settings, waits, pauses, bookmarks, and the
// summaries of standalone codes.
bool isCodeTag(const TagNode &t) {
    // The low byte of a summary's value is its kind; 1 marks a chunk of text, which needs no code.
    if (t.type == VM_TAG_SUMMARY) return (t.value & 0xFF) != 1;
    return t.type == VM_TAG_BOOKMARK || t.type == VM_TAG_PROSODY || t.type == VM_TAG_PAUSE || t.type == VM_TAG_WAIT;
}

bool gives(const TagNode &t, const GeneratedCode &c) {
    if (t.type != c.tagType || uint32_t(t.inStart) != c.at) return false;
    return t.type != VM_TAG_SUMMARY || (t.value & 0xFF) == c.kind;
}

std::string number(uint64_t n) { return std::to_string(n); }

// Which allocation of a run the host refuses: none, the nth allocation or reallocation,
// or the nth tag.
struct Refusal {
    // 1 is the first one after open and both commands, since run arms the refusal after them; 0
    // refuses nothing.
    int nth = 0;
    bool tag = false;
};

std::vector<Message> run(FakeHost &host, const GeneratedText &g, const char *mode, std::string &problem,
                         Refusal refusal = {}) {
    for (const auto &entry : generatedLookups()) host.lookupAnswer(entry.first, entry.second);
    int32_t handle = host.open();
    if (handle <= 0) {
        problem = "stdOpen failed";
        return {};
    }
    const char *readMode[] = {"set", "readmode", mode};
    const char *mask[] = {"Ms", "65535"};
    if (stdCommand(handle, 3, readMode, 0, nullptr) != VM_OK || stdCommand(handle, 2, mask, 0, nullptr) != VM_OK)
        problem = "a command failed";
    std::vector<size_t> pauses = g.pauses;
    std::sort(pauses.begin(), pauses.end());
    size_t from = 0;
    // Pauses at 7 and 3 in a text of 10 bytes are sorted to 3 and 7 and feed 0-3, 3-7 and, after
    // the loop, 7-10. Unsorted, at - from would wrap.
    for (size_t at : pauses) {
        host.feed(g.bytes.substr(from, at - from));
        host.pauseInput();
        from = at;
    }
    host.feed(g.bytes.substr(from));
    if (refusal.nth > 0 && refusal.tag) host.failTagAllocation(refusal.nth);
    else if (refusal.nth > 0) host.failAllocation(refusal.nth);
    std::vector<Message> messages = collectMessages(host, handle);
    if (stdClose(handle) != VM_OK) problem = "stdClose failed";
    // Counted after stdClose, when no working block may be live any more.
    if (host.liveBlocks(VM_KIND_WORKING) != 0) problem = number(host.liveBlocks(VM_KIND_WORKING)) + " working blocks left";
    if (!host.faults().empty()) problem = "the host saw: " + host.faults().front();
    return messages;
}

std::string firstBroken(const GeneratedText &g, const std::vector<Message> &messages) {
    if (messages.empty() || messages.back().result != VM_END_OF_TEXT) return "the text did not end with -5";
    std::string malformed = firstMalformed(messages);
    if (!malformed.empty()) return malformed;
    std::string text;   // the text chunks' texts, one after the other
    struct Span {
        uint64_t start, end;
    };
    std::vector<Span> spans;
    size_t codeTags = 0;
    for (const Message &m : messages) {
        if (m.result == VM_END_OF_TEXT) continue;
        if (m.result != VM_OK) return "stdGetMessage returned " + number(uint64_t(m.result));
        if (m.text.size() >= size_t(VM_MESSAGE_BUFFER_SIZE)) return "a chunk of " + number(m.text.size()) + " bytes";
        for (const TagNode &t : m.tags) {
            codeTags += isCodeTag(t);
            // The sum is taken in 64 bits, so a large start and length cannot wrap round at 32
            // bits and look valid.
            if (uint64_t(t.inStart) + uint32_t(t.inLength) > g.bytes.size())
                return "a tag of type " + number(uint64_t(t.type)) + " covers input past the text's end";
        }
        if (m.tags.empty() || m.tags.front().type != VM_TAG_SUMMARY) continue;
        const TagNode &summary = m.tags.front();
        if ((summary.value & 0xFF) == 1) text += m.text;
        // An empty span covers no input, yet would be reported as an overlap if it lay inside
        // another, so it is left out.
        if (summary.inLength > 0)
            spans.push_back(Span{uint64_t(summary.inStart), uint64_t(summary.inStart) + uint32_t(summary.inLength)});
    }

    for (const GeneratedCode &c : g.codes) {
        // Each code must give exactly one tag: 0 means it was lost, 2 that it was made twice.
        size_t found = 0;
        for (const Message &m : messages)
            for (const TagNode &t : m.tags) found += gives(t, c);
        if (found != 1)
            return "the code at " + number(c.at) + " (" + escapeBytes(g.bytes.substr(c.at, 12)) + ") gave " +
                   number(found) + " tags of type " + number(uint64_t(c.tagType)) + " kind " + number(uint64_t(c.kind));
    }
    // The loop above goes from codes to tags and would not notice a code tag that belongs to no
    // code; the totals do.
    if (codeTags != g.codes.size())
        return number(codeTags) + " tags of code kinds for " + number(g.codes.size()) + " codes";

    if (g.lettersKnown && lettersOf(text) != g.letters)
        return "the text chunks carry the letters\n  " + lettersOf(text) + "\nnot\n  " + g.letters;
    if (count(text, "\x11\"") != size_t(g.quotes))
        return number(count(text, "\x11\"")) + " quote sequences for " + number(uint64_t(g.quotes)) + " quote codes";
    if (count(text, "\x11@") != size_t(g.partsOfSpeech))
        return number(count(text, "\x11@")) + " part-of-speech sequences for " + number(uint64_t(g.partsOfSpeech));
    if (count(text, "\x11P") != size_t(g.pValues))
        return number(count(text, "\x11P")) + " P-value sequences for " + number(uint64_t(g.pValues));

    // After sorting by start, comparing neighbours is enough. Spans 0-4 and 4-9 touch and pass;
    // 0-5 and 4-9 fail because 4 is below 5.
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].start < spans[i - 1].end)
            return "input spans " + number(spans[i - 1].start) + "-" + number(spans[i - 1].end) + " and " +
                   number(spans[i].start) + "-" + number(spans[i].end) + " overlap";
    return "";
}

}  // namespace

std::string firstMalformed(const std::vector<Message> &messages) {
    for (size_t i = 0; i < messages.size(); ++i) {
        const Message &m = messages[i];
        if (m.result != VM_OK) continue;
        std::string where = "message " + number(i + 1) + " [" + escapeBytes(m.text.substr(0, 40)) + "]";
        if (m.tags.empty()) return where + " is VM_OK without a tag";
        if (m.tags.front().type != VM_TAG_SUMMARY) return where + " starts with a tag of type " + number(uint64_t(m.tags.front().type));
        for (size_t t = 1; t < m.tags.size(); ++t) {
            if (m.tags[t].type == VM_TAG_SUMMARY) return where + " holds a second summary";
            // Positions are relative to the summary's output start. With the summary at 10 and 4
            // bytes of text, a tag at 14 gives 4 and passes as the chunk's end, while 15 gives 5
            // and fails. Signed arithmetic keeps a tag at 9 visible as -1.
            int64_t at = int64_t(m.tags[t].outStart) - int64_t(m.tags.front().outStart);
            if (at < 0 || at > int64_t(m.text.size()))
                return where + " has a tag of type " + number(uint64_t(m.tags[t].type)) + " at " + std::to_string(at) +
                       ", outside its " + number(m.text.size()) + " bytes";
        }
    }
    return "";
}

std::string checkGeneratedText(const GeneratedText &text, const char *readMode) {
    FakeHost host;
    std::string problem;
    std::vector<Message> messages = run(host, text, readMode, problem);
    // Looked at first, since a failed open returns no messages and firstBroken would blame a
    // missing end of text.
    if (!problem.empty()) return problem;
    return firstBroken(text, messages);
}

std::string checkRefusedAllocation(const GeneratedText &text, const char *readMode, int nth, bool tag,
                                   int *allocations) {
    std::string problem;
    FakeHost clean;
    std::string expected = renderMessages(run(clean, text, readMode, problem));
    // Set even when the clean run failed. It includes any allocations made while opening, which
    // nth does not count, so a high nth may refuse nothing; the second run must then equal the
    // first.
    if (allocations) *allocations = tag ? clean.tagAllocationsMade() : clean.allocations();
    if (!problem.empty()) return "without a refusal: " + problem;
    FakeHost host;
    std::vector<Message> messages = run(host, text, readMode, problem, Refusal{nth, tag});
    if (!problem.empty()) return problem;
    std::string malformed = firstMalformed(messages);
    if (!malformed.empty()) return malformed;
    for (const Message &m : messages)
        if (m.result == VM_INVALID || m.result == VM_BUFFER_FAILED) return "";   // reported
    // With no failure reported, the refusal must not show anywhere in what the host received,
    // pauses apart, as collectMessages drops them.
    std::string got = renderMessages(messages);
    if (got == expected) return "";
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    size_t line = expected.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    return "nothing reported, yet the messages differ from the clean run's:\n  got      " +
           got.substr(line, got.find('\n', line) - line) + "\n  expected " +
           expected.substr(line, expected.find('\n', line) - line);
}
