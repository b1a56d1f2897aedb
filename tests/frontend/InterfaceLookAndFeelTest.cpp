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

// Each global script look makes a new main look that draws through it, and whatever drew with
// the old one (an explicit look below an inherited one too) draws with the new one. Releasing the
// object keeps a main look of the default's kind and replaces any other.
TEST (InterfaceLookAndFeel, AGlobalScriptLookInstallsANewMainLookThatTheComponentsMoveTo)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (test::pumpUntil ([&] { return p->getCurrentScriptLookAndFeel() != nullptr; }));

    auto* before = p->getGlobalLookAndFeel();
    juce::WeakReference<juce::LookAndFeel> weakBefore (before);
    juce::Component top, child, grandChild;
    top.setLookAndFeel (before);
    top.addAndMakeVisible (child);
    child.addAndMakeVisible (grandChild);
    grandChild.setLookAndFeel (before);
    top.setBounds (0, 0, 40, 40);
    top.addToDesktop (0);

    // A script compiles on a thread of its own: the look changes later, on the message thread.
    p->changeGlobalFont ("Default Bold");
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> object (p->getCurrentScriptLookAndFeel());
    test::runOnOtherThread ([&] { p->setCurrentScriptLookAndFeel (object.get()); });
    EXPECT_EQ (p->getGlobalLookAndFeel(), before);
    test::pumpUntil ([&] { return p->getGlobalLookAndFeel() != before; });

    auto* installed = dynamic_cast<ScriptLaf::Laf*> (p->getGlobalLookAndFeel());
    ASSERT_NE (installed, nullptr);
    EXPECT_EQ (weakBefore.get(), nullptr);
    EXPECT_EQ (installed->get(), p->getCurrentScriptLookAndFeel());
    EXPECT_TRUE (installed->getPopupFont().isBold());

    for (auto* c : { &top, &child, &grandChild })
        EXPECT_EQ (&c->getLookAndFeel(), installed);

    p->setCurrentScriptLookAndFeel (nullptr);
    test::pumpPosted();
    EXPECT_EQ (p->getCurrentScriptLookAndFeel(), nullptr);
    EXPECT_EQ (p->getGlobalLookAndFeel(), installed);

    for (auto* c : { &top, &grandChild })
        c->setLookAndFeel (nullptr);

    p->setMainLookAndFeel (std::make_unique<juce::LookAndFeel_V4>());
    top.setLookAndFeel (p->getGlobalLookAndFeel());
    p->setCurrentScriptLookAndFeel (nullptr);
    test::pumpUntil ([&] { return dynamic_cast<GlobalVezuLookAndFeel*> (p->getGlobalLookAndFeel()) != nullptr; });
    auto* fallback = p->getGlobalLookAndFeel();
    EXPECT_NE (dynamic_cast<GlobalVezuLookAndFeel*> (fallback), nullptr);
    EXPECT_EQ (dynamic_cast<ScriptLaf::Laf*> (fallback), nullptr);
    EXPECT_EQ (&grandChild.getLookAndFeel(), fallback);

    top.removeFromDesktop();
    top.setLookAndFeel (nullptr);
    grandChild.setLookAndFeel (nullptr);
}

} // namespace
