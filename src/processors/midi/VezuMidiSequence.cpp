/*
 * Holds tracks of MIDI messages in ticks, converts them to and from MIDI files, value trees and
 * event lists, and hands events to playback through a cursor. Loading and editing build new tracks
 * first and exchange them under the write lock; playback only tries the read lock and gives up for
 * that call when a writer is in. The cursor is the index of the last event handed out in the
 * current track, so switching tracks or seeking has to translate it. A length set explicitly wins
 * over the signature's bars, which win over the end of the recorded events. Saving packs the
 * tracks as a compressed MIDI file, and restoring runs them through the same filtering as any
 * loaded file.
 */
#include "processors/midi/VezuMidiSequence.h"

#include "pools/compression/ZCompressor.h"
#include "runtime/converters/TempoSyncer.h"
#include "runtime/midi/MidiFileReading.h"
#include "runtime/text/TextReaders.h"

#include <cmath>

namespace vezu
{

namespace
{
// The largest value four variable-length bytes of seven bits can hold. At 960 ticks per quarter
// that is about 279620 quarters.
constexpr juce::uint32 maxStoredTick = 0x0fffffff;

// A channel message the file reader took apart wrongly (a status byte among its data, a length
// its status does not have, a lone system byte) would make the stored sequence unreadable.
bool isStorable (const juce::MidiMessage& m)
{
    const auto* d = m.getRawData();
    const int n = m.getRawDataSize();

    // Meta events pass although they are not kept: loadFrom still needs the end-of-track time and
    // removes them in its second pass.
    if (m.isMetaEvent())
        return true;

    if (n < 1 || d[0] < 0x80)
        return false;

    // Of the system messages only the one-byte real-time ones (0xf8 and up) pass; 0xf0 to 0xf7
    // would need data or a terminator in the file.
    if (d[0] >= 0xf0)
        return d[0] >= 0xf8 && n == 1;

    // The status byte fixes the length: 0x90 (note-on) needs three bytes, 0xC0 (program change)
    // two.
    if (n != juce::MidiMessage::getMessageLengthFromFirstByte (d[0]))
        return false;

    // Data bytes have seven bits. A byte of 0x80 or more would be taken for the next status when
    // the stored file is read.
    for (int i = 1; i < n; ++i)
        if (d[i] >= 0x80)
            return false;

    return true;
}
} // namespace

namespace
{
// These names are the stored format. Changing one makes existing trees lose that value on restore.
const juce::Identifier midiFileId ("MidiFile");
const juce::Identifier timeSignatureId ("TimeSignature");
const juce::Identifier idProperty ("ID");
const juce::Identifier dataProperty ("Data");
const juce::Identifier numBarsId ("NumBars");
const juce::Identifier nominatorId ("Nominator");
const juce::Identifier denominatorId ("Denominator");
const juce::Identifier loopStartId ("LoopStart");
const juce::Identifier loopEndId ("LoopEnd");
const juce::Identifier tempoId ("Tempo");

// A double, so that tick and quarter divisions keep their fractions.
constexpr double tpq = (double) VezuMidiSequence::ticksPerQuarter;

bool isNoteOffMessage (const juce::MidiMessage& m) noexcept
{
    // The argument makes a note-on with velocity 0 count as a note-off, as running-status files
    // often write it.
    return m.isNoteOff (true);
}

using ReadLock = SimpleReadWriteLock::ScopedReadLock;

// Orders an event list by timestamp for the list's own (unstable) sort.
struct SequenceEventSorter
{
    static int compareElements (const VezuEvent& a, const VezuEvent& b) noexcept
    {
        const auto ta = a.getTimeStamp(), tb = b.getTimeStamp();
        return ta < tb ? -1 : (tb < ta ? 1 : 0);
    }
};
} // namespace

// TimeSignature ---------------------------------------------------------------------------------

juce::ValueTree VezuMidiSequence::TimeSignature::exportAsValueTree() const
{
    juce::ValueTree v (timeSignatureId);
    v.setProperty (numBarsId, numBars, nullptr);
    v.setProperty (nominatorId, nominator, nullptr);
    v.setProperty (denominatorId, denominator, nullptr);
    v.setProperty (loopStartId, loopStart, nullptr);
    v.setProperty (loopEndId, loopEnd, nullptr);
    v.setProperty (tempoId, bpm, nullptr);
    return v;
}

void VezuMidiSequence::TimeSignature::restoreFromValueTree (const juce::ValueTree& v)
{
    // A missing property falls back to its default, so a tree without a signature's details
    // becomes 0 bars of 4/4 at 120 bpm with the full loop range.
    numBars = v.getProperty (numBarsId, 0.0);
    nominator = v.getProperty (nominatorId, 4.0);
    denominator = v.getProperty (denominatorId, 4.0);

    loopStart = v.getProperty (loopStartId, 0.0);
    if (loopStart > loopEnd)
        loopEnd = loopStart;

    loopEnd = v.getProperty (loopEndId, 1.0);
    // If the stored points are reversed the stored end wins and the start is pulled down to it:
    // 0.8 and 0.5 become 0.5 and 0.5.
    if (loopEnd < loopStart)
        loopStart = loopEnd;

    bpm = v.getProperty (tempoId, 120.0);
}

// Two bars of 6/8 give 2 / 8 * 4 * 6 = 6 quarters. A zero denominator yields 0 rather than a
// division by zero.
double VezuMidiSequence::TimeSignature::getNumQuarters() const noexcept
{
    return denominator != 0.0 ? numBars / denominator * 4.0 * nominator : 0.0;
}

// The inverse of getNumQuarters. Rounding applies to quarters, not bars: 6.5 quarters in 4/4 round
// up to 7, which is 1.75 bars. With a zero nominator the bar count stays as it was.
void VezuMidiSequence::TimeSignature::setNumQuarters (double quarters, bool roundUp) noexcept
{
    if (nominator != 0.0)
        numBars = (roundUp ? std::ceil (quarters) : quarters) * denominator * 0.25 / nominator;
}

// A fraction of the whole length, like the loop points: 4 bars of 4/4 give 1/16. A signature
// without bars has a step of 0, so the setters then allow start and end to meet.
double VezuMidiSequence::TimeSignature::getLoopStep() const noexcept
{
    const auto d = denominator * numBars;
    return d != 0.0 ? 1.0 / d : 0.0;
}

void VezuMidiSequence::TimeSignature::setLoopStart (double start) noexcept
{
    // The start stays at least one step before the end: with a loop end of 1.0 and a step of 1/16,
    // asking for 0.99 gives 0.9375.
    loopStart = juce::jmin (start, loopEnd - getLoopStep());
    if (loopEnd < loopStart)
        loopEnd = loopStart;
}

void VezuMidiSequence::TimeSignature::setLoopEnd (double end) noexcept
{
    // The mirror case: an end closer than one step to the start is pushed out to start plus step.
    loopEnd = juce::jmax (end, loopStart + getLoopStep());
    if (loopStart > loopEnd)
        loopStart = loopEnd;
}

juce::var VezuMidiSequence::TimeSignature::getAsJSON() const
{
    auto* object = new juce::DynamicObject();
    const auto v = exportAsValueTree();

    // Copies whatever exportAsValueTree writes, so a property added there appears in the JSON
    // under the same name.
    for (int i = 0; i < v.getNumProperties(); ++i)
        object->setProperty (v.getPropertyName (i), v.getProperty (v.getPropertyName (i)));

    return juce::var (object);
}

// Tracks ----------------------------------------------------------------------------------------

VezuMidiSequence::~VezuMidiSequence() = default;

// On return newTracks holds the previous tracks, so the caller's list must be a local it is ready
// to let go. Tracks and signature change under one lock, so a reader never sees the new tracks
// with the old length.
void VezuMidiSequence::swapTracks (TrackList& newTracks, const TimeSignature& newSignature)
{
    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        tracks.swapWith (newTracks);
        signature = newSignature;
    }

