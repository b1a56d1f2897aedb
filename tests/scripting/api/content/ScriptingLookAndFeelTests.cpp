// The script look-and-feel object: the global one is made once, what the registry accepts, the
// style-sheet name and variables, and the fixed list of function names.

#include "scripting/api/content/ScriptingLookAndFeel.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "scripting/interpreter/FunctionNodes.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vezu::test
{
namespace
{
using ScriptLaf = ScriptingObjects::ScriptedLookAndFeel;

// Works on the look-and-feel object from both sides: scripts create and change it through eval(),
// and object() fetches the native object behind a script variable for direct calls. A test has to
// call compile() before either, since that declares the variables they look up. Changes made on
// one side are then checked on the other, including what the debugger entries show after a
// function is replaced or its object has gone. One test leaves the script engine aside and uses
// the registry from two threads at once.
struct LookAndFeelObject : ::testing::Test
{
    HeadlessModuleHost mc;
    // Declared after the host because it is built from the host's controller; members are
    // destroyed in reverse order, so the module also goes first.
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };

    void compile (const juce::String& onInit) { compileScript (module, onInit); }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }
    // Gives null when the variable holds no object or one of another type, which is why some tests
    // assert the result before using it.
    ScriptLaf* object (const char* name) { return dynamic_cast<ScriptLaf*> (eval (name).getObject()); }
};

TEST_F (LookAndFeelObject, TheGlobalObjectIsMadeOnceAndLocalOnesAreNotGlobal)
{
    compile ("const var a = Engine.createGlobalScriptLookAndFeel();\n"
             "const var b = Engine.createGlobalScriptLookAndFeel();\n"
             "const var l = Content.createLocalLookAndFeel();\n");

    ASSERT_NE (object ("a"), nullptr);
    // Compares addresses: the second call has to return the very same object, not an equal one.
    EXPECT_EQ (object ("a"), object ("b"));
    EXPECT_EQ (mc.host()->getScriptCompileBroadcaster().getCurrentScriptLookAndFeel(), object ("a"));
    ASSERT_NE (object ("l"), nullptr);
    EXPECT_NE (object ("l"), object ("a"));
    EXPECT_EQ (object ("a")->getObjectTypeName().toString(), "ScriptLookAndFeel");
}

TEST_F (LookAndFeelObject, OnlyCallablesAreRegistered)
{
    // Neither a number nor a plain object can be called. Both calls are ignored without stopping
    // the script, so laf exists afterwards with an empty registry.
    compile ("const var laf = Content.createLocalLookAndFeel();\n"
             "laf.registerFunction(\"drawComboBox\", 5);\n"
             "laf.registerFunction(\"drawToggleButton\", {});\n");

    auto* laf = object ("laf");
    EXPECT_FALSE (laf->isFunctionRegistered ("drawComboBox"));
    EXPECT_FALSE (laf->hasRegisteredFunctions());

    eval ("laf.registerFunction(\"drawComboBox\", function(g, obj) {})");
    EXPECT_TRUE (laf->isFunctionRegistered ("drawComboBox"));
    EXPECT_TRUE (laf->hasRegisteredFunctions());
    EXPECT_EQ (laf->getDebugChildObjects().size(), 1) << "the debugger lists the function below the object";

    // Value functions run without a Graphics object and give their result back.
    eval ("laf.registerFunction(\"getIdealPopupMenuItemSize\", function(obj) { return obj + 1; })");
    // The argument goes in as a plain value and the function's result comes back: 41 + 1 = 42. A
    // name with no function gives undefined, as the next check shows.
    EXPECT_EQ ((int) laf->callFunctionForValue ("getIdealPopupMenuItemSize", 41), 42);
    EXPECT_TRUE (laf->callFunctionForValue ("createPresetBrowserIcons", "x").isUndefined());
}

TEST_F (LookAndFeelObject, AnyNameButTheEmptyOneIsRegistered)
{
    compile ("const var laf = Content.createLocalLookAndFeel();\n"
             "laf.registerFunction(\"\", function(g, obj) {});\n");

    auto* laf = object ("laf");
    EXPECT_FALSE (laf->hasRegisteredFunctions()) << "an identifier cannot be empty";

    // None of these could be a variable name in a script: they hold a hyphen and a space, a
    // leading digit and a dot. The registry takes them as they are.
    for (const auto* name : { "my-draw routine", "1st", "draw.Knob" })
    {
        eval ("laf.registerFunction(\"" + juce::String (name) + "\", function(g, obj) {})");
        EXPECT_TRUE (laf->isFunctionRegistered (name)) << name;
    }
}

