// SPDX-License-Identifier: MIT
// The spoken forms the host applies before the module reads the text: what each category
// becomes, where the text is left alone, and that every byte keeps its place in the file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_text.h"
#include "code_pages.h"
#include "spoken_reader.h"

namespace {

std::string windows1252(const std::string &utf8) {
    std::string out;
    std::vector<TextProblem> problems;
    EXPECT_TRUE(toWindows1252(utf8, InputEncoding::Utf8, out, problems)) << utf8;
    return out;
}

std::string spoken(const std::string &utf8, const std::vector<SpokenHint> &hints = {}) {
    return utf8FromWindows1252(applySpokenForms(windows1252(utf8), nullptr, hints).text);
}

struct Case {
    const char *written;
    const char *said;
};

class SpokenForms : public testing::TestWithParam<Case> {};

TEST_P(SpokenForms, SayWhatASpanishReaderSays) { EXPECT_EQ(spoken(GetParam().written), GetParam().said); }

INSTANTIATE_TEST_SUITE_P(Categories, SpokenForms, testing::Values(
    // Abbreviations: the point goes, unless it can end the sentence.
    Case{"la pág. 12", "la página 12"}, Case{"El Sr. García", "El señor García"},
    Case{"PÁG. 3", "página 3"}, Case{"en EE. UU. y en EE.UU.", "en Estados Unidos y en Estados Unidos."},
    Case{"pan, leche, etc. Luego", "pan, leche, etcétera. Luego"}, Case{"etc. y más", "etcétera y más"},
    Case{"(p. ej., tres)", "(por ejemplo, tres)"},
    Case{"la cifra máx. y el valor mín.", "la cifra máxima y el valor mínimo"}, Case{"el día máx.", "el día máximo"}, Case{"Excma. Sra.", "excelentísima señora"},
    Case{"n.º 5", "número 5"}, Case{"Nº 5", "número 5"}, Case{"C/ Mayor", "calle Mayor"}, Case{"S. A.", "sociedad anónima."},
    // Several readings stay as written; so do words that are not in the list.
    Case{"ed. 2", "ed. 2"}, Case{"J. R. Pérez", "J. R. Pérez"}, Case{"casa.", "casa."},
    // Symbols on their own.
    Case{"A & B", "A y B"}, Case{"2 + 2 = 4", "2 más 2 igual a 4"}, Case{"§ 3", "párrafo 3"},
    // Units agree with the number.
    Case{"1 kg", "un kilo"}, Case{"3 kg", "tres kilos"}, Case{"1 h", "una hora"}, Case{"21 h", "veintiuna horas"},
    Case{"1,5 km", "uno coma cinco kilómetros"}, Case{"100 km/h", "cien kilómetros por hora"},
    Case{"200 t", "doscientas toneladas"}, Case{"20 °C", "veinte grados centígrados"}, Case{"3 m.", "tres metros."},
    // Ordinals.
    Case{"el 1.º", "el primero"}, Case{"la 2.ª", "la segunda"}, Case{"el 3.er piso", "el tercer piso"},
    Case{"la 21.ª", "la vigésima primera"}, Case{"el 13.º", "el decimotercero"}, Case{"18.º", "decimoctavo"},
    // Roman numerals after the words that count with them, and nowhere else.
    Case{"Felipe II", "Felipe segundo"}, Case{"siglo XIX", "siglo diecinueve"}, Case{"s. XXI", "siglo veintiuno"},
    Case{"Alfonso XIII", "Alfonso trece"}, Case{"Isabel II", "Isabel segunda"}, Case{"vitamina C", "vitamina C"},
    Case{"Yo, Felipe, IV", "Yo, Felipe, IV"}, Case{"siglos XV y XVI", "siglos quince y dieciséis"},
    Case{"Carlos I y V", "Carlos primero y quinto"}, Case{"siglo XX y Y", "siglo veinte y Y"},
    // Times.
    Case{"a las 9:30", "a las nueve y media"}, Case{"a las 10.30 h.", "a las diez y media."},
    Case{"14 h", "catorce horas"}, Case{"9 a. m.", "nueve de la mañana"}, Case{"a las 21:05", "a las veintiuna y cinco"},
    Case{"a las 8:00 en punto", "a las ocho en punto"}, Case{"18.00 h", "dieciocho horas"}, Case{"7:15 p. m. y", "siete y cuarto de la tarde y"},
    // Dates.
    Case{"3/2/1990", "tres de febrero de mil novecientos noventa"}, Case{"15 de feb. de 2021", "quince de febrero de dos mil veintiuno"},
    Case{"el 3 de agosto de 1990 y", "el tres de agosto de mil novecientos noventa y"}, Case{"el 3 de agosto", "el 3 de agosto"},
    Case{"en el 753 a. C. y", "en el setecientos cincuenta y tres antes de Cristo y"},
    Case{"1-12-2024", "uno de diciembre de dos mil veinticuatro"}, Case{"31/13/2020", "31/13/2020"},
    // Thousands and decimals; plain numbers stay for the engine.
    Case{"2.300", "dos mil trescientos"}, Case{"1,5", "uno coma cinco"}, Case{"3,05", "tres coma cero cinco"},
    Case{"1.000.000", "un millón"},
    Case{"1.250 entradas", "mil doscientas cincuenta entradas"}, Case{"2.300 días", "dos mil trescientos días"},
    Case{"21.000 personas", "veintiuna mil personas"}, Case{"12", "12"}, Case{"10.30", "10.30"},
    // Percentages and fractions.
    Case{"25 %", "veinticinco por ciento"}, Case{"7,5%", "siete coma cinco por ciento"},
    Case{"1/2", "un medio"}, Case{"3/4", "tres cuartos"}, Case{"1/12", "un doceavo"},
    Case{"1/2 taza", "media taza"}, Case{"1/2 kilo", "medio kilo"}, Case{"3/4 partes", "tres cuartas partes"},
    Case{"1/4 de hora", "un cuarto de hora"},
    // Amounts.
    Case{"1,50 €", "uno con cincuenta euros"}, Case{"25 EUR", "veinticinco euros"}, Case{"1 €", "un euro"},
    Case{"21 €", "veintiún euros"}, Case{"$10", "diez dólares"}, Case{"2 £", "dos libras"},
    Case{"1.000.000 €", "un millón de euros"},
    // Telephone numbers in groups.
    Case{"912 345 678", "novecientos doce, trescientos cuarenta y cinco, seiscientos setenta y ocho"},
    Case{"+34 91 234 56 78", "más treinta y cuatro, noventa y uno, doscientos treinta y cuatro, cincuenta y seis, "
                             "setenta y ocho"},
    // Control codes and verbatim regions are never read.
    Case{"<\x1BH500 h", "<\x1BH500 h"}, Case{"\x1B/+pág. 12\x1B/+", "\x1B/+pág. 12\x1B/+"},
    // A tag is read as the module reads it: one left unclosed ends at its line end, and the
    // text after it is read again.
    Case{"\x1B\\Pau=5 sin cerrar\nla pág. 12", "\x1B\\Pau=5 sin cerrar\nla página 12"},
    Case{"\x1B\\Rate=5\\pág. 12", "\x1B\\Rate=5\\página 12"}));

TEST(SpokenForms, NumberWordsAgree) {
    EXPECT_EQ(utf8FromWindows1252(cardinalWords(21, NumberForm::Masculine)), "veintiún");
    EXPECT_EQ(cardinalWords(31, NumberForm::Feminine), "treinta y una");
    EXPECT_EQ(cardinalWords(1990), "mil novecientos noventa");
    EXPECT_EQ(cardinalWords(101), "ciento uno");
    EXPECT_EQ(cardinalWords(500, NumberForm::Feminine), "quinientas");
    EXPECT_EQ(utf8FromWindows1252(cardinalWords(21000, NumberForm::Masculine)), "veintiún mil");
    EXPECT_EQ(ordinalWords(3, false, true), "tercer");
    EXPECT_EQ(ordinalWords(101, false), "");
}

TEST(SpokenForms, EveryByteKeepsItsPlaceInTheFile) {
    // "la pág. 3": the file holds the text after a 2-byte prefix.
    std::string text = windows1252("la pág. 3");
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i <= text.size(); ++i) offsets.push_back(uint32_t(i + 2));
    SpokenText out = applySpokenForms(text, &offsets);
    ASSERT_EQ(out.rewrites.size(), 1u);
    const SpokenRewrite &rewrite = out.rewrites[0];
    EXPECT_EQ(rewrite.written, windows1252("pág."));
    EXPECT_EQ(rewrite.spoken, windows1252("página"));
    EXPECT_EQ(rewrite.start, 3u);
    EXPECT_EQ(rewrite.writtenStart, 3u);
    EXPECT_EQ(rewrite.writtenLength, 4u);
    ASSERT_EQ(out.offsets.size(), out.text.size() + 1);
    EXPECT_EQ(out.offsets[3], 5u);                          // the spoken form starts where "pág." did
    EXPECT_EQ(out.offsets[3 + rewrite.length], 9u);        // and what follows keeps its place
    EXPECT_EQ(out.offsets.back(), uint32_t(text.size() + 2));
}

