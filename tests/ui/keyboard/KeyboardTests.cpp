// The on-screen keyboard: the keyboard state's colours and the notes it hands to the engine,
// the key drawing in both styles, the keyboard's range, channel, toggle mode and octave
// buttons, and the "Keyboard" panel built from its description.

#include "support/TestPaths.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"

#include "processors/midi/MidiControllerAutomationHandler.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/MidiKeyboardPanel.h"
#include "ui/keyboard/CustomKeyboard.h"
#include "ui/keyboard/CustomKeyboardLookAndFeel.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

const juce::File keyboardReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("keyboard");

juce::Image keyboardRender (juce::Component& c)
{
    return vezu::test::renderComponent (c);
}

// The point is in the keyboard's own coordinates, so it can be used for mouse events as well as
// for looking up pixels in a rendered picture.
juce::Point<float> centreOfKey (CustomKeyboard& k, int note)
{
    return k.getRectangleForKey (note).getCentre();
}

// Copies the waiting messages without taking them out of the input. The tests that use it render
// no block, so everything played since the start is still there, in order.
std::vector<juce::MidiMessage> queued (ModuleHostFixture& mc)
{
    std::vector<juce::MidiMessage> messages;

    for (const auto m : mc.getKeyboardMidiInput())
        messages.push_back (m.getMessage());

    return messages;
}

} // namespace

TEST (KeyboardState, StartsWithoutColoursAndHandsItsNotesToTheEngine)
{
    BareModuleHost mc;
    auto& state = mc.getKeyboardState();

    EXPECT_EQ (state.getLowestKey(), 40);

    for (int i = 0; i < 128; ++i)
        ASSERT_FALSE (state.isColourDefinedForKey (i)) << i;

    // Notes outside the keys change nothing.
    state.setColourForSingleKey (128, juce::Colours::red);
    state.setColourForSingleKey (-1, juce::Colours::red);
    state.setColourForSingleKey (60, juce::Colour (0x8000ff00));
    EXPECT_EQ (state.getColourForSingleKey (60).getARGB(), 0x8000ff00u);
    // The keys at both ends are checked because 128 and -1 could have been moved to 127 and 0.
    // They have to be dropped instead.
    EXPECT_FALSE (state.isColourDefinedForKey (127));
    EXPECT_FALSE (state.isColourDefinedForKey (0));

    state.noteOn (3, 64, 0.5f);
    state.noteOff (3, 64, 0.0f);
    const auto messages = queued (mc);
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_TRUE (messages[0].isNoteOn());
    EXPECT_EQ (messages[0].getNoteNumber(), 64);
    EXPECT_EQ (messages[0].getChannel(), 3);
    EXPECT_TRUE (messages[1].isNoteOff());

    // A reset takes the colours away again.
    mc.resetMainController();
    EXPECT_FALSE (state.isColourDefinedForKey (60));
}

TEST (KeyboardLook, KeyGeometryOfTheShadedStyle)
{
    using L = CustomKeyboardState::LookAndFeelBase;

    // A key that is up ends 5 pixels short of its 100 and a pressed one uses the full height,
    // which is what makes it look pushed down.
    const auto up = L::getShadedWhiteKeyArea (0.0f, 0.0f, 20.0f, 100.0f, false);
    EXPECT_FLOAT_EQ (up.getBottom(), 95.0f);
    EXPECT_FLOAT_EQ (L::getShadedCornerSize (20.0f), 2.0f);
    EXPECT_FLOAT_EQ (L::getShadedWhiteKeyArea (0.0f, 0.0f, 20.0f, 100.0f, true).getBottom(), 100.0f);

    // For a raised black key 60 high the bevel is 0.18 of the height, 10.8. Pressing the key makes
    // it nearly vanish.
    EXPECT_NEAR (L::getShadedBlackKeyBevel (60.0f, false), 10.8f, 1.0e-5f);
    EXPECT_FLOAT_EQ (L::getShadedBlackKeyBevel (60.0f, true), 0.05f);
}