    // The old tracks leave with the argument, freed by the caller outside the lock.
}

void VezuMidiSequence::createEmptyTrack()
{
    auto track = std::make_unique<juce::MidiMessageSequence>();

    SimpleReadWriteLock::ScopedWriteLock sl (lock);
    tracks.add (track.release());
    // An index into the previous track means nothing in the new one, so playback begins before the
    // first event.
    lastPlayedIndex = -1;
    currentTrackIndex = tracks.size() - 1;
}

// The read lock is enough because the track list stays as it is and both indices are atomic. An
// index that names no track, or the one already current, changes nothing.
void VezuMidiSequence::setCurrentTrackIndex (int index)
{
    ReadLock sl (lock);

    if (!juce::isPositiveAndBelow (index, tracks.size()) || index == currentTrackIndex.load())
        return;

    // The time must be read from the old track before the index moves: event numbers differ
    // between tracks, so the position is carried over as a time and looked up again in the new
    // track.
    const int last = lastPlayedIndex.load();
    double time = 0.0;

    if (last != -1)
        if (auto* old = getCurrentTrackUnlocked())
            if (auto* e = old->getEventPointer (last))
                time = e->message.getTimeStamp();

    currentTrackIndex = juce::jlimit (0, tracks.size() - 1, index);

    if (last != -1)
        if (auto* t = getCurrentTrackUnlocked())
            lastPlayedIndex = t->getNextIndexAtTime (time);
}

