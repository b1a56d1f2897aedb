// What the scripts of the network-hosting modules see: the user's settings and the thread
// queries, from every kind of module whose script only builds an interface and a network.

#include "support/ModuleHostFixtures.h"

#include "engine/settings/GlobalSettingManager.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "scripting/processor/JavascriptModulators.h"
#include "scripting/processor/JavascriptPolyphonicEffect.h"
#include "scripting/processor/JavascriptSynthesiser.h"

#include <functional>
#include <memory>

namespace vezu::test
{
namespace
{
/** The onInit code, then every other callback of the module as an empty function. */
juce::String withEmptyCallbacks (JavascriptProcessor& p, const juce::String& onInit)
{
    // A copy, because the callbacks are appended behind the onInit code.
    auto text = onInit;

    // Starts at 1 because snippet 0 is onInit, whose code stands at the top of the text without a
    // function around it.
    for (int i = 1; i < p.getNumSnippets(); ++i)
    {
        const auto* s = p.getSnippet (i);
        // A callback named f with parameters a and b becomes "function f(a, b) {}". The names come
        // from the module itself, so the same helper fits kinds with different callbacks.
        text << "function " << s->getCallbackName().toString() << "(" << s->getParameters().joinIntoString (", ")
             << ") {}\n";
    }

    return text;
}

struct NetworkModuleScripts : public ::testing::Test
{
    NetworkModuleScripts() { mc.setGlobalSettings (&driver); }
    // The driver is declared after the host and so is destroyed first; clearing the pointer here
    // keeps the host from holding one to a dead object.
    ~NetworkModuleScripts() override { mc.setGlobalSettings (nullptr); }

    struct Kind
    {
        const char* kind;
        // Returns a new module that the caller must own; the tests put it in a unique_ptr at once.
        // The lambdas capture the fixture, so a Kind must not outlive it.
        std::function<Processor*()> create;
    };

    /** The script module kinds of the given names, made under this host. */
    std::vector<Kind> kinds (std::initializer_list<juce::StringRef> names)
    {
        const Kind all[] = {
            { "master effect", [this] { return new JavascriptMasterEffect (mc.controller(), "FX"); } },
            { "polyphonic effect", [this] { return new JavascriptPolyphonicEffect (mc.controller(), "PolyFX", 8); } },
            { "synthesiser", [this] { return new JavascriptSynthesiser (mc.controller(), "Synth", 8); } },
            { "voice start modulator", [this]
              { return new JavascriptVoiceStartModulator (mc.controller(), "VoiceStart", 8, Modulation::GainMode); } },
            { "time variant modulator", [this]
              { return new JavascriptTimeVariantModulator (mc.controller(), "TimeVariant", Modulation::GainMode); } },
            { "envelope modulator", [this]
              { return new JavascriptEnvelopeModulator (mc.controller(), "Envelope", 8, Modulation::GainMode); } },
        };

        std::vector<Kind> chosen;

        // The result follows the order of the table, not of the names given. A name that matches
        // no row adds nothing, so spelling matters.
        for (const auto& k : all)
            for (auto n : names)
                if (juce::String (k.kind) == n)
                    chosen.push_back (k);

        return chosen;
    }

    HeadlessModuleHost mc;
    AudioProcessorDriver driver;
};
} // namespace

TEST_F (NetworkModuleScripts, SettingsAndThreadsAnswerFromEveryKind)
{
    const auto cases = kinds ({ "master effect", "polyphonic effect", "synthesiser", "envelope modulator" });

    // The modules share one driver, so the value doubles from kind to kind, 2, 4, 8, 16. A value
    // left by the module before cannot pass for the one just set.
    int multiplier = 2;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        std::unique_ptr<Processor> module (c.create());
        // The kinds have no common script class in their return type, so the script side is
        // reached by a cast that throws if a module lacks it.
        auto& script = dynamic_cast<JavascriptProcessor&> (*module);

        const auto onInit = juce::String ("Settings.setVoiceMultiplier(#);\n"
                                          "var multiplier = Settings.getCurrentVoiceMultiplier();\n"
                                          "var thread = Threads.toString(Threads.getCurrentThread());\n")
                                .replace ("#", juce::String (multiplier));
        ASSERT_TRUE (script.splitScriptIntoCallbacks (withEmptyCallbacks (script, onInit)));
        // Compiling runs onInit, so the setting is already changed when this returns.
        script.compileScript();
        ASSERT_TRUE (script.wasLastCompileOk()) << script.getLastResult().getErrorMessage();

        // The setter reached the user's settings, the getter reads them back.
        EXPECT_EQ (driver.getVoiceAmountMultiplier(), multiplier);
        // Reads the script's own variable from the engine, which checks the getter apart from the
        // driver's value above.
        EXPECT_EQ ((int) script.getScriptEngine()->evaluate ("multiplier"), multiplier);
        // compileScript() was called on the test's thread, which acts as the message thread here.
        EXPECT_EQ (script.getScriptEngine()->evaluate ("thread").toString(), "Message Thread");
        multiplier *= 2;
    }
}

