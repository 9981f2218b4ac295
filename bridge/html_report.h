/* SPDX-License-Identifier: MIT */
// The HTML report: one self-contained page that shows a text as the user wrote it, cut into
// the module's chunks, with every tag where it stands. It is what an integrator opens to
// see at a glance why a text was cut where it was.
#pragma once

#include <string>
#include <vector>

#include "chunk_text.h"
#include "spoken_reader.h"
#include "ssml_in.h"

struct ReportSource {
    std::string name;                      // the file's name, for the title
    std::string input;                     // the Windows-1252 text the module read
    std::vector<std::string> endReasons;   // why each chunk ended, in chunk order
    const SsmlInput *ssml = nullptr;       // set when the text came from an SSML document
    const std::string *document = nullptr; // the SSML document itself
    std::vector<std::string> warnings;     // what velmora-cli warned about, as it said it (UTF-8)
    // With speech: the WAV file, and where each chunk's audio starts, in seconds.
    const std::string *wav = nullptr;
    std::vector<double> chunkSeconds;
    // How the engine will say each chunk, when asked for (--phonemes).
    std::vector<std::string> phonemes;
    const std::vector<SpokenRewrite> *spoken = nullptr;   // the host's spoken forms in the input, or null
};

// The page, with no reference to anything outside it: styles inline, no fonts, no images;
// with speech, the audio as a data: address and a short inline script for the play
// buttons. Each chunk is a band (class "band", id "chunk-n", data-chunk its number), each
// tag a badge (class "badge", focusable, its details in a child of class "tip" shown on
// focus and hover), the summary's in the band's heading. The page's own words are English
// (lang "en"); the text and what came of it are Spanish (lang "es").
std::string htmlReport(const ReportSource &source, const std::vector<BridgeChunk> &chunks);