int VezuMidiSequence::getNumTracks() const
{
    ReadLock sl (lock);
    return tracks.size();
}

int VezuMidiSequence::getNumEvents() const
{
    ReadLock sl (lock);
    auto* t = getCurrentTrackUnlocked();
    return t != nullptr ? t->getNumEvents() : 0;
}

// The array answers null for an index out of range, which covers a sequence with no tracks. The
// caller holds the lock for as long as it uses the pointer.
juce::MidiMessageSequence* VezuMidiSequence::getCurrentTrackUnlocked() const noexcept
{
    return tracks[currentTrackIndex.load()];
}

const juce::MidiMessageSequence* VezuMidiSequence::getReadPointer (int trackIndex) const
{
    return trackIndex == -1 ? getCurrentTrackUnlocked() : tracks[trackIndex];
}

juce::MidiMessageSequence VezuMidiSequence::getTrackCopy (int trackIndex) const
{
    ReadLock sl (lock);

    if (auto* t = getReadPointer (trackIndex))
        return *t;

    return {};
}

void VezuMidiSequence::replaceCurrentTrack (std::unique_ptr<juce::MidiMessageSequence> track)
{
    // Declared outside the locked block so that the old track is freed after the write lock is
    // released.
    std::unique_ptr<juce::MidiMessageSequence> old;

    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        const int index = currentTrackIndex.load();

        // With a negative index the new track is not taken over and is freed with the argument.
        if (index < 0)
            return;

        if (index < tracks.size())
        {
            // Removing and inserting at the same index keeps the numbers of the other tracks. The
            // playback cursor is left alone; if it lies past the end of a shorter track,
            // getNextEvent starts again at the first event.
            old.reset (tracks.removeAndReturn (index));
            tracks.insert (index, track.release());
        }
        else
        {
            tracks.add (track.release());
        }
    }
}

void VezuMidiSequence::keepOnlyCurrentTrack()
{
    // Receives the tracks to be dropped and frees them after the lock is gone, as it outlives the
    // inner block.
    TrackList removed;

    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        const int index = currentTrackIndex.load();
        std::unique_ptr<juce::MidiMessageSequence> kept;

        // The current track is taken out before the swap, otherwise it would leave with the
        // others. If the index names no track, the sequence ends up empty.
        if (juce::isPositiveAndBelow (index, tracks.size()))
            kept.reset (tracks.removeAndReturn (index));

        removed.swapWith (tracks);

        if (kept != nullptr)
            tracks.add (kept.release());

        currentTrackIndex = 0;
        lastPlayedIndex = -1;
    }
}

juce::Identifier VezuMidiSequence::getId() const
{
    // The id has its own lock, so reading it does not depend on the track lock and is possible
    // while a writer holds that one.
    const juce::SpinLock::ScopedLockType sl (idLock);
    return id;
}

void VezuMidiSequence::setId (const juce::Identifier& newId)
{
    const juce::SpinLock::ScopedLockType sl (idLock);
    id = newId;
}

VezuMidiSequence::TimeSignature VezuMidiSequence::getTimeSignature() const
{
    ReadLock sl (lock);
    return signature;
}

void VezuMidiSequence::setLoopStart (double start)
{
    SimpleReadWriteLock::ScopedWriteLock sl (lock);
    signature.setLoopStart (start);
}

void VezuMidiSequence::setLoopEnd (double end)
{
    SimpleReadWriteLock::ScopedWriteLock sl (lock);
    signature.setLoopEnd (end);
}

void VezuMidiSequence::setLengthFromTimeSignature (const TimeSignature& s)
{
    SimpleReadWriteLock::ScopedWriteLock sl (lock);
    signature.numBars = s.numBars;
    signature.nominator = s.nominator;
    signature.denominator = s.denominator;
    signature.bpm = s.bpm;
    signature.loopStart = s.loopStart;
    signature.loopEnd = s.loopEnd;
    // Fixes the length explicitly as well; without this an earlier explicit length would go on
    // overriding the new signature.
    setLengthInQuartersUnlocked (s.getNumQuarters());
}

void VezuMidiSequence::setLengthInQuarters (double quarters)
{
    SimpleReadWriteLock::ScopedWriteLock sl (lock);
    setLengthInQuartersUnlocked (quarters);
}

