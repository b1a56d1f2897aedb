// The components that show and drive one MIDI player (the overlays of the "MidiOverlayPanel"):
// a note viewer with a playhead to click or drag, a loop recorder strip, a controller lane
// viewer, the registry that creates them by name, and the transport icons. The drop zone is
// MidiFileDragAndDropper. Message thread only; the overlays read the player's position and
// state without a lock (display only) and change it through its operations.
#pragma once

#include "modules/midi/MidiPlayer.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "ui/look/BlackTextButtonLookAndFeel.h"
#include "runtime/gui/PathFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vezu
{

class TableEditor;

/** The colour ids the overlays share with their panel. */
namespace MidiOverlayColours
{
enum Ids
{
    bgColour = 0xff123532,
    itemColour1 = 0xff123533,
    itemColour2 = 0xff123534,
    itemColour3 = 0xff123535,
    textColour = 0xff123536
};
}

/** "MIDI Transport": "start" (a triangle), "stop" (a square), "record" (a circle), each in the
    unit square; the name is matched by its icon key, anything else is an empty path. */
class MidiPlayerBaseType::TransportPaths : public PathFactory
{
public:
    juce::String getId() const override { return "MIDI Transport"; }
    juce::Path createPath (const juce::String& name) const override;
};

/** The notes of the current sequence with a playhead; a press stops the player and shows the
    playhead at the mouse, a release continues a playback that ran from there. */
class SimpleMidiViewer : public juce::Component, public MidiPlayerBaseType, private juce::Timer
{
public:
    explicit SimpleMidiViewer (MidiPlayer* player);
    ~SimpleMidiViewer() override;

    static juce::Identifier getOverlayName() { return "Midi Viewer"; }
    int getPreferredHeight() const override { return 80; }

    void paint (juce::Graphics& g) override;
    void resized() override { rebuild(); }
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void onSequenceLoaded (VezuMidiSequence::Ptr) override { rebuild(); }
    void onSequencesCleared() override { rebuild(); }

    const juce::Array<juce::Rectangle<float>>& getNoteRectangles() const noexcept { return noteRectangles; }
    double getDragPosition() const noexcept { return dragPosition; }

private:
    void timerCallback() override { repaint(); }
    void rebuild();
    double positionOf (const juce::MouseEvent& e) const;

    double dragPosition = -1.0;
    bool wasPlaying = false;
    juce::Array<juce::Rectangle<float>> noteRectangles;
};

/** A loop length box and "Add", "Clear" and "Undo" above the current sequence's notes. */
class MidiLooper : public juce::Component,
                   public MidiPlayerBaseType,
                   private juce::Timer,
                   private juce::ComboBox::Listener,
                   private juce::Button::Listener
{
public:
    explicit MidiLooper (MidiPlayer* player);
    ~MidiLooper() override;

    static juce::Identifier getOverlayName() { return "Looper"; }
    int getPreferredHeight() const override { return 92; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void onSequenceLoaded (VezuMidiSequence::Ptr) override { repaint(); }
    void onSequencesCleared() override { repaint(); }

    juce::ComboBox& getLoopLengthBox() noexcept { return loopLength; }
    juce::TextButton& getButton (const juce::String& name);

private:
    void timerCallback() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* b) override;

    BlackTextButtonLookAndFeel buttonLaf;
    int nextLoopNumber = 1;
    juce::ComboBox loopLength{ "Loop Length" };
    juce::TextButton clearButton{ "Clear" }, addButton{ "Add" }, undoButton{ "Undo" };
};

/** The note viewer with a 30-pixel column on the left: a curve per controller of the current
    sequence, each shown on request as an editable lane over the notes. */
class SimpleCCViewer : public juce::Component, public MidiPlayerBaseType, private PooledUIUpdater::SimpleTimer
{
public:
    struct CCTable : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<CCTable>;

        int controllerNumber = 0;
        SampleLookupTable curve;
    };

    explicit SimpleCCViewer (MidiPlayer* player);
    ~SimpleCCViewer() override;

    static juce::Identifier getOverlayName() { return "CC Viewer"; }
    int getPreferredHeight() const override { return 200; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    void onSequenceLoaded (VezuMidiSequence::Ptr) override { rebuildTables(); }
    void onSequencesCleared() override { rebuildTables(); }

    const juce::ReferenceCountedArray<CCTable>& getTables() const noexcept { return tables; }
    int getNumLanes() const noexcept { return laneEditors.size(); }

    /** What choosing item i (1-based) of the column's menu does: shows that table's lane, or
        removes it when it is shown. */
    void toggleLane (int itemId);

    SimpleMidiViewer& getNoteViewer() noexcept { return noteViewer; }

private:
    void timerCallback() override {}
    void rebuildTables();
    int indexOfLaneFor (const CCTable& t) const;

    SimpleMidiViewer noteViewer;
    juce::ReferenceCountedArray<CCTable> tables;
    juce::OwnedArray<TableEditor> laneEditors;
    juce::Array<CCTable*> laneTables;
};

/** The overlay types by name, in their fixed order: "Drag 'n Drop", "Midi Viewer", "Looper",
    "CC Viewer". */
class MidiOverlayFactory : public juce::DeletedAtShutdown
{
public:
    using Creator = std::function<MidiPlayerBaseType*(MidiPlayer*)>;

    static MidiOverlayFactory& getInstance();

    juce::Array<juce::Identifier> getIdList() const;

    /** Null for a name that is not registered; the caller owns the overlay. */
    MidiPlayerBaseType* create (const juce::Identifier& name, MidiPlayer* player) const;

    ~MidiOverlayFactory() override;

private:
    MidiOverlayFactory();

    template <class T> void registerType()
    {
        items.push_back ({ T::getOverlayName(), [] (MidiPlayer* p) -> MidiPlayerBaseType* { return new T (p); } });
    }

    struct Item
    {
        juce::Identifier name;
        Creator create;
    };

    std::vector<Item> items;
    static MidiOverlayFactory* instance;
};

} // namespace vezu
