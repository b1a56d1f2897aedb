// What the interface view does for its script besides the wrappers: it shows the script's text
// inputs, writes its screenshots, draws its visual guides, drops macro connections whose
// component moved away, hands the widgets' mouse events to its parent and wants the keyboard
// focus only for a script that listens to keys.

#include "support/MessageLoop.h"

#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/content/TextInputData.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

// Checks a script's interface view by compiling a script, building the view on it and then acting
// from the script side or through mouse and key input. Much of the view's work reaches it later on
// the message thread, so the tests pump the message loop until a condition holds before they read
// widgets, pixels or written files. A test must call show() before it uses widget(), snapshot() or
// ui. The macro test stands apart: it has its own host and builds its view by hand.
struct InterfaceView : ::testing::Test
{
    // Declared before the module, which is constructed from this host's controller and destroyed
    // before it.
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    std::unique_ptr<ScriptContentComponent> ui;

    // The old view goes before the script is compiled, so the new one is built on finished
    // content. Pixel positions in the tests count on the 300 x 200 size unless they set another.
    void show (const juce::String& onInit)
    {
        ui = nullptr;
        compileScript (module, onInit);
        ui = std::make_unique<ScriptContentComponent> (&module);
        ui->setSize (300, 200);
    }

    // Runs even after a failed ASSERT has left the test early, so the view goes while module and
    // host still exist.
    void TearDown() override { ui = nullptr; }

    juce::Component* widget (const char* name) { return ui->getWrapperFor (name)->getComponent(); }
    // At scale 1 a pixel of the image has the same coordinates as the point in the view.
    juce::Image snapshot() { return ui->createComponentSnapshot (ui->getLocalBounds(), true, 1.0f); }
};

} // namespace

TEST_F (InterfaceView, AModalTextInputShowsOnItsComponentAndReturnHandsTheTextToTheScript)
{
    show ("var answers = [];\n"
          "const var L = Content.addLabel(\"L\", 10, 20);\n");

    executeLocked (module, "Content.showModalTextInput({\"parentComponent\": \"L\", \"text\": \"abc\"},\n"
                           "  function(ok, text) { answers.push((ok ? \"committed \" : \"cancelled \") + text); });");

    ASSERT_TRUE (pumpUntil ([&] { return ui->getCurrentTextInput() != nullptr; }));
    auto* input = dynamic_cast<TextInputData*> (ui->getCurrentTextInput());
    ASSERT_NE (input, nullptr);
    auto* editor = input->getEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getParentComponent(), widget ("L"));
    EXPECT_EQ (editor->getText(), "abc");

    editor->setText ("typed");
    // Handed straight to the editor, so the test needs neither a window nor keyboard focus.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return (int) evaluateLocked (module, "answers.length") == 1; }));
    EXPECT_EQ (evaluateLocked (module, "answers[0]").toString(), "committed typed");
    EXPECT_EQ (input->getEditor(), nullptr) << "the editor went";

    // Without a component of that name the input opens on the interface itself.
    executeLocked (module, "Content.showModalTextInput({\"parentComponent\": \"Nobody\"}, function(ok, t) {});");
    // The first input may still be the current one, so the wait is for a different pointer. Null
    // would end it too, which the ASSERT below catches.
    ASSERT_TRUE (pumpUntil ([&] { return ui->getCurrentTextInput() != input; }));
    auto* second = dynamic_cast<TextInputData*> (ui->getCurrentTextInput());
    ASSERT_TRUE (second != nullptr && second->getEditor() != nullptr);
    EXPECT_EQ (second->getEditor()->getParentComponent(), ui.get());
}

TEST_F (InterfaceView, AScriptScreenshotIsWrittenByTheInterfaceWithoutAShader)
{
    // Only a unique name at first; createDirectory() makes it the folder the script writes into.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    show ("const var P = Content.addPanel(\"P\", 0, 0);\n"
          "P.set(\"width\", 300); P.set(\"height\", 200);\n"
          "P.setPaintRoutine(function(g) { g.fillAll(0xFFFF0000); });");

    // The paint routine's result shows up only after some pumping. Without this wait the
    // screenshot could catch the panel before it is red.
    ASSERT_TRUE (pumpUntil ([&] { return snapshot().getPixelAt (50, 20) == juce::Colours::red; }));
    executeLocked (module, "Content.createScreenshot([10, 10, 100, 50], FileSystem.fromAbsolutePath(\"" +
                               folder.getFile().getFullPathName() + "\"), \"shot\");");

    const auto file = folder.getFile().getChildFile ("shot.png");
    ASSERT_TRUE (pumpUntil ([&] { return file.existsAsFile(); }));
    const auto image = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (image.getWidth(), 100);
    EXPECT_EQ (image.getHeight(), 50);
    // The image starts at (10, 10) of the interface, so its pixel (50, 25) is the point (60, 35),
    // inside the panel.
    EXPECT_EQ (image.getPixelAt (50, 25), juce::Colours::red);
}