// Keeps the explicit length and the bar count in step: 8 quarters in 4/4 also set numBars to 2.
// The caller holds the write lock or is the sole user.
void VezuMidiSequence::setLengthInQuartersUnlocked (double quarters) noexcept
{
    artificialLength = quarters;

    if (signature.nominator != 0.0)
        signature.numBars = quarters * signature.denominator * 0.25 / signature.nominator;
}

double VezuMidiSequence::getLengthInTicksUnlocked() const noexcept
{
    // -1.0 means no explicit length. An explicit 0.0 is a real length of zero and does not fall
    // through to the signature.
    if (artificialLength != -1.0)
        return artificialLength * tpq;

    if (signature.numBars != 0.0)
        return signature.getNumQuarters() * tpq;

    double length = 0.0;

    // Without a length or bars the longest track decides, measured to its last event.
    for (auto* t : tracks)
        if (t->getNumEvents() > 0)
            length = juce::jmax (length, t->getEndTime());

    return length;
}

double VezuMidiSequence::getLengthInTicks() const
{
    ReadLock sl (lock);
    return getLengthInTicksUnlocked();
}

double VezuMidiSequence::getLengthInQuarters() const
{
    ReadLock sl (lock);
    return getLengthInQuartersUnlocked();
}

bool VezuMidiSequence::tryGetPlaybackInfo (PlaybackInfo& info) const
{
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // A failed attempt counts as busy only when the lock is enabled and another thread writes.
    // With the lock disabled, or when this thread is itself the writer, reading goes ahead without
    // a read lock.
    if (!sl.holdsLock() && lock.isEnabled() && !lock.writeAccessIsLockedByCurrentThread())
        return false;

    info.signature = signature;
    info.lengthInTicks = getLengthInTicksUnlocked();
    info.lengthInQuarters = getLengthInQuartersUnlocked();
    return true;
}

VezuMidiSequence::PlaybackInfo VezuMidiSequence::getPlaybackInfo() const
{
    ReadLock sl (lock);
    // All three values come from one hold of the lock, so the lengths match the signature next to
    // them.
    return { signature, getLengthInTicksUnlocked(), getLengthInQuartersUnlocked() };
}

double VezuMidiSequence::getLengthInQuartersUnlocked() const noexcept
{
    if (artificialLength != -1.0)
        return artificialLength;

    if (signature.numBars != 0.0)
        return signature.getNumQuarters();

    if (tracks.isEmpty())
        return 0.0;

    // Only the first track, unlike the tick length.
    auto* first = tracks.getFirst();
    return first->getNumEvents() > 0 ? first->getEndTime() / tpq : 0.0;
}

// Copies by way of the stored form, so tracks pass through the MIDI file writer and come back with
// whole tick times. The copy starts at track 0 with its cursor before the first event.
VezuMidiSequence::Ptr VezuMidiSequence::clone() const
{
    Ptr copy (new VezuMidiSequence());
    copy->restoreFromValueTree (exportAsValueTree());
    // The value tree does not carry the timestamp format, so it is copied by hand.
    copy->timestampFormat = timestampFormat;
    return copy;
}

// Playback cursor -------------------------------------------------------------------------------

void VezuMidiSequence::setLastPlayedIndexFromTicks (double ticks) noexcept
{
    // Minus one because getNextEvent begins at the cursor plus one. With events at 0, 480 and 960,
    // seeking to 480 finds index 1 and stores 0, so the event at 480 comes next.
    if (auto* t = getCurrentTrackUnlocked())
        lastPlayedIndex = t->getNextIndexAtTime (ticks) - 1;
}

void VezuMidiSequence::setPlaybackPosition (double normalisedPosition)
{
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // While another thread writes, the seek is dropped and the cursor stays where it was.
    if (sl.holdsLock() || lock.writeAccessIsLockedByCurrentThread() || !lock.isEnabled())
        setLastPlayedIndexFromTicks (normalisedPosition * getLengthInTicksUnlocked());
}

