// SPDX-License-Identifier: MIT
// Running text: words, blanks and line ends, the decision after a terminator mark, word
// runs, and the terminator and alternate modes. None of the sample words is in the
// abbreviation lexicon except where a row says so.
#include <string>

#include <gtest/gtest.h>

#include "scanner_harness.h"

namespace {

struct Case {
    std::string input;
    std::string blocks;
};

void PrintTo(const Case &c, std::ostream *out) { *out << escapeBytes(c.input); }

class ScannerCase : public testing::TestWithParam<Case> {
protected:
    void expectBlocks(int flags) {
        EXPECT_EQ(harness.scanAll(GetParam().input, flags), GetParam().blocks);
        harness.destroyScanner();
        EXPECT_EQ(harness.host.liveBlocks(), 0u);
        EXPECT_TRUE(harness.host.faults().empty());
    }
    ScannerHarness harness;
};

// ---- Sentence ends: what follows a mark decides -----------------------------------------

class SentenceEnd : public ScannerCase {};
TEST_P(SentenceEnd, EndsWhereWhatFollowsTheMarkDecides) { expectBlocks(kHideRuns); }

INSTANTIATE_TEST_SUITE_P(AfterAMark, SentenceEnd, testing::Values(
    // A capital after a blank ends the sentence; the blank is in neither block.
    Case{"Hola. Adios", "'Hola.' block 0+6/0+5=0 ->1 | 'Adios' block 6+5/5+5=3 ->0"},
    // No capital: the dropped blank comes back as one space.
    Case{"Hola. adios", "'Hola. adios' block 0+11/0+11=3 ->0"},
    // After a colon or semicolon a capital does not end it, and a digit does only at the
    // start of a line: within one it is what the colon introduces.
    Case{"Hola: Adios", "'Hola: Adios' block 0+11/0+11=3 ->0"},
    Case{"Hola:\n5", "'Hola:' block 0+6/0+5=0 ->1 | '5' block 6+1/5+1=3 ->0"},
    Case{"Hola: 5", "'Hola: 5' block 0+7/0+7=3 ->0"},
    Case{"Hola: \n 5", "'Hola:' block 0+8/0+5=0 ->1 | '5' block 8+1/5+1=3 ->0"},
    Case{"uno; Dos", "'uno; Dos' block 0+8/0+8=3 ->0"},
    Case{"uno;\r\n2", "'uno;' block 0+6/0+4=0 ->1 | '2' block 6+1/4+1=3 ->0"},
    Case{"uno; 2", "'uno; 2' block 0+6/0+6=3 ->0"},
    Case{"Hola. 5", "'Hola. 5' block 0+7/0+7=3 ->0"},
    // A mark inside a word opens no decision.
    Case{"Hola.5", "'Hola.5' block 0+6/0+6=3 ->0"},
    Case{"son 1.000. Y", "'son 1.000.' block 0+11/0+10=0 ->1 | 'Y' block 11+1/10+1=3 ->0"},
    // Closing marks right after the mark stay with the sentence that ends.
    Case{"dijo \"hola.\" Y", "'dijo \"hola.\"' block 0+13/0+12=0 ->1 | 'Y' block 13+1/12+1=3 ->0"},
    Case{"(hola!) Y", "'(hola!)' block 0+8/0+7=0 ->1 | 'Y' block 8+1/7+1=3 ->0"},
    // ... but after a colon a closing mark decides at once: no sentence end.
    Case{"Hola:) Adios", "'Hola:) Adios' block 0+12/0+12=3 ->0"},
    // Line ends: one is a blank, a blank line ends the sentence whatever follows.
    Case{"Hola.\nAdios", "'Hola.' block 0+6/0+5=0 ->1 | 'Adios' block 6+5/5+5=3 ->0"},
    Case{"Hola.\r\nAdios", "'Hola.' block 0+7/0+5=0 ->1 | 'Adios' block 7+5/5+5=3 ->0"},
    Case{"Hola.\n\nadios", "'Hola.' block 0+5/0+5=0 ->1 | 'adios' block 7+5/5+5=3 ->0"},
    Case{"Hola. \n\nadios", "'Hola.' block 0+5/0+5=0 ->1 | 'adios' block 8+5/5+5=3 ->0"},
    Case{"Hola.\n  \nadios", "'Hola.' block 0+5/0+5=0 ->1 | 'adios' block 9+5/5+5=3 ->0"},
    // A blank line right after the mark ends the block before it, one after a gap after it.
    Case{"Hola.\x1B\"\n\nadios", "'Hola.' block 0+7/0+5=0 quote 5+2/5+0=0 ->1 | 'adios' block 9+5/5+5=3 ->0"},
    Case{"Hola.\n\x1B\"\n\nadios", "'Hola.' block 0+10/0+5=0 quote 6+2/5+0=0 ->1 | 'adios' block 10+5/5+5=3 ->0"},
    // A no-break space and a TAB are blanks after a mark; a lone CR is not. A TAB that
    // ends no sentence comes back as one space, as the other blanks do.
    Case{"Hola.\xA0" "Adios", "'Hola.' block 0+6/0+5=0 ->1 | 'Adios' block 6+5/5+5=3 ->0"},
    Case{"Hola.\tAdios", "'Hola.' block 0+6/0+5=0 ->1 | 'Adios' block 6+5/5+5=3 ->0"},
    Case{"Hola.\tadios", "'Hola. adios' block 0+11/0+11=3 ->0"},
    Case{"de \xE9l.\n\t\t-- A. S.", "'de \\xE9l.' block 0+9/0+6=0 ->1 | '-- A. S.' block 9+8/6+8=3 ->0"},
    // A line end that the layout ends a sentence at goes, with the indent after it, to the
    // block that ends; one that ends nothing is one space, and the indent stays text.
    Case{"Lista\n  \x95 Pan", "'Lista' block 0+8/0+5=0 ->1 | '\\x95 Pan' block 8+5/5+5=3 ->0"},
    Case{"lista\n  pan", "'lista   pan' block 0+11/0+11=3 ->0"},
    Case{"Hola.\rAdios", "'Hola.Adios' block 0+11/0+10=3 ->0"},
    // Markers met while the decision is open open the next block, or join this one.
    Case{"Hola. \x1BR5" "Adios", "'Hola.' block 0+6/0+5=0 ->1 | 'Adios' block 6+8/5+5=3 rate 6+3/5+0=5 ->0"},
    Case{"Hola. \x1BR5" "adios", "'Hola. adios' block 0+14/0+11=3 rate 6+3/5+0=5 ->0"},
    // Inverted marks and opening quotes start sentences.
    Case{"\xBFQu\xE9? S\xED", "'\\xBFQu\\xE9?' block 0+6/0+5=0 ->1 | 'S\\xED' block 6+2/5+2=3 ->0"},
    Case{"Hola. \xA1Ya!", "'Hola.' block 0+6/0+5=0 ->1 | '\\xA1Ya!' block 6+4/5+4=0 ->1 | '' block 10+0/9+0=3 ->0"},
    Case{"Hola. \xABYa\xBB", "'Hola.' block 0+6/0+5=0 ->1 | '\\xABYa\\xBB' block 6+4/5+4=3 ->0"},
    // A doubled mark: the word takes one, the second is a mark of its own.
    Case{"hola.. Y", "'hola..' block 0+7/0+6=0 ->1 | 'Y' block 7+1/6+1=3 ->0"},
    // The text ends right after a mark: a sentence end, then an empty last block.
    Case{"Hola.", "'Hola.' block 0+5/0+5=0 ->1 | '' block 5+0/5+0=3 ->0"},
    Case{"Hola!\x1B\"", "'Hola!' block 0+7/0+5=0 quote 5+2/5+0=0 ->1 | '' block 7+0/5+0=3 ->0"},
    // Abbreviations (these are in the lexicon) open no decision; a string of initials is
    // tried by its last letter.
    Case{"Sr. Perez", "'Sr. Perez' block 0+9/0+9=3 ->0"},
    Case{"pp. Y", "'pp. Y' block 0+5/0+5=3 ->0"},
    Case{"(Sr. Perez)", "'(Sr. Perez)' block 0+11/0+11=3 ->0"},
    Case{"J.R.R. Tolkien", "'J.R.R. Tolkien' block 0+14/0+14=3 ->0"}));

// ---- Where sentences split: the block texts alone ----------------------------------------
// Windows-1252: \xE9 é, \xC9 É, \xC1 Á, \xED í, \xF3 ó, \xFA ú, \xBF ¿, \xA1 ¡, \xAB «, \x85 the
// ellipsis, \x96 en dash, \x97 em dash.

std::string blockTexts(const std::vector<ScannedBlock> &blocks) {
    std::string out;
    for (const ScannedBlock &block : blocks) out += (out.empty() ? "'" : " | '") + block.text + "'";
    return out;
}

class SentenceSplit : public ScannerCase {
protected:
    void expectSplit() {
        EXPECT_EQ(escapeBytes(blockTexts(harness.scanToEnd())), escapeBytes(GetParam().blocks));
        harness.destroyScanner();
        EXPECT_EQ(harness.host.liveBlocks(), 0u);
    }
    void SetUp() override { harness.host.feed(GetParam().input); }
};

// The abbreviation key starts where the word starts: after opening quotes, brackets,
// inverted marks and dialogue dashes only, and an accented letter is a letter.
class AbbreviationKey : public SentenceSplit {};
TEST_P(AbbreviationKey, StartsWhereTheWordStarts) { expectSplit(); }

INSTANTIATE_TEST_SUITE_P(Words, AbbreviationKey, testing::Values(
    // "\xE9l." is not the initial "l.", "\xE9sta." not "sta." (Santa).
    Case{"de \xE9l. Puesto", "'de \xE9l.' | 'Puesto'"},
    Case{"Lo dijo \xC9l. Nadie", "'Lo dijo \xC9l.' | 'Nadie'"},
    Case{"con \xE9sta. Luego", "'con \xE9sta.' | 'Luego'"},
    // An accented capital is an initial, also as the last of initials written together.
    Case{"\xC1. L\xF3pez", "'\xC1. L\xF3pez'"},
    Case{"J.\xC1. Ruiz", "'J.\xC1. Ruiz'"},
    // Opening marks before the abbreviation are skipped.
    Case{"\x97Sr. Ruiz, venga", "'\x97Sr. Ruiz, venga'"},
    Case{"\xAB\xBFSr. Ruiz?", "'\xAB\xBFSr. Ruiz?' | ''"},
    Case{"(v\xE9" "ase la p\xE1g. 3)", "'(v\xE9" "ase la p\xE1g. 3)'"},
    // Anything else before it makes a key that is no abbreviation: a hyphen or a slash
    // glued to the word makes an option or a path.
    Case{"use -V. Luego", "'use -V.' | 'Luego'"},
    Case{"use -a. Luego", "'use -a.' | 'Luego'"},
    Case{"en /Sr. Luego", "'en /Sr.' | 'Luego'"},
    Case{"el 2Sr. Ruiz", "'el 2Sr.' | 'Ruiz'"},
    Case{"el *Sr. Ruiz", "'el *Sr.' | 'Ruiz'"}));

// A dash before a blank, a capital, an inverted mark or a quote opens a sentence, as an
// opening quote does; one before a small letter goes on with the dialogue.
class DashAfterMark : public SentenceSplit {};
TEST_P(DashAfterMark, OpensASentenceLikeAQuote) { expectSplit(); }

INSTANTIATE_TEST_SUITE_P(Dialogue, DashAfterMark, testing::Values(
    Case{"ser\xE1 equivocada.\n--- Isaac Asimov", "'ser\xE1 equivocada.' | '--- Isaac Asimov'"},
    Case{"para hacerla. \x97 E. Jardiel Poncela", "'para hacerla.' | '\x97 E. Jardiel Poncela'"},
    Case{"- \xBF" "C\xF3mo te llamas?\n- Mar\xED" "a", "'- \xBF" "C\xF3mo te llamas?' | '- Mar\xED" "a'"},
    Case{"Ya voy. \x96" "Espera", "'Ya voy.' | '\x96" "Espera'"},
    Case{"Ya voy. \x97\xA1" "Espera!", "'Ya voy.' | '\x97\xA1" "Espera!' | ''"},
    Case{"Ya voy. -\xAB" "Bien\xBB", "'Ya voy.' | '-\xAB" "Bien\xBB'"},
    // The narrator's words after a line of dialogue continue it.
    Case{"\x97\xBFVienes? \x97pregunt\xF3 \xE9l\x97. S\xED",
         "'\x97\xBFVienes? \x97pregunt\xF3 \xE9l\x97.' | 'S\xED'"},
    Case{"Fin. \x96y sigue", "'Fin. \x96y sigue'"},
    // At the start of a line a dash opens the next line of dialogue or entry of a list.
    Case{"por punto.\n-l  emplea", "'por punto.' | '-l  emplea'"},
    Case{"Fin.\n\x96y sigue", "'Fin.' | '\x96y sigue'"},
    Case{"Fin.\r\n \x97" "dijo", "'Fin.' | '\x97" "dijo'"},
    Case{"Es 0.\n-1 significa", "'Es 0.' | '-1 significa'"},
    Case{"Fin.\x1B\"\n-l", "'Fin.' | '-l'"},
    Case{"Opciones:\n-l largo", "'Opciones: -l largo'"},
    // A minus before a digit, a dash right after the mark, and any dash after a colon.
    Case{"Hace fr\xEDo. -5 grados", "'Hace fr\xEDo. -5 grados'"},
    Case{"Fin.\x97Otro", "'Fin.\x97Otro'"},
    Case{"Dijo: \x97Hola", "'Dijo: \x97Hola'"},
    Case{"Dijo:\n- Hola", "'Dijo: - Hola'"}));

// The one-character ellipsis is a terminator mark, as each full stop of "..." is.
class EllipsisMark : public SentenceSplit {};
TEST_P(EllipsisMark, EndsASentenceWhereThreeDotsWould) { expectSplit(); }

INSTANTIATE_TEST_SUITE_P(Marks, EllipsisMark, testing::Values(
    Case{"Pues\x85 No s\xE9", "'Pues\x85' | 'No s\xE9'"},
    Case{"Pues... No s\xE9", "'Pues...' | 'No s\xE9'"},
    Case{"Pues\x85 no s\xE9", "'Pues\x85 no s\xE9'"},
    Case{"Pues \x85 Nada", "'Pues \x85' | 'Nada'"},
    Case{"Pues\x85\n\nnada", "'Pues\x85' | 'nada'"},
    Case{"y\x85" "Fin", "'y\x85" "Fin'"},
    Case{"(y\x85) Fin", "'(y\x85)' | 'Fin'"},
    Case{"\x1B/Pues\x85 Nada", "'Pues\x85' | 'Nada'"},
    Case{"\x1BM3Pues\x85 Nada", "'Pues\x85 Nada'"}));

// An opening parenthesis before what opens a sentence opens one; a square bracket does not.
class BracketAfterMark : public SentenceSplit {};
TEST_P(BracketAfterMark, OpensASentenceBeforeACapital) { expectSplit(); }

INSTANTIATE_TEST_SUITE_P(Brackets, BracketAfterMark, testing::Values(
    Case{"termina aqu\xED. (Aseg\xFArese de", "'termina aqu\xED.' | '(Aseg\xFArese de'"},
    Case{"Uno. [Nota] Dos", "'Uno. [Nota] Dos'"},
    Case{"df [OPCI\xD3N]... [FICHERO]", "'df [OPCI\xD3N]... [FICHERO]'"},
    Case{"Uno. (\xBFS\xED?)", "'Uno.' | '(\xBFS\xED?)' | ''"},
    Case{"termina aqu\xED. (v\xE9" "ase abajo)", "'termina aqu\xED. (v\xE9" "ase abajo)'"},
    Case{"Uno. (1) Dos", "'Uno. (1) Dos'"},
    Case{"Uno.(Dos", "'Uno.(Dos'"},
    Case{"Ver: (A) y (B)", "'Ver: (A) y (B)'"}));

// The lexicon decides: initials and words whose case tells them apart, the words that end
// sentences as often as they abbreviate, and abbreviations met in pieces.
class LexiconDecides : public SentenceSplit {};
TEST_P(LexiconDecides, WhereAWordWithAPointEndsASentence) { expectSplit(); }

INSTANTIATE_TEST_SUITE_P(Lexicon, LexiconDecides, testing::Values(
    // Initials are capitals; small letters are units and variables.
    Case{"J. R. R. Tolkien y S. Juan", "'J. R. R. Tolkien y S. Juan'"},
    Case{"Dura 60 s. Si no", "'Dura 60 s.' | 'Si no'"},
    Case{"a las 10.30 h. Llegue", "'a las 10.30 h.' | 'Llegue'"},
    Case{"use -v. Luego", "'use -v.' | 'Luego'"},
    // "s." and "t." end a sentence, except before a Roman numeral: siglo, tomo.
    Case{"en el s. XIX y", "'en el s. XIX y'"},
    Case{"en el s. XIX", "'en el s. XIX'"},
    Case{"el t. II", "'el t. II'"},
    Case{"Lo dijo el rey. XIV", "'Lo dijo el rey.' | 'XIV'"},
    Case{"en el s. XIXa", "'en el s.' | 'XIXa'"},
    Case{"del s. XV. Los", "'del s. XV.' | 'Los'"},
    Case{"el t. II de la obra", "'el t. II de la obra'"},
    Case{"Dura 60 s. Intente", "'Dura 60 s.' | 'Intente'"},
    Case{"Lo dijo el rey. XIV veces", "'Lo dijo el rey.' | 'XIV veces'"},
    // The case of the first letter tells these apart, and so does an acute accent.
    Case{"las pp. Veinte", "'las pp. Veinte'"},
    Case{"vot\xF3 al PP. El", "'vot\xF3 al PP.' | 'El'"},
    Case{"SS. MM. los Reyes", "'SS. MM. los Reyes'"},
    Case{"mide 5 mm. El", "'mide 5 mm.' | 'El'"},
    Case{"dura 10 min. Luego", "'dura 10 min.' | 'Luego'"},
    Case{"Se llama Max. Tiene", "'Se llama Max.' | 'Tiene'"},
    Case{"m\xE1x. Tres", "'m\xE1x. Tres'"},
    // Words that end their sentence as often as they abbreviate end it before a capital.
    Case{"papel, tinta, etc. Y luego", "'papel, tinta, etc.' | 'Y luego'"},
    Case{"papel, tinta, etc. y luego", "'papel, tinta, etc. y luego'"},
    Case{"en /etc. El fichero", "'en /etc.' | 'El fichero'"},
    Case{"aprox. 20", "'aprox. 20'"},
    // Pieces joined: what the joined key says decides, and only after one blank.
    Case{"vive en EE. UU. All\xED trabaja", "'vive en EE. UU.' | 'All\xED trabaja'"},
    Case{"vive en EE.UU. All\xED trabaja", "'vive en EE.UU.' | 'All\xED trabaja'"},
    Case{"EE. UU. y Canad\xE1", "'EE. UU. y Canad\xE1'"},
    Case{"en el 50 a. C. Su padre", "'en el 50 a. C.' | 'Su padre'"},
    Case{"en el 50 a. C. y luego", "'en el 50 a. C. y luego'"},
    Case{"hacia 300 d. C. Roma", "'hacia 300 d. C.' | 'Roma'"},
    Case{"L\xF3pez, S. A. El director", "'L\xF3pez, S. A.' | 'El director'"},
    Case{"el Sr. D. Juan", "'el Sr. D. Juan'"},
    Case{"EE. x UU. Ahora", "'EE. x UU. Ahora'"}));

// Positions restart at a reset, so nothing of the text before it may pass for the blank
// between two pieces: "EE." and "UU." with a TAB between them are no joined "EE. UU.",
// which would end the sentence before "Ahora".
TEST(JoinedPieces, AreReadTheSameAfterAReset) {
    const std::string text = "EE.\tUU. Ahora";
    ScannerHarness fresh;
    fresh.host.feed(text);
    EXPECT_EQ(blockTexts(fresh.scanToEnd()), "'EE.UU. Ahora'");
    ScannerHarness reused;
    reused.host.feed("abc d");   // its last blank spans the input bytes 3 to 4, as the TAB will
    reused.scanToEnd();
    reused.restart(false);
    reused.host.feed(text);
    EXPECT_EQ(blockTexts(reused.scanToEnd()), "'EE.UU. Ahora'");
}

// ---- Blanks, line ends and control bytes in INITIAL ------------------------------------

class Blanks : public ScannerCase {};
TEST_P(Blanks, BecomeSpacesOrVanish) { expectBlocks(kHideRuns); }

INSTANTIATE_TEST_SUITE_P(Initial, Blanks, testing::Values(
    Case{"a  b", "'a  b' block 0+4/0+4=3 ->0"},
    Case{"a\nb", "'a b' block 0+3/0+3=3 ->0"},
    Case{"a\r\nb", "'a b' block 0+4/0+3=3 ->0"},
    Case{"a\xA0" "b", "'a b' block 0+3/0+3=3 ->0"},
    Case{"a\tb", "'ab' block 0+3/0+2=3 ->0"},
    Case{"a\rb", "'ab' block 0+3/0+2=3 ->0"},
    Case{"a\x8E" "b\x9E" "c\x7F" "d", "'abcd' block 0+7/0+4=3 ->0"},
    Case{"\x80" "5 \x9F", "'\\x805 \\x9F' block 0+4/0+4=3 ->0"},
    // A blank line ends a paragraph that has text, and is dropped when there is none.
    Case{"a\n\nb", "'a' block 0+3/0+1=0 ->2 | 'b' block 3+1/1+1=3 ->0"},
    Case{"\n\nb", "'b' block 0+3/0+1=3 ->0"},
    Case{" \n \n b", "' b' block 0+6/0+2=3 ->0"},
    Case{"a \n \n b", "'a' block 0+5/0+1=0 ->2 | ' b' block 5+2/1+2=3 ->0"},
    Case{"a\r\n\r\nb", "'a' block 0+5/0+1=0 ->2 | 'b' block 5+1/1+1=3 ->0"},
    // Runs of blanks: each is one space, unless a line end after them makes a blank line.
    Case{"a \xA0 \xA0" "b", "'a    b' block 0+6/0+6=3 ->0"},
    Case{"a   \nb", "'a    b' block 0+6/0+6=3 ->0"},
    Case{"a  \rb", "'a  b' block 0+5/0+4=3 ->0"},
    Case{"a  \n\nb", "'a' block 0+5/0+1=0 ->2 | 'b' block 5+1/1+1=3 ->0"},
    Case{"a   \r\n\r\nb", "'a' block 0+8/0+1=0 ->2 | 'b' block 8+1/1+1=3 ->0"}));

// ---- Word runs ------------------------------------------------------------------------------

class WordRuns : public ScannerCase {};
TEST_P(WordRuns, SpanTheWordsBetweenBlanks) { expectBlocks(0); }

INSTANTIATE_TEST_SUITE_P(Runs, WordRuns, testing::Values(
    Case{"a b", "'a b' block 0+3/0+3=3 run 0+1/0+1=0 run 2+1/2+1=0 ->0"},
    // Escape codes and dropped control bytes do not break a run.
    Case{"casa\x1BR5" "blanca", "'casablanca' block 0+13/0+10=3 run 0+13/0+10=0 rate 4+3/4+0=5 ->0"},
    Case{"a\x01" "b", "'ab' block 0+3/0+2=3 run 0+3/0+2=0 ->0"},
    // A word does not end in a closing mark after a mark inside it: "a.b" then ")".
    Case{"a.b) c", "'a.b) c' block 0+6/0+6=3 run 0+4/0+4=0 run 5+1/5+1=0 ->0"},
    Case{"a.)b.c", "'a.)b.c' block 0+6/0+6=3 run 0+6/0+6=0 ->0"},
    Case{"1.000 y", "'1.000 y' block 0+7/0+7=3 run 0+5/0+5=0 run 6+1/6+1=0 ->0"},
    Case{"Hola. adios", "'Hola. adios' block 0+11/0+11=3 run 0+5/0+5=0 run 6+5/6+5=0 ->0"},
    // The terminator read mode: TAB and space break runs; the alternate mode has none.
    Case{"\x1BM3" "a b\tc", "'a b\\x09c' block 0+8/0+5=3 read 0+3/0+0=3 run 3+1/0+1=0 run 5+1/2+1=0 run 7+1/4+1=0 ->0"},
    Case{"\x1B/a b", "'a b' block 0+5/0+3=3 mode 0+2/0+0=1 ->0"}));

TEST(WordLength, WordsAbove256BytesAreDropped) {
    ScannerHarness harness;
    std::string kept(256, 'a'), dropped(257, 'b');
    EXPECT_EQ(harness.scanAll(kept + " " + dropped + " c"),
              "'" + kept + "  c' block 0+516/0+259=3 run 0+256/0+256=0 run 515+1/258+1=0 ->0");
    EXPECT_EQ(harness.host.lookups(), (std::vector<std::string>{kept, kept, "c", "c"}));
}

TEST(WordLength, ADroppedWordStillEndsItsSentence) {
    // The semicolon sets the colon stop whatever the word's length: a digit on the next
    // line then ends it.
    ScannerHarness harness;
    std::string word = std::string(299, 'a') + ";";
    EXPECT_EQ(harness.scanAll(word + "\n5"), "'' block 0+301/0+0=0 ->1 | '5' block 301+1/0+1=3 run 301+1/0+1=0 ->0");
}

// ---- The terminator read mode ------------------------------------------------------------

class TerminatorMode : public ScannerCase {};
TEST_P(TerminatorMode, EndsBlocksAtLineEndsOnly) { expectBlocks(kHideRuns); }

INSTANTIATE_TEST_SUITE_P(Termmode, TerminatorMode, testing::Values(
    Case{"\x1BM3hola.\tadios\n\nfin", "'hola.\\x09adios' block 0+16/0+11=2 read 0+3/0+0=3 ->2 | 'fin' block 16+3/11+3=3 ->0"},
    Case{"\x1BM3" "a\r\nb", "'a' block 0+6/0+1=2 read 0+3/0+0=3 ->2 | 'b' block 6+1/1+1=3 ->0"},
    Case{"\x1BM3hola. Adios", "'hola. Adios' block 0+14/0+11=3 read 0+3/0+0=3 ->0"},
    Case{"\x1BM3" "a\xA0" "b\rc", "'abc' block 0+8/0+3=3 read 0+3/0+0=3 ->0"},
    Case{"\x1BM3\n\na", "'a' block 0+6/0+1=3 read 0+3/0+0=3 ->0"}));

// ---- The alternate modes ---------------------------------------------------------------------

class AlternateMode : public ScannerCase {};
TEST_P(AlternateMode, CopiesTokensAndEndsSentencesOnlyAtBlanks) { expectBlocks(kHideRuns); }

INSTANTIATE_TEST_SUITE_P(Altmode, AlternateMode, testing::Values(
    // A line end after the mark is dropped and decides nothing; a space ends the sentence.
    Case{"\x1B/Hola.\nAdios", "'Hola.Adios' block 0+13/0+10=3 mode 0+2/0+0=1 ->0"},
    Case{"\x1B/Hola. Adios", "'Hola.' block 0+8/0+5=0 mode 0+2/0+0=1 ->1 | 'Adios' block 8+5/5+5=3 mode 8+0/5+0=1 ->0"},
    Case{"\x1B/Hola.\t\nAdios", "'Hola.' block 0+9/0+5=0 mode 0+2/0+0=1 ->1 | 'Adios' block 9+5/5+5=3 mode 9+0/5+0=1 ->0"},
    Case{"\x1B/(x),1.5", "'(x),1.5' block 0+9/0+7=3 mode 0+2/0+0=1 ->0"},
    // The euro sign and the no-break space are control bytes here; TAB is kept.
    Case{"\x1B/\x80" "5", "'5' block 0+4/0+1=3 mode 0+2/0+0=1 ->0"},
    Case{"\x1B/a\xA0" "b\x9F", "'ab' block 0+6/0+2=3 mode 0+2/0+0=1 ->0"},
    Case{"\x1B/a\tb", "'a\\x09b' block 0+5/0+3=3 mode 0+2/0+0=1 ->0"},
    Case{"\x1B/a\x1B/b", "'ab' block 0+6/0+2=3 mode 0+2/0+0=1 mode 3+2/1+0=0 ->0"},
    // An escape code after the mark keeps the decision open; the new block restates the mode.
    Case{"\x1B/Hola.\x1BR5 Adios",
         "'Hola.' block 0+7/0+5=0 mode 0+2/0+0=1 ->1 | 'Adios' block 7+9/5+5=3 mode 7+0/5+0=1 rate 7+3/5+0=5 ->0"},
    // The alternate terminator mode: marks are text, a line end ends the block.
    Case{"\x1BM3\x1B/a.b\nc", "'a.b' block 0+9/0+3=2 read 0+3/0+0=3 mode 3+2/0+0=1 ->2 | 'c' block 9+1/3+1=3 mode 9+0/3+0=1 ->0"}));

}  // namespace
