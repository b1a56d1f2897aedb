// Slider packs, tables and audio waveforms of an interface on screen: their editors show the data
// the components use (a module's slot or their own), follow a switch of the data, take the
// component's properties, and the table shows its value popup (with the script's popup function)
// while it is edited. The three drawn side by side match a kept reference image.

#include "support/TestPaths.h"
#include "control/LockHelpers.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "modules/effects/EffectModuleTypes.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/content/ScriptComplexData.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "ui/complexdata/MultiChannelAudioBufferDisplay.h"
#include "ui/complexdata/SliderPack.h"
#include "ui/complexdata/TableEditor.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"
#include "ui/scriptcomponents/ValuePopup.h"
#include "support/ScriptedInterface.h"
#include "support/HeldLock.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace ScriptCreatedComponentWrappers;
using Content = ScriptingApi::Content;

// Drives the table, slider pack and waveform wrappers from the script side and reads the results
// back from the editor widgets and the data objects behind them. The fixture pairs a scripted
// module with a master effect whose slots serve as shared data. A test calls compile() first,
// since ui and its wrappers exist only after that, and sends later changes through run(), which
// executes them under the script lock and then lets the message loop deliver them. The popup test
// also calls the editor's mouse handlers, the wrapper's callbacks and the hide timer directly. The
// last test compares a snapshot with an image kept in this folder.
const juce::File complexDataWrapperReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("scriptcomponents");

struct ComplexDataWrappers : ::testing::Test
{
    ComplexDataWrappers()
    {
        registerEffectModuleTypes();
        // "Holder" is the name the scripts pass as processorId. The effect is handed to the chain
        // in the next line; the fixture keeps only a raw pointer and never deletes it.
        holder = new JavascriptMasterEffect (mc.controller(), "Holder");
        mc.root().getEffectChain()->getHandler()->add (holder, nullptr);
        // The module is a plain member and is not added to a chain here, so its owner and its
        // parent are set by hand.
        module.setOwnerSynth (&mc.root());
        module.setParentProcessor (&mc.root());

        // The module's slots: two tables, two slider packs, two audio files.
        holder->getTable (1);
        // The returned pointers are dropped because the call itself is what matters; the tests
        // fetch slots 0 and 1 again when they compare.
        holder->getSliderPack (1);
        holder->getAudioFile (1);
    }

    // The script runs before the interface is built, so the components exist when their wrappers
    // are looked up. The width of 640 holds all three components, whose right edge is at 420 + 200
    // = 620.
    void compile (const juce::String& onInit)
    {
        compileScript (module, onInit);
        ui = std::make_unique<ScriptContentComponent> (&module);
        ui->setSize (640, 200);
    }

    // Runs before the members are destroyed, so the interface goes while the module it points to
    // is still whole.
    void TearDown() override { ui = nullptr; }

    // Executes in the engine that compiled the interface, so the statements can use its constants
    // T, SP and W. A failed assertion in here only leaves run(): the failure is recorded, but the
    // calling test goes on.
    void run (const juce::String& statements)
    {
        {
            // The lock ends with this block, so this thread does not hold it while the message
            // loop below delivers the changes.
            LockHelper sl (mc.host(), LockHelpers::Type::ScriptLock);
            const auto r = module.getScriptEngine()->execute (statements);
            ASSERT_TRUE (r.wasOk()) << statements << ": " << r.getErrorMessage();
        }

        // Property changes and data switches reach the wrappers through the message loop.
        pumpUntil ([] { return false; }, 60);
    }

    // A wrapper of another kind comes back as null from the cast, which is why the tests assert on
    // the result before they use it.
    template <typename T> T* wrapper (const char* name) { return dynamic_cast<T*> (ui->getWrapperFor (name)); }

    // The script's side of the same name. Together with wrapper() it lets a test compare the
    // object a component uses with the one its editor shows.
    template <typename T> T* component (const char* name)
    {
        return dynamic_cast<T*> (module.getContent()->getComponent (name));
    }

    // Destruction runs in reverse order: ui, then module, then mc. The module is built with the
    // controller of mc, so mc has to stay first.
    RootChainHost mc;
    JavascriptMasterEffect* holder = nullptr;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    std::unique_ptr<ScriptContentComponent> ui;
};

