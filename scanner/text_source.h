/* SPDX-License-Identifier: MIT */
// What the scanner reads from: the instance's HostTextReader, or a test's stand-in. The
// operations are those of an input stream, so the scanner's input hook reads like one.
#pragma once

#include <cstdint>

class TextSource {
public:
    virtual ~TextSource() = default;
    virtual bool atEnd() const = 0;                          // the text has ended
    virtual bool failed() const = 0;                         // there is nothing to read from
    virtual bool bad() const = 0;
    // Delivers 0..room bytes into a room that the scanner hands over all zero; whatever
    // it leaves there beyond the count must be zero too.
    virtual void read(char *buffer, int32_t room) = 0;
    virtual int32_t count() const = 0;                       // bytes the last read delivered
};