// Two octaves from note 48, so the keys the tests touch (60 to 66) are within the range shown.
struct KeyboardFixture : public ::testing::Test
{
    KeyboardFixture()
    {
        keyboard.setSize (300, 72);
        keyboard.setRange (48, 72);
    }

    // The host is declared first because the keyboard is built from its controller. Members are
    // destroyed in reverse, so the keyboard also goes before the host it refers to.
    BareModuleHost mc;
    CustomKeyboard keyboard{ mc.controller() };
};

TEST_F (KeyboardFixture, RangeChannelAndOctaveButtonsStayWithinTheKeys)
{
    // The two ends are limited separately and not sorted: a start of 120 comes down to 100 and an
    // end of 5 goes up to 10, even though the start then lies above the end.
    keyboard.setRange (120, 5);
    EXPECT_EQ (keyboard.getRangeStart(), 100);
    EXPECT_EQ (keyboard.getRangeEnd(), 10);

    keyboard.setRange (-4, 200);
    EXPECT_EQ (keyboard.getRangeStart(), 0);
    EXPECT_EQ (keyboard.getRangeEnd(), 128);
    // CustomKeyboard has a getRangeEnd of its own that hides JUCE's. Its stored end may be 128,
    // but JUCE's keyboard takes the last note itself, so that one stops at 127. The qualified
    // calls here and below read what is really shown.
    EXPECT_EQ (keyboard.juce::MidiKeyboardComponent::getRangeEnd(), 127);

    const struct
    {
        // Channels are kept within 1 to 16. Setting 7 twice covers a call that changes nothing.
        int set, stored;
    } channels[] = { { 0, 1 }, { 20, 16 }, { 7, 7 }, { 7, 7 } };

    for (const auto& c : channels)
    {
        keyboard.setMidiChannel (c.set);
        EXPECT_EQ (keyboard.getMidiChannel(), c.stored) << c.set;
    }

    // Up from 12 shows 24 ... 43; far up, the last key stays 127; far down, the first 0.
    juce::TextButton upButton ("OctaveUp"), downButton ("OctaveDown");
    keyboard.setRange (12, 127);
    keyboard.buttonClicked (&upButton);
    EXPECT_EQ (keyboard.juce::MidiKeyboardComponent::getRangeStart(), 24);
    EXPECT_EQ (keyboard.juce::MidiKeyboardComponent::getRangeEnd(), 43);

    // From 24 seven steps of 12 reach 108, and the other five change nothing. The span of 19 keys
    // is kept, so the start stops at 127 - 19 = 108 and the window does not shrink.
    for (int i = 0; i < 12; ++i)
        keyboard.buttonClicked (&upButton);

    EXPECT_EQ (keyboard.juce::MidiKeyboardComponent::getRangeEnd(), 127);
    EXPECT_EQ (keyboard.juce::MidiKeyboardComponent::getRangeStart(), 108);

    // Nine steps down use up the 108. The rest leave the first key at 0 and the last at 19.
    for (int i = 0; i < 12; ++i)
        keyboard.buttonClicked (&downButton);

    EXPECT_EQ (keyboard.juce::MidiKeyboardComponent::getRangeStart(), 0);
    EXPECT_EQ (keyboard.juce::MidiKeyboardComponent::getRangeEnd(), 19);
}

TEST_F (KeyboardFixture, ToggleModeSwitchesKeysAndDragsPlayNothing)
{
    auto& state = mc.getKeyboardState();
    keyboard.setToggleModeEnabled (true);

    keyboard.toggleNote (60);
    EXPECT_TRUE (state.isNoteOn (1, 60)) << "a silent key turns on";
    keyboard.toggleNote (60);
    EXPECT_FALSE (state.isNoteOn (1, 60)) << "a sounding key turns off";
    // 128 is no key. The count of two messages below shows that it sent nothing.
    keyboard.toggleNote (128);

    const auto at = centreOfKey (keyboard, 64);
    // A drag over a silent key followed by a release. Outside toggle mode this could start a note,
    // but here neither event may add to the queue.
    keyboard.mouseDrag (mouseEventAt (keyboard, at, at, true));
    keyboard.mouseUp (mouseEventAt (keyboard, at, at, false));

    const auto messages = queued (mc);
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_EQ (messages[0].getVelocity(), 127) << "toggle mode plays at full velocity";
    EXPECT_TRUE (messages[1].isNoteOff());
}