// The three areas start at x = 0, 210 and 420 and are 200 by 120 each, which leaves gaps of 10 and
// covers 620 by 120 in total, the area the reference snapshot takes.
const char* threeComponents = "const var T = Content.addTable(\"T\", 0, 0);\n"
                              "T.set(\"width\", 200); T.set(\"height\", 120);\n"
                              "const var SP = Content.addSliderPack(\"SP\", 210, 0);\n"
                              "SP.set(\"width\", 200); SP.set(\"height\", 120);\n"
                              "const var W = Content.addAudioWaveform(\"W\", 420, 0);\n"
                              "W.set(\"width\", 200); W.set(\"height\", 120);\n";

// Has to come after threeComponents, whose constants it uses. Each kind names its index property
// differently. Slot 1 is used so that the later switch to slot 0 is a real change.
const char* connected = "T.set(\"processorId\", \"Holder\"); T.set(\"tableIndex\", 1);\n"
                        "SP.set(\"processorId\", \"Holder\"); SP.set(\"SliderPackIndex\", 1);\n"
                        "W.set(\"processorId\", \"Holder\"); W.set(\"sampleIndex\", 1);\n";
} // namespace

// Each kind gets its editor, on the module data the component names, and follows when the
// component switches: a slot index, the module or a referred component.
TEST_F (ComplexDataWrappers, EditorsShowTheDataTheComponentsUseAndFollowASwitch)
{
    compile (juce::String (threeComponents) + connected + "const var Other = Content.addTable(\"Other\", 0, 130);\n");

    auto* tw = wrapper<TableWrapper> ("T");
    auto* pw = wrapper<SliderPackWrapper> ("SP");
    auto* ww = wrapper<AudioWaveformWrapper> ("W");
    ASSERT_TRUE (tw != nullptr && pw != nullptr && ww != nullptr);
    ASSERT_TRUE (tw->getEditor() != nullptr && pw->getSliderPack() != nullptr && ww->getDisplay() != nullptr);

    // Compares the objects themselves, so an editor that worked on an equal copy of the data would
    // fail.
    EXPECT_EQ (tw->getEditor()->getEditedTable(), holder->getTable (1));
    EXPECT_EQ (pw->getSliderPack()->getData(), holder->getSliderPack (1));
    EXPECT_EQ (tw->getEditor()->getComponentID(), "T");

    juce::AudioBuffer<float> samples (1, 2000);
    // A buffer made with a size has undefined content, so it is silenced before it is loaded.
    samples.clear();
    holder->getAudioFile (1)->loadBuffer (samples, 44100.0);
    // The waveform's data is checked through its script component, whereas the table and the pack
    // are asked through their editors.
    EXPECT_EQ (component<Content::ScriptAudioWaveform> ("W")->getAudioFile(), holder->getAudioFile (1));

    // A change of colour first: the switches below must leave it.
    run ("T.set(\"bgColour\", 0xFF112233); SP.set(\"bgColour\", 0xFF445566);");
    // Both colours are read back from the widgets and compared again after the slot switch and the
    // loss of the module, so a switch that resets an editor to default colours is noticed.
    const auto tableBg = tw->getEditor()->findColour (TableEditor::bgColour);
    const auto packBg = pw->getSliderPack()->findColour (juce::Slider::backgroundColourId);
    EXPECT_EQ (tableBg, juce::Colour (0xff112233));

    // The module stays the same here and only the index moves from 1 to 0.
    run ("T.set(\"tableIndex\", 0); SP.set(\"SliderPackIndex\", 0); W.set(\"sampleIndex\", 0);");
    EXPECT_EQ (tw->getEditor()->getEditedTable(), holder->getTable (0));
    EXPECT_EQ (pw->getSliderPack()->getData(), holder->getSliderPack (0));
    EXPECT_EQ (component<Content::ScriptAudioWaveform> ("W")->getAudioFile(), holder->getAudioFile (0));

    // Without a module the components show their own objects.
    run ("T.set(\"processorId\", \"\"); SP.set(\"processorId\", \"\");");
    // Only T and SP give up their module in this step; W stays on slot 0 and is not looked at
    // again.
    auto* ownTable = component<Content::ScriptTable> ("T")->getOwnDataObject();
    EXPECT_EQ (tw->getEditor()->getEditedTable(), ownTable);
    EXPECT_EQ (pw->getSliderPack()->getData(), component<Content::ScriptSliderPack> ("SP")->getOwnDataObject());
    EXPECT_EQ (tw->getEditor()->findColour (TableEditor::bgColour), tableBg);
    EXPECT_EQ (pw->getSliderPack()->findColour (juce::Slider::backgroundColourId), packBg);

    // Data switched by the script without a property change reach the editor as well.
    auto* other = component<Content::ScriptTable> ("Other");
    ASSERT_NE (other, nullptr);
    run ("T.referToData(Other);");
    // Other was never connected to a module, so the data it refers T to is its own object.
    EXPECT_EQ (tw->getEditor()->getEditedTable(), other->getOwnDataObject());
}

