// The product's interface look: one global script look-and-feel behind the instance's main one,
// and three components with a local look of their own.

#include "FrontendTestSupport.h"

#include "processors/core/ProcessorIterator.h"
#include "scripting/api/content/ScriptingLookAndFeel.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/look/ScriptedLookAndFeel.h"

namespace
{

using namespace vezu;
using ScriptLaf = ScriptingObjects::ScriptedLookAndFeel;

TEST (InterfaceLookAndFeel, SelectorsMenusAndButtonsDrawThroughTheScriptAndThreeComponentsHaveTheirOwnLook)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    ASSERT_NE (p, nullptr);

    auto* interface = test::findInterfaceScript (*p);

    ASSERT_NE (interface, nullptr);
    EXPECT_TRUE (interface->getLastResult().wasOk()) << interface->getLastResult().getErrorMessage();

    for (const auto& line : test::drainConsole (*p))
        EXPECT_FALSE (line.contains ("LookAndFeel.js")) << line;

    auto* main = dynamic_cast<ScriptLaf::Laf*> (p->getGlobalLookAndFeel());
    ASSERT_NE (main, nullptr);
    ASSERT_NE (main->get(), nullptr);

    for (auto* name : { "drawComboBox", "drawPopupMenuBackground", "drawPopupMenuItem", "drawDialogButton" })
        EXPECT_TRUE (main->hasRegisteredFunction (name)) << name;

    const struct
    {
        const char* component;
        const char* function;
    } locals[] = { { "PresetSelector", "drawComboBox" }, { "Mic", "drawComboBox" }, { "Output", "drawRotarySlider" } };

    for (const auto& l : locals)
    {
        auto* sc = interface->getContent()->getComponent (l.component);
        ASSERT_NE (sc, nullptr) << l.component;
        auto laf = createLocalLookAndFeel (p.get(), sc->getLocalLookAndFeel());
        auto* local = dynamic_cast<ScriptLaf::LocalLaf*> (laf.get());
        ASSERT_NE (local, nullptr) << l.component;
        EXPECT_NE (local->get(), main->get());
        EXPECT_TRUE (local->hasRegisteredFunction (l.function)) << l.component;
    }

    // The film strip the output knob draws from is loaded.
    auto* output = interface->getContent()->getComponent ("Output");
    auto* outputLaf = dynamic_cast<ScriptLaf*> (output->getLocalLookAndFeel().getObject());
    ASSERT_NE (outputLaf, nullptr);
    EXPECT_TRUE (outputLaf->getLoadedImage ("knob").isValid());
}

} // namespace
