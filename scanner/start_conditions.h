/* SPDX-License-Identifier: MIT */
// The scanner's start conditions by number. The rule file declares them in this order, so
// flex gives them these numbers (the rule file checks it); code computes with them.
#pragma once

enum StartCondition : int {
    kInitial = 0,           // running text; read modes spell, word, sentence
    kAltMode = 1,           // alternate text mode (ESC /)
    kTermMode = 2,          // running text, terminator read mode
    kAltTermMode = 3,       // alternate text mode, terminator read mode
    kAfterTerm = 4,         // after a terminator mark in INITIAL
    kAfterTermGap = 5,      // ... and a line end or blanks
    kAltAfterTerm = 6,      // after a terminator mark in ALTMODE
    kAltAfterTermGap = 7,   // ... and blanks
    kEscCode = 8,           // one-letter code after ESC
    kEscTag = 9,            // name=value tag after ESC backslash
    kTagRest = 10,          // rest of a tag, up to its closing backslash
    kSkipToPlus = 11,       // verbatim region up to ESC /+
    kSkipToTilde = 12,      // verbatim region up to ESC /~
};

// The base conditions 0 to 3: bit 1 is the terminator read mode, bit 0 the alternate mode.
inline bool isAfterTerm(int condition) { return condition >= kAfterTerm && condition <= kAltAfterTermGap; }
inline bool isAlternateBase(int base) { return (base & 1) != 0; }
