// The MPE keyboard: what pointer gestures send (notes on channels of their own, pitch bend,
// controller 74 and pressure), the notes and gestures it shows from the keyboard state, its
// touch list when full, its drawing, and the "Keyboard" panel that sets it up.

#include "support/TestPaths.h"
#include "support/ModuleHostFixtures.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"

#include "engine/keyboard/CustomKeyboardState.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/MidiKeyboardPanel.h"
#include "ui/keyboard/MPEKeyboard.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

// Drives an MPE keyboard with constructed mouse events and MIDI messages, and checks both what it
// sends and what it shows. For sending, a test notes how many messages the host's keyboard input
// holds, makes a gesture, and compares everything added since as one line of text, so order and
// completeness count as well as values. For showing, MIDI enters through the keyboard's message
// handler or the shared keyboard state, and handleAsyncUpdate is called by hand before the touch
// list is read. Channel cycling is state of the keyboard, so tests reset it where the first
// channel matters.
const juce::File mpeKeyboardReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("keyboard");

// 480 pixels: every key is 20 wide.
constexpr int width = 480;
// Slide is measured against this height: 50 pixels up is half of it and moves controller 74 by 32,
// from 64 to 96.
constexpr int height = 100;

// Copies the messages out and leaves the buffer as it is. The tests rely on the buffer growing
// from gesture to gesture: they note its size first and later read on from there.
std::vector<juce::MidiMessage> sentMessages (ModuleHostFixture& mc)
{
    std::vector<juce::MidiMessage> messages;

    for (const auto m : mc.getKeyboardMidiInput())
        messages.push_back (m.getMessage());

    return messages;
}

juce::String mpeKeyboardDescribe (const juce::MidiMessage& m)
{
    const auto ch = juce::String (m.getChannel());

    if (m.isNoteOn())
        return "on " + ch + " " + juce::String (m.getNoteNumber()) + " " + juce::String (m.getVelocity());
    // JUCE counts a note-on with velocity 0 as a note-off, and not as a note-on, so such a message
    // is described as "off" here.
    if (m.isNoteOff())
        return "off " + ch + " " + juce::String (m.getNoteNumber());
    if (m.isPitchWheel())
        return "bend " + ch + " " + juce::String (m.getPitchWheelValue());
    if (m.isController())
        return "cc " + ch + " " + juce::String (m.getControllerNumber()) + " " + juce::String (m.getControllerValue());
    if (m.isChannelPressure())
        return "press " + ch + " " + juce::String (m.getChannelPressureValue());

    // An unexpected kind of message still adds an entry, so it breaks the comparison instead of
    // passing unnoticed.
    return "other";
}

/** What the keyboard sent since the first `from` messages, one text per message. */
juce::StringArray sentSince (ModuleHostFixture& mc, size_t from)
{
    juce::StringArray result;
    const auto all = sentMessages (mc);

    for (auto i = from; i < all.size(); ++i)
        result.add (mpeKeyboardDescribe (all[i]));

    return result;
}

// The members of a MouseEvent are const, so a different pressure needs a new event; the other
// values are carried over unchanged.
juce::MouseEvent withPressure (const juce::MouseEvent& e, float pressure)
{
    return { e.source,
             e.position,
             e.mods,
             pressure,
             e.orientation,
             e.rotation,
             e.tiltX,
             e.tiltY,
             e.eventComponent,
             e.originalComponent,
             e.eventTime,
             e.mouseDownPosition,
             e.mouseDownTime,
             e.getNumberOfClicks(),
             e.mouseWasDraggedSinceMouseDown() };
}

// Wraps the mouse callbacks so that a test names only points. The events go straight to the
// keyboard, with no window or message loop in between.
struct MPEKeyboardFixture : public ::testing::Test
{
    MPEKeyboardFixture() { keyboard.setSize (width, height); }

    void down (juce::Point<float> p) { keyboard.mouseDown (mouseEventAt (keyboard, p, p, false)); }
    void drag (juce::Point<float> from, juce::Point<float> to, float pressure = 0.0f)
    {
        // The current position comes first and the press position second, the reverse of this
        // helper's own parameters. Swapping them would turn the direction of the gesture around.
        keyboard.mouseDrag (withPressure (mouseEventAt (keyboard, to, from, true), pressure));
    }
    void up (juce::Point<float> from, juce::Point<float> to)
    {
        keyboard.mouseUp (mouseEventAt (keyboard, to, from, true));
    }

