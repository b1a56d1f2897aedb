// The script editor drawn into an image: the product's interface script, coloured by the script
// tokeniser, with the completion popup open over the entries of a compiled script.

#include "DevToolsTestSupport.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "ui/codeeditor/JavascriptTokeniser.h"

namespace vezu::test
{
namespace
{

// The engine's own debug entries stand behind the provider, as they do behind a script processor.
struct CompiledScriptHolder : DevToolsHolder
{
    // Forwards by index to the engine, so the count and the entries are both read live and change
    // together when the engine rebuilds its debug information.
    struct EngineProvider : ApiProviderBase
    {
        VezuJavascriptEngine engine;

        int getNumEntries() override { return engine.getNumDebugObjects(); }
        DebugInformationBase::Ptr getEntry (int index) override { return engine.getDebugInformation (index); }
        juce::String getHoverText (const juce::String& token) override { return engine.getHoverString (token); }
    };

    EngineProvider engineProvider;

    // Hides the fixed provider of the base class, so its variables and console are not offered
    // here. The API description is still the inherited one, with Console and Math.
    ApiProviderBase* getProvider() override { return &engineProvider; }
};

TEST (JavascriptCodeEditorPainting, TheInterfaceScriptWithThePopupOverACompiledScript)
{
    const auto script = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("../../../product/Scripts/Interface.js");
    ASSERT_TRUE (script.existsAsFile());

    CompiledScriptHolder holder;
    auto& engine = holder.engineProvider.engine;
    // Registered before the script runs, with the two parameters that onControl (number, value)
    // declares below.
    engine.registerCallbackName ("onControl", 2, 0.0);
    ASSERT_TRUE (engine
                     .execute ("const var Drive = 0.5;\n"
                               "reg DrivePeak = 1.0;\n"
                               "var DriveCurve = [1, 2, 3];\n"
                               "inline function DriveGain(x) { return x * Drive; }\n"
                               "function onControl(number, value) {}\n",
                               true)
                     .wasOk());
    // Follows execute() and comes before the popup opens, as the provider reads its rows from
    // these entries.
    engine.rebuildDebugInformation();

    juce::CodeDocument doc;
    doc.setNewLineCharacters ("\n");
    doc.replaceAllContent (script.loadFileAsString());

    JavascriptTokeniser tokeniser;
    tokeniser.setEnableScopedStatements (true);

    DevToolsHost host;
    host.setSize (720, 480);
    // Declared after the document, tokeniser, holder and host, so it is destroyed before the
    // objects it was given.
    JavascriptCodeEditor editor (doc, &tokeniser, &holder, "onInit");
    host.addAndMakeVisible (editor);
    editor.setBounds (host.getLocalBounds());
    editor.setColourScheme (tokeniser.getDefaultColourScheme());
    editor.setColour (juce::CodeEditorComponent::backgroundColourId, juce::Colour (0xff262626));
    editor.setColour (juce::CodeEditorComponent::lineNumberBackgroundId, juce::Colour (0xff333333));
    editor.setColour (juce::CodeEditorComponent::lineNumberTextId, juce::Colour (0xff999999));
    editor.setColour (juce::CodeEditorComponent::highlightColourId, juce::Colour (0x443399ff));
    editor.setFont (juce::Font (EmbeddedTypefaces::getMonoRegular()).withHeight (15.0f));

    // Typing "Dri" on a new line in the init part, then Escape, opens the popup under it.
    ASSERT_TRUE (doc.getLine (6).startsWith ("Synth.deferCallbacks"));
    // Lines count from 0, so this is the seventh. getLine() includes the line break; trimming it
    // puts the caret behind the last visible character instead of on the next line.
    editor.moveCaretTo ({ doc, 6, doc.getLine (6).trimEnd().length() }, false);

    // Return is sent as a key code without a text character, while each letter carries both.
    for (const auto c : juce::String ("\nDri"))
        editor.keyPressed (juce::KeyPress (c == '\n' ? juce::KeyPress::returnKey : (int) c, {}, c == '\n' ? 0 : c));

    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

    auto* popup = editor.getCurrentPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getParentComponent(), &host);
    juce::StringArray names;

    for (int i = 0; i < popup->getNumRows(); ++i)
        names.add (popup->getVisibleRow (i)->name);

    // The array of three gives a row for itself and one for each element, so three declarations
    // make six rows. DriveGain also starts with "Dri" but is not expected among them.
    EXPECT_EQ (names.joinIntoString (" "), "Drive DrivePeak DriveCurve DriveCurve[0] DriveCurve[1] DriveCurve[2]");

    // Two presses end on index 1, not 2, so a freshly opened popup does not count its first row as
    // selected. The image then shows DrivePeak highlighted.
    editor.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    editor.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (popup->getSelectedIndex(), 1);

    // The host is drawn and not the editor, because the popup is a child of the host.
    auto img = vezu::test::renderComponent (host);

    expectMatchesReference (img, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("devtools"), "interface-with-popup",
                            0.002, 24, 1);
}

} // namespace
} // namespace vezu::test
