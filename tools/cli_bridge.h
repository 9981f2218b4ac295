/* SPDX-License-Identifier: MIT */
// What velmora-cli does through the bridge: SSML in and out, speech and the HTML report. Native builds only:
// the bridge's libraries do not exist for Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli_format.h"
#include "cli_options.h"
#include "spoken_reader.h"
#include "ssml_in.h"

// An SSML document and the module's text made from it.
struct SsmlSource {
    std::string name;
    std::string document;
    SsmlInput input;
};

// Reads the SSML document `document` into `source`, and gives for every byte of the module's
// text and its end the document offset it came from. False after the error has been
// reported: then nothing is to be spoken. Warnings and the bookmark names go to standard
// error.
bool loadSsml(const std::string &name, const std::string &document, SsmlSource &source,
              std::vector<uint32_t> &offsets);

// With --phonemes, sets `annotate` to what prints each chunk's phonemes right after its
// message. False after the error has been reported (espeak-ng cannot start).
bool phonemeNotes(const CliOptions &options, const std::string &text,
                  std::function<std::string(const ReceivedMessage &)> &annotate);

// Whether the messages are to be kept for the bridge once the text has been run.
bool bridgeCollects(const CliOptions &options);

// What the bridge does once the text has been run: SSML per chunk on standard output, the
// speech file and the page. `source` is null unless the text came from SSML; `name` is the
// text's name for the page, which also lists the run's `warnings`. Returns the exit code.
// `spoken` holds the spoken forms applied to the text, or is null.
int finishBridge(const CliOptions &options, const SsmlSource *source, const std::string &text,
                 const std::string &name, const std::vector<ReceivedMessage> &messages,
                 const std::vector<std::string> &warnings, const std::vector<SpokenRewrite> *spoken = nullptr);

// The document's say-as elements that the spoken forms read, as hints on the module's text.
std::vector<SpokenHint> sayAsHints(const SsmlSource &source);