TEST_F (KeyboardFixture, OctaveNumbersAndMissingImages)
{
    // The octave is the note divided by 12, less 2: 60 / 12 - 2 = 3, so middle C is called C3.
    EXPECT_EQ (CustomKeyboard::getOctaveNumberText (60), "C3");
    EXPECT_EQ (CustomKeyboard::getOctaveNumberText (48), "C2");

    // The project has no key images: custom graphics switch themselves off.
    keyboard.setUseCustomGraphics (true);
    EXPECT_FALSE (keyboard.isUsingCustomGraphics());
}

TEST_F (KeyboardFixture, TheBackgroundIsDrawnUnderTheKeys)
{
    // A look whose background fills its whole area and whose white keys are red.
    struct FillingLook : public CustomKeyboardLookAndFeel
    {
        void drawKeyboardBackground (juce::Graphics& g, juce::Component*, int, int) override
        {
            g.fillAll (juce::Colours::blue);
        }

        void drawWhiteNote (CustomKeyboardState*, juce::Component*, int, juce::Graphics& g, int x, int y, int w, int h,
                            bool, bool, juce::Colour, juce::Colour) override
        {
            g.setColour (juce::Colours::red);
            g.fillRect (x, y, w, h);
        }
    };

    FillingLook look;
    keyboard.setLookAndFeel (&look);
    const auto img = keyboardRender (keyboard);
    // The look is a local object and the keyboard belongs to the fixture, which outlives it. It
    // has to be detached before the test returns, or the keyboard would be left with a look that
    // is gone.
    keyboard.setLookAndFeel (nullptr);

    const auto key = centreOfKey (keyboard, 48);
    // Five pixels above the lower edge is below the black keys, so the white key of note 48 shows
    // there. Blue at this point would mean the background had been painted over the keys.
    EXPECT_EQ (img.getPixelAt ((int) key.x, keyboard.getHeight() - 5), juce::Colours::red);
}

TEST_F (KeyboardFixture, ReferenceImagesOfBothStylesWithColouredKeysAndOctaveNumbers)
{
    auto& state = mc.getKeyboardState();
    // The half-transparent colours go on a white key, 62, and a black one, 63. The held notes are
    // again one white, 64, and one black, 66, so every picture shows both kinds coloured and
    // pressed.
    state.setColourForSingleKey (62, juce::Colour (0x80ff6000));
    state.setColourForSingleKey (63, juce::Colour (0x8000c0ff));
    state.noteOn (1, 64, 1.0f);
    state.noteOn (1, 66, 1.0f);
    keyboard.setShowOctaveNumbers (true);

    // Three keyboards of 72 with two gaps of 10, placed at 0, 82 and 164.
    juce::Image sheet (juce::Image::ARGB, 300, 3 * 72 + 20, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff202020));

    g.drawImageAt (keyboardRender (keyboard), 0, 0);

    // The wider keys and shorter black keys stay set for the third picture too, as it is the same
    // keyboard throughout.
    keyboard.setKeyWidth (20.0f);
    keyboard.setBlackKeyRatio (0.6f);
    g.drawImageAt (keyboardRender (keyboard), 0, 82);

    keyboard.setUseVectorGraphics (true, true);
    EXPECT_TRUE (keyboard.isUsingFlatStyle());
    // The flat style leaves parts of its area unpainted, so the component must not claim to be
    // opaque, and the dark sheet can show through.
    EXPECT_FALSE (keyboard.isOpaque());

    if (auto* l = dynamic_cast<CustomKeyboardState::LookAndFeelBase*> (&keyboard.getLookAndFeel()))
    {
        // These colours belong to the look and not to the keyboard, and are set before the picture
        // is taken.
        l->whiteKeyColour = juce::Colours::white;
        l->blackKeyColour = juce::Colour (0xff646464);
        l->outlineColour = juce::Colours::black.withAlpha (0.3f);
        l->pressedColour = juce::Colour (0xff90ffb1);
    }

    g.drawImageAt (keyboardRender (keyboard), 0, 164);
    expectMatchesReference (sheet, keyboardReferenceFolder, "keyboard-styles", 0.002, 24, 1);
}