juce::MidiMessageSequence::MidiEventHolder* VezuMidiSequence::getNextEvent (juce::Range<double> range)
{
    // The audio thread asks; a writer in the middle of an exchange means: nothing this time.
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    if (!sl.holdsLock() && lock.isEnabled() && !lock.writeAccessIsLockedByCurrentThread())
        return nullptr;

    auto* track = getCurrentTrackUnlocked();

    if (track == nullptr || track->getNumEvents() == 0)
        return nullptr;

    int next = lastPlayedIndex.load() + 1;

    // Past the last event the search goes back to the first. This also catches a cursor left over
    // from a longer track.
    if (next >= track->getNumEvents())
    {
        lastPlayedIndex = -1;
        next = 0;
    }

    const auto from = range.getStart();
    const auto to = range.getEnd();
    const auto length = getLengthInTicksUnlocked();
    // The loop points are fractions of the length: 0.5 of 3840 ticks is tick 1920.
    const auto loopEndTicks = signature.loopEnd * length;
    auto* e = track->getEventPointer (next);
    const auto time = e->message.getTimeStamp();

    // The loop end lies outside this range, so there is no wrap. An end exactly at `to` belongs to
    // the next range, because ranges are half-open.
    if (loopEndTicks < from || loopEndTicks >= to)
    {
        if (time >= from && time < to)
        {
            // The cursor moves on when an event is handed out; an event that is not due yet stays
            // next in line for a later range.
            lastPlayedIndex = next;
            return e;
        }

        return nullptr;
    }

    const auto loopStartTicks = signature.loopStart * length;
    // The range is split at the loop end. For [3800, 3900) with the loop from 960 to 3840, the
    // first part is [3800, 3840) and the remaining 60 ticks become [960, 1020).
    const auto firstEnd = juce::jmax (loopEndTicks, from);
    const auto wrapEnd = juce::jmax (to - loopEndTicks + loopStartTicks, loopStartTicks);

    if ((time >= from && time < firstEnd) || (time >= loopStartTicks && time < wrapEnd))
    {
        lastPlayedIndex = next;
        return e;
    }

    // Inside the loop but past the wrapped part: later. Before the loop start (the cursor ran
    // off the track's end onto its start) or past the loop end: on from the loop start.
    if (time >= loopStartTicks && time < loopEndTicks)
        return nullptr;

    // Searches from the loop start for the first event that is not a note-off. A note-off found
    // there before any note-on ends a note from before the loop, which this pass did not start.
    for (int i = track->getNextIndexAtTime (loopStartTicks); i < track->getNumEvents(); ++i)
    {
        auto* candidate = track->getEventPointer (i);

        if (isNoteOffMessage (candidate->message))
            continue;

        const auto t = candidate->message.getTimeStamp();

        if (t >= loopStartTicks && t < wrapEnd)
        {
            lastPlayedIndex = i;
            return candidate;
        }

        // Events are in time order, so if the first candidate lies beyond the wrapped part, the
        // later ones do too.
        return nullptr;
    }

    return nullptr;
}

bool VezuMidiSequence::getNoteOffForCurrentEvent (juce::MidiMessage& noteOff) const
{
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    if (!sl.holdsLock() && lock.isEnabled() && !lock.writeAccessIsLockedByCurrentThread())
        return false;

    if (auto* track = getCurrentTrackUnlocked())
    {
        // Before anything was played the cursor is -1 and the event pointer null, which leads to
        // false. The link to the note-off exists only after updateMatchedPairs, which both loading
        // paths call.
        if (auto* e = track->getEventPointer (lastPlayedIndex.load()); e != nullptr && e->noteOffObject != nullptr)
        {
            noteOff = e->noteOffObject->message;
            return true;
        }
    }

    return false;
}

double VezuMidiSequence::getLastPlayedNotePosition() const
{
    ReadLock sl (lock);

    if (auto* track = getCurrentTrackUnlocked())
    {
        if (auto* e = track->getEventPointer (lastPlayedIndex.load()))
        {
            const auto quarters = artificialLength != -1.0            ? artificialLength
                                  : signature.numBars != 0.0          ? signature.getNumQuarters()
                                  : tracks.getFirst()->getNumEvents() ? tracks.getFirst()->getEndTime() / tpq
                                                                      : 0.0;
            // Position as a fraction of the length: an event at tick 960 in a length of 4 quarters
            // gives 0.25. A length of zero gives 0 instead of dividing by it.
            return quarters > 0.0 ? e->message.getTimeStamp() / (quarters * tpq) : 0.0;
        }
    }

    return 0.0;
}

// Conversion and files --------------------------------------------------------------------------

bool VezuMidiSequence::readMidiBytes (const void* data, size_t numBytes, juce::MidiFile& result, juce::String* error)
{
    return MidiFileReading::read (data, numBytes, result, error);
}

