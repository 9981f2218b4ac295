/* SPDX-License-Identifier: MIT */
// The fast paths decide the common cases (plain words and blanks in the scanner, chunks
// without work in the output stages) without the general code, and must give exactly what
// it gives: the same bytes and the same host calls. The switch is for the tests that
// compare the two; nothing in the module turns the fast paths off.
#pragma once

namespace fast_paths {
inline bool enabled = true;
}  // namespace fast_paths

inline bool fastPathsEnabled() { return fast_paths::enabled; }
inline void setFastPathsEnabled(bool on) { fast_paths::enabled = on; }
