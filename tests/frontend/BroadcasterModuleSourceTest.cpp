// A broadcaster of the product's interface script on a module parameter: moving the host
// parameter of the control that sets the parameter changes what the broadcaster's target shows.

#include "FrontendTestSupport.h"

#include "engine/EngineTestSupport.h"
#include "scripting/content/ScriptingContent.h"

namespace vezu::test
{

// Extends the product's own interface script with a label and a broadcaster that watches the Gain
// of the Input module, then moves the matching host parameter. A change travels from the host
// parameter to the control, from there to the module's gain, and through the broadcaster to the
// label's text. The script must be recompiled before the label can be looked up, and the message
// loop must run before the text follows a change.
TEST (BroadcasterModuleSource, TheInputGainDrivesALabelWhenItsHostParameterMoves)
{
    const ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    auto* interface = findInterfaceScript (*p);
    ASSERT_NE (interface, nullptr);

    auto* onInit = interface->getSnippet (0);
    ASSERT_NE (onInit, nullptr);
    // Appends to the existing text instead of replacing it, so the product's controls are still
    // created and the Input control keeps driving the gain.
    onInit->replaceContent (onInit->getSnippetText() +
                            "\nconst var gainText = Content.addLabel(\"GainText\", 0, 0);\n"
                            "const var gainWatcher = Engine.createBroadcaster({\"id\": \"gainWatcher\", "
                            "\"args\": [\"processorId\", \"parameterId\", \"value\"]});\n"
                            "gainWatcher.attachToModuleParameter(\"Input\", \"Gain\", \"inputGain\");\n"
                            "gainWatcher.addListener(gainText, \"label\", function(id, parameter, value)\n"
                            "{\n"
                            "    gainText.set(\"text\", id + \".\" + parameter + \": \" + "
                            "Engine.doubleToString(value, 2));\n"
                            "});\n");
    interface->compileScript();
    ASSERT_TRUE (interface->wasLastCompileOk()) << interface->getLastResult().getErrorMessage();

    auto* label = interface->getContent()->getComponent ("GainText");
    ASSERT_NE (label, nullptr);

    auto* input = ProcessorHelpers::findProcessorById (&p->getRootChain(), "Input");
    ASSERT_NE (input, nullptr);
    const auto gain = input->getParameterIndexForIdentifier ("Gain");

    // Builds the same text as the script's listener, with two decimals: a gain of -3 gives
    // Input.Gain: -3.00.
    auto textFor = [] (float value) { return "Input.Gain: " + juce::String ((double) value, 2); };
    auto labelText = [label] { return label->getScriptObjectProperty ("text").toString(); };

    EXPECT_EQ (labelText(), textFor (input->getAttribute (gain))) << "the target hears the current gain at once";

    juce::AudioProcessorParameter* parameter = nullptr;

    for (auto* candidate : p->getParameters())
        if (candidate->getName (64) == "Input")
            parameter = candidate;

    // Stops here if no host parameter carries the control's name, as the loop below dereferences
    // it.
    ASSERT_NE (parameter, nullptr);

    for (const float normalised : { 0.8f, 0.3f })
    {
        const auto before = input->getAttribute (gain);
        parameter->setValueNotifyingHost (normalised);
        // If the gain stayed put, the old label text would already match and the check below would
        // pass without an update.
        ASSERT_NE (input->getAttribute (gain), before) << "the control sets the gain";

        // Read from the module after the move, so the test does not need to know how the
        // normalised value maps to a gain.
        const auto expected = textFor (input->getAttribute (gain));
        // The label is updated from the message loop, so the test waits for the text.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return labelText() == expected; })) << labelText() << " / " << expected;
    }
}

} // namespace vezu::test