    // Must stay declared before the keyboard, which is built from its controller and has to be
    // destroyed first.
    RootChainHost mc;
    MPEKeyboard keyboard{ mc.controller() };
};

} // namespace

// Each row is a complete press, drag and release. The expected text holds only what the drag adds,
// since the note-on and note-off are the same in all rows.
TEST_F (MPEKeyboardFixture, PointerGesturesSendTheirNotesAndGesturesOnTheContactsChannel)
{
    keyboard.setChannelRange ({ 2, 16 });
    keyboard.resetNextChannel();

    // A press on key 5 (note 36 + 5) at (110, 50), then a drag by (dx, dy).
    const struct
    {
        const char* name;
        // A drag across the full 480 pixels bends by 4096 around the centre 8192. One key is 4096
        // * 20 / 480 = 170.67, expected as 170 in both directions: 8362 and 8022. A drag of 3000
        // pixels would give 25600 and stops at 16383. Slide works alike with 64 per height: 40
        // pixels down is 25.6, so 64 - 25 = 39.
        float dx, dy, pressure;
        // The order matters, because the messages are compared as one joined string: pressure,
        // then bend, then controller 74. Without pen pressure no pressure message is expected, and
        // 0.5 gives 63, as 0.5 * 127 = 63.5 loses its fraction.
        juce::StringArray expected; // after the note-on
    } cases[] = {
        { "one key right", 20, 0, 0, { "bend 2 8362", "cc 2 74 64" } },
        { "one key left", -20, 0, 0, { "bend 2 8022", "cc 2 74 64" } },
        { "24 keys right", 480, 0, 0, { "bend 2 12288", "cc 2 74 64" } },
        { "24 keys left", -480, 0, 0, { "bend 2 4096", "cc 2 74 64" } },
        { "past the end", 3000, 0, 0, { "bend 2 16383", "cc 2 74 64" } },
        { "past the start", -3000, 0, 0, { "bend 2 0", "cc 2 74 64" } },
        { "half the height up", 0, -50, 0, { "bend 2 8192", "cc 2 74 96" } },
        { "down", 0, 40, 0, { "bend 2 8192", "cc 2 74 39" } },
        { "far up", 0, -400, 0, { "bend 2 8192", "cc 2 74 127" } },
        { "with pen pressure", 0, 0, 0.5f, { "press 2 63", "bend 2 8192", "cc 2 74 64" } },
    };

    for (const auto& c : cases)
    {
        // Without this the second row would play on channel 3, while the expected texts all name
        // channel 2.
        keyboard.resetNextChannel();
        const auto before = sentMessages (mc).size();
        const juce::Point<float> start (110.0f, 50.0f);
        const auto end = start + juce::Point<float> (c.dx, c.dy);

        down (start);
        ASSERT_EQ (keyboard.getTouches().size(), 1) << c.name;
        EXPECT_EQ (keyboard.getTouches()[0].startPosition, juce::Point<int> (110, 50)) << c.name;

        drag (start, end, c.pressure);
        EXPECT_EQ (keyboard.getTouches()[0].currentPosition, end.roundToInt()) << c.name;
        up (start, end);

        // A copy, because the row is const and the note-on and note-off are still to be put around
        // its messages.
        auto expected = c.expected;
        expected.insert (0, "on 2 41 127");
        expected.add ("off 2 41");
        EXPECT_EQ (sentSince (mc, before).joinIntoString (", "), expected.joinIntoString (", ")) << c.name;
        EXPECT_EQ (keyboard.getTouches().size(), 0) << c.name;
    }
}

// Each contact is released before the next one starts, and still the channel moves on: a channel
// that has become free is not reused until its turn comes.
TEST_F (MPEKeyboardFixture, ContactsCycleThroughTheChannelRange)
{
    const struct
    {
        // Both ends are used as channels, so { 15, 16 } alternates between the two. juce::Range
        // raises an end below its start, so { 5, 3 } becomes { 5, 5 } and leaves channel 5 alone.
        juce::Range<int> range;
        std::vector<int> channels;
    } cases[] = {
        { { 2, 16 }, { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 2, 3 } },
        { { 5, 3 }, { 5, 5, 5 } },
        { { 15, 16 }, { 15, 16, 15 } },
    };

    for (const auto& c : cases)
    {
        keyboard.setChannelRange (c.range);
        keyboard.resetNextChannel();

        for (auto expected : c.channels)
        {
            // x = 30 is key 1, note 37. It is a black key, yet a press at y = 80, below the black
            // key's half height, still plays it.
            const juce::Point<float> p (30.0f, 80.0f);
            const auto before = sentMessages (mc).size();
            down (p);
            up (p, p);
            EXPECT_EQ (sentSince (mc, before).joinIntoString (", "),
                       "on " + juce::String (expected) + " 37 127, off " + juce::String (expected) + " 37")
                << c.range.getStart() << "..." << c.range.getEnd();
        }
    }

    // An unconfigured keyboard starts on channel 1, then cycles 2 ... 16.
    MPEKeyboard fresh (mc.controller());
    EXPECT_EQ (fresh.getNextChannel(), 1);
}

