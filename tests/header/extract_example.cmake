# SPDX-License-Identifier: MIT
# cmake -DIN=<guide> -DOUT=<file> -P extract_example.cmake: writes the fenced block that
# follows the guide's "the host example" comment, so the tests compile the text a reader
# copies, not a copy of it that could drift.
file(READ ${IN} guide)
string(FIND "${guide}" "<!-- the host example:" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${IN} has no host example comment")
endif()
string(SUBSTRING "${guide}" ${start} -1 guide)
string(FIND "${guide}" "```c\n" open)
string(FIND "${guide}" "\n```\n" close)
if(open EQUAL -1 OR close LESS open)
  message(FATAL_ERROR "${IN}: no ```c block after the host example comment")
endif()
math(EXPR first "${open} + 5")
math(EXPR length "${close} + 1 - ${first}")
string(SUBSTRING "${guide}" ${first} ${length} example)
file(WRITE ${OUT}.new "${example}")
# Unchanged text keeps its time stamp, so the programs are not rebuilt for nothing.
configure_file(${OUT}.new ${OUT} COPYONLY)
