// A MIDI sequence as the MIDI player plays, records and edits it: tracks of MIDI messages with
// times in ticks (960 per quarter note), a time signature with a loop range, a current track and
// a playback cursor that remembers the last event handed out.
//
// Shared between the audio thread (playback reads under the read lock), the message thread
// (panels, edits, overdub flushes) and the loading threads. Writers build new tracks outside the
// lock and hold the write lock only for the exchange; the old tracks are freed after it.
#pragma once

#include "processors/core/RestorableObject.h"
#include "runtime/events/VezuEvent.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>

namespace vezu
{

class VezuMidiSequence : public juce::ReferenceCountedObject, public RestorableObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VezuMidiSequence>;

    static constexpr int ticksPerQuarter = 960;

    enum TimestampFormat
    {
        Samples = 0,
        Ticks = 1,
        OwnFormat = 2
    };

    struct TimeSignature : public RestorableObject
    {
        TimeSignature() = default;
        TimeSignature (double bars, double nom, double denom, double tempo = 120.0) noexcept
            : numBars (bars), nominator (nom), denominator (denom), bpm (tempo)
        {
        }

        juce::ValueTree exportAsValueTree() const override;
        void restoreFromValueTree (const juce::ValueTree& v) override;

        double getNumQuarters() const noexcept;
        void setNumQuarters (double quarters, bool roundUp = false) noexcept;

        /** The loop range moves in steps of one beat unit of the whole length. */
        void setLoopStart (double start) noexcept;
        void setLoopEnd (double end) noexcept;
        double getLoopStep() const noexcept;

        // The sequence's own description names it so; the script glue's summary calls it getAsObject.
        juce::var getAsJSON() const;

        double numBars = 0.0;
        double nominator = 4.0;
        double denominator = 4.0;
        double bpm = 120.0;
        double loopStart = 0.0;
        double loopEnd = 1.0;
    };

    VezuMidiSequence() = default;
    ~VezuMidiSequence() override;

    // Tracks -------------------------------------------------------------------------------------

    void createEmptyTrack();
    void setCurrentTrackIndex (int index);
    int getCurrentTrackIndex() const noexcept { return currentTrackIndex; }
    int getNumTracks() const;
    int getNumEvents() const;

    /** -1 = the current track; null when out of range. Only valid under the read lock or while
        no other thread writes. */
    const juce::MidiMessageSequence* getReadPointer (int trackIndex = -1) const;

    /** A copy of a track (-1 = the current one), empty when out of range. */
    juce::MidiMessageSequence getTrackCopy (int trackIndex = -1) const;

    /** Replaces the current track (appends it when the index names no track yet). The sequence's
        own description names it so; the module tree's summary calls it swapCurrentSequence. */
    void replaceCurrentTrack (std::unique_ptr<juce::MidiMessageSequence> track);
    void keepOnlyCurrentTrack();

    juce::Identifier getId() const;
    void setId (const juce::Identifier& newId);

    TimestampFormat getTimestampFormat() const noexcept { return timestampFormat; }
    void setTimestampFormat (TimestampFormat f) noexcept { timestampFormat = f; }

    /** A copy, read under the read lock (the audio thread reads it while edits change it). */
    TimeSignature getTimeSignature() const;

    /** For a sequence no other thread reads yet (setting one up); shared sequences change their
        signature through the locked setters. */
    TimeSignature& getTimeSignatureObject() noexcept { return signature; }

    /** The signature's loop points, moved in steps as TimeSignature's setters do; writers. */
    void setLoopStart (double start);
    void setLoopEnd (double end);

    void setLengthFromTimeSignature (const TimeSignature& s);
    void setLengthInQuarters (double quarters);
    double getLengthInQuarters() const;
    double getLengthInTicks() const;

    /** What playback reads of the sequence, taken together. */
    struct PlaybackInfo
    {
        TimeSignature signature;
        double lengthInTicks = 0.0;
        double lengthInQuarters = 0.0;
    };

    /** Audio thread: one attempt at the read lock; false (info untouched) while a writer is in. */
    bool tryGetPlaybackInfo (PlaybackInfo& info) const;
    PlaybackInfo getPlaybackInfo() const;