void VezuMidiSequence::loadFrom (const juce::MidiFile& file, bool keepEmptyTracks)
{
    // Starting from the present signature keeps the loop range, and the tempo too when the file
    // has no tempo event. The meter does not carry over: it goes back to 4/4 unless the file names
    // one.
    auto newSignature = signature;
    juce::MidiMessageSequence tempoEvents, signatureEvents;
    file.findAllTempoEvents (tempoEvents);
    file.findAllTimeSigEvents (signatureEvents);

    // The last tempo event stands for the whole sequence. 0.5 seconds per quarter give 120 bpm;
    // the lower bound on the seconds prevents a division by zero.
    for (auto* e : tempoEvents)
        newSignature.bpm =
            juce::jlimit (1.0, 1000.0, 60.0 / juce::jmax (e->message.getTempoSecondsPerQuarterNote(), 0.0001));

    newSignature.nominator = 4.0;
    newSignature.denominator = 4.0;

    if (signatureEvents.getNumEvents() > 0)
    {
        // Read here: the toolkit shifts by whatever exponent a damaged event holds.
        const auto& m = signatureEvents.getEventPointer (signatureEvents.getNumEvents() - 1)->message;
        const auto* data = m.getMetaEventData();

        // The second byte is a power of two: 6 and 3 mean 6/8. A zero numerator is refused because
        // barsFromTicks divides by it, and the exponent is capped at 6, a denominator of 64.
        if (m.getMetaEventLength() >= 2 && data[0] > 0 && data[1] <= 6)
        {
            newSignature.nominator = (double) data[0];
            newSignature.denominator = (double) (1 << data[1]);
        }
    }

    const auto format = file.getTimeFormat();
    // A positive format is ticks per quarter, so a file at 480 has its times doubled. Other
    // formats, frame-based ones among them, keep their tick numbers.
    const double factor = format > 0 ? tpq / (double) format : 1.0;

    // Rounds up to whole quarters, not whole bars: 3841 ticks in 4/4 become 5 quarters, or 1.25
    // bars.
    auto barsFromTicks = [&newSignature] (double ticks)
    { return std::ceil (ticks / tpq) * newSignature.denominator * 0.25 / newSignature.nominator; };

    double numBars = 0.0;
    TrackList newTracks;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        auto track = std::make_unique<juce::MidiMessageSequence> (*file.getTrack (t));

        // Runs backwards so a deletion does not shift the events still to be visited. Passing
        // false removes just this event and not its linked note-off, which would move the indices
        // by more than one.
        for (int i = track->getNumEvents(); --i >= 0;)
        {
            const auto& m = track->getEventPointer (i)->message;

            if (m.isSysEx() || !isStorable (m))
                track->deleteEvent (i, false);
        }

        for (int i = track->getNumEvents(); --i >= 0;)
        {
            auto& m = track->getEventPointer (i)->message;

            if (m.isMetaEvent())
            {
                // The length is read before the event is deleted. Its time has not been rescaled
                // in this branch, hence the factor.
                if (m.isEndOfTrackMetaEvent())
                    numBars = barsFromTicks (factor * m.getTimeStamp());

                track->deleteEvent (i, false);
            }
            else
            {
                m.setTimeStamp (m.getTimeStamp() * factor);

                // A MIDI file's event times have 28 bits: later events could be stored, but the
                // stored sequence would not read back.
                if (m.getTimeStamp() > (double) maxStoredTick)
                    track->deleteEvent (i, false);
            }
        }

        // Links note-ons to their note-offs anew, since deletions may have removed either side.
        // getEventList, getRectangleList and getNoteOffForCurrentEvent rely on these links.
        track->updateMatchedPairs();

        if (track->getNumEvents() > 0 || keepEmptyTracks)
            newTracks.add (track.release());
    }

    // No end-of-track event gave a length, so the last remaining event does; its time is already
    // in 960 ticks per quarter.
    if (numBars == 0.0)
    {
        double last = 0.0;

        for (auto* t : newTracks)
            if (t->getNumEvents() > 0)
                last = juce::jmax (last, t->getEndTime());

        numBars = barsFromTicks (last);
    }

    newSignature.numBars = numBars;
    swapTracks (newTracks, newSignature);
}

