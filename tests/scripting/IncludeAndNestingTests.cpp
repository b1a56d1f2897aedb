// Included scripts, the declaration pre-pass over them, and the refusal of deep nesting.

#include "support/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{

// Parses scripts through ScriptFixture and compares the printed tree or the error text. The
// include tests fill embeddedScripts by name before calling parse, and some then read
// f.data().includedFiles for the record that the parse left behind. The nesting tests build their
// source from repeated strings, to show that moderate depth still gives a tree while 20000 levels
// end in an error text instead of a stack overflow.
TEST (Includes, AnEmbeddedScriptIsParsedAtItsFirstIncludeOnly)
{
    ScriptFixture f;
    f.embeddedScripts.set ("lib.js", "var libVar = 1;");
    EXPECT_EQ (f.parse ("include(\"lib.js\"); include('lib.js'); x;"), "{{(var libVar 1)}; nop; x}");

    ASSERT_EQ (f.data().includedFiles.size(), 1);
    auto* record = f.data().includedFiles[0];
    EXPECT_EQ (record->referenceName, "lib.js");
    EXPECT_EQ (record->filePath, "");
    EXPECT_TRUE (record->result.wasOk());
    EXPECT_EQ (record->flag, 1);
}

// A missing script is not an error: its include becomes an empty statement and leaves no record
// behind.
TEST (Includes, MissingOrEmptyScriptsGiveEmptyStatements)
{
    ScriptFixture f;
    EXPECT_EQ (f.parse ("include(\"missing.js\");"), "{nop}");
    EXPECT_TRUE (f.data().includedFiles.isEmpty());
}

TEST (Includes, TheDeviceNameIsPutIntoTheFileName)
{
    ScriptFixture f;
    f.embeddedScripts.set ("Desktop.js", "d = 1;");
    EXPECT_EQ (f.parse ("include(\"{DEVICE}.js\");"), "{{(= d 1)}}");
}

TEST (Includes, DeclarationsOfIncludedScriptsAreKnownBeforeTheMainParse)
{
    ScriptFixture f;
    f.embeddedScripts.set ("ns.js", "namespace B { const var k = 1; } reg r; inline function g(a) { return a; }");
    // The include sits in a nested block, yet the later B.k, r and g(1) bind to the constant,
    // register slot 0 and the inline function rather than to plain names.
    EXPECT_EQ (f.parse ("{ include(\"ns.js\"); } B.k; r; g(1);"),
               "{{{{(const B.k 1); nop}; (reg r undefined); nop}}; const:B.k; reg:r@0; (inline g 1)}");
}

TEST (Includes, AScriptWithANamespaceMayBeIncludedTwice)
{
    ScriptFixture f;
    f.embeddedScripts.set ("ns.js", "namespace B { const var k = 1; }");
    EXPECT_EQ (f.parse ("include(\"ns.js\"); include(\"ns.js\"); B.k;"), "{{{(const B.k 1); nop}}; nop; const:B.k}");
}

TEST (Includes, AScriptThatIncludesItselfIsWalkedOnce)
{
    ScriptFixture f;
    f.embeddedScripts.set ("self.js", "include(\"self.js\"); var s = 1;");
    // The outer include is expanded, but the one inside the script already prints as nop, so the
    // recursion ends after one level.
    EXPECT_EQ (f.parse ("include(\"self.js\");"), "{{nop; (var s 1)}}");
}

TEST (Includes, AnErrorInAnIncludedScriptIsLocatedThereAndRecorded)
{
    ScriptFixture f;
    f.embeddedScripts.set ("bad.js", "x = 1;\ny = ;");
    // The position is the one inside bad.js, where the second line has its ';' in column 5; the
    // main script has a single line.
    EXPECT_EQ (f.parse ("include(\"bad.js\");"), "error: Line 2, column 5: Found ';' when expecting an expression");

    ASSERT_EQ (f.data().includedFiles.size(), 1);
    EXPECT_EQ (f.data().includedFiles[0]->result.getErrorMessage(), "Found ';' when expecting an expression");

    // A second fixture is needed because the first already holds a record for bad.js. Here a stray
    // '}' shows that included text cannot close a block of its includer.
    ScriptFixture fresh;
    fresh.embeddedScripts.set ("bad.js", "}");
    EXPECT_EQ (fresh.parse ("include(\"bad.js\"); x;"), "error: Line 1, column 1: Found '}' when expecting eof");
}

//==============================================================================
TEST (Nesting, ModerateNestingParses)
{
    ScriptFixture f;
    EXPECT_EQ (f.parse (juce::String::repeatedString ("(", 100) + "x" + juce::String::repeatedString (")", 100)),
               "{x}");
    EXPECT_FALSE (f.parse ("x = " + juce::String::repeatedString ("1 + ", 200) + "1").startsWith ("error"));
    // 60 pairs print as 120 braces and the outermost block adds two, hence 122.
    EXPECT_EQ (f.parse (juce::String::repeatedString ("{", 60) + juce::String::repeatedString ("}", 60)).length(), 122);
}

TEST (Nesting, DeepNestingIsRefusedWithAnError)
{
    // An empty close gives chains such as "- - x" or "a.b.b", which must count as depth although
    // they have no closing half.
    const auto deep = [] (const char* open, const char* middle, const char* close)
    { return juce::String::repeatedString (open, 20000) + middle + juce::String::repeatedString (close, 20000); };

    const juce::String cases[] = {
        deep ("(", "x", ")"),
        deep ("{", "", "}"),
        deep ("[", "", "]"),
        deep ("f(", "", ")"),
        "x = " + deep ("- ", "x", ""),
        "x = " + deep ("!", "x", ""),
        "x = " + deep ("a = ", "1", ""),
        "x = " + deep ("a ? b : ", "1", ""),
        "x = " + deep ("1 << ", "1", ""),
        "x = " + deep ("1 + ", "1", ""),
        "x = " + deep ("1 && ", "1", ""),
        "x = a" + deep (".b", "", ""),
        "x = a" + deep ("[0]", "", ""),
        "x = a" + deep ("()", "", ""),
        deep ("if (a) ", "x;", ""),
        deep ("while (a) ", "x;", ""),
        deep ("var f = function() {", "", "};"),
        deep ("x = {a: ", "1", "}"),
    };

    for (const auto& code : cases)
    {
        ScriptFixture f;
        // Just the ending is compared, as the position differs from case to case.
        EXPECT_TRUE (f.parse (code).endsWith ("Nesting too deep")) << code.substring (0, 20);
    }
}

} // namespace vezu::test
