/*
 * Checks what a TokenProvider offers for code completion, when it stops early, and how it keeps
 * its token collection up to date. A TestSource plays the script module: a test fills in its
 * engine flag, API tree, debug entries or scripts folder, and the provider reads them when
 * addTokens runs. The helpers collect and tokenProviderTexts turn one such run into a list of
 * texts to compare. The later tests register the provider with a real collection, or end the life
 * of the provider or its source, to check the signals between them.
 */
#include "CompletionTestSupport.h"

namespace vezu::test
{

using completion::TokenProvider;

namespace
{
// The type name links an entry to a class of the API tree: an object typed "Engine" is what brings
// Engine.getSampleRate() into the list.
struct TypedObject : public DebugableObjectBase
{
    explicit TypedObject (const juce::String& n) : name (n) {}
    juce::Identifier getObjectTypeName() const override { return name; }
    juce::Identifier name;
};

// The function names returned here come back as ready-made calls, such as
// laf.registerFunction("drawToggleButton", ...).
struct TokenProviderLookAndFeelObject : public TypedObject, public LookAndFeelFunctionNames
{
    TokenProviderLookAndFeelObject() : TypedObject ("ScriptLookAndFeel") {}
    juce::StringArray getLookAndFeelFunctionNames() const override { return { "drawToggleButton", "drawComboBox" }; }
};

// Its type name "Timer" selects the methods of the Timer class, while the offered texts begin with
// the entry's own name: t.setTimerCallback, not Timer.setTimerCallback.
struct TimerApi : public ApiClass
{
    TimerApi() : ApiClass (2)
    {
        addConstant ("INTERVAL", 50);
        // A constant that is itself an object is followed one level down, which gives both t.Modes
        // and t.Modes.Fast.
        auto* modes = new juce::DynamicObject();
        modes->setProperty ("Fast", 1);
        addConstant ("Modes", modes);
    }

    juce::Identifier getObjectTypeName() const override { return "Timer"; }
};

// Keeps the order of the tokens, so a position found in the texts is valid for the token list too.
juce::StringArray tokenProviderTexts (const mcl::TokenCollection::List& tokens)
{
    juce::StringArray result;

    for (auto* t : tokens)
        result.add (t->text);

    return result;
}

struct ScriptFolder
{
    ScriptFolder()
    {
        folder.getChildFile ("Scripts").createDirectory();

        // Two of these may be offered: a.js and sub/b.js. The rest stand for one reason each to be
        // left out: two folder names, a hidden file, a file already watched and a wrong extension.
        // Creating a file also creates its parent folders.
        for (auto* path : { "a.js", "sub/b.js", "ScriptProcessors/c.js", "deep/ConnectedScripts/d.js", ".hidden.js",
                            "watched.js", "notes.txt" })
            scripts().getChildFile (path).create();
    }

    juce::File scripts() const { return folder.getChildFile ("Scripts"); }

    juce::TemporaryFile temp;
    // Initialised from temp, so it has to be declared after it.
    juce::File folder{ temp.getFile() };

