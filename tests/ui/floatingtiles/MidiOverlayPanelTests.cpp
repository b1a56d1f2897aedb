// The MIDI player overlays and their panel: the overlay registry and the panel's lists,
// content, heights and colours; each overlay drawn for a player with a loaded sequence; the
// drop zone's drag tests; the looper's buttons; the note viewer's playhead dragging; the
// controller lanes; the transport icons.

#include "support/MessageLoop.h"
#include "support/TestPaths.h"
#include "support/ModuleHostFixtures.h"
#include "support/ReferenceImages.h"

#include "modules/midi/MidiPlayer.h"
#include "processors/midi/MidiProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/MidiOverlayPanel.h"
#include "ui/midi/MidiPlayerOverlays.h"
#include "ui/widgets/MidiFileDragAndDropper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vezu::test
{
namespace
{

const juce::File midiOverlayPanelReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("floatingtiles");

// Draws the component over a fixed dark grey, so that its transparent parts come out the same in
// each run.
juce::Image render (juce::Component& c)
{
    return vezu::test::renderComponent (c, juce::Colour (0xff303030));
}

// Builds a left-to-right position for calling the mouse callbacks directly. Only x varies; the
// press position equals the current one, no modifiers are set and the event counts as a single
// click that was not dragged.
juce::MouseEvent mouseAt (juce::Component& c, float x)
{
    const juce::Point<float> p (x, 10.0f);
    return { juce::Desktop::getInstance().getMainMouseSource(),
             p,
             {},
             1.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             juce::Time::getCurrentTime(),
             p,
             juce::Time::getCurrentTime(),
             1,
             false };
}

// A root chain with one MIDI player, whose id "Player" is the one the tiles' JSON refers to. The
// player starts without a sequence; tests that need one call loadSequence.
struct MidiOverlayTest : public ::testing::Test
{
    MidiOverlayTest()
    {
        player = new MidiPlayer (mc.host(), "Player");
        mc.root().getMidiProcessorChain()->getHandler()->add (player, nullptr);
        // Gives the player a sample rate and a block size before a test loads or plays anything.
        player->prepareToPlay (44100.0, 512);
    }

    /** Two bars of 4/4: a rising line of notes, and controller 1 at the start and the middle. */
    void loadSequence()
    {
        // 8 quarters at 960 ticks each make 7680 ticks, the length against which the positions in
        // the tests are worked out.
        auto s = player->createEmptySequence();
        s->setLengthInQuarters (8.0);
        s->setId ("Riff");
        juce::Array<VezuEvent> events;

        // Note i starts on quarter i and lasts 600 of its 960 ticks, so the notes don't touch. The
        // pitches climb in steps of 3 from 48 to 69, and the last note ends at 7 * 960 + 600 =
        // 7320, inside the 7680 ticks.
        for (int i = 0; i < 8; ++i)
        {
            VezuEvent on (VezuEvent::Type::NoteOn, (juce::uint8) (48 + i * 3), 100, 1),
                off (VezuEvent::Type::NoteOff, (juce::uint8) (48 + i * 3), 0, 1);
            // A note-on and its note-off carry the same event id, i + 1, which pairs them.
            on.setEventId ((juce::uint16) (i + 1));
            off.setEventId ((juce::uint16) (i + 1));
            on.setTimeStamp ((juce::uint32) (i * 960));
            off.setTimeStamp ((juce::uint32) (i * 960 + 600));
            events.add (on);
            events.add (off);
        }

        // Tick 3840 is half of 7680, so the second value lies at position 0.5. The values 127 and
        // 64 scale to 1.0 and 64 / 127, which the controller lane test looks for.
        for (auto [tick, value] : { std::pair<int, int> (0, 127), std::pair<int, int> (3840, 64) })
        {
            VezuEvent cc (VezuEvent::Type::Controller, 1, (juce::uint8) value, 1);
            cc.setTimeStamp ((juce::uint32) tick);
            events.add (cc);
        }

        // The last argument says that the time stamps above are ticks; read as samples, the notes
        // would land elsewhere.
        s->loadFromEventList (events, 120.0, 44100.0, VezuMidiSequence::Ticks);
        player->addSequence (s, true);
    }

    // Describes the tile as a stored layout would, with the index choosing the overlay. An index
    // outside the list is allowed and gives a panel without content.
    std::unique_ptr<FloatingTile> tileFor (int index)
    {
        auto json = juce::String (R"({"Type": "MidiOverlayPanel", "ProcessorId": "Player", "Index": )") +
                    juce::String (index) + "}";
        auto t = std::make_unique<FloatingTile> (mc.controller(), nullptr, juce::JSON::parse (json));
        t->setSize (300, 200);
        return t;
    }

    static MidiOverlayPanel& panelOf (FloatingTile& t)
    {
        auto* p = dynamic_cast<MidiOverlayPanel*> (t.getCurrentFloatingPanel());
        EXPECT_NE (p, nullptr);
        return *p;
    }

    RootChainHost mc;
    MidiPlayer* player = nullptr;
};

TEST_F (MidiOverlayTest, ThePanelOffersTheFourOverlaysAndThePlayersOfTheTree)
{
    auto tile = tileFor (0);
    auto& panel = panelOf (*tile);

    juce::StringArray names, modules;
    panel.listSelectableIndexes (names);
    EXPECT_EQ (names, juce::StringArray ({ "Drag 'n Drop", "Midi Viewer", "Looper", "CC Viewer" }));

    // The second player joins after the panel was made and must still be listed, so the list has
    // to be read from the tree at each request.
    auto* second = new MidiPlayer (mc.host(), "Second");
    mc.root().getMidiProcessorChain()->getHandler()->add (second, nullptr);
    panel.listSelectableModules (modules);
    EXPECT_EQ (modules, juce::StringArray ({ "Player", "Second" }));
    EXPECT_EQ (panel.getAcceptedModuleType().toString(), "MidiPlayer");

    struct Case
    {
        int index;
        int height;
        bool built;
    };

    // Besides the four overlays, the table tries the index just past the end (4) and -1, where the
    // panel has no content and reports a height of 0.
    for (const auto& c : { Case{ 0, 40, true }, Case{ 1, 80, true }, Case{ 2, 92, true }, Case{ 3, 200, true },
                           Case{ 4, 0, false }, Case{ -1, 0, false } })
    {
        auto t = tileFor (c.index);
        auto& p = panelOf (*t);
        EXPECT_EQ (p.getContent() != nullptr, c.built) << c.index;
        EXPECT_EQ (p.getFixedHeight(), c.height) << c.index;
    }

    // The panel's colours replace the overlay's own.
    auto t = tileFor (0);
    auto* dropper = panelOf (*t).getContent<MidiFileDragAndDropper>();
    ASSERT_NE (dropper, nullptr);
    EXPECT_EQ (dropper->findColour (MidiOverlayColours::bgColour), juce::Colour (0x25000000));
    EXPECT_EQ (dropper->findColour (MidiOverlayColours::itemColour1), juce::Colour (0xff888888));

    // Not a player: no content.
    std::unique_ptr<FloatingTile> other (new FloatingTile (
        mc.controller(), nullptr,
        juce::JSON::parse (R"({"Type": "MidiOverlayPanel", "ProcessorId": "Master Chain", "Index": 1})")));
    // Index 1 is a valid overlay, so only the kind of processor can be the reason for the empty
    // panel.
    EXPECT_EQ (panelOf (*other).getContent(), nullptr);
}

TEST_F (MidiOverlayTest, EachOverlayDrawsAPlayerWithALoadedSequence)
{
    loadSequence();
    player->play (0);
    // Sets the playhead a quarter of the way in, so the overlays that show it draw it at a known
    // place.
    player->setAttribute (MidiPlayer::CurrentPosition, 0.25f, juce::dontSendNotification);

    // One image takes all four overlays stacked in index order. Its height is the sum of their
    // fixed heights, 412 pixels, and y moves down by the height of each one drawn.
    juce::Image sheet (juce::Image::ARGB, 300, 40 + 80 + 92 + 200, true);
    juce::Graphics g (sheet);
    int y = 0;

    for (int index = 0; index < 4; ++index)
    {
        auto tile = tileFor (index);
        auto& panel = panelOf (*tile);
        auto* content = panel.getContent();
        ASSERT_NE (content, nullptr) << index;

        const auto h = panel.getFixedHeight();
        // The tile is 200 high whichever overlay it holds, so the content gets its own fixed
        // height here to fill its strip of the sheet exactly.
        content->setSize (300, h);

        // The CC viewer shows its controller lane.
        if (auto* cc = dynamic_cast<SimpleCCViewer*> (content))
            cc->toggleLane (1);

        g.drawImageAt (render (*content), 0, y);
        y += h;
    }

    expectMatchesReference (sheet, midiOverlayPanelReferenceFolder, "midi-player-overlays", 0.002, 24, 1);
}

TEST_F (MidiOverlayTest, TheDropZoneFollowsThePlayerAndTakesOnlyMidiFiles)
{
    MidiFileDragAndDropper empty (player);
    EXPECT_EQ (empty.getText(), "Drop MIDI file here");

    loadSequence();
    MidiFileDragAndDropper withSequence (player);
    EXPECT_EQ (withSequence.getText(), "Drop MIDI file or Drag to external target") << "at once, not on a change";
    EXPECT_EQ (withSequence.getCurrentSequenceName(), "Riff");

    struct Case
    {
        juce::StringArray files;
        bool accepted;
    };

    // Exactly one file is taken, and the extension is matched by case, so "song.MID" is refused.
    // "/a.mid/song" shows that the ending of the path counts, not a ".mid" somewhere inside it.
    const Case cases[] = {
        { { "/a/song.mid" }, true },           { { "/a/song.midi" }, true }, { { "/a/song.MID" }, false },
        { { "/a/x.mid", "/a/y.mid" }, false }, { { "/a.mid/song" }, false }, { { "/a/song.wav" }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (withSequence.isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (",");

    // Dragged out: only the selected track, at 960 ticks per quarter.
    auto s = player->getCurrentSequence();
    // A further track is added so that the sequence holds more than the one being exported; the
    // single track read back below then shows that the others were left out.
    s->createEmptyTrack();
    player->setAttribute (MidiPlayer::CurrentTrack, 1.0f, juce::dontSendNotification);
    const auto file = withSequence.writeCurrentTrackToTempFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileExtension(), ".mid");

    juce::MidiFile back;
    {
        // The stream lives in its own scope so that the file is closed before it is deleted; some
        // systems refuse to delete an open file.
        juce::FileInputStream in (file);
        ASSERT_TRUE (back.readFrom (in));
    }
    EXPECT_EQ (back.getNumTracks(), 1);
    file.deleteFile();

    player->clearSequences();
    // The callback is called directly, so the text is up to date on the next line without waiting
    // for the player's own notice.
    withSequence.onSequencesCleared();
    EXPECT_EQ (withSequence.getText(), "Drop MIDI file here");
    // With no sequence there is nothing to write, and the empty juce::File tells the caller so.
    EXPECT_EQ (withSequence.writeCurrentTrackToTempFile(), juce::File());
}

TEST_F (MidiOverlayTest, TheLooperAddsClearsAndUndoes)
{
    MidiLooper looper (player);
    // The length box may grow to 128, so at 100 it takes the whole strip and the buttons get no
    // width. They can still be clicked from code, as the rest of the test does.
    looper.setSize (100, 92);
    EXPECT_EQ (looper.getLoopLengthBox().getWidth(), 100) << "narrow: the box takes the width";
    EXPECT_EQ (looper.getButton ("Add").getWidth(), 0);

    // Without a sequence a new length does nothing; "Undo" without a manager neither.
    looper.getLoopLengthBox().setSelectedId (2, juce::sendNotificationSync);
    looper.getButton ("Undo").triggerClick();

    // Clicks are delivered by the message loop, so both are queued here and the wait below lets
    // them run.
    looper.getButton ("Add").triggerClick();
    looper.getButton ("Add").triggerClick();
    vezu::test::pumpUntil ([&] { return player->getNumSequences() >= 2; });

    ASSERT_EQ (player->getNumSequences(), 2);
    // Sequence indexes start at 1, and the new loops are numbered in the same way.
    EXPECT_EQ (player->getSequenceWithIndex (1)->getId().toString(), "Loop 1");
    EXPECT_EQ (player->getSequenceWithIndex (2)->getId().toString(), "Loop 2");
    // The length chosen before any sequence existed still counts for the new loops: id 2 stands
    // for two bars, 2 * 4 = 8 quarters.
    EXPECT_EQ (player->getSequenceWithIndex (2)->getLengthInQuarters(), 8.0);

    // Now that there is a current sequence, a new choice resizes it at once: 4 bars give 16
    // quarters.
    looper.getLoopLengthBox().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (player->getCurrentSequence()->getLengthInQuarters(), 16.0);

    juce::UndoManager um;
    player->setExternalUndoManager (&um);
    VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1), off (VezuEvent::Type::NoteOff, 60, 0, 1);
    on.setEventId (1);
    off.setEventId (1);
    off.setTimeStamp (480);
    // The edit goes through the undo manager as a transaction of its own and adds two events, the
    // note-on and its note-off.
    um.beginNewTransaction();
    player->applyEventEdit ({ on, off }, VezuMidiSequence::Ticks);

    // Starts a second transaction for the clearing. Without it, one undo would take back the edit
    // together with the clearing, and the sequence would stay empty instead of returning to 2
    // events.
    um.beginNewTransaction();
    looper.getButton ("Clear").triggerClick();
    vezu::test::pumpUntil ([&] { return player->getCurrentSequence()->getNumEvents() == 0; });
    EXPECT_EQ (player->getCurrentSequence()->getNumEvents(), 0);

    looper.getButton ("Undo").triggerClick();
    vezu::test::pumpUntil ([&] { return player->getCurrentSequence()->getNumEvents() == 2; });
    EXPECT_EQ (player->getCurrentSequence()->getNumEvents(), 2);
}

// The strip fills from the left: the length box up to 128 wide, then each button up to 70 wide
// in what remains, so that short of room the last ones narrow and then vanish.
TEST_F (MidiOverlayTest, TheLooperStripFillsFromTheLeft)
{
    struct Case
    {
        int width, box, add, clear, undo;
    };

    // Worked through: 300 - 128 leaves 172, two buttons take 140 and "Undo" gets 32. At 200 only
    // 72 remain, so "Add" takes 70, "Clear" 2 and "Undo" nothing.
    const Case cases[] = {
        { 400, 128, 70, 70, 70 }, { 300, 128, 70, 70, 32 }, { 200, 128, 70, 2, 0 }, { 100, 100, 0, 0, 0 }
    };

    MidiLooper looper (player);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        looper.setSize (c.width, 92);
        EXPECT_EQ (looper.getLoopLengthBox().getBounds(), juce::Rectangle<int> (0, 0, c.box, 32));

        // Follows the right edge of what has been placed. The bounds include the position, so a
        // button without width is still expected at this edge: at 200, "Undo" sits at x = 200.
        auto x = c.box;

        for (auto [name, w] : { std::pair{ "Add", c.add }, std::pair{ "Clear", c.clear }, std::pair{ "Undo", c.undo } })
        {
            EXPECT_EQ (looper.getButton (name).getBounds(), juce::Rectangle<int> (x, 0, w, 32)) << name;
            x += w;
        }
    }
}

TEST_F (MidiOverlayTest, TheNoteViewerMovesThePlayheadAndTheLanesFollowTheControllers)
{
    loadSequence();
    SimpleMidiViewer viewer (player);
    viewer.setSize (200, 80);
    EXPECT_EQ (viewer.getNoteRectangles().size(), 8);

    // Stopped: a click only shows the playhead at the mouse until release.
    viewer.mouseDown (mouseAt (viewer, 50.0f));
    // Positions are fractions of the width: 50 of 200 is 0.25. After the release, -1 stands for no
    // drag.
    EXPECT_EQ (viewer.getDragPosition(), 0.25);
    viewer.mouseUp (mouseAt (viewer, 50.0f));
    EXPECT_EQ (viewer.getDragPosition(), -1.0);
    EXPECT_EQ (player->getPlayState(), MidiPlayer::PlayState::Stop);

    // Playing: released at the middle, playback goes on from there.
    player->play (0);
    // While playing, the press stops the player, so that playback does not go on during the drag.
    viewer.mouseDown (mouseAt (viewer, 20.0f));
    EXPECT_EQ (player->getPlayState(), MidiPlayer::PlayState::Stop);
    viewer.mouseDrag (mouseAt (viewer, 100.0f));
    viewer.mouseUp (mouseAt (viewer, 100.0f));
    EXPECT_EQ (player->getPlayState(), MidiPlayer::PlayState::Play);
    // The release point counts, not the press: 100 of 200 is 0.5, whereas the press was at 0.1.
    EXPECT_NEAR (player->getNormalisedPosition(), 0.5, 1.0e-6);

    // Controller 1 at the start and the middle of two bars: points at 0 and 0.5.
    SimpleCCViewer cc (player);
    cc.setSize (300, 200);
    // The sequence contains one controller number, so there is one table. It exists before its
    // lane is shown.
    ASSERT_EQ (cc.getTables().size(), 1);
    auto* t = cc.getTables()[0].get();
    EXPECT_EQ (t->controllerNumber, 1);

    const auto points = t->curve.getPointsCopy();
    // Two of the four points come from the controller events; the other two are the curve's own,
    // which are what remains for the empty sequence further down.
    ASSERT_EQ (points.size(), 4);
    // Searches the whole list with a small tolerance, so the checks don't depend on the order of
    // the points or on exact float equality.
    auto hasPoint = [&points] (float x, float y)
    {
        return std::any_of (points.begin(), points.end(),
                            [=] (const Table::CurvePoint& p)
                            { return std::abs (p.x - x) < 1.0e-6f && std::abs (p.y - y) < 1.0e-6f; });
    };

    EXPECT_TRUE (hasPoint (0.0f, 1.0f));
    EXPECT_TRUE (hasPoint (0.5f, 64.0f / 127.0f));
    EXPECT_TRUE (hasPoint (1.0f, 0.0f)) << "flat at 0 up to its end point";

    // The first toggle shows the lane, the second hides it again.
    cc.toggleLane (1);
    EXPECT_EQ (cc.getNumLanes(), 1);
    cc.toggleLane (1);
    EXPECT_EQ (cc.getNumLanes(), 0);

    // A sequence of length 0 adds no points (no division by its length).
    auto zero = player->createEmptySequence();
    VezuEvent c1 (VezuEvent::Type::Controller, 1, 90, 1);
    zero->loadFromEventList ({ c1 }, 120.0, 44100.0, VezuMidiSequence::Ticks);
    // The length is set after the events are loaded, so 0 is the value in force when the lanes are
    // rebuilt.
    zero->setLengthInQuarters (0.0);
    player->addSequence (zero, true);
    // Called directly, so the curves are rebuilt before the next line reads them.
    cc.onSequenceLoaded (zero);

    // An event at tick 0 in a sequence of length 0 would give 0 / 0, which is not a number; such a
    // point would show up here.
    for (const auto& p : cc.getTables()[0]->curve.getPointsCopy())
    {
        EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));
    }

    // Just the curve's own two points are left, so neither the new event nor the points of the
    // earlier sequence are in it.
    EXPECT_EQ (cc.getTables()[0]->curve.getPointsCopy().size(), 2);
}

TEST (MidiPlayerTransportPaths, ThreeIconsInTheUnitSquare)
{
    MidiPlayerBaseType::TransportPaths paths;
    EXPECT_EQ (paths.getId(), "MIDI Transport");

    // The icons fill the unit square exactly, so a caller can scale them to any size. "START"
    // shows that case does not matter in the name.
    for (const auto* name : { "start", "START", "stop", "record" })
        EXPECT_EQ (paths.createPath (name).getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f)) << name;

    // An unknown name gives an empty path, not a substitute icon.
    EXPECT_TRUE (paths.createPath ("pause").isEmpty());
    // The bounds alone can't tell a triangle from a square. A point near the left edge at
    // mid-height is inside and one near the top right corner is outside, as in an arrow that
    // points right.
    EXPECT_TRUE (paths.createPath ("start").contains (0.2f, 0.5f));
    EXPECT_FALSE (paths.createPath ("start").contains (0.9f, 0.1f));
}

} // namespace
} // namespace vezu::test
