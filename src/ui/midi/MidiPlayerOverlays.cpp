/*
 * Shows and edits the current sequence of a MIDI player in three overlays: a note view with a
 * draggable position line, a looper with length, add, clear and undo controls, and lanes of
 * controller curves laid over a note view. They ask for the connected player and its sequence
 * again at each use and cope with either being null. The note view and the controller lanes keep
 * prepared data between paints, while the looper fetches its notes while painting. A factory at
 * the end creates overlays by identifier.
 */
#include "ui/midi/MidiPlayerOverlays.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "ui/complexdata/TableEditor.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/widgets/MidiFileDragAndDropper.h"

namespace vezu
{

namespace
{
// Gives an empty list when there is no player or no current sequence, so a rebuild after the
// sequence has gone also clears the old notes.
juce::Array<juce::Rectangle<float>> rectanglesOf (MidiPlayer* player, juce::Rectangle<float> area)
{
    juce::Array<juce::Rectangle<float>> result;
    auto s = player != nullptr ? player->getCurrentSequence() : nullptr;

    if (s != nullptr)
        for (const auto& r : s->getRectangleList (area))
            result.add (r);

    return result;
}
} // namespace

// Transport icons ---------------------------------------------------------------------------------

juce::Path MidiPlayerBaseType::TransportPaths::createPath (const juce::String& name) const
{
    // The name is turned into a key before it is compared, and the key is registered even when no
    // shape belongs to it; the path is then empty. The shapes fill the unit square, so whoever
    // draws them has to scale them.
    const auto key = getIconKey (name);
    registerId (key);
    juce::Path p;

    if (key == "start")
        p.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    else if (key == "stop")
        p.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    else if (key == "record")
        p.addEllipse (0.0f, 0.0f, 1.0f, 1.0f);

    return p;
}

// Note viewer -------------------------------------------------------------------------------------

SimpleMidiViewer::SimpleMidiViewer (MidiPlayer* player) : MidiPlayerBaseType (player)
{
    // The values are ARGB, so 0x80000000 is black at about half opacity. In paint, itemColour1
    // fills the notes, itemColour3 outlines them and itemColour2 draws the position line.
    setColour (MidiOverlayColours::itemColour3, juce::Colour (0x80000000));
    setColour (MidiOverlayColours::itemColour1, juce::Colour (0x99000000));
    setColour (MidiOverlayColours::itemColour2, juce::Colours::white);
    setColour (MidiOverlayColours::bgColour, juce::Colour (0x1a000000));
    startTimer (50);
}

SimpleMidiViewer::~SimpleMidiViewer()
{
    // Done in this destructor and not left to the base class, so that no player callback or timer
    // tick arrives when this part of the object is already gone.
    stopListening();
    stopTimer();
}

// The rectangles are computed for the present bounds, so a change of size calls for a rebuild just
// as a change of sequence does.
void SimpleMidiViewer::rebuild()
{
    noteRectangles = rectanglesOf (getConnectedPlayer(), getLocalBounds().toFloat());
    repaint();
}

void SimpleMidiViewer::paint (juce::Graphics& g)
{
    g.setColour (findColour (MidiOverlayColours::bgColour));
    g.fillRect (g.getClipBounds());

    for (const auto& r : noteRectangles)
    {
        g.setColour (findColour (MidiOverlayColours::itemColour1));
        g.fillRect (r);
        g.setColour (findColour (MidiOverlayColours::itemColour3));
        g.drawRect (r, 1.0f);
    }

    auto* player = getConnectedPlayer();
    // A dragPosition of -1 means that no drag is under way. During a drag the line follows the
    // mouse instead of the player. At a width of 400, position 0.25 puts the line at x 100.
    const auto p = dragPosition != -1.0 ? dragPosition : (player != nullptr ? player->getNormalisedPosition() : 0.0);
    const auto x = juce::roundToInt (getWidth() * p);

    if (getHeight() > 0)
    {
        g.setColour (findColour (MidiOverlayColours::itemColour2));
        g.fillRect (x, 0, 1, getHeight());
    }
}

double SimpleMidiViewer::positionOf (const juce::MouseEvent& e) const
{
    // An x of 100 in a width of 400 gives 0.25; a component without width gives 0 instead of
    // dividing by zero.
    return getWidth() > 0 ? (double) e.x / getWidth() : 0.0;
}

void SimpleMidiViewer::mouseDown (const juce::MouseEvent& e)
{
    if (auto* player = getConnectedPlayer())
    {
        // The state has to be read before stop changes it; mouseUp uses it to decide whether to
        // resume.
        wasPlaying = player->getPlayState() == MidiPlayer::PlayState::Play;
        player->stop (0);
    }

    dragPosition = positionOf (e);
    repaint();
}

void SimpleMidiViewer::mouseDrag (const juce::MouseEvent& e)
{
    dragPosition = positionOf (e);
    repaint();
}

void SimpleMidiViewer::mouseUp (const juce::MouseEvent& e)
{
    dragPosition = positionOf (e);
    repaint();

    // Only a player that was running at mouse-down is started again. The position is written after
    // play, so a start that resets the position cannot override the dragged one.
    if (auto* player = getConnectedPlayer(); player != nullptr && wasPlaying)
    {
        player->play (0);
        player->setAttribute (MidiPlayer::CurrentPosition, (float) dragPosition, juce::sendNotificationAsync);
    }

    // Reset last, since the value is still needed for the player above. From here on paint follows
    // the player again.
    dragPosition = -1.0;
}

// Looper ------------------------------------------------------------------------------------------

MidiLooper::MidiLooper (MidiPlayer* player) : MidiPlayerBaseType (player)
{
    setColour (MidiOverlayColours::bgColour, juce::Colour (0x4c000000));
    setColour (MidiOverlayColours::textColour, juce::Colours::white);
    setColour (MidiOverlayColours::itemColour1, juce::Colours::white);

    auto* mc = player != nullptr ? player->getMainController() : nullptr;

    GlobalVezuLookAndFeel::applyMainLookAndFeel (mc, loopLength);
    // The item ids are the numbers of bars, and the length calculations below rely on that. A new
    // entry needs its bar count as its id.
    loopLength.addItem ("1 Bar", 1);
    loopLength.addItem ("2 Bars", 2);
    loopLength.addItem ("4 Bars", 4);
    // The listener is added after this and no notification is sent, so opening the looper leaves
    // the length of the player's sequence as it is.
    loopLength.setSelectedId (1, juce::dontSendNotification);
    loopLength.addListener (this);
    addAndMakeVisible (loopLength);

    for (auto* b : { &clearButton, &addButton, &undoButton })
    {
        b->addListener (this);
        b->setLookAndFeel (&buttonLaf);
        addAndMakeVisible (b);
    }

    startTimer (30);
}

MidiLooper::~MidiLooper()
{
    stopListening();
    stopTimer();

    // The look and feel is a member of this class and JUCE components must not outlive the one
    // they use, so the buttons let go of it before the members are destroyed.
    for (auto* b : { &clearButton, &addButton, &undoButton })
        b->setLookAndFeel (nullptr);

    loopLength.setLookAndFeel (nullptr);
}

juce::TextButton& MidiLooper::getButton (const juce::String& name)
{
    // Any name other than "Clear" and "Add" gives the undo button.
    return name == "Clear" ? clearButton : name == "Add" ? addButton : undoButton;
}

void MidiLooper::resized()
{
    // The controls share a strip of at most 32 pixels in height. Each part takes its full width
    // while there is room: in 300 pixels the box gets 128, two buttons get 70 each and the last
    // one the remaining 32.
    auto strip = getLocalBounds().removeFromTop (juce::jmin (getHeight(), 32));
    loopLength.setBounds (strip.removeFromLeft (juce::jmin (strip.getWidth(), 128)));

    for (auto* b : { &addButton, &clearButton, &undoButton })
        b->setBounds (strip.removeFromLeft (juce::jmin (strip.getWidth(), 70)));
}

void MidiLooper::paint (juce::Graphics& g)
{
    g.fillAll (findColour (MidiOverlayColours::bgColour));

    // Must match the strip height in resized, or the notes would run under the controls.
    const auto top = (float) juce::jmin (getHeight(), 32);
    const juce::Rectangle<float> notes (0.0f, top, (float) getWidth(), (float) getHeight() - top);
    auto* player = getConnectedPlayer();

    g.setColour (findColour (MidiOverlayColours::itemColour1));

    if (auto s = player != nullptr ? player->getCurrentSequence() : nullptr)
    {
        // The rectangles come normalised to the note area's size; they are moved into it.
        for (const auto& r : s->getRectangleList (notes))
            g.fillRect (r.translated (0.0f, top));
    }

    const auto x = (float) getWidth() * (float) (player != nullptr ? player->getNormalisedPosition() : 0.0);
    g.drawLine (x, top, x, (float) getHeight(), 2.0f);
}

void MidiLooper::timerCallback()
{
    auto* player = getConnectedPlayer();

    // Repaints while the player is in any state but Stop, which moves the position line and also
    // shows changed notes, as paint reads them afresh.
    if (player != nullptr && player->getPlayState() != MidiPlayer::PlayState::Stop &&
        player->getCurrentSequence() != nullptr)
        repaint();
}

void MidiLooper::comboBoxChanged (juce::ComboBox*)
{
    auto* player = getConnectedPlayer();

    // A bar counts as four quarters: "2 Bars" has id 2 and gives 8 quarters.
    if (auto s = player != nullptr ? player->getCurrentSequence() : nullptr)
        s->setLengthInQuarters (loopLength.getSelectedId() * 4.0);
}

void MidiLooper::buttonClicked (juce::Button* b)
{
    auto* player = getConnectedPlayer();

    if (player == nullptr)
        return;

    if (b == &clearButton)
    {
        player->clearCurrentSequence();
    }
    else if (b == &addButton)
    {
        VezuMidiSequence::Ptr s (new VezuMidiSequence());
        // The counter goes up with each added loop, so loops added by this looper get different
        // ids.
        s->setId (juce::Identifier ("Loop " + juce::String (nextLoopNumber++)));
        // The track and the length are set before the sequence is handed over, so the player
        // receives it complete.
        s->createEmptyTrack();
        s->setLengthInQuarters (loopLength.getSelectedId() * 4.0);
        player->addSequence (s, true);
    }
    else if (b == &undoButton)
    {
        // Forgetting the external manager first would leave nothing to undo with.
        if (auto* um = player->getUndoManager())
            um->undo();
    }
}

// Controller lanes --------------------------------------------------------------------------------

namespace
{
// Point 1 is the right-hand end after a reset. Putting it at value 0 keeps the curve from rising
// towards the end where no event asks for it.
void flatten (Table& t)
{
    t.reset();
    t.setTablePoint (1, 1.0f, 0.0f, 0.5f);
}
} // namespace

// The updater comes from the player's module host; if either is missing, the timer base gets null.
SimpleCCViewer::SimpleCCViewer (MidiPlayer* player)
    : MidiPlayerBaseType (player), SimpleTimer (player != nullptr && player->getModuleHost() != nullptr
                                                    ? player->getModuleHost()->getGlobalUIUpdater()
                                                    : nullptr),
      noteViewer (player)
{
    addAndMakeVisible (noteViewer);
    rebuildTables();
}

SimpleCCViewer::~SimpleCCViewer()
{
    stopListening();
    detachFromUpdater();
    // The editors work on curves that live inside the tables, so they are deleted before anything
    // they point to.
    laneEditors.clear();
    laneTables.clear();
}

// Refills the existing tables instead of replacing them, because open lane editors hold pointers
// to their curves. A controller that no longer has events keeps its table with a flat curve.
// Without a sequence the tables stay unchanged.
void SimpleCCViewer::rebuildTables()
{
    auto* player = getConnectedPlayer();
    auto s = player != nullptr ? player->getCurrentSequence() : nullptr;

    if (s == nullptr)
        return;

    // Asked for in ticks, so that the time stamps can be divided by ticksPerQuarter. In a sequence
    // of 8 quarters, an event 2 quarters in lands at x 0.25, and a controller value of 127 gives y
    // 1.
    const auto events = s->getEventList (44100.0, 120.0, VezuMidiSequence::Ticks);
    const auto quarters = s->getLengthInQuarters();

    // All curves are flattened before the first event is added, or the points of the previous pass
    // would remain among the new ones.
    for (auto* t : tables)
        flatten (t->curve);

    for (const auto& e : events)
    {
        if (!e.isController())
            continue;

        CCTable* table = nullptr;

        // At most one table can match, since a table is added only when its controller number was
        // not found.
        for (auto* t : tables)
            if (t->controllerNumber == e.getControllerNumber())
                table = t;

        if (table == nullptr)
        {
            table = tables.add (new CCTable());
            table->controllerNumber = e.getControllerNumber();
            flatten (table->curve);
        }

        // A sequence of no length has nowhere to put a point.
        if (quarters > 0.0)
            table->curve.addTablePoint (
                (float) (e.getTimeStamp() / (double) VezuMidiSequence::ticksPerQuarter / quarters),
                (float) e.getValue() / 127.0f, 0.5f);
    }
}

int SimpleCCViewer::indexOfLaneFor (const CCTable& t) const
{
    // The index holds for laneEditors too: the two arrays run in parallel and must be changed
    // together. The cast serves the comparison alone.
    return laneTables.indexOf (const_cast<CCTable*> (&t));
}

void SimpleCCViewer::resized()
{
    // The left 30 pixels are kept for the lane labels. The note view takes the full height beside
    // them, and the lanes lie over it.
    const auto c = juce::jmin (getWidth(), 30);
    noteViewer.setBounds (c, 0, getWidth() - c, getHeight());

    int y = 0;

    for (auto* lane : laneEditors)
    {
        // Whole pixels again: three lanes in a height of 100 get 33 each and leave 1 free at the
        // bottom.
        const auto h = juce::jmin (getHeight() - y, getHeight() / laneEditors.size());
        lane->setBounds (c, y, getWidth() - c, h);
        y += h;
    }

    repaint();
}

void SimpleCCViewer::paint (juce::Graphics& g)
{
    const auto c = juce::jmin (getWidth(), 30);
    g.setColour (juce::Colour (0x66000000));

    // With no lane open, a filled bar marks the column.
    if (laneEditors.isEmpty())
    {
        g.fillRect (2, 2, juce::jmax (0, c - 4), juce::jmax (0, getHeight() - 4));
        return;
    }

    int y = 0;
    g.setFont (juce::Font (14.0f));

    for (int i = 0; i < laneEditors.size(); ++i)
    {
        // Uses the heights that resized gave the editors, so each box stands beside its lane.
        const auto r = juce::jmin (getHeight() - y, laneEditors[i]->getHeight());
        const juce::Rectangle<int> box (1, y + 1, juce::jmax (0, c - 2), juce::jmax (0, r - 2));
        g.drawRect (box, 1);

        auto* t = laneTables[i];
        g.drawText ("#" + juce::String (t != nullptr ? t->controllerNumber : -1), box, juce::Justification::centred,
                    true);
        y += r;
    }
}

void SimpleCCViewer::toggleLane (int itemId)
{
    // Menu ids start at 1, so id 1 is table 0. An id without a table gives null and is ignored.
    auto* t = tables[itemId - 1].get();

    if (t == nullptr)
        return;

    if (const auto lane = indexOfLaneFor (*t); lane >= 0)
    {
        // Deleting the editor also takes it out of this component. Both arrays lose the same
        // index, which keeps them parallel.
        laneEditors.remove (lane);
        laneTables.remove (lane);
    }
    else
    {
        auto* player = getConnectedPlayer();
        auto* host = player != nullptr ? player->getModuleHost() : nullptr;
        // The editor gets a plain pointer to the curve, which remains valid because the table
        // stays in the tables array.
        auto* editor =
            laneEditors.add (new TableEditor (host != nullptr ? host->getControlUndoManager() : nullptr, &t->curve));
        laneTables.add (t);
        addAndMakeVisible (editor);
    }

    // The number of lanes has changed but the bounds have not, so the layout must be asked for
    // directly.
    resized();
}

void SimpleCCViewer::mouseDown (const juce::MouseEvent&)
{
    juce::PopupMenu m;
    m.addSectionHeader ("Add MIDI CC lane");
    m.addSeparator();

    // Ids begin at 1 because 0 is what a dismissed menu returns. The tick marks controllers whose
    // lane is open, and choosing one of those closes it.
    for (int i = 0; i < tables.size(); ++i)
        m.addItem (i + 1, "CC #" + juce::String (tables[i]->controllerNumber), true, indexOfLaneFor (*tables[i]) >= 0);

    // The menu returns at once and calls back later, when this component may already be deleted.
    juce::Component::SafePointer<SimpleCCViewer> safe (this);
    m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                     [safe] (int result)
                     {
                         if (safe != nullptr && result > 0)
                             safe->toggleLane (result);
                     });
}