    // Runs before temp is destroyed; a plain file delete would not remove a folder that still has
    // files in it.
    ~ScriptFolder() { folder.deleteRecursively(); }
};

mcl::TokenCollection::List collect (TokenProvider& provider)
{
    mcl::TokenCollection::List tokens;
    provider.addTokens (tokens);
    return tokens;
}
} // namespace

TEST (TokenProvider, WithoutAnEngineTheTokensAreTheIncludeFilesAndTheKeywords)
{
    ScriptFolder scripts;
    TestSource source;
    source.scriptsFolder = scripts.scripts();
    source.watched.add (scripts.scripts().getChildFile ("watched.js"));
    TokenProvider provider (source);

    auto result = tokenProviderTexts (collect (provider));
    juce::StringArray includes;

    for (const auto& t : result)
        if (t.startsWith ("include("))
            includes.add (t);

    // The order of a folder scan depends on the file system, so the texts are sorted before they
    // are compared.
    includes.sort (false);
    EXPECT_EQ (includes.joinIntoString (" "), "include(\"a.js\"); include(\"sub/b.js\");");

    // Relies on the include lines coming first. What is left must equal the keyword list exactly,
    // so a stray token fails here.
    result.removeRange (0, includes.size());
    EXPECT_EQ (result, TokenProvider::getKeywords());
    EXPECT_EQ (TokenProvider::getKeywords().size(), 31);
    EXPECT_EQ (TokenProvider::getKeywords()[30], "isDefined");
}

TEST (TokenProvider, OffersTheEngineNamesWithTheirMembersAndFiltersInternalEntries)
{
    TestSource source;
    source.engine = true;

    juce::ValueTree timerClass ("Timer");
    timerClass.appendChild (methodEntry ("Timer", "setTimerCallback", "(var timerCallback)").createCopy(), nullptr);
    juce::ValueTree engineClass ("Engine");
    engineClass.appendChild (methodEntry ("Engine", "getSampleRate", "()").createCopy(), nullptr);
    juce::ValueTree contentClass ("Content");
    // No debug entry is called Content, yet its methods are expected: they come from the API tree
    // alone.
    contentClass.appendChild (methodEntry ("Content", "addKnob", "(String name, int x, int y)").createCopy(), nullptr);
    source.apiTree.appendChild (timerClass, nullptr);
    source.apiTree.appendChild (engineClass, nullptr);
    source.apiTree.appendChild (contentClass, nullptr);

    auto* timer = new TestEntry ("t");
    timer->apiObject = new TimerApi();
    auto* engine = new TestEntry ("Engine");
    engine->object = std::make_shared<TypedObject> ("Engine");
    auto* laf = new TestEntry ("laf");
    laf->object = std::make_shared<TokenProviderLookAndFeelObject>();
    auto* colours = new TestEntry ("Colours");
    auto* red = new TestEntry ("Colours.red", 4);
    red->value = "0xFFFF0000";
    colours->children.add (red);
    // The Colours constants show their values as decimal numbers.
    auto* green = new TestEntry ("Colours.green", 4);
    // 4278255360 is 0xFF00FF00, an opaque green. Red is given as hex text, so both spellings have
    // to be parsed.
    green->value = "4278255360";
    colours->children.add (green);

    for (auto* e :
         { (DebugInformationBase*) timer, (DebugInformationBase*) engine, (DebugInformationBase*) laf,
           (DebugInformationBase*) colours, (DebugInformationBase*) new TestEntry ("counter"),
           (DebugInformationBase*) new TestEntry ("%PARENT%.arg"), (DebugInformationBase*) new TestEntry ("list[0]"),
           (DebugInformationBase*) new TestEntry ("onInit.args"),
           (DebugInformationBase*) new TestEntry ("onInit.locals") })
        source.entries.add (e);

    TokenProvider provider (source);
    const auto tokens = collect (provider);
    const auto result = tokenProviderTexts (tokens);

    // A method that takes a callback is offered with an empty function body in place of the
    // parameter, and the line breaks and tab are part of the text.
    const char* offered[] = {
        "Content.addKnob(String name, int x, int y)",
        "t",
        "t.setTimerCallback(function()\n{\n\t \n});",
        "t.INTERVAL",
        "t.Modes",
        "t.Modes.Fast",
        "Engine",
        "Engine.getSampleRate()",
        "laf",
        "laf.registerFunction(\"drawToggleButton\", function(g, obj)\n{\n\t \n});",
        "Colours",
        "Colours.red",
        "counter",
        "var",
        "isDefined",
    };

    for (auto* text : offered)
        EXPECT_TRUE (result.contains (text)) << text;

    for (const auto& text : result)
    {
        EXPECT_FALSE (text.contains ("%PARENT%")) << text;
        EXPECT_FALSE (text.contains ("[")) << text;
        EXPECT_FALSE (text.endsWith (".args") || text.endsWith (".locals")) << text;
    }

    const auto redToken = tokens[result.indexOf ("Colours.red")];
    EXPECT_EQ (redToken->colour, juce::Colour (0xFFFF0000u));
    EXPECT_EQ (redToken->priority, 60);
    EXPECT_EQ (tokens[result.indexOf ("Colours.green")]->colour, juce::Colour (0xFF00FF00u));
    // An entry made without a type argument gets the source's colour for type 2.
    EXPECT_EQ (tokens[result.indexOf ("counter")]->colour, source.getColourForType (2));
    EXPECT_EQ (tokens[result.indexOf ("t.INTERVAL")]->description, "Constant value: `50`");
}

TEST (TokenProvider, StopsEarlyWhenTheModuleAsksOrItsEngineGoes)
{
    TestSource source;
    source.engine = true;

    for (auto* name : { "a", "b", "c" })
        source.entries.add (new TestEntry (name));

    TokenProvider provider (source);

    // The API being rebuilt stops the run before any debug entry: no keywords either.
    source.apiRebuilding = true;
    EXPECT_TRUE (collect (provider).isEmpty());
    source.apiRebuilding = false;

    // The engine going away while the names are read empties the list.
    source.onDebugInformation = [&] (int index)
    {
        // Index 1 is the second of three entries, so "a" has been read by then and still must not
        // remain in the list.
        if (index == 1)
            source.engine = false;
    };
    EXPECT_TRUE (collect (provider).isEmpty());
    // Both are put back, or the next run would lose its engine as well.
    source.onDebugInformation = nullptr;
    source.engine = true;

    // A missing entry ends the run as an abort does: what was added stays.
    source.entries.set (1, nullptr);
    // The gap replaces "b", so "c" is not reached and no keywords follow.
    EXPECT_EQ (tokenProviderTexts (collect (provider)), juce::StringArray ({ "a" }));
}

TEST (TokenProvider, OnlyItsOwnModuleRebuildsItsCollectionAndAnAbortEmptiesIt)
{
    TestSource own, other;
    own.engine = true;
    own.entries.add (new TestEntry ("x"));
    TokenProvider provider (own);
    mcl::TokenCollection collection ({}, false);
    collection.addProvider (&provider);

    provider.scriptWasCompiled (&other);
    EXPECT_FALSE (collection.isRebuildPending());
    provider.scriptWasCompiled (&own);
    EXPECT_TRUE (collection.isRebuildPending());

    collection.rebuild();
    EXPECT_TRUE (collection.hasValidTokens());
    // The entry "x" and the 31 keywords make 32.
    EXPECT_EQ (collection.copyTokens().size(), 32);
    EXPECT_EQ (collection.copyTokens()[0]->text, "x") << "the highest priority comes first";

    ASSERT_EQ (own.abortBroadcaster.getNumListeners(), 1) << "the provider listens for the engine's abort";
    // Sent synchronously, so the effect can be checked on the next line.
    own.abortBroadcaster.sendMessage (juce::sendNotificationSync, true);
    EXPECT_FALSE (collection.hasValidTokens());
    EXPECT_TRUE (collection.copyTokens().isEmpty());

    // The collection was given the provider's address, so the two are parted before either is
    // destroyed.
    collection.removeTokenProvider (&provider);
}

TEST (TokenProvider, AProviderThatWentAwayHearsNoAbort)
{
    TestSource source;
    source.engine = true;

    {
        TokenProvider provider (source);
        EXPECT_EQ (source.abortBroadcaster.getNumListeners(), 1);
    }

    // The destructor has to sign off from the broadcaster; a listener left behind would be called
    // after its end by the message below.
    EXPECT_EQ (source.abortBroadcaster.getNumListeners(), 0);
    source.abortBroadcaster.sendMessage (juce::sendNotificationSync, true);
}

TEST (TokenProvider, AGoneModuleGivesNoTokensAndAborts)
{
    // Held by pointer so that the source can be destroyed while the provider lives on.
    auto source = std::make_unique<TestSource>();
    TokenProvider provider (*source);
    EXPECT_FALSE (provider.shouldAbortRebuild (nullptr));
    source.reset();
    EXPECT_TRUE (provider.shouldAbortRebuild (nullptr));
    EXPECT_TRUE (collect (provider).isEmpty());
}

} // namespace vezu::test