TEST_F (LookAndFeelObject, PaintsReadTheRegistryWhileAnotherThreadRegisters)
{
    compile ("const var laf = Content.createLocalLookAndFeel();\n"
             "const var f = function(g, obj) {};\n");

    auto* laf = object ("laf");
    // The function is evaluated before the thread starts, so that the script engine itself is
    // never used from two threads here; only the look-and-feel object is shared.
    const auto f = eval ("f");
    std::atomic<bool> done{ false };

    // The scripting thread's side; the test thread plays the painting message thread.
    std::thread writer (
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                // The names run from fn0 to fn15 and then repeat: i = 3 adds fn3, and i = 19
                // registers it again. The readers thus meet both a growing registry and replaced
                // entries.
                laf->registerFunction ("fn" + juce::String (i % 16), f);
                // Clears the image store while the other thread asks it for an image, so the
                // images are contended as well as the functions.
                laf->unloadAllImages();
            }

            done = true;
        });

    int reads = 0;

    // The body runs before the flag is tested, so there is at least one read even if the writer
    // has already finished; the last check relies on that.
    do
    {
        laf->isFunctionRegistered ("fn3");
        laf->getLoadedImage ("img");
        ++reads;
    } while (!done);

    // The thread uses locals by reference, so it has to end before they go out of scope, and
    // before the final state is checked.
    writer.join();
    EXPECT_TRUE (laf->isFunctionRegistered ("fn3"));
    EXPECT_GT (reads, 0);
}

TEST_F (LookAndFeelObject, StyleSheetNamesAndVariables)
{
    compile ("const var laf = Content.createLocalLookAndFeel();\n"
             "laf.setInlineStyleSheet(\"button { color: red; }\");\n"
             "laf.setStyleSheetProperty(\"accent\", 0xFFFF0000, \"color\");\n"
             "laf.setStyleSheetProperty(\"size\", 12, \"px\");\n"
             "laf.setStyleSheetProperty(\"fromText\", \"0xFF00FF00\", \"color\");\n"
             "laf.setStyleSheetProperty(\"knob.size\", 7, \"\");\n"
             "laf.setStyleSheetProperty(\"two words\", 8, \"\");\n"
             "laf.setStyleSheetProperty(\"\", 9, \"\");\n");

    auto* laf = object ("laf");
    const auto first = laf->getStyleSheetName();
    EXPECT_TRUE (first.startsWith ("inline_"));
    // "inline_" has seven characters, so the rest of the name starts at index 7 and has to be
    // digits only.
    EXPECT_TRUE (first.substring (7).containsOnly ("0123456789"));
    EXPECT_TRUE (laf->hasStyleSheetCode());

    eval ("laf.setInlineStyleSheet(\"button { color: red; }\")");
    // Setting the same code again keeps the name, so it cannot come from a counter that goes up
    // with each call.
    EXPECT_EQ (laf->getStyleSheetName(), first);

    // A colour given as a number and one given as text both end up as "#" with eight hex digits,
    // alpha first: 0xFFFF0000 becomes "#FFFF0000".
    EXPECT_EQ (laf->getAdditionalProperties()["accent"].toString(), "#FFFF0000");
    EXPECT_EQ ((int) laf->getAdditionalProperties()["size"], 12);
    EXPECT_EQ (laf->getAdditionalProperties()["fromText"].toString(), "#FF00FF00");

    // Any name a style sheet can spell is stored; an empty one names nothing.
    EXPECT_EQ ((int) laf->getAdditionalProperties()["knob.size"], 7);
    EXPECT_EQ ((int) laf->getAdditionalProperties()["two words"], 8);
    // Five of the six names count: accent, size, fromText, knob.size and two words. The empty one
    // was dropped.
    EXPECT_EQ (laf->getAdditionalProperties().getNumProperties(), 5);
}

TEST_F (LookAndFeelObject, SixtyFourFunctionNamesWithoutDuplicates)
{
    const auto names = ScriptLaf::getAllFunctionNames();
    EXPECT_EQ (names.size(), 64);

    juce::StringArray texts;

    for (const auto& n : names)
        texts.addIfNotAlreadyThere (n.toString());

    // Duplicates were left out while copying, so reaching 64 again proves that each name is there
    // once. The copy keeps the order, which lets the first and last names be checked by index.
    EXPECT_EQ (texts.size(), 64);
    EXPECT_EQ (texts[0], "drawAlertWindow");
    EXPECT_EQ (texts[63], "drawFlexAhdsrText");
}