// Factory -----------------------------------------------------------------------------------------

MidiOverlayFactory::MidiOverlayFactory()
{
    // An overlay type has to be registered here before getIdList can offer it or create can make
    // it.
    registerType<MidiFileDragAndDropper>();
    registerType<SimpleMidiViewer>();
    registerType<MidiLooper>();
    registerType<SimpleCCViewer>();
}

MidiOverlayFactory* MidiOverlayFactory::instance = nullptr;

MidiOverlayFactory::~MidiOverlayFactory()
{
    items.clear();
    // Cleared so that a later getInstance makes a new factory instead of returning the deleted
    // one.
    instance = nullptr;
}

MidiOverlayFactory& MidiOverlayFactory::getInstance()
{
    // Message thread only; deleted with the other objects at shutdown.
    if (instance == nullptr)
        instance = new MidiOverlayFactory();

    return *instance;
}

juce::Array<juce::Identifier> MidiOverlayFactory::getIdList() const
{
    juce::Array<juce::Identifier> ids;

    for (const auto& i : items)
        ids.add (i.name);

    return ids;
}

MidiPlayerBaseType* MidiOverlayFactory::create (const juce::Identifier& name, MidiPlayer* player) const
{
    // Each call makes a new object that the factory does not keep. A name that is not registered
    // gives null, which callers must check for.
    for (const auto& i : items)
        if (i.name == name)
            return i.create (player);

    return nullptr;
}

} // namespace vezu
