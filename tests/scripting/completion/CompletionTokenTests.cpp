/*
 * Checks single completion tokens without running a whole provider: each test builds a token from
 * a hand-made method, debug entry or path and compares its answers with exact strings. The tests
 * follow a token through its use, from matching the typed input, through the code it inserts and
 * the ranges then selected, to its description and documentation link. Method tokens read their
 * class from the parent of the method entry, so those tests hold the class tree in a local for as
 * long as the token needs it. No state is shared between the tests.
 */
#include "CompletionTestSupport.h"

namespace vezu::test
{

using completion::TokenProvider;
using Token = mcl::TokenCollection::Token;

TEST (CompletionTokens, TokensMatchTheInputAsTheirKindSays)
{
    // The Ptrs own the tokens, while the table below holds raw pointers, so they must live until
    // the loop has ended.
    const Token::Ptr keyword (new TokenProvider::KeywordToken ("function"));
    const Token::Ptr dotted (new TokenWithDot ("Engine.getSampleRate()", "Engine"));
    const Token::Ptr api (new TokenProvider::ApiToken ("Engine", methodEntry ("Engine", "getSampleRate", "()")));
    const Token::Ptr plain (new TokenWithDot ("myVariable", {}));

    // Each row gives the typed input, the text before it and the expected answer. For a dotted
    // token the two are joined: "Engine." and "ge" form "Engine.ge", which starts the token's
    // text, while "Engine.SAMPLE" occurs nowhere in it. Case is ignored throughout. A token
    // without a parent never matches here once something precedes the input, and "Va" fails inside
    // "myVariable" where the longer "var" succeeds.
    const std::tuple<Token*, const char*, const char*, bool> cases[] = {
        { keyword.get(), "fu", "", true },
        { keyword.get(), "", "", true },
        { keyword.get(), "FUN", "", true },
        { keyword.get(), "nct", "", true }, // three characters match anywhere
        { keyword.get(), "nc", "", false }, // two only at the start
        { keyword.get(), "fu", "Engine.", false },
        { dotted.get(), "ge", "Engine.", true },
        { dotted.get(), "getSAMPLE", "Engine.", true },
        { dotted.get(), "SAMPLE", "Engine.", false }, // the previous token and the input match together
        { dotted.get(), "xy", "Engine.", false },
        { dotted.get(), "Engine.ge", "", true },
        { api.get(), "ge", "Engine.", true },
        { api.get(), "ge", "Synth.", false },
        { plain.get(), "my", "", true },
        { plain.get(), "my", "Engine.", false },
        { plain.get(), "Va", "", false },
        { plain.get(), "var", "", true },
    };

    for (const auto& [token, input, previous, expected] : cases)
        EXPECT_EQ (token->matches (input, previous, 0), expected) << token->text << " / " << previous << input;
}

TEST (CompletionTokens, FreeStandingTokensMatchOnlyInsideTheirLineRange)
{
    TokenWithDot local ("localName", {});
    local.lineRange = { 10, 20 };
    EXPECT_FALSE (local.matches ("lo", {}, 5));
    EXPECT_TRUE (local.matches ("lo", {}, 15));

    TokenWithDot member ("obj.localName", "obj");
    member.lineRange = { 10, 20 };
    EXPECT_TRUE (member.matches ("lo", "obj.", 5)) << "tokens after a dot ignore the line range";
}

TEST (CompletionTokens, InsertingAfterATypedDotGivesOnlyTheMemberPart)
{
    const TokenProvider::ApiToken api ("Engine", methodEntry ("Engine", "getSampleRate", "()"));
    EXPECT_EQ (api.text, "Engine.getSampleRate()");
    // The input already holds "Engine.", so inserting the full text would double the class name.
    // Without a dot in the input the full text is needed.
    EXPECT_EQ (api.getCodeToInsert ("Engine.ge"), "getSampleRate()");
    EXPECT_EQ (api.getCodeToInsert ("ge"), "Engine.getSampleRate()");
    // The dot in the text alone is not enough: this token names no parent, so it is inserted whole
    // even after "a.".
    EXPECT_EQ (TokenWithDot ("a.b", {}).getCodeToInsert ("a."), "a.b");
}

TEST (CompletionTokens, MethodInsertTextsCarryFunctionTemplates)
{
    // An argument that stands for a function is replaced by a function body with fitting
    // parameters, and two such arguments give two bodies in one call. Other arguments keep their
    // declared form, as in "double newValue". The strings are compared exactly, so line breaks,
    // tabs and the closing semicolon all count, and the last row has a layout of its own.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "setTimerCallback", "(var timerCallback)", "t.setTimerCallback(function()\n{\n\t \n});" },
        { "find", "(var testFunction)", "t.find(function(currentValue, index, arr)\n{\n\t \n});" },
        { "setPaintRoutine", "(var paintFunction)", "t.setPaintRoutine(function(g)\n{\n\t \n});" },
        { "setOnBeatChange", "(var f)", "t.setOnBeatChange(function(beatIndex, isNewBar)\n{\n\t \n});" },
        { "setErrorFunction", "(var errorCallback)", "t.setErrorFunction(function(state, message)\n{\n\t \n});" },
        { "loadFileCallback", "(var loadingCallback, var loadCallback)",
          "t.loadFileCallback(function(isPreloading)\n{\n\t \n}, function(obj)\n{\n\t \n});" },
        { "getValue", "()", "t.getValue()" },
        { "setValue", "(double newValue)", "t.setValue(double newValue)" },
        { "doLater", "(var callback)", "t.doLater(function()\n{\t \n})" },
    };

