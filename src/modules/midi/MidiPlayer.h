// The MIDI player: a MIDI processor that plays the current sequence of its list into its synth's
// event buffer (the block pass the chain runs before its event pass), overdubs incoming events
// into it, edits it through undoable actions and follows the main controller's clock.
//
// Threads: the block pass, processEvent and the clock callbacks run on the audio thread; the
// sequence list, listeners and edits change on other threads. The audio thread only tries read
// locks and skips its work when a writer is inside; it never allocates or frees: sequences that
// leave the list are kept until nothing else holds them, then released on the message thread.
#pragma once

#include "engine/TempoListener.h"
#include "processors/midi/MidiProcessor.h"
#include "processors/midi/VezuMidiSequence.h"
#include "pools/references/PoolEntryReference.h"
#include "runtime/events/FixedEventStack.h"
#include "runtime/realtime/ReleasePool.h"
#include "runtime/updaters/PooledUIUpdater.h"

#include <array>
#include <atomic>

namespace vezu
{

class MidiPlayer : public MidiProcessor, public TempoListener
{
public:
    enum class PlayState
    {
        Stop = 0,
        Play,
        Record
    };

    enum SpecialParameters
    {
        CurrentPosition = 0,
        CurrentSequence,
        CurrentTrack,
        LoopEnabled,
        LoopStart,
        LoopEnd,
        PlaybackSpeed,
        numSpecialParameters
    };

    using TimestampFormat = VezuMidiSequence::TimestampFormat;

    class SequenceListener
    {
    public:
        virtual ~SequenceListener() { masterReference.clear(); }
        virtual void onSequenceLoaded (VezuMidiSequence::Ptr newSequence) = 0;
        virtual void onSequencesCleared() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (SequenceListener)
    };

    class PlaybackListener
    {
    public:
        virtual ~PlaybackListener() { masterReference.clear(); }

        /** On the thread that changes the state, often the audio thread. */
        virtual void onPlayStateChange (int timestamp, PlayState newState) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (PlaybackListener)
    };

    class EventRecordProcessor
    {
    public:
        virtual ~EventRecordProcessor() { masterReference.clear(); }

        /** Audio thread: may change the event or mark it ignored. */
        virtual void onRecordedEvent (VezuEvent& e) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (EventRecordProcessor)
    };

    MidiPlayer (ModuleHost* mc, const juce::String& id);
    ~MidiPlayer() override;