TEST_F (NetworkModuleScripts, AnAbortOrANewEngineDropsTheComponentsPendingCallbacksInEveryKind)
{
    const auto cases =
        kinds ({ "master effect", "polyphonic effect", "synthesiser", "voice start modulator", "envelope modulator" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        std::unique_ptr<Processor> module (c.create());
        auto& script = dynamic_cast<JavascriptProcessor&> (*module);
        auto* content = dynamic_cast<ProcessorWithScriptingContent&> (*module).getContent();

        ASSERT_TRUE (
            script.splitScriptIntoCallbacks (withEmptyCallbacks (script, "const k = Content.addKnob(\"K\", 0, 0);\n")));
        script.compileScript();
        ASSERT_TRUE (script.wasLastCompileOk()) << script.getLastResult().getErrorMessage();
        // Guards the index 0 used below.
        ASSERT_EQ (content->getNumComponents(), 1);

        // The flag is raised by hand and nothing here runs the callback, so it stays up until
        // something drops it.
        content->getComponentByIndex (0)->setPendingCallback (true);
        // No script is running at this point; the abort has to clear the flag all the same.
        script.abortRunningScript();
        EXPECT_FALSE (content->getComponentByIndex (0)->hasPendingCallback()) << "abort";

        // The old engine dies when the next compilation makes a new one.
        content->getComponentByIndex (0)->setPendingCallback (true);
        script.compileScript();
        ASSERT_TRUE (script.wasLastCompileOk()) << script.getLastResult().getErrorMessage();
        // The recompilation runs addKnob again, and still one component must result. It is fetched
        // by index again below instead of through a kept pointer, which may no longer be valid.
        ASSERT_EQ (content->getNumComponents(), 1);
        EXPECT_FALSE (content->getComponentByIndex (0)->hasPendingCallback()) << "new engine";
    }
}

TEST_F (NetworkModuleScripts, EveryKindGivesItsControlsBackTheirValuesAfterARecompilation)
{
    const auto cases = kinds ({ "master effect", "polyphonic effect", "synthesiser", "voice start modulator",
                                "time variant modulator", "envelope modulator" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        std::unique_ptr<Processor> module (c.create());
        auto& script = dynamic_cast<JavascriptProcessor&> (*module);
        auto& host = dynamic_cast<ProcessorWithScriptingContent&> (*module);

        // onK writes what it hears into last, which starts at -1, a value that the knob is never
        // given here.
        ASSERT_TRUE (script.splitScriptIntoCallbacks (
            withEmptyCallbacks (script, "var last = -1;\nconst k = Content.addKnob(\"K\", 0, 0);\n"
                                        "inline function onK(c, v) { last = v; }\nk.setControlCallback(onK);\n")));
        script.compileScript();
        ASSERT_TRUE (script.wasLastCompileOk()) << script.getLastResult().getErrorMessage();

        // Set on the component between two compilations, so the second one has a value to keep.
        host.getContent()->getComponentByIndex (0)->setValue (0.7);
        script.compileScript();
        ASSERT_TRUE (script.wasLastCompileOk()) << script.getLastResult().getErrorMessage();

        // The new engine's control callback hears the kept value, so the script's state matches
        // the knob again.
        EXPECT_DOUBLE_EQ ((double) host.getContent()->getComponentByIndex (0)->getValue(), 0.7);
        // The second run of onInit sets last to -1 again, so 0.7 can only have come from the
        // callback being called after it.
        EXPECT_DOUBLE_EQ ((double) script.getScriptEngine()->evaluate ("last"), 0.7);
    }
}

} // namespace vezu::test
