/* SPDX-License-Identifier: MIT */
// SSML in: an SSML 1.1 document becomes the text that the module reads, Windows-1252 with
// the module's control codes at the places of the elements, so that a host living among
// SSML can hand its documents to the module unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A place in the SSML document: byte offset, and line and column counted from 1 (columns in
// characters).
struct SsmlPlace {
    size_t offset = 0;
    int line = 1;
    int column = 1;
};

// Something in the document that the module cannot express, and what was done instead.
struct SsmlWarning {
    SsmlPlace place;
    std::string what;
};

// A stretch of the SSML document, in bytes: [start, end). Four bytes each, as the module's
// positions are: one span is kept for every byte of the text.
struct DocumentSpan {
    uint32_t start = 0;
    uint32_t end = 0;
};

// Voice settings as the module's codes count them: levels 1 to 9, 5 the engine's default.
constexpr int kDefaultLevel = 5;
// The speaker the bridge takes for a document that names none: male voice 1.
constexpr char kDefaultSpeakerLetter = 'M';
constexpr int kDefaultSpeakerNumber = 1;

// A say-as element that a host may read (cardinal, ordinal, date, time, telephone,
// currency): the bytes [start, end) of the module's text made from its content; a blank
// at either edge belongs to the text around it.
struct SayAsSpan {
    size_t start = 0, end = 0;
    std::string interpret;   // interpret-as, as written
    std::string format;      // format, as written (a date's field order, "dmy")
};

struct SsmlInput {
    bool ok = false;                    // false: the document is malformed; nothing else is set
    std::string error;                  // why, when not ok
    SsmlPlace errorPlace;
    std::string text;                   // Windows-1252 with ESC codes and tags, for the module
    std::vector<DocumentSpan> origin;   // for each byte of `text`, the document bytes it stands for
    std::vector<std::string> markNames; // mark number n (from 1) is markNames[n - 1]
    std::vector<SsmlWarning> warnings;
    std::vector<SayAsSpan> sayAs;       // in text order

    // The document bytes that a tag's input span [start, start + length) stands for.
    DocumentSpan documentSpan(int32_t start, int32_t length) const;
};

// Reads an SSML document (UTF-8, as XML says). Malformed XML gives ok false, an error and
// its place, and no text at all: half a document is never spoken.
SsmlInput readSsml(const std::string &document);

// The rate, pitch and volume levels and the values they stand for, shared with SSML out so
// that a document that goes in and comes out keeps its values where the levels can.
int rateLevelOf(double factor);          // factor of the default rate (1.5 for 150 %)
double rateFactorOf(int level);
int pitchLevelOf(double percent);        // change from the default pitch, in percent
double pitchPercentOf(int level);
int volumeLevelOf(double decibels);      // change from the default volume, in dB
double volumeDecibelsOf(int level);

// The forms espeak-ng honours (SSML out's espeak-ng profile), chosen by measuring its
// Spanish voice: for each level the percentage of its rate, of its pitch setting and of its
// volume that is heard as the level's value; and the nearest level to such a percentage.
int espeakRatePercentOf(int level);
int espeakPitchPercentOf(int level);
int espeakVolumePercentOf(int level);
int espeakPitchLevelOf(double percent);
int espeakVolumeLevelOf(double percent);

// A break's length in milliseconds for an SSML strength keyword, or -1 for an unknown one
// (0 for "none").
int breakMillisecondsOf(const std::string &strength);