TEST_F (LookAndFeelObject, TheDebuggerShowsOneChildPerRegisteredFunction)
{
    compile ("const var laf = Content.createLocalLookAndFeel();\n"
             "const var replacement = function(g, obj) { g.fillAll(0); };\n"
             "laf.registerFunction(\"drawComboBox\", function(g, obj) {});\n"
             "laf.registerFunction(\"drawToggleButton\", function(g, obj) {});\n");

    auto* laf = object ("laf");
    auto* engine = module.getScriptEngine();
    // Brings the engine's debug entries up to date with the script just compiled, before the loop
    // below searches them.
    engine->rebuildDebugInformation();

    // The script's own entry for "laf" reaches the children through the object.
    DebugInformationBase::Ptr entry;

    for (int i = 0; i < engine->getNumDebugObjects(); ++i)
        if (auto e = engine->getDebugInformation (i); e != nullptr && e->getTextForName() == "laf")
            entry = e;

    // The entry is still null if no name matched, and the children are read by index below, so
    // both conditions have to end the test when they fail.
    ASSERT_NE (entry, nullptr);
    ASSERT_EQ (entry->getNumChildElements(), 2);

    auto combo = entry->getChildElement (0);
    // A child's name holds a placeholder for its parent, which the caller fills in:
    // "%PARENT%.drawComboBox" with "laf" gives "laf.drawComboBox".
    EXPECT_EQ (combo->getTextForName(), "%PARENT%.drawComboBox");
    EXPECT_EQ (replaceParentWildcard (combo->getTextForName(), "laf"), "laf.drawComboBox");
    EXPECT_EQ (entry->getChildElement (1)->getTextForName(), "%PARENT%.drawToggleButton");
    EXPECT_TRUE (combo->getVariantCopy().isObject());

    // The object sits where its first function was written.
    const auto location = laf->getLocation();
    EXPECT_GT (location.charNumber, 0);
    EXPECT_EQ (combo->getLocation(), location);
    EXPECT_GT (entry->getChildElement (1)->getLocation().charNumber, location.charNumber);

    // Values are read when asked: a replaced function shows, a missing index and a gone object show void.
    auto valueOf = [] (DebugInformationBase::Ptr e)
    {
        auto* lazy = dynamic_cast<LambdaValueInformation*> (e.get());
        return lazy != nullptr ? lazy->getValue() : juce::var ("no lazy entry");
    };

    // This entry is fetched once and kept over the replacement; it has to show the new function
    // without being fetched again.
    auto toggle = laf->getChildElement (1);
    const auto first = valueOf (toggle);
    eval ("laf.registerFunction(\"drawToggleButton\", replacement)");
    EXPECT_NE (valueOf (toggle), first);
    EXPECT_EQ (valueOf (toggle), eval ("replacement"));
    // With two functions registered, index 5 is past the end. An entry still comes back, and its
    // value is void.
    EXPECT_TRUE (valueOf (laf->getChildElement (5)).isVoid());

    {
        ScriptLaf::Ptr shortLived (new ScriptLaf (&module, false));
        shortLived->registerFunction ("drawComboBox", eval ("replacement"));
        auto child = shortLived->getChildElement (0);
        // Drops the test's reference while the child entry lives on. The void value below shows
        // that the entry does not keep the object alive, though its name can still be read.
        shortLived = nullptr;
        EXPECT_TRUE (child->getTextForName().endsWith ("drawComboBox"));
        EXPECT_TRUE (valueOf (child).isVoid());
    }

    // Completion offers the function names after the object's name.
    EXPECT_EQ (laf->getLookAndFeelFunctionNames().size(), 64);
}

TEST_F (LookAndFeelObject, EachChildShowsItsRegisteredFunctionAsAFunction)
{
    compile ("const var laf = Content.createLocalLookAndFeel();\n"
             "/** Paints the box. */\n"
             "laf.registerFunction(\"drawComboBox\", function(g, obj) { g.fillAll(0); });\n");

    auto child = object ("laf")->getChildElement (0);
    ASSERT_NE (child, nullptr);

    auto* function = child->getValueObject();
    ASSERT_NE (function, nullptr) << "the child's value is a debuggable function";
    EXPECT_EQ (function->getObjectTypeName().toString(), "Function");
    // For a function, the debug name is its parameter list as the script wrote it.
    EXPECT_EQ (function->getDebugName(), "(g, obj)");
    EXPECT_EQ (child->getTextForDataType(), "function");
    EXPECT_EQ (child->getTextForValue(), "");
    // No scope is stored for the function yet, so nothing shows below it. The same entry gains a
    // child further down, which means that children are counted when asked for.
    EXPECT_EQ (child->getNumChildElements(), 0);

    // A scope a debugger stored for the function shows below the look-and-feel's child.
    auto* f = VezuJavascriptEngine::RootObject::FunctionObject::fromVar (child->getVariantCopy());
    ASSERT_NE (f, nullptr);
    juce::DynamicObject::Ptr scope (new juce::DynamicObject());
    scope->setProperty ("obj", 4);
    f->setLastScope (scope);
    ASSERT_EQ (child->getNumChildElements(), 1);
    // The placeholder is filled with the full name of the function's entry this time, which gives
    // a path of three parts.
    EXPECT_EQ (replaceParentWildcard (child->getChildElement (0)->getTextForName(), "laf.drawComboBox"),
               "laf.drawComboBox.obj");
    EXPECT_EQ (child->getChildElement (0)->getTextForValue(), "4");
    // The function belongs to the script and outlasts this local scope object, so the link is
    // removed before the test ends.
    f->setLastScope (nullptr);
}

} // namespace
} // namespace vezu::test
