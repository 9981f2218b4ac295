/* SPDX-License-Identifier: MIT */
// The host's spoken forms in SSML out: each rewritten word as <sub alias="página">pág.</sub>,
// so that the engine says the spoken form and the document still shows what was written.
#pragma once

#include <string>
#include <vector>

#include "chunk_text.h"
#include "spoken_reader.h"

// The bytes [from, to) of a decoded chunk as document content, every rewrite that lies
// whole inside them as a <sub> element. `rewrites` are in the module's input, in order.
std::string withSpokenAliases(const DecodedChunk &decoded, size_t from, size_t to,
                              const std::vector<SpokenRewrite> &rewrites);
