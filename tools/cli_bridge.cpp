// SPDX-License-Identifier: MIT
#include "cli_bridge.h"

#include <cstdio>

#include "chunk_text.h"
#include "cli_chunks.h"
#include "html_report.h"
#include "speech.h"
#include "ssml_in.h"
#include "ssml_out.h"

namespace {

void error(const std::string &message) { std::fprintf(stderr, "velmora-cli: %s\n", message.c_str()); }

bool writeWhole(const std::string &path, const std::string &bytes) {
    FILE *stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    return std::fclose(stream) == 0 && ok;
}

std::vector<BridgeChunk> chunksOf(const std::vector<ReceivedMessage> &messages) {
    std::vector<BridgeChunk> chunks;
    for (const ReceivedMessage &message : messages) {
        if (message.result != 0) continue;
        BridgeChunk chunk;
        chunk.text = message.text;
        for (const ReceivedTag &tag : message.tags)
            chunk.tags.push_back({tag.type, tag.inStart, tag.inLength, tag.outStart, tag.outLength, tag.value});
        chunks.push_back(chunk);
    }
    return chunks;
}

std::string jsonQuoted(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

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
    for (size_t i = 0; i < source.input.markNames.size(); ++i)
        error("mark " + std::to_string(i + 1) + " = " + source.input.markNames[i]);
    offsets.clear();
    for (const DocumentSpan &span : source.input.origin) offsets.push_back(uint32_t(span.start));
    offsets.push_back(uint32_t(source.input.origin.empty() ? document.size() : source.input.origin.back().end));
    return true;
}

bool bridgeCollects(const CliOptions &options) {
    return options.ssmlOutput || !options.speakPath.empty() || !options.htmlPath.empty();
}

int finishBridge(const CliOptions &options, const SsmlSource *source, const std::string &text,
                 const std::string &name, const std::vector<ReceivedMessage> &messages) {
    bool json = options.json;
    std::vector<BridgeChunk> chunks = chunksOf(messages);
    const std::vector<std::string> *markNames = source ? &source->input.markNames : nullptr;
    if (options.ssmlOutput) {
        SsmlWriter writer(markNames);
        for (const BridgeChunk &chunk : chunks) std::printf("%s\n", writer.write(chunk, text).c_str());
    }
    if (!options.speakPath.empty()) {
        SpeechResult speech = speakChunks(chunks, text, markNames, options.speakPath);
        if (!speech.ok) {
            error(speech.error);
            return 1;
        }
        for (const SpokenMark &mark : speech.marks) {
            if (json)
                std::printf("{\"bookmark\":%u,\"name\":%s,\"seconds\":%.3f}\n", unsigned(mark.number),
                            jsonQuoted(mark.name).c_str(), mark.seconds);
            else
                std::printf("speech: bookmark %u (%s) at %.3f s\n", unsigned(mark.number), mark.name.c_str(),
                            mark.seconds);
        }
        if (!json)
            std::printf("speech: %s, %.3f s\n", options.speakPath.c_str(), double(speech.samples) / speech.sampleRate);
    }
    if (!options.htmlPath.empty()) {
        ReportSource report;
        report.name = name;
        report.input = text;
        for (const ReceivedMessage &message : messages)
            if (message.result == 0) report.endReasons.push_back(chunkEndName(message.end));
        if (source) report.ssml = &source->input, report.document = &source->document;
        if (!writeWhole(options.htmlPath, htmlReport(report, chunks))) {
            error("cannot write " + options.htmlPath);
            return 1;
        }
    }
    return 0;
}