// Panel ----------------------------------------------------------------------------------------

struct KeyboardPanelFixture : public ::testing::Test
{
    // Each call replaces the tile and so destroys the one before, along with its panel and
    // keyboard: pointers from an earlier call must not be used again. The result is borrowed from
    // the tile, and is null if the description gave another kind of panel.
    MidiKeyboardPanel* makePanel (const juce::String& json, int width = 1000, int height = 120)
    {
        tile = std::make_unique<FloatingTile> (mc.controller(), nullptr, juce::JSON::parse (json));
        tile->setSize (width, height);
        return dynamic_cast<MidiKeyboardPanel*> (tile->getCurrentFloatingPanel());
    }

    RootChainHost mc;
    std::unique_ptr<FloatingTile> tile;
};

TEST_F (KeyboardPanelFixture, ADescriptionOfOnlyItsTypeShowsTheDefaultKeyboard)
{
    auto* panel = makePanel (R"({"Type": "Keyboard"})");
    ASSERT_NE (panel, nullptr);
    auto* k = dynamic_cast<CustomKeyboard*> (panel->getKeyboard());
    ASSERT_NE (k, nullptr);

    EXPECT_EQ (panel->getFixedHeight(), 72);
    EXPECT_FALSE (panel->showTitleInPresentationMode());
    EXPECT_EQ (k->getWidth(), 868);
    EXPECT_EQ (k->getHeight(), 72);
    // The keyboard keeps its own width of 868 and is centred in the wider panel.
    EXPECT_EQ (k->getX(), (panel->getWidth() - 868) / 2);
    EXPECT_EQ (k->getRangeStart(), 9);
    EXPECT_EQ (k->getRangeEnd(), 127);
    EXPECT_EQ (k->getKeyWidth(), 14.0f);
    EXPECT_EQ (k->getMidiChannel(), 1);
    EXPECT_EQ (panel->getKeyboardComponent(), k);
    // The cast matters because a KeyboardBase pointer into the same object may have another
    // address than the CustomKeyboard pointer. The search starts at the keyboard and has to find
    // that keyboard itself.
    EXPECT_EQ (ComponentWithKeyboard::findKeyboard (k), static_cast<KeyboardBase*> (k));

    // All fourteen keys are written, defaults or not.
    const auto written = panel->toDynamicObject();
    for (const auto* key : { "KeyWidth", "DisplayOctaveNumber", "LowKey", "HiKey", "CustomGraphics",
                             "DefaultAppearance", "BlackKeyRatio", "ToggleMode", "MidiChannel", "UseVectorGraphics",
                             "UseFlatStyle", "MPEKeyboard", "MPEStartChannel", "MPEEndChannel" })
        EXPECT_TRUE (written.hasProperty (key)) << key;
}

