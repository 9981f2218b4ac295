// SPDX-License-Identifier: MIT
#include "module_forms.h"

#include <vector>

#include "postproc/code_page_437.h"

namespace {

// The module's own table and rule (postproc/code_page_437.h), byte by byte.
std::string formOf(unsigned char byte, bool inRegion) {
    uint8_t converted = byte < 0x80 ? byte : kCodePage437[byte - 0x80];
    if (inRegion) return std::string(1, char(converted));
    const char *expansion = expansionOf(byte, converted);
    return expansion != nullptr ? std::string(expansion) : std::string(1, char(converted));
}

// Asked for every byte of every chunk: made once, before main.
const std::vector<std::string> kForms = [] {
    std::vector<std::string> forms;
    for (int region = 0; region < 2; ++region)
        for (int b = 0; b < 256; ++b) forms.push_back(formOf(static_cast<unsigned char>(b), region != 0));
    return forms;
}();

}  // namespace

const std::string &moduleForm(unsigned char byte, bool inRegion) { return kForms[(inRegion ? 256 : 0) + byte]; }
