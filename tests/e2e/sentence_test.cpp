// SPDX-License-Identifier: MIT
// Sentence ends as a host sees them in the sentence read mode: each text chunk's summary
// covers the input of its sentence, so cutting the host's text at those spans gives the
// sentences back. Windows-1252: \xE9 é, \xC9 É, \xC1 Á, \xED í, \xF3 ó, \xFA ú, \xBF ¿, \xA1 ¡,
// \x85 the ellipsis, \x96 en dash, \x97 em dash.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace {

std::string trimmed(const std::string &text) {
    const char *blanks = " \t\r\n\xA0";
    size_t from = text.find_first_not_of(blanks), to = text.find_last_not_of(blanks);
    return from == std::string::npos ? "" : text.substr(from, to - from + 1);
}

// The sentences of `text`, joined by " | ".
std::string sentencesOf(const std::string &text) {
    FakeHost host;
    int32_t handle = host.open();
    host.feed(text);
    std::string out;
    for (const Message &message : collectMessages(host, handle)) {
        if (message.result != VM_OK || message.tags.empty() || message.tags[0].type != VM_TAG_SUMMARY) continue;
        const TagNode &summary = message.tags[0];
        const std::string sentence = trimmed(text.substr(size_t(summary.inStart), size_t(summary.inLength)));
        if (!sentence.empty()) out += (out.empty() ? "" : " | ") + sentence;
    }
    stdClose(handle);
    EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
    return out;
}

struct Split {
    const char *text;
    const char *sentences;
};

void PrintTo(const Split &split, std::ostream *out) { *out << escapeBytes(split.text); }

class SentenceEnds : public testing::TestWithParam<Split> {};

TEST_P(SentenceEnds, CutTheTextWhereASpanishReaderWould) {
    EXPECT_EQ(escapeBytes(sentencesOf(GetParam().text)), escapeBytes(GetParam().sentences));
}

// The abbreviation key starts where the word does.
INSTANTIATE_TEST_SUITE_P(AbbreviationKey, SentenceEnds, testing::Values(
    Split{"No se canse de \xE9l. Puesto que sabe.", "No se canse de \xE9l. | Puesto que sabe."},
    Split{"Hable con \xE9sta. Luego, con aqu\xE9lla.", "Hable con \xE9sta. | Luego, con aqu\xE9lla."},
    Split{"Lo firma \xC1. L\xF3pez.", "Lo firma \xC1. L\xF3pez."},
    Split{"\x97Sr. Ruiz, pase. \x97Gracias.", "\x97Sr. Ruiz, pase. | \x97Gracias."}));

// Dashes of dialogue and attributions.
INSTANTIATE_TEST_SUITE_P(Dash, SentenceEnds, testing::Values(
    Split{"La respuesta ser\xE1 equivocada.\n--- Isaac Asimov",
          "La respuesta ser\xE1 equivocada. | --- Isaac Asimov"},
    Split{"- \xBF" "C\xF3mo te llamas?\n- Mar\xED" "a.", "- \xBF" "C\xF3mo te llamas? | - Mar\xED" "a."},
    Split{"\x97\xBFVienes? \x97pregunt\xF3 \xE9l\x97. No s\xE9.",
          "\x97\xBFVienes? \x97pregunt\xF3 \xE9l\x97. | No s\xE9."}));

// The ellipsis character and an opening bracket.
INSTANTIATE_TEST_SUITE_P(EllipsisAndBracket, SentenceEnds, testing::Values(
    Split{"Pues\x85 No s\xE9.", "Pues\x85 | No s\xE9."},
    Split{"Pues\x85 no s\xE9.", "Pues\x85 no s\xE9."},
    Split{"Termina aqu\xED. (Aseg\xFArese de guardar.)", "Termina aqu\xED. | (Aseg\xFArese de guardar.)"},
    Split{"Termina aqu\xED. (v\xE9" "ase abajo).", "Termina aqu\xED. (v\xE9" "ase abajo)."}));

// What the abbreviation list decides.
INSTANTIATE_TEST_SUITE_P(Lexicon, SentenceEnds, testing::Values(
    Split{"Espere 60 s. Si no arranca, pulse otra vez.", "Espere 60 s. | Si no arranca, pulse otra vez."},
    Split{"La torre es del s. XIX. La iglesia es m\xE1s antigua.",
          "La torre es del s. XIX. | La iglesia es m\xE1s antigua."},
    Split{"Trajo papel, tinta, etc. Luego se fue.", "Trajo papel, tinta, etc. | Luego se fue."},
    Split{"Naci\xF3 en el 63 a. C. Su padre era rico.", "Naci\xF3 en el 63 a. C. | Su padre era rico."},
    Split{"Vive en EE. UU. desde 2001.", "Vive en EE. UU. desde 2001."},
    Split{"Lo firma el Dr. J. R. Ruiz, de la Cdad. de M\xE9xico.",
          "Lo firma el Dr. J. R. Ruiz, de la Cdad. de M\xE9xico."}));