TEST_F (KeyboardPanelFixture, DescriptionsAndWhatThePanelMakesOfThem)
{
    const struct
    {
        // Out-of-range values are limited, not rejected: keys -4 and 200 become 0 and 128,
        // channels 0 and 40 become 1 and 16. Turning the default appearance off also drops the
        // fixed height of 72 to 0, and the keyboard then fills the panel.
        const char* json;
        int lowKey, hiKey, channel, fixedHeight;
        bool flat, fillsPanel;
    } cases[] = {
        { R"({"Type": "Keyboard", "LowKey": -4, "HiKey": 200})", 0, 128, 1, 72, false, false },
        { R"({"Type": "Keyboard", "MidiChannel": 0})", 9, 127, 1, 72, false, false },
        { R"({"Type": "Keyboard", "MidiChannel": 40, "DefaultAppearance": false})", 9, 127, 16, 0, false, true },
        { R"({"Type": "Keyboard", "UseFlatStyle": true, "LowKey": 36, "HiKey": 96})", 36, 96, 1, 72, true, false },
    };

    for (const auto& c : cases)
    {
        auto* panel = makePanel (c.json);
        ASSERT_NE (panel, nullptr) << c.json;
        auto* k = panel->getKeyboard();
        EXPECT_EQ (k->getRangeStart(), c.lowKey) << c.json;
        EXPECT_EQ (k->getRangeEnd(), c.hiKey) << c.json;
        EXPECT_EQ (k->getMidiChannel(), c.channel) << c.json;
        EXPECT_EQ (panel->getFixedHeight(), c.fixedHeight) << c.json;
        EXPECT_EQ (k->isUsingFlatStyle(), c.flat) << c.json;
        EXPECT_EQ (k->asComponent()->getBounds() == panel->getLocalBounds(), c.fillsPanel) << c.json;

        const auto written = panel->toDynamicObject();
        // The limited value is written back, not the one read: a HiKey of 200 is saved as 128.
        EXPECT_EQ ((int) written["HiKey"], c.hiKey) << c.json;
    }

    // Flat keys take the panel's colours.
    auto* panel = makePanel (R"({"Type": "Keyboard", "UseFlatStyle": true,
                                 "ColourData": {"bgColour": "ff102030", "itemColour2": "ffeeeeee"}})");
    auto* l = dynamic_cast<CustomKeyboardState::LookAndFeelBase*> (&panel->getKeyboardComponent()->getLookAndFeel());
    ASSERT_NE (l, nullptr);
    // The panel's background colour becomes the colour of the black keys, and itemColour2 that of
    // the white ones. The text is read as hexadecimal with alpha first.
    EXPECT_EQ (l->blackKeyColour.getARGB(), 0xff102030u);
    EXPECT_EQ (l->whiteKeyColour.getARGB(), 0xffeeeeeeu);

    // A transparent background makes the separators and the shadow transparent.
    panel = makePanel (R"({"Type": "Keyboard", "ColourData": {"bgColour": "00000000"}})");
    auto* kc = panel->getKeyboardComponent();
    EXPECT_EQ (kc->findColour (juce::MidiKeyboardComponent::keySeparatorLineColourId).getAlpha(), 0);
    EXPECT_EQ (kc->findColour (juce::MidiKeyboardComponent::shadowColourId).getAlpha(), 0);
}

TEST_F (KeyboardPanelFixture, TheMpeKeyboardFollowsTheMpeMode)
{
    // The end channel lies below the start. It is raised to the start, giving the range 5 to 5, so
    // the range does not run backwards.
    auto* panel = makePanel (R"({"Type": "Keyboard", "MPEKeyboard": true, "MPEStartChannel": 5,
                                 "MPEEndChannel": 3})");
    ASSERT_NE (panel, nullptr);
    // The description only asks for the MPE keyboard. It appears once the host's MPE mode is on as
    // well, and until then the panel shows the ordinary one.
    EXPECT_FALSE (panel->getKeyboard()->isMpeKeyboard()) << "MPE is off";
    EXPECT_EQ (panel->getMpeChannelRange(), juce::Range<int> (5, 5));

    auto& mpe = mc.host()->getMidiAutomationHandler()->getMPEData();
    mpe.setMpeMode (true);
    // The panel follows the mode through the message loop, so the change is not there yet when
    // setMpeMode returns. The keyboard is fetched anew on each check, because the switch may
    // replace the object and leave an earlier pointer invalid.
    pumpUntil ([&] { return panel->getKeyboard()->isMpeKeyboard(); });
    ASSERT_TRUE (panel->getKeyboard()->isMpeKeyboard());
    EXPECT_EQ (panel->getKeyboardComponent()->getBounds(), panel->getLocalBounds());

    // Turning the mode off brings the ordinary keyboard back in the same panel, with no new
    // description needed.
    mpe.setMpeMode (false);
    pumpUntil ([&] { return !panel->getKeyboard()->isMpeKeyboard(); });
    EXPECT_FALSE (panel->getKeyboard()->isMpeKeyboard());
}

} // namespace vezu::test
