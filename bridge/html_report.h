/* SPDX-License-Identifier: MIT */
// The HTML report: one self-contained page that shows a text as the user wrote it, cut into
// the module's chunks, with every tag where it stands. It is what an integrator opens to
// see at a glance why a text was cut where it was.
#pragma once

#include <string>
#include <vector>

#include "chunk_text.h"
#include "ssml_in.h"

struct ReportSource {
    std::string name;                      // the file's name, for the title
    std::string input;                     // the Windows-1252 text the module read
    std::vector<std::string> endReasons;   // why each chunk ended, in chunk order
    const SsmlInput *ssml = nullptr;       // set when the text came from an SSML document
    const std::string *document = nullptr; // the SSML document itself
};

// The page, with no reference to anything outside it: styles inline, no scripts, no fonts,
// no images. Each chunk is a band (class "band", data-chunk its number), each tag a badge
// (class "badge"), the summary's in the band's heading.
std::string htmlReport(const ReportSource &source, const std::vector<BridgeChunk> &chunks);
