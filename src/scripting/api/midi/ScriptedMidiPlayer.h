// The script's handle on a MIDI player module ("MidiPlayer"): transport, sequences and tracks,
// event lists as message holders, note rectangles, time signatures, undo, MIDI files, and the
// sequence, playback and record callbacks with the position repaint timer.
//
// Made for any id: without a player (none of that id, another kind, or deleted since) every
// method gives its neutral result (false, 0, an empty array or nothing done).
#pragma once

#include "modules/midi/MidiPlayer.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "runtime/updaters/SuspendableTimer.h"
#include "scripting/content/ScriptingContent.h"

#include <atomic>
#include <memory>

namespace vezu
{
class WeakCallbackHolder;
}

namespace vezu::ScriptingObjects
{

class ScriptingMessageHolder;

class ScriptedMidiPlayer final : public MidiPlayerBaseType, public ConstScriptingObject, public SuspendableTimer
{
public:
    ScriptedMidiPlayer (JavascriptProcessor* p, Processor* module);
    ~ScriptedMidiPlayer() override;
    VEZU_SCRIPT_OBJECT_TYPE (ScriptedMidiPlayer)

    bool objectExists() const override { return getPlayer() != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    /** The playback position with two decimals; empty when there is no current sequence. */
    juce::String getDebugValue() const override;

    MidiPlayer* getPlayer() const { return getConnectedPlayer(); }

    /** The last refused call's message ("Nope. One based!!!" ...); the script goes on. */
    const juce::String& getLastErrorMessage() const noexcept { return lastErrorMessage; }
    void clearLastErrorMessage() { lastErrorMessage.clear(); }

    // Transport ----------------------------------------------------------------------------------

    bool play (int timestamp);
    bool stop (int timestamp);

    /** Whether recording started: false while it only arms the next clock start. */
    bool record (int timestamp);

    int getPlayState() const;
    double getPlaybackPosition() const;
    void setPlaybackPosition (double position);
    juce::var getLastPlayedNotePosition() const;
    void setSyncToMasterClock (bool shouldSync);
    void setGlobalPlaybackRatio (double ratio);
    void setAutomationHandlerConsumesControllerEvents (bool shouldConsume);
    void connectToMetronome (const juce::var& metronomeId);
    juce::var asMidiProcessor();

    // Sequences and tracks -----------------------------------------------------------------------

    bool setFile (const juce::var& file, bool clearExisting, bool selectNew);

    /** A nominator or denominator not above 0 is refused (no sequence of endless length). */
    void create (double nominator, double denominator, double numBars);
    void clearAllSequences();
    int getNumSequences() const;
    int getNumTracks() const;
    void setSequence (int sequenceNumber);
    void setTrack (int trackNumber);
    bool isEmpty() const;
    bool isSequenceEmpty (int sequenceNumber) const;
    juce::var getMidiFileList() const;
    bool saveAsMidiFile (const juce::var& file, int trackNumber);

    // Event lists and note rectangles ------------------------------------------------------------

    void setUseTimestampInTicks (bool shouldUseTicks) noexcept { useTicks = shouldUseTicks; }
    juce::var getEventListFromSequence (int sequenceNumber);
    void flushMessageListToSequence (const juce::var& list, int sequenceNumber);
    juce::var convertEventListToNoteRectangles (const juce::var& list, const juce::var& area);
    juce::var getNoteRectangleList (const juce::var& area) const;
    void reset();

    // Undo ---------------------------------------------------------------------------------------

    void undo();
    void redo();
    void setUseGlobalUndoManager (bool shouldUseGlobal);

    // Time signatures ----------------------------------------------------------------------------

    juce::var getTimeSignatureFromSequence (int sequenceNumber) const;
    bool setTimeSignatureToSequence (int sequenceNumber, const juce::var& signature);

    // Callbacks ----------------------------------------------------------------------------------

    void setSequenceCallback (const juce::var& f);
    void setPlaybackCallback (const juce::var& f, const juce::var& synchronous);
    void setRecordEventCallback (const juce::var& f);
    void connectToPanel (const juce::var& panel);
    void setRepaintOnPositionChange (bool shouldRepaint);

    bool isRepaintingOnPositionChange() const noexcept { return repaintOnPositionChange; }

    // MidiPlayerBaseType -------------------------------------------------------------------------

    void onSequenceLoaded (VezuMidiSequence::Ptr newSequence) override;
    void onSequencesCleared() override;

    /** The position repaint timer (50 ms, message thread). */
    void timerCallback() override;

    class PlaybackUpdater;
    class ScriptEventRecordProcessor;

private:
    VezuMidiSequence::TimestampFormat getFormat() const noexcept
    {
        return useTicks ? VezuMidiSequence::Ticks : VezuMidiSequence::Samples;
    }

    MainController* getMainController() const;
    double getTempo() const;
    bool sequenceValid() const;
    void callSequenceCallback();
    /** Kept for the object and written to the console as an error. */
    void report (const juce::String& message);

    std::unique_ptr<ScriptEventRecordProcessor> recordProcessor;
    std::unique_ptr<PlaybackUpdater> playbackUpdater;
    std::unique_ptr<WeakCallbackHolder> sequenceCallback;
    bool useTicks = false;
    bool repaintOnPositionChange = false;
    double lastPosition = 0.0;
    juce::WeakReference<ScriptingApi::Content::ScriptComponent> connectedPanel;
    juce::String lastErrorMessage;

    JUCE_DECLARE_NON_COPYABLE (ScriptedMidiPlayer)
};

} // namespace vezu::ScriptingObjects
