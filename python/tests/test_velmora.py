# SPDX-License-Identifier: MIT
"""The installed velmora package against the real library.

The expected chunks and tags come from the integration guide and the control-code page;
the last test holds every field of every chunk to velmora-cli --json for the same text,
a host written apart from this one. VELMORA_CLI names velmora-cli for it and
VELMORA_EXPECTED_VERSION the build's version; the library comes from VELMORA_LIBRARY or
wherever the package finds one.
"""

import json
import os
import subprocess
import tempfile
import unittest

import velmora

GUIDE_TEXT = "Hola, Sr. Pérez. ¿Qué tal?"


class Package(unittest.TestCase):
    def test_version_is_the_builds(self):
        self.assertEqual(velmora.__version__, os.environ["VELMORA_EXPECTED_VERSION"])

    def test_installed_with_its_type_information(self):
        self.assertTrue(os.path.exists(os.path.join(os.path.dirname(velmora.__file__), "py.typed")))
        self.assertIn("Chunk", velmora.__all__)
        self.assertTrue(velmora.Module.__doc__ and velmora.Module.chunks.__doc__)


class Chunks(unittest.TestCase):
    def setUp(self):
        self.module = velmora.Module()
        self.addCleanup(self.module.close)

    def test_the_guides_text_in_two_sentences(self):
        # "Sr." is an abbreviation: no sentence end after it.
        chunks = list(self.module.chunks(GUIDE_TEXT))
        self.assertEqual([c.text for c in chunks], ["Hola, Sr. Pérez.", "¿Qué tal?"])
        self.assertEqual([c.end for c in chunks], ["sentence", "end-of-text"])
        self.assertEqual([c.raw for c in chunks], [b"Hola, Sr. P\x82rez.", b"\xa8Qu\x82 tal?"])  # code page 437
        for chunk in chunks:
            self.assertEqual(len(chunk.attributes), len(chunk.raw))
            self.assertEqual(chunk.tags[0].name, "summary")
            self.assertEqual(chunk.tags[0].value, 0x00000101)    # a text chunk, detail 1, no speaker
            self.assertEqual(chunk.tags[0].meaning, {"type": "summary", "kind": "text"})
            self.assertEqual(chunk.read_mode, "sentence")
        self.assertEqual((chunks[1].start, GUIDE_TEXT[chunks[1].start:][:9]), (17, "¿Qué tal?"))

    def test_codes_become_decoded_tags(self):
        # Rate 7 is a prosody tag of value (0x30 + 7) << 16 | 4; a speaker code F3 gives the
        # summary 0x03020101; ESC H500 is a pause of 500; ESC N42 bookmark 42.
        cases = [
            ("\x1bR7Hola.", 16, (0x37 << 16) | 4, {"type": "prosody", "kind": "rate", "level": 7}),
            ("\x1b\\Vol=8\\Hola.", 16, (8 << 16) | 1, {"type": "prosody", "kind": "volume", "level": 8}),
            ("\x1bSF3Hola.", 1, 0x03020101, {"type": "summary", "kind": "text", "speaker": "F3"}),
            ("Una\x1bH500 pausa.", 32, 500, {"type": "pause", "length": 500}),
            ("Un\x1bN42 marcador.", 8, 42, {"type": "bookmark", "number": 42}),
        ]
        for text, kind, value, meaning in cases:
            with self.subTest(text=text):
                tags = [tag for chunk in self.module.chunks(text) for tag in chunk.tags if tag.type == kind]
                self.assertIn((value, meaning), [(tag.value, tag.meaning) for tag in tags])

    def test_read_modes_and_mask(self):
        with velmora.Module(read_mode="word") as words:
            chunks = list(words.chunks("Hola mundo."))
        # A chunk keeps the blanks before its word.
        self.assertEqual([(c.text, c.end) for c in chunks], [("Hola", "read-mode"), (" mundo.", "end-of-text")])
        # The word-run tag (2) is held back by the default mask and delivered with 0xFFFF.
        with velmora.Module(mask=0xFFFF) as everything:
            names = {tag.name for chunk in everything.chunks("Hola mundo.") for tag in chunk.tags}
        self.assertIn("word-run", names)
        self.assertNotIn("word-run", {tag.name for c in self.module.chunks("Hola mundo.") for tag in c.tags})

    def test_sentences(self):
        text = "Vino el Sr. López.\n\nSe fue a las 9:30 h, etc. Y volvió. "
        self.assertEqual(self.module.sentences(text), ["Vino el Sr. López.", "Se fue a las 9:30 h, etc.", "Y volvió."])
        self.assertEqual(self.module.sentences(GUIDE_TEXT), ["Hola, Sr. Pérez.", "¿Qué tal?"])
        self.assertEqual(self.module.sentences(""), [])
        # A heading without a final mark ends at its line end, as the module cuts it.
        self.assertEqual(self.module.sentences("AVISO\nEl Sr. López vino."), ["AVISO", "El Sr. López vino."])
        self.assertEqual([c.end for c in self.module.chunks("AVISO\nEl Sr. López vino.")], ["line-end", "end-of-text"])

    def test_lookup_rewrites_words(self):
        asked = []

        def lookup(word):
            asked.append(word)
            return {"hola": "adiós"}.get(word)

        with velmora.Module(lookup=lookup) as module:
            self.assertEqual([c.text for c in module.chunks("Hola. Casa.")], ["adiós.", "Casa."])
        self.assertIn("Hola.", asked)   # asked first as written

    def test_a_failing_lookup_raises_and_the_module_goes_on(self):
        def lookup(word):
            raise KeyError(word)

        with velmora.Module(lookup=lookup) as module:
            with self.assertRaises(KeyError):
                list(module.chunks("Hola."))
            module._lookup = None
            self.assertEqual([c.text for c in module.chunks("Otra vez.")], ["Otra vez."])

    def test_a_text_left_half_read_does_not_leak_into_the_next(self):
        first = self.module.chunks("Uno. Dos. Tres.")
        self.assertEqual(next(first).text, "Uno.")
        first.close()
        self.assertEqual([c.text for c in self.module.chunks("Cuatro.")], ["Cuatro."])

    def test_errors_carry_the_result_code(self):
        with self.assertRaises(ValueError):
            velmora.Module(read_mode="paragraph")
        with self.assertRaises(velmora.LibraryNotFoundError):
            velmora.Module(library="/nonexistent/libvelmora.so.2")
        with self.assertRaises(UnicodeEncodeError):
            list(self.module.chunks("→"))
        closed = velmora.Module()
        closed.close()
        with self.assertRaises(velmora.VelmoraError) as raised:
            list(closed.chunks("Hola."))
        self.assertEqual(raised.exception.code, velmora.VM_BAD_HANDLE)
        with self.assertRaises(velmora.VelmoraError) as raised:
            self.module._command("set", "readmode", "paragraph")
        self.assertEqual(raised.exception.code, velmora.VM_INVALID)

    def test_the_banner(self):
        self.assertTrue(self.module.banner.startswith("VELMORA (Spa ESP) V2.01.05\n"))


