/* SPDX-License-Identifier: MIT */
// The module's own conversion from Windows-1252 to code page 437, byte by byte, which the
// bridge needs to see which output bytes stand for which input characters. It is made from
// the module's table itself, not from a copy of it.
#pragma once

#include <string>

// What the module's conversion makes of one Windows-1252 input byte, in code page 437:
// `inRegion` is the form inside alternate and verbatim regions (the table alone), else the
// form with the expansions and blanks ("EUR" for the euro sign, "ss" for the sharp s, a
// space for control bytes and graphics).
const std::string &moduleForm(unsigned char byte, bool inRegion);