// The touch count runs 2, 1, 2, 1, 0: two presses, one release, one incoming note, one release
// that finds a pointer contact, and one that finds none and empties the list.
TEST_F (MPEKeyboardFixture, AReleaseOfNoKnownContactReleasesEverything)
{
    keyboard.setChannelRange ({ 2, 16 });
    keyboard.resetNextChannel();

    down ({ 10.0f, 90.0f });
    down ({ 50.0f, 90.0f }); // the same pointer source: a second contact
    ASSERT_EQ (keyboard.getTouches().size(), 2);

    up ({ 10.0f, 90.0f }, { 10.0f, 90.0f });
    EXPECT_EQ (keyboard.getTouches().size(), 1);

    // An incoming touch alone belongs to no pointer: the release clears it too.
    keyboard.handleIncomingMessage (juce::MidiMessage::noteOn (4, 60, (juce::uint8) 100));
    // Called directly, so that the incoming note is in the list before the next release.
    keyboard.handleAsyncUpdate();
    up ({ 10.0f, 90.0f }, { 10.0f, 90.0f });
    ASSERT_EQ (keyboard.getTouches().size(), 1);
    EXPECT_FALSE (keyboard.getTouches()[0].isMouse);

    up ({ 10.0f, 90.0f }, { 10.0f, 90.0f });
    EXPECT_EQ (keyboard.getTouches().size(), 0);
    // The mask 0xffff covers all 16 channels, so the check holds whichever channels the two
    // presses were given.
    EXPECT_FALSE (mc.getKeyboardState().isNoteOnForChannels (0xffff, 36));
    EXPECT_FALSE (mc.getKeyboardState().isNoteOnForChannels (0xffff, 38));
}

// The rows build on one another: they feed a single keyboard in order, so a bend or slide set by
// one row is still expected in the next. Reordering them changes the expected values.
TEST_F (MPEKeyboardFixture, IncomingNotesAndGesturesOfTheRangeAreShown)
{
    keyboard.setChannelRange ({ 2, 16 });
    // Taken once and read after every update, so it has to refer to the live list, not to a
    // snapshot.
    const auto& touches = keyboard.getTouches();

    const struct
    {
        const char* name;
        juce::MidiMessage message;
        int numTouches, pitchBend, slide, pressure, stroke;
        // The position follows the gesture with the same scale as a drag. Bend 12288 is 4096 above
        // centre, one width, so x = 90 + 480 = 570; slide 96 is 32 above 64, half the height, so y
        // = 50 - 50 = 0. Pressure moves nothing.
        juce::Point<int> position;
    } cases[] = {
        // Key 4 (note 40) is white: its centre is (90, 50).
        { "note on", juce::MidiMessage::noteOn (3, 40, (juce::uint8) 64), 1, 8192, 64, 0, 64, { 90, 50 } },
        { "channel 1 is out of range",
          juce::MidiMessage::noteOn (1, 41, (juce::uint8) 64),
          1,
          8192,
          64,
          0,
          64,
          { 90, 50 } },
        { "bend out of range", juce::MidiMessage::pitchWheel (1, 0), 1, 8192, 64, 0, 64, { 90, 50 } },
        { "bend a whole width", juce::MidiMessage::pitchWheel (3, 12288), 1, 12288, 64, 0, 64, { 570, 50 } },
        { "slide up", juce::MidiMessage::controllerEvent (3, 74, 96), 1, 12288, 96, 0, 64, { 570, 0 } },
        { "pressure", juce::MidiMessage::channelPressureChange (3, 100), 1, 12288, 96, 100, 64, { 570, 0 } },
        { "another channel's bend", juce::MidiMessage::pitchWheel (4, 0), 1, 12288, 96, 100, 64, { 570, 0 } },
        { "note off", juce::MidiMessage::noteOff (3, 40), 0, 0, 0, 0, 0, {} },
    };

    for (const auto& c : cases)
    {
        keyboard.handleIncomingMessage (c.message);
        keyboard.handleAsyncUpdate();
        ASSERT_EQ (touches.size(), c.numTouches) << c.name;

        // After the note-off there is no first touch to look at; the zeros in that row are
        // placeholders.
        if (c.numTouches == 0)
            continue;

        const auto& t = touches[0];
        EXPECT_FALSE (t.isMouse) << c.name;
        EXPECT_EQ (t.sourceIndex, -1) << c.name;
        EXPECT_EQ (t.channel, 3) << c.name;
        EXPECT_EQ (t.pitchBend, c.pitchBend) << c.name;
        EXPECT_EQ (t.slide, c.slide) << c.name;
        EXPECT_EQ (t.pressure, c.pressure) << c.name;
        EXPECT_EQ (t.stroke, c.stroke) << c.name;
        EXPECT_EQ (t.currentPosition, c.position) << c.name;
    }

    // The keyboard state's notes arrive through its listener; a black key's centre is half as high.
    mc.getKeyboardState().noteOn (6, 37, 0.5f);
    keyboard.handleAsyncUpdate();
    ASSERT_EQ (touches.size(), 1);
    EXPECT_EQ (touches[0].startPosition, juce::Point<int> (30, 25));
    // The velocity 0.5 is 63.5 on the MIDI scale and is expected rounded up here.
    EXPECT_EQ (touches[0].stroke, 64);

    mc.getKeyboardState().noteOff (6, 37, 0.0f);
    keyboard.handleAsyncUpdate();
    EXPECT_EQ (touches.size(), 0);

    // A note the pointer plays comes back through the state, but is not shown twice.
    keyboard.resetNextChannel();
    down ({ 30.0f, 20.0f });
    keyboard.handleAsyncUpdate();
    EXPECT_EQ (touches.size(), 1);
    up ({ 30.0f, 20.0f }, { 30.0f, 20.0f });
    keyboard.handleAsyncUpdate();
    EXPECT_EQ (touches.size(), 0);
}