class SameAsTheCommandLine(unittest.TestCase):
    """Every chunk of the bundled sample, in each read mode, as velmora-cli --json sees it."""

    def test_the_sample_in_every_read_mode(self):
        cli = os.environ.get("VELMORA_CLI")
        if not cli:
            self.skipTest("VELMORA_CLI is not set")
        sample = subprocess.run([cli, "--sample", "--print-input"], check=True, capture_output=True).stdout
        with tempfile.NamedTemporaryFile(suffix=".txt") as file:
            file.write(sample)
            file.flush()
            for mode in velmora._module.READ_MODES:
                with self.subTest(read_mode=mode):
                    lines = subprocess.run([cli, "--json", "--encoding", "cp1252", "--read-mode", mode,
                                            "--mask", "65535", file.name], check=True, capture_output=True).stdout
                    expected = [json.loads(line) for line in lines.decode("utf-8").splitlines()]
                    expected = [m for m in expected if m.get("result") == 0]
                    with velmora.Module(read_mode=mode, mask=0xFFFF) as module:
                        got = list(module.chunks(sample))
                    self.assertGreater(len(expected), 3)
                    self.assertEqual(len(got), len(expected))
                    for chunk, message in zip(got, expected):
                        self.assertEqual(chunk.raw.hex(), message["hex"])
                        self.assertEqual(chunk.text, message["text"])
                        self.assertEqual(chunk.end, message["end"])
                        self.assertEqual(chunk.read_mode, message["readMode"])
                        self.assertEqual([[i, b] for i, b in enumerate(chunk.attributes) if b],
                                         message["attributes"])
                        self.assertEqual([(t.type, t.name, t.in_start, t.in_length, t.out_start, t.out_length,
                                           t.value, t.meaning) for t in chunk.tags],
                                         [(t["type"], t["name"], t["inStart"], t["inLength"], t["outStart"],
                                           t["outLength"], t["value"], t["meaning"]) for t in message["tags"]])


if __name__ == "__main__":
    unittest.main()