    for (const auto& [name, arguments, expected] : cases)
        EXPECT_EQ (TokenProvider::createMethodInsertText (methodEntry ("Timer", name, arguments), "t"),
                   juce::String (expected))
            << name;

    // Both methods have the same argument, so the method's name decides here, and it has to match
    // as a whole: "findIndex" does not count as "find".
    EXPECT_TRUE (TokenProvider::methodTakesFunction (methodEntry ("A", "filter", "(var f)")));
    EXPECT_FALSE (TokenProvider::methodTakesFunction (methodEntry ("A", "findIndex", "(var f)")));
}

TEST (CompletionTokens, AfterInsertingAFunctionTheSpaceInItsBodyIsSelected)
{
    const auto timerClass = classEntry ("Timer", "setTimerCallback", "(var timerCallback)");
    const TokenProvider::ObjectMethodToken withFunction (timerClass.getChild (0), new TestEntry ("t"));
    const auto code = withFunction.getCodeToInsert ({});
    const auto ranges = withFunction.getRangesToSelect ({});
    ASSERT_EQ (ranges.size(), 1);
    // Widening the range by one character on each side must give tab, space and line break, which
    // proves that exactly the single space in the body is selected.
    EXPECT_EQ (code.substring (ranges[0].getStart() - 1, ranges[0].getEnd() + 1), "\t \n");

    const auto rangeClass = classEntry ("Timer", "setRange", "(int min, var max)");
    const TokenProvider::ObjectMethodToken plain (rangeClass.getChild (0), new TestEntry ("t"));
    const auto plainCode = plain.getCodeToInsert ({});
    juce::StringArray selected;

    // A method without a function argument selects its arguments one by one, each with its type,
    // so the user can overwrite them in turn.
    for (const auto& r : plain.getRangesToSelect ({}))
        selected.add (plainCode.substring (r.getStart(), r.getEnd()));

    EXPECT_EQ (selected.joinIntoString ("|"), "int min|var max");

    const LookAndFeelToken lookAndFeel ("laf", "drawToggleButton");
    EXPECT_EQ (lookAndFeel.text, "laf.registerFunction(\"drawToggleButton\", function(g, obj)\n{\n\t \n});");
    const auto lafCode = lookAndFeel.getCodeToInsert ({});
    const auto lafRanges = lookAndFeel.getRangesToSelect ({});
    ASSERT_EQ (lafRanges.size(), 1);
    EXPECT_EQ (lafCode.substring (lafRanges[0].getStart() - 1, lafRanges[0].getEnd() + 1), "\t \n");
    // The function name becomes the anchor in lower case, while the inserted code keeps its
    // capitals.
    EXPECT_EQ (lookAndFeel.getDocumentationLink(), "/glossary/custom_lookandfeel#drawtogglebutton");
}