juce::Array<VezuEvent> VezuMidiSequence::getEventList (double sampleRate, double bpm, TimestampFormat format) const
{
    if (format == OwnFormat)
        format = timestampFormat;

    juce::Array<VezuEvent> list;
    ReadLock sl (lock);

    auto* track = getCurrentTrackUnlocked();

    if (track == nullptr)
        return list;

    const auto length = getLengthInTicksUnlocked();
    const auto spq = TempoSyncer::getSamplesPerQuarter (bpm, sampleRate);

    auto convert = [&] (double ticks)
    {
        // Caps times at the last tick before the end. With a length of 3840, a note from 3800 to
        // 3900 ends at 3839.
        ticks = juce::jmin (ticks, length - 1.0);
        // If a quarter has 24000 samples, tick 480 becomes sample 12000.
        return VezuEvent::clampedTimeStamp (format == Ticks ? ticks : ticks * spq / tpq);
    };

    juce::uint16 eventId = 0;

    for (auto* e : *track)
    {
        const auto& m = e->message;

        // Note-ons without a linked note-off are left out, so a listed note always has its end.
        if (m.isNoteOn() && e->noteOffObject != nullptr)
        {
            // The id is used up even when the pair is skipped below, so ids can have gaps. Being
            // 16 bits wide, they start again at 0 after 65536 notes.
            const auto id = eventId++;
            const auto on = convert (m.getTimeStamp());
            const auto off = convert (e->noteOffObject->message.getTimeStamp());

            // Notes with no duration are dropped. This includes notes wholly past the end: with a
            // length of 3840, 3900 and 4000 both become 3839.
            if (on == off)
                continue;

            VezuEvent noteOn (m), noteOff (e->noteOffObject->message);
            noteOn.setEventId (id);
            noteOff.setEventId (id);
            noteOn.setTimeStamp (on);
            noteOff.setTimeStamp (off);
            list.add (noteOn);
            list.add (noteOff);
        }
        else if (m.isController() || m.isPitchWheel())
        {
            VezuEvent c (m);
            c.setTimeStamp (convert (m.getTimeStamp()));
            list.add (c);
        }
    }

    // Needed because each note-off was appended right after its note-on, ahead of events that come
    // before it in time. Events with equal times may end up in either order.
    SequenceEventSorter sorter;
    list.sort (sorter);
    return list;
}

void VezuMidiSequence::loadFromEventList (const juce::Array<VezuEvent>& events, double bpm, double sampleRate,
                                          TimestampFormat format)
{
    if (format == OwnFormat)
        format = timestampFormat;

    const auto spq = TempoSyncer::getSamplesPerQuarter (bpm, sampleRate);
    // Takes and releases the read lock by itself. No lock may be held across this method, as
    // replaceCurrentTrack needs the write lock at the end.
    const auto length = getLengthInTicks();

    // Built outside the lock; the exchange below is all that holds it.
    auto track = std::make_unique<juce::MidiMessageSequence>();
    auto copy = events;

    for (int i = 0; i < copy.size(); ++i)
    {
        auto& e = copy.getReference (i);

        // The first note-off with the same event id takes over the note-on's transposition.
        // Pairing goes by channel and note number, so both ends must be shifted alike before they
        // become plain MIDI messages.
        if (e.isNoteOn() && e.getTransposeAmount() != 0)
        {
            for (int k = 0; k < copy.size(); ++k)
            {
                auto& off = copy.getReference (k);

                if (off.isNoteOff() && off.getEventId() == e.getEventId())
                {
                    off.setTransposeAmount (e.getTransposeAmount());
                    break;
                }
            }
        }
    }

    for (auto e : copy)
    {
        if (e.isEmpty())
            continue;

        double ticks = (double) e.getTimeStamp();

        // The reverse of getEventList: 12000 samples at 24000 per quarter are tick 480.
        if (format == Samples)
            ticks = ticks / spq * tpq;

        // Events past the end are moved onto it. A length of 0 means there is nothing to measure
        // against, so times stay as they are.
        if (length != 0.0)
            ticks = juce::jmin (ticks, length);

        // MIDI channels run from 1 to 16; an event without one goes to channel 1.
        if (e.getChannel() == 0)
            e.setChannel (1);

        auto m = e.toMidiMessage();
        m.setTimeStamp (ticks);
        track->addEvent (m);
    }

    // Pairing looks forward from a note-on for its note-off, so the events must be in time order
    // first.
    track->sort();
    track->updateMatchedPairs();
    replaceCurrentTrack (std::move (track));
}

juce::RectangleList<float> VezuMidiSequence::getRectangleList (juce::Rectangle<float> area) const
{
    juce::RectangleList<float> list;
    ReadLock sl (lock);

    const auto length = getLengthInTicksUnlocked();
    auto* track = getCurrentTrackUnlocked();

    // A length of zero would make the divisions below meaningless, so the result is empty.
    if (length == 0.0 || track == nullptr)
        return list;

    for (auto* e : *track)
    {
        if (!e->message.isNoteOn() || e->noteOffObject == nullptr)
            continue;

        const auto x = e->message.getTimeStamp() / length;

        // Events are in time order, so the notes after this one start past the end as well.
        if (x >= 1.0)
            break;

        const auto w = e->noteOffObject->message.getTimeStamp() / length - x;

        if (w <= 0.0)
            continue;

        // High notes are at the top: note 127 has y = 0, note 60 has 67 / 128. One note is 1/128
        // of the height.
        const auto y = (127.0 - e->message.getNoteNumber()) / 128.0;
        list.add ({ (float) x, (float) y, (float) w, 1.0f / 128.0f });
    }

    // Scales the unit square to the area's width and height; its x and y are not added, so the
    // rectangles start at 0, 0. An empty area returns the unscaled 0 to 1 coordinates.
    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
    {
        juce::RectangleList<float> scaled;

        for (const auto& r : list)
            scaled.addWithoutMerging (
                r.transformedBy (juce::AffineTransform::scale (area.getWidth(), area.getHeight())));

        return scaled;
    }

    return list;
}

