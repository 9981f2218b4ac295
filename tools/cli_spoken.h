/* SPDX-License-Identifier: MIT */
// velmora-cli's use of the spoken forms: when they apply, and which rewritten words a chunk
// holds, for the messages.
#pragma once

#include <cstdint>
#include <vector>

#include "cli_format.h"
#include "cli_options.h"
#include "spoken_reader.h"

// --spoken, or SSML out, speech or the page without --no-spoken.
bool spokenFormsWanted(const CliOptions &options);

// The rewrites whose spoken form starts inside the input span [inStart, inStart + inLength),
// with their file spans from `fileOffsets` (the input's byte offsets in the file, or null).
std::vector<SpokenWord> spokenWordsIn(const std::vector<SpokenRewrite> &rewrites, int32_t inStart, int32_t inLength,
                                      const std::vector<uint32_t> *fileOffsets);