// A note-on without a touch could never be ended by its release, so a full list has to refuse the
// whole contact: no touch, no message and no channel used up.
TEST_F (MPEKeyboardFixture, AContactThatFindsNoPlacePlaysNoNote)
{
    keyboard.setChannelRange ({ 2, 16 });
    keyboard.resetNextChannel();

    // 255 incoming notes fill the list.
    for (int i = 0; i < 255; ++i)
        keyboard.handleIncomingMessage (juce::MidiMessage::noteOn (2 + i % 15, i / 15, (juce::uint8) 100));

    // The 255 notes are distinct pairs: i % 15 gives channels 2 to 16 and i / 15 gives notes 0 to
    // 16, and 15 * 17 = 255. For example, i = 16 is note 1 on channel 3. They lie below the
    // visible keys, which start at 36, but still take up places.
    keyboard.handleAsyncUpdate();
    ASSERT_EQ (keyboard.getTouches().size(), 255);

    const auto before = sentMessages (mc).size();
    down ({ 110.0f, 50.0f });
    EXPECT_EQ (keyboard.getTouches().size(), 255);
    EXPECT_EQ (sentMessages (mc).size(), before) << "no note without a touch to release it";
    EXPECT_EQ (keyboard.getNextChannel(), 2);
    EXPECT_FALSE (mc.getKeyboardState().isNoteOnForChannels (0xffff, 41));
}

TEST_F (MPEKeyboardFixture, KeyboardInterfaceAnswersAndOctaveButtons)
{
    keyboard.setRange (48, 100);
    EXPECT_EQ (keyboard.getRangeStart(), 48);
    // The requested end of 100 is not kept: 480 pixels hold 24 keys of 20, so the range ends at 48
    // + 24 = 72.
    EXPECT_EQ (keyboard.getRangeEnd(), 72);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 20.0f);
    EXPECT_DOUBLE_EQ (keyboard.getBlackKeyRatio(), 0.5);
    EXPECT_EQ (keyboard.getMidiChannel(), -1);
    keyboard.setMidiChannel (3);
    EXPECT_EQ (keyboard.getMidiChannel(), 3) << "the channel is kept for whoever stores it";
    EXPECT_TRUE (keyboard.isMpeKeyboard());
    EXPECT_TRUE (keyboard.isUsingVectorGraphics());
    EXPECT_FALSE (keyboard.isUsingFlatStyle());
    EXPECT_FALSE (keyboard.isToggleModeEnabled());

    keyboard.buttonClicked (&keyboard.getOctaveUpButton());
    EXPECT_EQ (keyboard.getRangeStart(), 60);
    keyboard.setLowestVisibleKey (100);
    keyboard.buttonClicked (&keyboard.getOctaveUpButton());
    // An octave above 100 would be 112, but the start stops at 108; likewise 5 - 12 = -7 ends at 0
    // below.
    EXPECT_EQ (keyboard.getRangeStart(), 108);
    keyboard.setLowestVisibleKey (5);
    keyboard.buttonClicked (&keyboard.getOctaveDownButton());
    EXPECT_EQ (keyboard.getRangeStart(), 0);
}