bool VezuMidiSequence::writeTo (juce::OutputStream& output) const
{
    juce::MidiFile file;
    // Unlike the stored form in exportAsValueTree, this file names its resolution, so other
    // programs read the times correctly.
    file.setTicksPerQuarterNote (VezuMidiSequence::ticksPerQuarter);

    {
        ReadLock sl (lock);
        const auto end = signature.getNumQuarters() * tpq;

        for (auto* t : tracks)
        {
            // The end of the track comes last: no event may follow it in the file.
            juce::MidiMessageSequence copy (*t);
            auto endOfTrack = juce::MidiMessage::endOfTrack();
            // The end marks the signature's length, or the last event when that comes later.
            // loadFrom reads the length back from it, so trailing silence survives.
            endOfTrack.setTimeStamp (juce::jmax (end, copy.getEndTime()));
            copy.addEvent (endOfTrack);
            file.addTrack (copy);
        }
    }

    if (!file.writeTo (output, 1))
        return false;

    output.flush();
    return true;
}

juce::File VezuMidiSequence::writeToTempFile() const
{
    const auto name = getId().isValid() ? getId().toString() : juce::String ("temp");
    auto target = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, ".mid");
    juce::FileOutputStream output (target, 16384);

    if (output.openedOk())
        writeTo (output);

    // The path is returned even when the stream did not open or refused the data, so the caller
    // has to check the file.
    return target;
}

juce::ValueTree VezuMidiSequence::exportAsValueTree() const
{
    juce::ValueTree v (midiFileId);
    v.setProperty (idProperty, getId().toString(), nullptr);
    v.addChild (signature.exportAsValueTree(), -1, nullptr);

    // No resolution is set here. The toolkit's default format is frame-based and negative, so
    // loadFrom uses a factor of 1 and the 960-per-quarter ticks come back unscaled.
    juce::MidiFile file;

    {
        ReadLock sl (lock);

        for (auto* t : tracks)
            file.addTrack (*t);
    }

    juce::MemoryOutputStream bytes (256);
    file.writeTo (bytes, 1);

    juce::MemoryBlock packed;

    // If compression fails the tree carries no track data, but still has the id and the signature.
    if (zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compress (bytes.getMemoryBlock(), packed).wasOk())
        v.setProperty (dataProperty, packed.toBase64Encoding(), nullptr);

    return v;
}

void VezuMidiSequence::restoreFromValueTree (const juce::ValueTree& v)
{
    lastRestoreError = {};

    const auto newId = v.getProperty (idProperty).toString();

    // An identifier must not be built from an empty name, so a tree without an id leaves the
    // present one.
    if (newId.isNotEmpty())
        setId (juce::Identifier (newId));

    // Damaged data leaves the tracks as they were; the id and the signature are still taken, so
    // the sequence keeps its place and its length.
    // Empty tracks come back too: dropping them would move the tracks after them, and the
    // stored current track would name another one or none.
    if (juce::MidiFile file; readStoredTracks (v, file))
        loadFrom (file, true);

    // Must follow loadFrom, which puts a signature derived from the track data in place; the
    // stored one with its loop range and tempo then replaces it.
    const auto s = v.getChildWithName (timeSignatureId);

    if (s.isValid())
    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        signature.restoreFromValueTree (s);
        // Also fixes the explicit length, so an earlier one cannot override the restored bars.
        setLengthInQuartersUnlocked (signature.getNumQuarters());
    }
}

// Undoes the export in reverse order: base64, decompression, then the MIDI reader. It fills only
// the caller's file, so a failure at any step leaves the sequence's tracks untouched.
bool VezuMidiSequence::readStoredTracks (const juce::ValueTree& v, juce::MidiFile& file)
{
    juce::MemoryBlock packed;

    if (!readBase64Block (v.getProperty (dataProperty).toString(), packed))
    {
        lastRestoreError = "damaged MIDI data: not a stored block";
        return false;
    }

    juce::MemoryBlock bytes;

    if (auto r = zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().expand (packed, bytes); r.failed())
    {
        lastRestoreError = "damaged MIDI data: " + r.getErrorMessage();
        return false;
    }

    return readMidiBytes (bytes.getData(), bytes.getSize(), file, &lastRestoreError);
}

} // namespace vezu