// Property -> widget, per wrapper.
TEST_F (ComplexDataWrappers, PropertiesReachTheirWidgets)
{
    compile (threeComponents);
    auto* tw = wrapper<TableWrapper> ("T");
    auto* pw = wrapper<SliderPackWrapper> ("SP");
    auto* ww = wrapper<AudioWaveformWrapper> ("W");
    ASSERT_TRUE (tw != nullptr && pw != nullptr && ww != nullptr);
    auto* editor = tw->getEditor();
    auto* pack = pw->getSliderPack();
    auto* display = ww->getDisplay();
    // The script was compiled without the connecting statements, so this is the pack's own data.
    // None of the cases below switches it, so one fetch serves them all.
    auto* packData = component<Content::ScriptSliderPack> ("SP")->getSliderPackData();
    ASSERT_NE (packData, nullptr);

    // A statement and the condition it has to lead to. The conditions capture the locals of the
    // test by reference and are polled, so they must not outlive the test.
    struct Case
    {
        const char* statement;
        std::function<bool()> holds;
    };

    // The order counts: all cases run on the same interface, and some build on values set before
    // them, such as the text colour case, which expects the three table colours of the cases above
    // it.
    const Case cases[] = {
        // Table
        { "T.set(\"bgColour\", 0xFF010203);",
          [&] { return editor->findColour (TableEditor::bgColour) == juce::Colour (0xff010203); } },
        { "T.set(\"itemColour\", 0xFF040506);",
          [&] { return editor->findColour (TableEditor::fillColour) == juce::Colour (0xff040506); } },
        { "T.set(\"itemColour2\", 0xFF070809);",
          [&] { return editor->findColour (TableEditor::lineColour) == juce::Colour (0xff070809); } },
        { "T.set(\"textColour\", 0xFF0A0B0C);",
          [&]
          {
              // Setting the text colour must leave the three other colours alone, so this
              // condition repeats their earlier values.
              return editor->findColour (TableEditor::bgColour) == juce::Colour (0xff010203) &&
                     editor->findColour (TableEditor::fillColour) == juce::Colour (0xff040506) &&
                     editor->findColour (TableEditor::lineColour) == juce::Colour (0xff070809);
          } },
        { "T.set(\"tooltip\", \"Curve\");", [&] { return editor->getTooltip() == "Curve"; } },
        { "T.set(\"customColours\", true);", [&] { return editor->isUsingCustomColours(); } },
        { "T.setSnapValues([0.25, 0.5]);",
          [&] {
              // 0.25 and 0.5 are exact as floats, so they can be compared without a tolerance.
              return editor->getSnapValues() == juce::Array<float> ({ 0.25f, 0.5f });
          } },
        { "T.setMouseHandlingProperties({\"allowSwap\": true});",
          [&] { return editor->getEditProperties().allowSwap; } },

        // Slider pack
        { "SP.set(\"min\", 0.5); SP.set(\"max\", 0.2);",
          [&] { return packData->getRange() == juce::Range<double> (0.5, 0.5); } },
        { "SP.set(\"min\", -1.0); SP.set(\"max\", 2.0); SP.set(\"stepSize\", 0.5);",
          [&]
          {
              // The case before left an empty range: a maximum of 0.2 under a minimum of 0.5 gives
              // 0.5 to 0.5. Here the new range has to reach the data and also the first slider,
              // whose null check must come before its use.
              return packData->getRange() == juce::Range<double> (-1.0, 2.0) && pack->getSlider (0) != nullptr &&
                     pack->getSlider (0)->getMaximum() == 2.0 && pack->getSlider (0)->getInterval() == 0.5;
          } },
        { "SP.set(\"bgColour\", 0xFF203040);",
          [&] { return pack->findColour (juce::Slider::backgroundColourId) == juce::Colour (0xff203040); } },
        { "SP.set(\"itemColour\", 0xFF506070);",
          [&] { return pack->findColour (juce::Slider::thumbColourId) == juce::Colour (0xff506070); } },
        { "SP.set(\"tooltip\", \"Steps\");", [&] { return pack->getTooltip() == "Steps"; } },
        { "SP.set(\"flashActive\", false);", [&] { return !packData->isFlashActive(); } },
        { "SP.set(\"sliderAmount\", 4);", [&] { return pack->getNumSliders() == 4; } },

        // Waveform
        { "W.set(\"bgColour\", 0xFF102030);", [&] { return display->findColour (0) == juce::Colour (0xff102030); } },
        { "W.set(\"itemColour\", 0xFF405060);",
          [&] { return display->getThumbnail()->findColour (1) == juce::Colour (0xff405060); } },
        { "W.set(\"itemColour2\", 0xFF708090);",
          [&] { return display->getThumbnail()->findColour (2) == juce::Colour (0xff708090); } },
        { "W.set(\"opaque\", false);", [&] { return !display->isOpaque(); } },
        { "W.set(\"showLines\", true);",
          [&] { return display->getThumbnail()->getRenderOptions().drawHorizontalLines; } },
        { "W.set(\"enableRange\", false);", [&] { return !display->getSampleArea (0)->isAreaEnabled(); } },
        { "W.set(\"enabled\", false);", [&] { return !display->getSampleArea (0)->isEnabled(); } },
        { "W.set(\"tooltip\", \"Drop\");", [&] { return display->getTooltip() == "Drop"; } },
    };

    // Failures are expectations rather than assertions, so one property that does not arrive does
    // not hide the results of the others.
    for (const auto& c : cases)
    {
        run (c.statement);
        // run() has already pumped the loop once; polling gives slower changes more time.
        EXPECT_TRUE (pumpUntil (c.holds)) << c.statement;
    }
}