TEST_F (InterfaceView, AScriptScreenshotTakesTheWholeInterfaceFromAViewShownSmallerAndLeavesTheViewAsItWas)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    show ("Content.setWidth(400); Content.setHeight(300);\n"
          "const var P = Content.addPanel(\"P\", 250, 200);\n"
          "P.set(\"width\", 100); P.set(\"height\", 50);\n"
          "P.setPaintRoutine(function(g) { g.fillAll(0xFFFF0000); });");
    // The panel covers x 250 to 349 and y 200 to 249, so at 200 x 100 no part of it lies within
    // the view.
    ui->setSize (200, 100);
    auto* panel = widget ("P");
    // Taken from the panel itself, since a snapshot of the smaller view would not contain it.
    ASSERT_TRUE (pumpUntil (
        [&] {
            return panel->createComponentSnapshot (panel->getLocalBounds()).getPixelAt (50, 25) == juce::Colours::red;
        }));

    // Asked on another thread under the script lock while the message thread waits for that
    // thread: the view is resized later, on the message thread, so nothing waits for the other.
    runOnOtherThread (
        [&]
        {
            executeLocked (module, "Content.createScreenshot([0, 0, 400, 300], FileSystem.fromAbsolutePath(\"" +
                                       folder.getFile().getFullPathName() + "\"), \"whole\");");
        });

    const auto file = folder.getFile().getChildFile ("whole.png");
    ASSERT_TRUE (pumpUntil ([&] { return file.existsAsFile(); }));
    const auto image = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (image.getWidth(), 400);
    EXPECT_EQ (image.getHeight(), 300);
    EXPECT_EQ (image.getPixelAt (300, 225), juce::Colours::red) << "the panel lies outside the shown view";
    EXPECT_EQ (image.getPixelAt (100, 50).getARGB(), 0xff252525u);
    // Nothing is pumped after the file was seen, so the old size has to be back by then.
    EXPECT_EQ (ui->getLocalBounds(), juce::Rectangle<int> (0, 0, 200, 100));
}

TEST_F (InterfaceView, BeingToldOfAScreenshotOnTheScriptThreadRepaintsTheViewSoItsShadersRenderForTheCapture)
{
    show ("");
    // Paints are counted here, and the window system asks for them only when the view has a
    // window.
    ui->addToDesktop (0);
    ui->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return ui->getNumPaints() > 0; }));
    // Lets paints left over from opening the window run out; a late one would otherwise raise the
    // count and pass for the requested repaint.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    const auto before = ui->getNumPaints();

    runOnOtherThread ([&] { static_cast<ScriptingApi::Content::ScreenshotListener&> (*ui).prepareScreenshot(); });

    EXPECT_TRUE (pumpUntil ([&] { return ui->getNumPaints() > before; }, 3000));
    ui->removeFromDesktop();
}

TEST_F (InterfaceView, VisualGuidesAreDrawnOverTheComponentsUntilTheScriptClearsThem)
{
    // Two numbers give a line across the whole view: [0, 50] is horizontal at y = 50, [120, 0]
    // vertical at x = 120. Four give x, y, width and height, so the last rectangle has its left
    // edge at x = 20 and its bottom row at y = 100 + 30 - 1 = 129.
    show ("Content.setWidth(300); Content.setHeight(200);\n"
          "Content.addVisualGuide([0, 50], 0xFFFF0000);\n"
          "Content.addVisualGuide([120, 0], 0xFF00FF00);\n"
          "Content.addVisualGuide([20, 100, 40, 30], 0xFF0000FF);");

    struct Pixel
    {
        int x, y;
        juce::uint32 argb;
    };

    const auto shot = snapshot();

    for (const auto& p : { Pixel{ 5, 50, 0xFFFF0000 }, Pixel{ 290, 50, 0xFFFF0000 }, Pixel{ 120, 10, 0xFF00FF00 },
                           Pixel{ 120, 190, 0xFF00FF00 }, Pixel{ 20, 110, 0xFF0000FF }, Pixel{ 40, 129, 0xFF0000FF } })
        EXPECT_EQ (shot.getPixelAt (p.x, p.y).getARGB(), p.argb) << p.x << ", " << p.y;

    EXPECT_NE (shot.getPixelAt (40, 115).getARGB(), 0xFF0000FFu) << "a rectangle guide is an outline";
    EXPECT_NE (shot.getPixelAt (5, 60).getARGB(), 0xFFFF0000u);

    // Guides changed on the script's thread reach the view later.
    runOnOtherThread ([&] { executeLocked (module, "Content.addVisualGuide(0);"); });
    EXPECT_TRUE (pumpUntil ([&] { return ui->getShownVisualGuides().isEmpty(); }));
    EXPECT_NE (snapshot().getPixelAt (5, 50).getARGB(), 0xFFFF0000u);
}