// The pointer contact and the incoming notes are on different channels, 2 and 3, so the pressure
// message for channel 3 is not meant for the contact.
TEST_F (MPEKeyboardFixture, DrawsKeysAndContacts)
{
    keyboard.setSize (480, 80);
    keyboard.setChannelRange ({ 2, 16 });
    keyboard.resetNextChannel();

    keyboard.mouseDown (withPressure (mouseEventAt (keyboard, { 110.0f, 60.0f }, { 110.0f, 60.0f }, false), 0.6f));
    drag ({ 110.0f, 60.0f }, { 150.0f, 30.0f });
    keyboard.handleIncomingMessage (juce::MidiMessage::noteOn (3, 42, (juce::uint8) 60)); // a black key
    keyboard.handleIncomingMessage (juce::MidiMessage::noteOn (3, 52, (juce::uint8) 127));
    keyboard.handleIncomingMessage (juce::MidiMessage::channelPressureChange (3, 20));
    keyboard.handleAsyncUpdate();

    auto img = vezu::test::renderComponent (keyboard);

    expectMatchesReference (img, mpeKeyboardReferenceFolder, "mpe-keyboard", 0.002, 24, 1);
    // The release comes only after rendering, because the contact has to be held to be in the
    // image.
    up ({ 110.0f, 60.0f }, { 150.0f, 30.0f });
}

// The panel -------------------------------------------------------------------------------------

TEST (MPEKeyboardPanel, ThePanelConfiguresTheKeyboardWhileMpeIsOn)
{
    RootChainHost mc;
    // MPE mode is switched on before a tile exists, so the panel already finds it on when it is
    // built.
    mc.host()->getMidiAutomationHandler()->getMPEData().setMpeMode (true);

    const struct
    {
        const char* json;
        // The first row leaves the channels out and gets 2 to 16, wrapping back to 2. The second
        // has its end below its start and stays on channel 5.
        std::vector<int> channels;
    } cases[] = {
        { R"({"Type": "Keyboard", "MPEKeyboard": true})", { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 2 } },
        { R"({"Type": "Keyboard", "MPEKeyboard": true, "MPEStartChannel": 5, "MPEEndChannel": 3})", { 5, 5 } },
    };

    for (const auto& c : cases)
    {
        // The tile is new for each row, but the host and its message buffer are shared, hence the
        // count taken before each gesture.
        FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (c.json));
        tile.setSize (width, height);
        auto* panel = dynamic_cast<MidiKeyboardPanel*> (tile.getCurrentFloatingPanel());
        ASSERT_NE (panel, nullptr);
        auto* k = dynamic_cast<MPEKeyboard*> (panel->getKeyboard());
        ASSERT_NE (k, nullptr) << c.json;
        // The bend of 8362 for a 20 pixel drag holds only at this width, so a wrong layout stops
        // the test here with a clearer message.
        ASSERT_EQ (k->getWidth(), width);

        for (auto channel : c.channels)
        {
            const auto before = sentMessages (mc).size();
            const juce::Point<float> start (110.0f, 50.0f);
            k->mouseDown (mouseEventAt (*k, start, start, false));
            k->mouseDrag (mouseEventAt (*k, start + juce::Point<float> (20.0f, 0.0f), start, true));
            k->mouseUp (mouseEventAt (*k, start, start, true));

            const auto ch = juce::String (channel);
            // The panel decides which key is lowest, so the note is worked out from the keyboard's
            // own range: x = 110 is key 5.
            const auto note = juce::String (k->getRangeStart() + 5);
            EXPECT_EQ (sentSince (mc, before).joinIntoString (", "), "on " + ch + " " + note + " 127, bend " + ch +
                                                                         " 8362, cc " + ch + " 74 64, off " + ch + " " +
                                                                         note)
                << c.json;
        }
    }
}

} // namespace vezu::test
