#!/bin/sh
# check_spdx.sh [<tree>]: fails, naming them, if any source file of the tree lacks the line
# "SPDX-License-Identifier: MIT" in its first lines; scripts/add_spdx.sh adds it.
exec "$(dirname "$0")/add_spdx.sh" --check "$@"
