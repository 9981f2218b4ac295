// SPDX-License-Identifier: MIT
#include "cli_bridge.h"

#include <cstdio>
#include <memory>

#include "chunk_text.h"
#include "cli_chunks.h"
#include "html_report.h"
#include "speech.h"
#include "spoken_ssml.h"
#include "ssml_in.h"
#include "ssml_out.h"

namespace {

// Messages go to standard error, because standard output may be carrying SSML or the WAV.
void error(const std::string &message) { std::fprintf(stderr, "velmora-cli: %s\n", message.c_str()); }

// Binary mode writes the bytes unchanged. An existing file is emptied on opening, so a failed
// write does not bring its old content back.
bool writeWhole(const std::string &path, const std::string &bytes) {
    FILE *stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    // The close comes first in the condition so that it happens even after a short write. It also
    // counts towards success, since buffered bytes may fail only when they are flushed.
    return std::fclose(stream) == 0 && ok;
}

BridgeChunk chunkOf(const ReceivedMessage &message) {
    BridgeChunk chunk;
    chunk.text = message.text;
    chunk.endsParagraph = message.end == ChunkEnd::BlankLine;
    for (const ReceivedTag &tag : message.tags)
        chunk.tags.push_back({tag.type, tag.inStart, tag.inLength, tag.outStart, tag.outLength, tag.value});
    return chunk;
}

// Drops the messages with a nonzero result and keeps the order of the others. finishBridge()
// filters its end reasons by the same test, so both lists share their indexes.
std::vector<BridgeChunk> chunksOf(const std::vector<ReceivedMessage> &messages) {
    std::vector<BridgeChunk> chunks;
    for (const ReceivedMessage &message : messages)
        if (message.result == 0) chunks.push_back(chunkOf(message));
    return chunks;
}

}  // namespace

// On malformed input this returns before touching offsets, which then still hold what the caller
// had in them.
bool loadSsml(const std::string &name, const std::string &document, SsmlSource &source,
              std::vector<uint32_t> &offsets) {
    source.name = name;
    source.document = document;
    source.input = readSsml(source.document);
    if (!source.input.ok) {
        error(name + ":" + std::to_string(source.input.errorPlace.line) + ":" +
              std::to_string(source.input.errorPlace.column) + ": malformed SSML: " + source.input.error +
              "; nothing is spoken");
        return false;
    }
    for (const SsmlWarning &warning : source.input.warnings)
        error(name + ":" + std::to_string(warning.place.line) + ":" + std::to_string(warning.place.column) +
              ": warning: " + warning.what);
    // Numbers start at 1, so markNames[0] is reported as mark 1.
    for (size_t i = 0; i < source.input.markNames.size(); ++i)
        error("mark " + std::to_string(i + 1) + " = " + source.input.markNames[i]);
    // One start per origin span, then the end of the last: spans 0-1 and 6-7 give 0, 6, 7. The
    // extra entry lets the position just past the text be looked up. With no spans, the only entry
    // is the size of the document.
    offsets.clear();
    for (const DocumentSpan &span : source.input.origin) offsets.push_back(uint32_t(span.start));
    offsets.push_back(uint32_t(source.input.origin.empty() ? document.size() : source.input.origin.back().end));
    return true;
}

bool phonemeNotes(const CliOptions &options, const std::string &text,
                  std::function<std::string(const ReceivedMessage &)> &annotate) {
    // Without the option this succeeds and leaves annotate as it was.
    if (options.phonemes.empty()) return true;
    std::string failure;
    if (!startPhonemes(failure)) {
        error(failure);
        return false;
    }
    // Shared pointers, because a std::function may be copied: the copies then use one list of
    // codes and go on with one count instead of each starting again.
    auto codes = std::make_shared<std::vector<InputCode>>(findInputCodes(text));
    auto count = std::make_shared<size_t>(0);
    bool ipa = options.phonemes == "ipa", json = options.json;
    // text is captured by reference and must outlive annotate, while the two option flags are
    // copied. Each call takes the next number, starting at 1, so the calls must come in message
    // order.
    annotate = [&text, codes, count, ipa, json](const ReceivedMessage &message) {
        std::string said = phonemesOf(chunkOf(message), text, *codes, ipa);
        std::string number = std::to_string(++*count);
        if (json) return "{\"chunk\":" + number + ",\"phonemes\":" + jsonString(said) + "}\n";
        return "    phonemes " + said + "\n";
    };
    return true;
}

// These are the outputs finishBridge() makes from the messages. An output added there needs its
// condition here too, or its messages may not have been kept.
bool bridgeCollects(const CliOptions &options) {
    return options.ssmlOutput || !options.speakPath.empty() || !options.htmlPath.empty() || !options.phonemes.empty();
}