// Laid-out text: lists, labels, headings, attributions set off by TABs, company forms.
INSTANTIATE_TEST_SUITE_P(Layout, SentenceEnds, testing::Values(
    // A list number first on its line, after a bullet or a label, ends nothing.
    Split{"\x95 1. Busca ayuda.\n\x95 2. Come bien.", "\x95 1. Busca ayuda. | \x95 2. Come bien."},
    Split{"Art. 1. La asociaci\xF3n se llama Camino.", "Art. 1. La asociaci\xF3n se llama Camino."},
    Split{"Vinieron 3. Luego 12.", "Vinieron 3. | Luego 12."},
    // A line end before a bullet, a dash item, a list number or a lettered item.
    Split{"Lista\n\x95 Pan\n\x95 Leche", "Lista | \x95 Pan | \x95 Leche"},
    Split{"Pasos:\n1. Apague\n2. Espere", "Pasos: | 1. Apague | 2. Espere"},
    Split{"Tiene derecho a:\na) Votar.\nb) Hablar.", "Tiene derecho a: | a) Votar. | b) Hablar."},
    Split{"Requisitos\n\x96 Ser mayor\n\x96 Pagar", "Requisitos | \x96 Ser mayor | \x96 Pagar"},
    Split{"fue de\n120. Luego", "fue de\n120. | Luego"},
    Split{"Si es posible averiguar uno o los dos niveles de ejecuci\xF3n, se devuelve\n0. En otro caso, 1.",
          "Si es posible averiguar uno o los dos niveles de ejecuci\xF3n, se devuelve\n0. | En otro caso, 1."},
    Split{"una regla\n* ^Subject: hola", "una regla\n* ^Subject: hola"},
    Split{"una regla\n* Otra m\xE1s", "una regla | * Otra m\xE1s"},
    // After a bulleted line, unless a small letter goes on with the item.
    Split{"\x95 Lleve el carnet\ny el seguro.\n\x95 Salga", "\x95 Lleve el carnet\ny el seguro. | \x95 Salga"},
    Split{"\x95 Pan\nAl final, caf\xE9.", "\x95 Pan | Al final, caf\xE9."},
    // A short line without a final mark: a heading, a letterhead, a headline.
    Split{"AVISO\nMa\xF1" "ana no hay agua.", "AVISO | Ma\xF1" "ana no hay agua."},
    Split{"Plaza Mayor, 9\n42002 Soria", "Plaza Mayor, 9 | 42002 Soria"},
    Split{"Vivo en\nMadrid.", "Vivo en\nMadrid."},
    Split{"La reuni\xF3n\nse aplaz\xF3.", "La reuni\xF3n\nse aplaz\xF3."},
    Split{"Fin.\nNunca volvieron\nSeguimos.", "Fin. | Nunca volvieron | Seguimos."},
    Split{"Atentamente,\nLuis", "Atentamente, | Luis"},
    // A heading in capitals ends before whatever follows; the terms of a list of
    // definitions, set in or written as code or options, and a lone bullet or number are
    // no headings.
    Split{"NOMBRE\n       cat - concatena ficheros", "NOMBRE | cat - concatena ficheros"},
    Split{"Fin.\n       TMPDIR\n              Directorio temporal.", "Fin. | TMPDIR\n              Directorio temporal."},
    Split{"Fin.\n-v, --verbose\nMuestra todo.", "Fin. | -v, --verbose\nMuestra todo."},
    Split{"Fin.\nGREP_COLORS\nControla el color.", "Fin. | GREP_COLORS\nControla el color."},
    Split{"Fin.\n\n0\nLa unidad informa.", "Fin. | 0\nLa unidad informa."},
    Split{"Fin.\n2.\nSi el programa falla.", "Fin. | 2.\nSi el programa falla."},
    Split{"Lista\n\x95 1.\nBusca ayuda.", "Lista | \x95 1.\nBusca ayuda."},
    Split{"Art\xED" "culo 1.\n1. Espa\xF1" "a es un Estado.", "Art\xED" "culo 1. | 1. Espa\xF1" "a es un Estado."},
    // A TAB is a blank after a mark.
    Split{"No hay nada m\xE1s.\n\t\t-- \xC9mile Chartier", "No hay nada m\xE1s. | -- \xC9mile Chartier"},
    // A colon before a digit ends a sentence only at a line end.
    Split{"Pin-Priority: 1001", "Pin-Priority: 1001"},
    Split{"Valores:\n0 apaga", "Valores: | 0 apaga"},
    // Company forms end their sentence after a name, and abbreviate before one.
    Split{"Es de P\xE9rez y C\xED" "a. Abre a las ocho.", "Es de P\xE9rez y C\xED" "a. | Abre a las ocho."},
    Split{"Lo hace Garc\xED" "a Hnos. Reparten hoy.", "Lo hace Garc\xED" "a Hnos. | Reparten hoy."},
    Split{"La C\xED" "a. Telef\xF3nica lleg\xF3.", "La C\xED" "a. Telef\xF3nica lleg\xF3."},
    Split{"La empresa Hnos. Ruiz gan\xF3.", "La empresa Hnos. Ruiz gan\xF3."}));

}  // namespace