TEST (CompletionTokens, DocumentationLinksUseTheUrlFormOfTheirParts)
{
    // Spaces turn into hyphens, a leading number and the ".md" ending are dropped, a backslash
    // becomes a slash and a slash at the end goes. Brackets and punctuation vanish, so
    // "get(x)[0]:,;?" leaves "getx0". A full web address passes through with its capitals intact.
    const std::pair<const char*, const char*> urlForms[] = {
        { "My Class", "my-class" },
        { "12 Intro.md", "intro" },
        { "a\\b/", "a/b" },
        { "get(x)[0]:,;?", "getx0" },
        { "https://Example.org/X", "https://Example.org/X" },
    };

    for (const auto& [text, expected] : urlForms)
        EXPECT_EQ (completion::toUrlForm (text), juce::String (expected)) << text;

    const TokenProvider::ApiToken api ("Engine", methodEntry ("Engine", "getSampleRate", "()", "Gives the rate."));
    EXPECT_EQ (api.getDocumentationLink(), "scripting/scripting-api/engine#getsamplerate/");
    // Two spaces before the line break are Markdown for a forced new line, so the link stands
    // below the description.
    EXPECT_EQ (api.description, juce::String ("Gives the rate.  \n[Doc Reference](") +
                                    completion::documentationBaseAddress() +
                                    "scripting/scripting-api/engine#getsamplerate/)");

    // Class and object are named differently on purpose of the check: the link must use
    // "ScriptTimer" from the tree, while the dot parent is "t" from the debug entry.
    const auto scriptTimerClass = classEntry ("ScriptTimer", "start", "()");
    const TokenProvider::ObjectMethodToken objectMethod (scriptTimerClass.getChild (0), new TestEntry ("t"));
    EXPECT_EQ (objectMethod.getDocumentationLink(), "scripting/scripting-api/scripttimer#start/")
        << "the class part is the entry's class";
    EXPECT_EQ (objectMethod.dotParent, "t");
}

TEST (CompletionTokens, DebugInformationTokensNameTheirParentAndDescribeTheirType)
{
    const DebugInformationBase::Ptr callback (new TestEntry ("onInit"));
    // "%PARENT%" stands for the name of the parent entry given to the token, so with "onInit" the
    // text becomes "onInit.counter".
    auto* local = new TestEntry ("%PARENT%.counter");
    local->typeText = "int";
    local->description = "the count";
    const DebugInformationBase::Ptr localEntry (local);

    const TokenProvider::DebugInformationToken child (localEntry, {}, juce::Colours::red, callback);
    EXPECT_EQ (child.text, "onInit.counter");
    EXPECT_EQ (child.dotParent, "onInit");
    EXPECT_EQ (child.priority, 110);
    EXPECT_EQ (child.colour, juce::Colours::red);
    EXPECT_EQ (child.description, "**Type:** `int`  \nthe count");

    auto* engine = new TestEntry ("Engine");
    engine->dataType = "Engine";
    // Without a parent entry the dot parent stays empty. This entry has neither type text nor
    // description, so only the link is left, with its leading space.
    const TokenProvider::DebugInformationToken global (engine, {}, juce::Colours::blue);
    EXPECT_EQ (global.dotParent, "");
    EXPECT_EQ (global.description, juce::String (" [Doc Reference](") + completion::documentationBaseAddress() +
                                       "/scripting/scripting-api/engine)");
}

TEST (CompletionTokens, IncludeFilesUseTheirPathInsideTheScriptsFolder)
{
    // The test creates neither the folder nor the file, so the token has to work from the paths
    // alone.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Scripts");
    const auto file = folder.getChildFile ("sub").getChildFile ("Helpers.js");
    const IncludeFileToken token (folder, file);
    // The path is relative to the scripts folder and uses forward slashes, whatever separator the
    // platform has.
    EXPECT_EQ (token.text, "include(\"sub/Helpers.js\");");
    EXPECT_EQ (token.description, "`" + file.getFullPathName() + "`");
    EXPECT_EQ (token.priority, 100);
    EXPECT_EQ (token.colour.getARGB(), 0xFFFF00FFu);
}

} // namespace vezu::test