std::vector<SpokenHint> sayAsHints(const SsmlSource &source) {
    static const std::pair<const char *, SayAs> kKinds[] = {
        {"cardinal", SayAs::Cardinal}, {"number", SayAs::Cardinal}, {"ordinal", SayAs::Ordinal},
        {"date", SayAs::Date},         {"time", SayAs::Time},       {"telephone", SayAs::Telephone},
        {"currency", SayAs::Currency}};
    const std::string &text = source.input.text;
    std::vector<SpokenHint> hints;
    for (const SayAsSpan &span : source.input.sayAs) {
        SpokenHint hint;
        // The end is cut to the size of the text, then blanks are trimmed from both sides: a span
        // 3-7 over " 12 " becomes 4-6.
        hint.start = span.start, hint.end = std::min(span.end, text.size());
        while (hint.start < hint.end && text[hint.start] == ' ') hint.start++;
        while (hint.end > hint.start && text[hint.end - 1] == ' ') hint.end--;
        // Skips spans that held only blanks and those starting before the last kept hint ends, so
        // the first of two overlapping spans wins. After 0-10 is kept, 4-6 is dropped, but 10-12
        // is kept because the end is exclusive.
        if (hint.start == hint.end || (!hints.empty() && hint.start < hints.back().end)) continue;
        // The names must match exactly. An unlisted one keeps the default kind of SpokenHint, and
        // the hint is still added.
        for (const auto &[name, kind] : kKinds)
            if (span.interpret == name) hint.kind = kind;
        hint.format = span.format;
        hints.push_back(hint);
    }
    return hints;
}

// The outputs are made in a fixed order because the page needs the speech and the phonemes. The
// first failure returns 1: SSML already printed stays printed, but the page is not written.
int finishBridge(const CliOptions &options, const SsmlSource *source, const std::string &text,
                 const std::string &name, const std::vector<ReceivedMessage> &messages,
                 const std::vector<std::string> &warnings, const std::vector<SpokenRewrite> *spoken) {
    bool json = options.json;
    std::vector<BridgeChunk> chunks = chunksOf(messages);
    const std::vector<std::string> *markNames = source ? &source->input.markNames : nullptr;
    if (options.ssmlOutput) {
        SsmlWriter writer(markNames, options.genericSsml ? SsmlProfile::Generic : SsmlProfile::EspeakNg);
        if (spoken != nullptr)
            writer.setTextWriter([spoken](const DecodedChunk &decoded, size_t from, size_t to) {
                return withSpokenAliases(decoded, from, to, *spoken);
            });
        // With ssmlLines each chunk is written on a line of its own, without the common start and
        // end. Otherwise the parts of all chunks stand between one start and one end.
        std::string out = options.ssmlLines ? "" : SsmlWriter::documentStart();
        for (const BridgeChunk &chunk : chunks)
            out += options.ssmlLines ? writer.write(chunk, text) + "\n" : writer.part(chunk, text);
        if (!options.ssmlLines) out += SsmlWriter::documentEnd();
        // Written by length and not as a format, so a percent sign or a zero byte in the text goes
        // out unchanged.
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    SpeechResult speech;
    std::string wav;   // for the page
    if (!options.speakPath.empty()) {
        // With the WAV on standard output, what is said about it goes to standard error.
        FILE *report = options.speakPath == "-" ? stderr : stdout;
        // The sound is asked for in memory only when there is a page to put it in.
        speech = speakChunks(chunks, text, markNames, options.speakPath, options.htmlPath.empty() ? nullptr : &wav);
        if (!speech.ok) {
            error(speech.error);
            return 1;
        }
        for (const SpokenMark &mark : speech.marks) {
            if (json)
                std::fprintf(report, "{\"bookmark\":%u,\"name\":%s,\"seconds\":%.3f}\n", unsigned(mark.number),
                             jsonString(mark.name).c_str(), mark.seconds);
            else
                std::fprintf(report, "speech: bookmark %u (%s) at %.3f s\n", unsigned(mark.number), mark.name.c_str(),
                             mark.seconds);
        }
        // With JSON only the bookmark lines are printed. The cast keeps the fraction: 33075
        // samples at 22050 per second print as 1.500 s.
        if (!json)
            std::fprintf(report, "speech: %s, %.3f s\n", options.speakPath.c_str(),
                         double(speech.samples) / speech.sampleRate);
    }
    std::vector<std::string> phonemes;   // for the page, and for standard error when the WAV is on standard output
    // Without a page or a WAV on standard output this is skipped, since the phonemes then come
    // from the callback set by phonemeNotes() and would appear twice.
    if (!options.phonemes.empty() && (!options.htmlPath.empty() || options.speakPath == "-")) {
        std::string failure;
        if (!chunkPhonemes(chunks, text, options.phonemes == "ipa", phonemes, failure)) {
            error(failure);
            return 1;
        }
        // The messages went elsewhere (the WAV is on standard output): the phonemes, which
        // came after each of them, go to standard error.
        if (options.speakPath == "-")
            for (size_t i = 0; i < phonemes.size(); ++i)
                std::fprintf(stderr, json ? "{\"chunk\":%zu,\"phonemes\":%s}\n" : "phonemes: chunk %zu: %s\n", i + 1,
                             json ? jsonString(phonemes[i]).c_str() : phonemes[i].c_str());
    }
    if (!options.htmlPath.empty()) {
        ReportSource report;
        report.phonemes = phonemes;
        report.name = name;
        report.input = text;
        report.warnings = warnings;
        for (const ReceivedMessage &message : messages)
            if (message.result == 0) report.endReasons.push_back(chunkEndName(message.end));
        // The report only borrows these objects and the WAV below. That holds because the page is
        // built and written before this function returns.
        if (source) report.ssml = &source->input, report.document = &source->document;
        if (speech.ok) report.wav = &wav, report.chunkSeconds = speech.chunkSeconds;
        report.spoken = spoken;
        if (!writeWhole(options.htmlPath, htmlReport(report, chunks))) {
            error("cannot write " + options.htmlPath);
            return 1;
        }
    }
    return 0;
}
