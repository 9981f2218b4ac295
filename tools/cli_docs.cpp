// SPDX-License-Identifier: MIT
// velmora_cli_docs man <velmora-cli.1> <version> [<date> <bug reports>] |
//                  completion <velmora-cli.bash>:
// writes velmora-cli's manual page or its bash completion from the option table, at build
// time.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli_options.h"

int main(int argc, char **argv) {
    std::string text;
    if ((argc == 4 || argc == 6) && std::strcmp(argv[1], "man") == 0) {
        text = argc == 6 ? manPage(argv[3], argv[4], argv[5]) : manPage(argv[3]);
    } else if (argc == 3 && std::strcmp(argv[1], "completion") == 0) {
        text = bashCompletion();
    } else {
        std::fprintf(stderr, "usage: velmora_cli_docs man <file> <version> [<date> <bug reports>] | completion <file>\n");
        return 2;
    }
    FILE *out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