// The popup of a dragged point: the script's function under the script lock, the editor's own
// text when the function throws or the script is busy; a bent curve shows its percentage for
// 200 ms.
TEST_F (ComplexDataWrappers, TheTablePopupShowsTheScriptsTextOrTheEditorsOwn)
{
    compile (juce::String (threeComponents) + "T.setTablePopupFunction(function(x, y) { return x + \" / \" + y; });\n");
    auto* tw = wrapper<TableWrapper> ("T");
    ASSERT_NE (tw, nullptr);
    auto* editor = tw->getEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_GE (editor->getNumDragPoints(), 2);
    EXPECT_FALSE (editor->isValueLabelShown());

    // Drag the end point (at the top right) down to the middle.
    auto* end = editor->getDragPoint (editor->getNumDragPoints() - 1);
    // The mouse events are in the editor's coordinates, so the centre of the point is converted
    // from the point's own area.
    const auto start = editor->getLocalArea (end, end->getLocalBounds()).getCentre().toFloat();
    // Half the editor's height is the table value 0.5, and x stays at the right edge, so the text
    // goes from "1.0 / 1.0" to "1.0 / 0.5".
    const auto target = juce::Point<float> (start.x, (float) editor->getHeight() * 0.5f);
    editor->mouseDown (mouseEventAt (*editor, start, start, false));
    // The popup is there from the press on, before the mouse has moved.
    ASSERT_NE (tw->getValuePopup(), nullptr);
    EXPECT_EQ (tw->getTextForValuePopup(), "1.0 / 1.0");
    editor->mouseDrag (mouseEventAt (*editor, target, start, true));
    EXPECT_EQ (tw->getTextForValuePopup(), "1.0 / 0.5");
    ASSERT_NE (tw->getValuePopup(), nullptr);
    editor->mouseUp (mouseEventAt (*editor, target, start, true));
    // The release only starts the countdown, so the popup is still there for a moment and its end
    // is polled.
    EXPECT_TRUE (pumpUntil ([&] { return tw->getValuePopup() == nullptr; }));

    // A function that throws, and a script busy on another thread, give the editor's text.
    EXPECT_EQ (tw->getTextForTablePopup (0.25f, 0.75f), "0.25 / 0.75");
    run ("T.setTablePopupFunction(function(x, y) { return x.noSuchMethod(); });");
    // The same x and y go to the editor, so the check holds whatever format the editor uses.
    EXPECT_EQ (tw->getTextForTablePopup (0.25f, 0.75f), editor->getPopupText (0.25f, 0.75f));

    run ("T.setTablePopupFunction(function(x, y) { return \"script\"; });");
    EXPECT_EQ (tw->getTextForTablePopup (0.25f, 0.75f), "script");
    HeldElsewhere<juce::ScopedLock> busy (mc.getJavascriptThreadPool().getLock());
    // The function has just answered "script", so the editor's text can only come from the lock
    // being held on another thread. The call must also return without waiting for that lock, which
    // is released only afterwards.
    EXPECT_EQ (tw->getTextForTablePopup (0.25f, 0.75f), editor->getPopupText (0.25f, 0.75f));
    busy.release();

    struct Case
    {
        float curve;
        const char* text;
    };

    // The percentage is rounded to a whole number: 0.456 gives 45.6 and then 46. With 0.125 the
    // value is exactly 12.5 and becomes 12, so a half goes to the even neighbour here and not
    // always up.
    for (const auto& c : { Case{ 0.456f, "46%" }, Case{ 0.125f, "12%" }, Case{ 0.5f, "50%" } })
    {
        tw->curveChanged ({ 40, 30 }, c.curve);
        EXPECT_EQ (tw->getTextForValuePopup(), c.text);
        ASSERT_NE (tw->getValuePopup(), nullptr);
        // The position is the origin of the area plus the point of the curve: 10 + 40 = 50 and 5 +
        // 30 = 35.
        EXPECT_EQ (tw->getValuePopupPosition ({ 10, 5, 100, 100 }), juce::Point<int> (50, 35));
        // Waiting for the popup to go lets the next case start without one.
        EXPECT_TRUE (pumpUntil ([&] { return tw->getValuePopup() == nullptr; })) << c.text;
    }

    // The popup stays while a point is dragged; a gesture's end or a curve change starts the
    // countdown (again), whose end hides it.
    auto& hide = tw->getPopupHideTimer();
    tw->pointDragged ({ 40, 30 }, 0.25f, 0.75f);
    ASSERT_NE (tw->getValuePopup(), nullptr);
    EXPECT_FALSE (hide.isTimerRunning());
    tw->pointDragEnded();
    EXPECT_TRUE (hide.isTimerRunning());
    EXPECT_EQ (hide.getTimerInterval(), 200);
    // Arrives while the countdown of the ended drag is still running, which must neither hide the
    // popup nor change the interval.
    tw->curveChanged ({ 40, 30 }, 0.456f);
    EXPECT_EQ (hide.getTimerInterval(), 200);
    ASSERT_NE (tw->getValuePopup(), nullptr);
    // Calling the callback by hand tests the hiding without waiting; the callback also has to stop
    // its own timer.
    hide.timerCallback();
    EXPECT_EQ (tw->getValuePopup(), nullptr);
    EXPECT_FALSE (hide.isTimerRunning());
}