    static juce::Identifier getClassType() { return "MidiPlayer"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MIDI Player"; }
    juce::String getDescription() const override { return "A player for MIDI sequences."; }

    float getAttribute (int index) const override;
    void prepareToPlay (double sampleRate, int blockSize) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    // Audio thread -------------------------------------------------------------------------------

    // The base classes' own descriptions name these hooks (isProcessingWholeBuffer and
    // preprocessBuffer of the MIDI processor, tempoChanged ... gridReached of the tempo
    // listener); the player's description calls them needsBlockPass, processBlockEvents,
    // onTempo, onTransport, onPositionResync and onGridTick. The bases own them: their names hold.
    bool isProcessingWholeBuffer() const override { return true; }

    /** Writes the sequence's events of this block into the buffer; later ones become future events. */
    void preprocessBuffer (VezuEventList& buffer, int numSamples) override;
    void processEvent (VezuEvent& e) override;

    void tempoChanged (double bpm) override;
    void transportChanged (bool isPlaying, double ppqPosition) override;
    void transportJumped (double ppqPosition) override;
    void gridReached (int gridIndex, int timestampInBlock, bool firstGridInPlayback) override;

    // Transport ----------------------------------------------------------------------------------

    bool play (int timestamp);
    bool stop (int timestamp);
    /** True when recording starts; false without a current sequence, and while synced to the
        clock, where it only arms the next clock start. */
    bool record (int timestamp);

    bool startPlayback (int timestamp);
    bool stopPlayback (int timestamp);
    bool startRecording (int timestamp);

    void setSyncToMasterClock (bool shouldSync);
    bool isSyncedToMasterClock() const noexcept { return syncToMasterClock; }

    /** Controllers of the sequence go to the main controller's MIDI automation first; the ones
        it consumes are not played. */
    void setRouteControllersToMidiLearn (bool shouldRoute) noexcept { routeControllersToMidiLearn = shouldRoute; }
    bool isRoutingControllersToMidiLearn() const noexcept { return routeControllersToMidiLearn.load(); }

    PlayState getPlayState() const noexcept { return playState.load(); }
    bool isRecording() const noexcept { return getPlayState() == PlayState::Record; }

    double getNormalisedPosition() const noexcept;
    double getCurrentLoopStart() const;
    double getCurrentLoopEnd() const;
    void setPositionInTicks (double ticks);
    double getTicksSincePlaybackStart() const noexcept { return ticksSincePlaybackStart.load(); }
    /** The global playback ratio of the main controller times the player's speed. */
    double getEffectivePlaybackSpeed() const noexcept;

    /** The ticks one sample advances at the effective speed. */
    double getTicksPerSampleAtSpeed() const noexcept { return getEffectivePlaybackSpeed() * ticksPerSample.load(); }

    /** The position the tick count gives inside the current loop (0 when stopped or without a
        sequence), without moving the player there. */
    double getLoopedPositionFromTicks() const;

    // Sequences ----------------------------------------------------------------------------------

    VezuMidiSequence::Ptr getCurrentSequence() const;

    /** One-based; -1 = the current sequence; null when out of range. */
    VezuMidiSequence::Ptr getSequenceWithIndex (int index) const;
    int getNumSequences() const;

    void addSequence (VezuMidiSequence::Ptr s, bool select = true);
    void clearSequences (juce::NotificationType n = juce::sendNotificationAsync);

    /** Swaps in a whole list (the old sequences leave with the argument), switches every new
        sequence to the current track and selects newIndex (zero-based). */
    void replaceSequenceList (juce::ReferenceCountedArray<VezuMidiSequence>& newList, int newIndex);

    /** A file of the MIDI file pool (of the expansion the reference names); damaged or missing
        files add nothing (the reason goes to the console). */
    bool loadMidiFile (const juce::String& reference);

    /** A new sequence with one empty track, not added to the list. */
    VezuMidiSequence::Ptr createEmptySequence();

    void addSequenceListener (SequenceListener* l);
    void removeSequenceListener (SequenceListener* l);
    void addPlaybackListener (PlaybackListener* l);
    void removePlaybackListener (PlaybackListener* l);
    void addEventRecordProcessor (EventRecordProcessor* p);
    void removeEventRecordProcessor (EventRecordProcessor* p);

    /** Guards the sequence listeners; updates that find it taken wait for the next tick. */
    SimpleReadWriteLock& getSequenceListenerLock() noexcept { return sequenceListenerLock; }

    void sendPlaybackChange (int timestamp);

    /** 3 (async) goes through the updater's timer; anything else is delivered at once, or on the
        next tick when the listener lock is busy. False when it could not be delivered at once. */
    bool sendSequenceUpdate (int notificationType);

    // Edits --------------------------------------------------------------------------------------

    /** Replaces the events of a sequence (one-based, -1 = current) as one undoable action. The
        player's own description names it so; the script objects' summary calls it flushEdit. */
    void applyEventEdit (const juce::Array<VezuEvent>& events, TimestampFormat format, int sequenceIndex = -1);
    void applyTimeSignature (const VezuMidiSequence::TimeSignature& s);
    void clearCurrentSequence();

    /** Reloads the current sequence's events from the pool file it came from, as one edit; false
        when it has no file or the file gives no MIDI data. The player's own description names
        it so; the script objects' summary calls it resetCurrentSequence. */
    bool revertCurrentSequenceToFile();

    /** Merges the recorded notes and events into the current sequence (message thread). */
    void flushOverdub (double ticks);

    juce::UndoManager* getUndoManager() const noexcept { return activeUndoManager; }
    /** Deletes the player's own undo manager; null leaves edits undoable by nothing. */
    void setExternalUndoManager (juce::UndoManager* m);

    /** Forgets an external undo manager (once the own one is gone). */
    void clearExternalUndoManager();

    /** Created with the player, until an external manager is set. */
    juce::UndoManager* getOwnUndoManager() const noexcept { return ownUndoManager.get(); }

    /** Writes the current track as track trackIndex of a MIDI file (replacing that track of an
        existing file, adding filler tracks before it when needed); the pool reloads it. */
    bool saveTrackToMidiFile (const juce::String& reference, int trackIndex);

    static void writeEventsToSequence (VezuMidiSequence::Ptr s, const juce::Array<VezuEvent>& events, double bpm,
                                       double sampleRate, TimestampFormat format);

    class Updater;
    class OverdubUpdater;
    class EditAction;
    class TimesigUndo;

protected:
    void applyAttribute (int index, float value) override;

private:
    struct NotePair
    {
        VezuEvent on, off;
    };

    static constexpr int maxRecordedEvents = 256;

    double getHostBpm() const noexcept;

    /** The current sequence; on the audio thread one attempt at the list, and busy is set when
        a writer is inside. */
    VezuMidiSequence::Ptr getCurrentSequenceForTransport (bool& busy) const;
    bool stopPlayback (int timestamp, VezuMidiSequence* s, bool listBusy);

    /** Not the audio thread. Parks the sequences that left the list while something else (the
        audio thread's block, perhaps) still holds them, and frees those nothing else holds. */
    void retireSequences (juce::ReferenceCountedArray<VezuMidiSequence>& old);
    void releaseRetiredSequences();

    void syncPositionFromTicks();
    void syncPositionFromTicks (VezuMidiSequence& s, const VezuMidiSequence::PlaybackInfo& info);
    double getLoopedPosition (const VezuMidiSequence::PlaybackInfo& info) const noexcept;
    void notifyTransportChange();
    void requestFlush (double ticks);
    void recordEvent (const VezuEvent& e);
    void storeRecordedEvent (VezuEvent e);

    // Written by the block pass, read and cleared by a stop from any thread.
    std::array<std::atomic<juce::uint8>, 16> sustainValues{};
    std::atomic<bool> sustainDown{ false };

    SimpleReadWriteLock recordListLock;
    juce::Array<juce::WeakReference<EventRecordProcessor>> eventRecordProcessors;
    juce::Array<juce::WeakReference<PlaybackListener>> playbackListeners;

    std::unique_ptr<OverdubUpdater> overdubUpdater;
    std::atomic<bool> recordOnNextClockStart{ false };
    std::atomic<bool> routeControllersToMidiLearn{ false };

    std::array<NotePair, maxRecordedEvents> notePairs{};
    int notePairCount = 0;
    FixedEventStack heldEvents;
    juce::SpinLock notePairLock;

    // Audio thread only: what came in while a flush held the stacks.
    std::array<VezuEvent, 32> backlog{};
    int backlogCount = 0;

    std::unique_ptr<Updater> updater;
    bool syncToMasterClock = false;

    mutable SimpleReadWriteLock sequenceListLock;
    juce::Array<PoolEntryReference> poolReferences;

    SimpleReadWriteLock sequenceListenerLock;
    juce::Array<juce::WeakReference<SequenceListener>> sequenceListeners;

    juce::ReferenceCountedArray<VezuMidiSequence> sequences;

    // The audio thread may still play one of these in its block: its reference must not be the
    // last one.
    BasicReleasePool<256> retiredSequences;
    std::atomic<PlayState> playState{ PlayState::Stop };
    std::atomic<double> ticksSincePlaybackStart{ 0.0 };
    std::atomic<double> currentPosition{ -1.0 };
    std::atomic<int> currentSequenceIndex{ -1 };
    std::atomic<int> currentTrackIndex{ 0 };
    std::atomic<bool> loopEnabled{ true };
    std::atomic<int> timeStampForNextCommand{ 0 };
    std::atomic<double> ticksPerSample{ 0.0 };
    std::atomic<double> playbackSpeed{ 1.0 };
    std::atomic<double> playbackQuarters{ 0.0 };

    std::unique_ptr<juce::UndoManager> ownUndoManager;
    juce::UndoManager* activeUndoManager = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiPlayer)
    JUCE_DECLARE_NON_COPYABLE (MidiPlayer)
};

/** Views that follow one player: a weak reference, registered as its sequence listener while
    they live. */
/** The player's own description names the base's hooks onSequenceLoaded and
    onSequencesCleared (of its sequence listener); the MIDI overlays' description calls them
    sequenceLoaded and sequencesCleared. The player owns the listener: its names hold. */
class MidiPlayerBaseType : public MidiPlayer::SequenceListener
{
public:
    explicit MidiPlayerBaseType (MidiPlayer* player);
    ~MidiPlayerBaseType() override;

    /** The named-path factory of the transport icons; the interface defines it. */
    class TransportPaths;

    MidiPlayer* getConnectedPlayer() const { return player.get(); }
    void stopListening();

    /** The height the hosting panel gives the view; 0 in the base. The view base's own
        description names it getPreferredHeight; the MIDI overlays' description calls it
        getPreferredOverlayHeight. The base owns it: its name holds. */
    virtual int getPreferredHeight() const { return 0; }

    juce::Font getFont() const { return font; }
    void setFont (const juce::Font& f) { font = f; }

private:
    juce::Font font{ 14.0f };
    juce::WeakReference<MidiPlayer> player;
};

/** Registers "MidiPlayer". Any thread. */
void registerMidiPlayerType();

} // namespace vezu