    Ptr clone() const;

    // Playback cursor (audio thread: the read lock is tried, never waited for) -------------------

    void resetPlayback() noexcept { lastPlayedIndex = -1; }
    void setPlaybackPosition (double normalisedPosition);

    /** The next event in the half-open tick range [from, to), wrapping at the loop end; null when
        none. Called repeatedly with the same range until it answers null. */
    juce::MidiMessageSequence::MidiEventHolder* getNextEvent (juce::Range<double> tickRange);

    /** Copies the note-off linked to the last event handed out; false when there is none or a
        writer holds the tracks. Events are short messages, so the copy allocates nothing. */
    bool getNoteOffForCurrentEvent (juce::MidiMessage& noteOff) const;
    double getLastPlayedNotePosition() const;
    int getLastPlayedIndex() const noexcept { return lastPlayedIndex; }

    /** The index of the first event of the current track at or after the tick, minus one; the
        caller holds the read lock. */
    void setLastPlayedIndexFromTicks (double ticks) noexcept;

    SimpleReadWriteLock& getLock() noexcept { return lock; }

    // Conversion and files -----------------------------------------------------------------------

    /** Takes tempo, signature and the tracks of a file: times to 960 ticks per quarter, SysEx and
        meta events removed; tracks left empty are dropped unless keepEmptyTracks. The sequence's
        own description names it so; the tiles' summary calls it loadFromMidiFile. */
    void loadFrom (const juce::MidiFile& file, bool keepEmptyTracks = false);

    /** The notes (as pairs with one event id), controllers and pitch bends of the current track. */
    juce::Array<VezuEvent> getEventList (double sampleRate, double bpm, TimestampFormat format = OwnFormat) const;

    /** Replaces the current track with one built from an event list in samples or ticks. The
        sequence's own description names it so; the script glue's summary calls it addEventsAsTrack. */
    void loadFromEventList (const juce::Array<VezuEvent>& events, double bpm, double sampleRate,
                            TimestampFormat format = OwnFormat);

    juce::RectangleList<float> getRectangleList (juce::Rectangle<float> area) const;

    /** A type-1 MIDI file at 960 ticks per quarter in the temporary folder. */
    juce::File writeToTempFile() const;

    /** The same file into a stream (flushed); false when the stream refused it. */
    bool writeTo (juce::OutputStream& output) const;

    /** "MidiFile" with "ID", a "TimeSignature" child and the tracks compressed in "Data". Empty
        tracks are stored and come back, so track numbers hold across a save. */
    juce::ValueTree exportAsValueTree() const override;

    /** Damaged or missing "Data" leaves the tracks as they were (see getLastRestoreError); the
        id and the signature are taken all the same. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** Why the last restore did not take its "Data"; empty when it did. */
    const juce::String& getLastRestoreError() const noexcept { return lastRestoreError; }

    /** MIDI bytes (a whole file) through the checked reader into a file; false with the reason. */
    static bool readMidiBytes (const void* data, size_t numBytes, juce::MidiFile& result, juce::String* error);

private:
    using TrackList = juce::OwnedArray<juce::MidiMessageSequence>;

    double getLengthInTicksUnlocked() const noexcept;
    double getLengthInQuartersUnlocked() const noexcept;
    void setLengthInQuartersUnlocked (double quarters) noexcept;
    juce::MidiMessageSequence* getCurrentTrackUnlocked() const noexcept;
    void swapTracks (TrackList& newTracks, const TimeSignature& newSignature);

    /** The stored tracks of "Data" read into file; false with lastRestoreError set. */
    bool readStoredTracks (const juce::ValueTree& v, juce::MidiFile& file);

    TimestampFormat timestampFormat = Samples;
    TimeSignature signature;
    mutable SimpleReadWriteLock lock;

    mutable juce::SpinLock idLock;
    juce::Identifier id;

    TrackList tracks;
    std::atomic<int> currentTrackIndex{ 0 };
    std::atomic<int> lastPlayedIndex{ -1 };
    double artificialLength = -1.0;
    juce::String lastRestoreError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VezuMidiSequence)
};

} // namespace vezu