struct Hinted {
    const char *content;
    SayAs kind;
    const char *format;
    const char *said;
};

class SayAsHints : public testing::TestWithParam<Hinted> {};

TEST_P(SayAsHints, ReadTheStretchAsAsked) {
    std::string text = windows1252(std::string("x ") + GetParam().content + " y");
    SpokenHint hint;
    hint.start = 2;
    hint.end = text.size() - 2;
    hint.kind = GetParam().kind;
    hint.format = GetParam().format;
    EXPECT_EQ(spoken(utf8FromWindows1252(text), {hint}), std::string("x ") + GetParam().said + " y");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SayAsHints, testing::Values(
    Hinted{"12", SayAs::Cardinal, "", "doce"}, Hinted{"3", SayAs::Ordinal, "", "tercero"},
    Hinted{"ONU", SayAs::Characters, "", "O N U"}, Hinted{"2/3/2020", SayAs::Date, "mdy", "tres de febrero de dos mil veinte"},
    Hinted{"2020-03-02", SayAs::Date, "ymd", "dos de marzo de dos mil veinte"},
    Hinted{"9:30", SayAs::Time, "", "nueve y media"}, Hinted{"912345678", SayAs::Telephone, "", "nueve uno dos tres cuatro cinco seis siete ocho"},
    Hinted{"1,50 €", SayAs::Currency, "", "uno con cincuenta euros"}));

}  // namespace
