/* SPDX-License-Identifier: MIT */
// The spell pass with its character-name look-up passed in, so that tests can give it
// names of any length and count its calls; expandSpellRegions uses findCharacterName.
#pragma once

#include <cstdint>

#include "lexicon/lexicon.h"
#include "postproc/postproc.h"

using CharacterNameLookup = int (*)(LexiconWorkArea &work, int16_t &first, int16_t &last);

// The look-up's text area: the key goes in, the name comes out over it.
constexpr uint32_t kSpellWorkAreaSize = 1024;

int32_t expandSpellRegionsWith(PendingBlock &block, const HostResources &res, CharacterNameLookup lookup);
