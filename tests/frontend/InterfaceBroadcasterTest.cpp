// A broadcaster of an interface script in the real frontend: it follows a knob and writes a
// label's text, so a host parameter change of the knob shows in the label on screen.

#include "FrontendTestSupport.h"

#include "engine/EngineTestSupport.h"
#include "scripting/content/ScriptedControlAudioParameter.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrapper.h"

#include <thread>

namespace
{

using namespace vezu;

JavascriptMidiProcessor* useBroadcasterInterface (FrontendProcessor& p)
{
    return test::replaceInterfaceScript (
        p, "Content.makeFrontInterface(600, 400);\n"
           "const var knob = Content.addKnob(\"Drive\", 0, 0);\n"
           "knob.set(\"isPluginParameter\", true);\n"
           "const var label = Content.addLabel(\"Readout\", 0, 60);\n"
           "const var bc = Engine.createBroadcaster({\"id\": \"drive\", \"args\": [\"component\", \"value\"]});\n"
           "bc.attachToComponentValue(\"Drive\", \"knob\");\n"
           "bc.addComponentPropertyListener(\"Readout\", \"text\", \"readout\", function(index, c, v) {\n"
           "    return \"Drive \" + Math.round(v * 100);\n"
           "});\n");
}

juce::String shownText (ScriptContentComponent& shown)
{
    if (auto* w = shown.getWrapperFor ("Readout"))
        if (auto* l = dynamic_cast<juce::Label*> (w->getComponent()))
            return l->getText();

    return "<no label>";
}

} // namespace

TEST (InterfaceBroadcaster, AKnobsHostParameterChangesTheLabelABroadcasterWrites)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto* ui = useBroadcasterInterface (*p);
    ASSERT_NE (ui, nullptr);
    p->setupParameters();

    ScriptedControlAudioParameter* drive = nullptr;

    for (auto* parameter : p->getParameters())
        if (auto* s = dynamic_cast<ScriptedControlAudioParameter*> (parameter);
            s != nullptr && s->getName (64) == "Drive")
            drive = s;

    ASSERT_NE (drive, nullptr);

    // The label starts with the knob's value (which the product's stored state may set).
    ScriptContentComponent shown (ui);
    const auto start = "Drive " + juce::String (juce::roundToInt (drive->getValue() * 100.0f));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return shownText (shown) == start; })) << shownText (shown);

    drive->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return shownText (shown) == "Drive 50"; })) << shownText (shown);

    // From a thread of the host's.
    std::thread ([drive] { drive->setValueNotifyingHost (0.25f); }).join();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return shownText (shown) == "Drive 25"; })) << shownText (shown);
}
