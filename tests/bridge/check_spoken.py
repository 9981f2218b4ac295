#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""check_spoken.py <document.ssml>

The document must be one well-formed SSML document, and espeak-ng (Spanish, SSML mode)
must say in it the words of its text and nothing else: no punctuation mark's name, no
markup. Compares the phonemes espeak-ng gives (-x) for each part of the document (each
sentence or paragraph, spoken as an utterance of its own, as --speak speaks a chunk) with
those it gives for the part's text spoken plainly, pauses and word breaks left out; a <sub> is its alias,
as the engine says it."""
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

path = sys.argv[1]
# Each part goes to espeak-ng as written, its elements without a namespace prefix.
ElementTree.register_namespace("", "http://www.w3.org/2001/10/synthesis")
try:
    root = ElementTree.parse(path).getroot()
except ElementTree.ParseError as error:
    sys.exit("not a well-formed document: %s" % error)
if root.tag != "{http://www.w3.org/2001/10/synthesis}speak":
    sys.exit("the root is %s, not speak" % root.tag)


def phonemes(arguments, data):
    run = subprocess.run(["espeak-ng", "-v", "es", "-q", "-x"] + arguments, input=data.encode(),
                         capture_output=True, check=True)
    # Words, without the pauses (_: _| _!) and the line structure.
    return [w for w in re.split(r"[\s_:|!]+", run.stdout.decode()) if w]


def text_of(element):
    """The words an engine says for the element: its text, with each <sub> its alias."""
    if element.tag == "{http://www.w3.org/2001/10/synthesis}sub":
        return element.get("alias", "")
    return (element.text or "") + "".join(text_of(child) + (child.tail or "") for child in element)


# The whole document, as one, is accepted.
phonemes(["-m"], open(path, encoding="utf-8").read())
words = 0
for number, part in enumerate(root, 1):
    inside = ElementTree.tostring(part, encoding="unicode")
    spoken = phonemes(["-m"], '<speak>%s</speak>' % inside)
    plain = phonemes([], text_of(part))
    words += len(plain)
    # espeak-ng runs the words of an alias together with their neighbours: the phonemes are
    # compared without the blanks between words, which still shows any word said in excess.
    if "".join(spoken) != "".join(plain):
        print("part %d %s: espeak-ng says %s where its text gives %s" % (number, inside, spoken, plain))
        sys.exit(1)
if words == 0:
    sys.exit("the document says nothing")
print("%d parts, %d words, as in their text" % (len(root), words))