TEST (InterfaceViewMacros, AMacroConnectionWhoseComponentMovedAwayIsRemovedWhenTheViewIsBuilt)
{
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    // The order of creation gives the attribute numbers: K1 is 0, K2 is 1.
    compileScript (module, "Content.addKnob(\"K1\", 0, 0); Content.addKnob(\"K2\", 0, 50);");

    struct Connection
    {
        int macro, attribute;
        const char* storedName;
        bool kept;
    };

    // Macro 1 still names the component at attribute 1 as it was before the interface changed.
    const Connection connections[] = { { 0, 0, "K1", true }, { 1, 1, "Gone", false }, { 2, 1, "K2", true } };
    auto& macros = static_cast<MacroControlBroadcaster&> (mc.root());

    for (const auto& c : connections)
        macros.getMacroControlData (c.macro)->addParameter (&module, c.attribute, c.storedName, {}, { 0.0, 1.0 });

    // Building the view does the clean-up, so the connections had to be added before. Macros 1 and
    // 2 both point at attribute 1, where K2 now sits: the stored name "Gone" differs and is
    // dropped, "K2" matches and stays.
    const ScriptContentComponent ui (&module);

    for (const auto& c : connections)
        EXPECT_EQ (macros.getMacroControlData (c.macro)->getNumParameters(), c.kept ? 1 : 0) << c.storedName;
}

TEST_F (InterfaceView, TheParentHearsTheMouseOfTheWidgetsAfterARebuildAndNothingOnceItIsGone)
{
    // Counts the presses and keeps the component each came from, which shows that a widget's event
    // arrived and not one of the parent's own.
    struct Parent : juce::Component
    {
        void mouseDown (const juce::MouseEvent& e) override
        {
            ++downs;
            from = e.eventComponent;
        }

        int downs = 0;
        juce::Component* from = nullptr;
    };

    auto parent = std::make_unique<Parent>();
    parent->setBounds (0, 0, 300, 200);
    show ("Content.addButton(\"B\", 10, 10);");
    // The parent only shows the view; the fixture still owns it.
    parent->addAndMakeVisible (*ui);
    ui->requestRebuild();
    parent->addToDesktop (0);
    parent->setVisible (true);

    auto* peer = parent->getPeer();
    ASSERT_NE (peer, nullptr);

    // The view sits at the parent's origin, so (20, 20) falls on the button placed at (10, 10).
    // The release leaves no button held for later events.
    const auto click = [&]
    {
        const auto t = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 20.0f, 20.0f },
                                juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, t);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 20.0f, 20.0f }, {}, 0.0f, 0.0f,
                                t + 10);
    };

    click();
    // Exactly one: a listener registered twice by the rebuild would count two.
    EXPECT_EQ (parent->downs, 1);
    EXPECT_EQ (parent->from, widget ("B"));

    // The view outlives its parent: its widgets must not call into the parent any more.
    auto* view = ui.get();
    parent->removeChildComponent (view);
    parent = nullptr;
    auto* b = widget ("B");
    // With the parent's window gone, the button needs its own to receive events, and positions now
    // count from its own corner. No expectation follows: the test is that this click runs without
    // reaching the destroyed parent.
    b->addToDesktop (0);
    b->setVisible (true);
    const auto t = juce::Time::currentTimeMillis();
    b->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 5.0f, 5.0f },
                                    juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, t);
    b->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 5.0f, 5.0f }, {}, 0.0f, 0.0f,
                                    t + 10);
    b->removeFromDesktop();
}

TEST_F (InterfaceView, AfterEachRecompilationTheViewWantsTheKeysOnlyWhenTheScriptListensToThem)
{
    const juce::String knob = "Content.addKnob(\"K\", 0, 0);";
    const juce::String keys = knob + "Content.setKeyPressCallback(\"x\", function(e) {});";

    show (knob);
    EXPECT_TRUE (ui->getWantsKeyboardFocus()) << "wanted until the content is rebuilt";

    struct Case
    {
        juce::String script;
        bool wantsKeys;
    };

    // The shown view hears of each rebuild of its content from the content itself.
    for (const auto& c : { Case{ knob, false }, Case{ keys, true }, Case{ keys, true }, Case{ knob, false } })
    {
        // The sequence covers switching on, staying on through a recompilation and switching off
        // again. Only the script is compiled anew; the view is the one from show().
        SCOPED_TRACE (c.script);
        compileScript (module, c.script);
        pumpPosted();
        EXPECT_EQ (ui->getWantsKeyboardFocus(), c.wantsKeys);
        EXPECT_EQ (ui->getNumWrappers(), module.getContent()->getNumComponents());
    }
}

} // namespace vezu::test
