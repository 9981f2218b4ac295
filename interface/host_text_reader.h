/* SPDX-License-Identifier: MIT */
// Pulls the host's text through its input callback (slot 0), straight into the scanner's
// buffer; it keeps no buffer of its own. It drops the old end-of-file byte 0x1A from the
// end of what each read delivers.
#pragma once

#include <cstdint>

#include "scanner/text_source.h"
#include "velmora.h"

class HostTextReader : public TextSource {
public:
    // Stores the callback and the user data and clears the count and the end flag. -3 for
    // a null callback: the reader then reports failed, and calls nothing.
    int32_t attach(uintptr_t user, InputFn callback);

    bool atEnd() const override { return ended_; }
    bool failed() const override { return callback_ == nullptr; }
    bool bad() const override { return failed(); }
    void read(char *buffer, int32_t room) override;
    int32_t count() const override { return count_; }

private:
    InputFn callback_ = nullptr;
    uintptr_t user_ = 0;
    int32_t count_ = 0;
    bool ended_ = false;
};