// The three editors, each on data of its own, drawn side by side.
TEST_F (ComplexDataWrappers, TheThreeEditorsLookAsKept)
{
    // The fill colour has an alpha of 0x66, 102 of 255 or 40 percent, so the table's background
    // shows through it. The slider amount is set to 8 before the eight values are written.
    compile (juce::String (threeComponents) + "T.set(\"customColours\", true);\n"
                                              "T.set(\"bgColour\", 0xFF202830); T.set(\"itemColour\", 0x6680C0FF);\n"
                                              "T.set(\"itemColour2\", 0xFFE0E0E0);\n"
                                              "T.addTablePoint(0.3, 0.8); T.addTablePoint(0.7, 0.2);\n"
                                              "SP.set(\"sliderAmount\", 8); SP.set(\"bgColour\", 0xFF303030);\n"
                                              "SP.set(\"itemColour\", 0xFFD08040);\n"
                                              "SP.setAllValues([0.1, 0.3, 0.5, 0.7, 0.9, 0.6, 0.4, 0.2]);\n");

    auto* audio = component<Content::ScriptAudioWaveform> ("W")->getAudioFile();
    ASSERT_NE (audio, nullptr);
    juce::AudioBuffer<float> sine (1, 4410);

    // A period of 441 samples at 44100 Hz is a 100 Hz sine, so the 4410 samples hold ten periods
    // with a peak of 0.8.
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, 0.8f * std::sin ((float) i * juce::MathConstants<float>::twoPi / 441.0f));

    audio->loadBuffer (sine, 44100.0);
    // The range lies inside the 4410 samples loaded just before and selects 2000 of them, about
    // four and a half periods.
    audio->setRange ({ 1000, 3000 });
    // The condition is never true, so this pumps for the full time and lets pending updates finish
    // before the snapshot.
    pumpUntil ([] { return false; }, 400);

    const auto image = ui->createComponentSnapshot ({ 0, 0, 620, 120 }, true, 1.0f);
    expectMatchesReference (image, complexDataWrapperReferenceFolder, "complex-data-editors", 0.02, 24, 1);
}

} // namespace vezu::test
