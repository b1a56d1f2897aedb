/*
 * Plays, loops and records MIDI sequences in the event chain of a synth. For each block
 * preprocessBuffer turns the sample span into a tick range, fetches the events of the current
 * sequence in it and writes them out with sample offsets. Incoming events go from processEvent
 * through recordEvent into note pairs, which a UI timer merges into the sequence as an undoable
 * edit. The transport keeps its place twice, as ticks since the start and as a fraction of the
 * sequence length, and syncPositionFromTicks derives the second from the first. On the audio
 * thread the sequence list is only tried, not waited for, and sequences taken out of it are parked
 * until nothing else holds them.
 */
#include "modules/midi/MidiPlayer.h"

#include "control/ModuleHost.h"
#include "runtime/clock/MasterClock.h"
#include "runtime/converters/TempoSyncer.h"
#include "runtime/events/EventIdHandler.h"
#include "engine/expansions/ExpansionHandler.h"
#include "pools/pools/PoolCollection.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/midi/MidiProcessorChain.h"
#include "processors/core/StoredAttributes.h"
#include "processors/synth/ModulatorSynth.h"
#include "runtime/midi/MidiFileReading.h"
#include "runtime/threading/AudioThreadMark.h"

#include <cmath>

namespace vezu
{

namespace
{
const juce::Identifier currentPositionId ("CurrentPosition");
const juce::Identifier currentSequenceId ("CurrentSequence");
const juce::Identifier currentTrackId ("CurrentTrack");
const juce::Identifier loopEnabledId ("LoopEnabled");
const juce::Identifier loopStartId ("LoopStart");
const juce::Identifier loopEndId ("LoopEnd");
const juce::Identifier playbackSpeedId ("PlaybackSpeed");
const juce::Identifier midiFilesId ("MidiFiles");
const juce::Identifier fileNameId ("FileName");

// A double, so that the tick arithmetic below does not fall into integer division.
constexpr double tpq = (double) VezuMidiSequence::ticksPerQuarter;

/** The file handler of the expansion the reference names, else the project's. */
FileHandlerBase* getFileHandlerFor (MainController* controller, const juce::String& reference)
{
    return hostOf (controller)->getExpansionHandler() != nullptr
               ? hostOf (controller)->getExpansionHandler()->getFileHandler (reference)
               : ExpansionHandler::getProjectFileHandler (controller);
}

MidiFilePool* getMidiFilePoolFor (FileHandlerBase* handler)
{
    auto* pools = handler != nullptr ? handler->getPoolCollection() : nullptr;
    return pools != nullptr ? pools->getMidiFilePool() : nullptr;
}

// The listener lists change under their lock's write side; the audio thread only tries to read.
template <typename T>
void changeUnderLock (SimpleReadWriteLock& lock, juce::Array<juce::WeakReference<T>>& list, T* item, bool add)
{
    SimpleReadWriteLock::ScopedWriteLock sl (lock);

    // Adding an item twice leaves one entry. An item deleted without being removed leaves a weak
    // reference that reads null, which the loops over these lists skip.
    if (add)
        list.addIfNotAlreadyThere (item);
    else
        list.removeAllInstancesOf (item);
}
} // namespace

// Updaters --------------------------------------------------------------------------------------

class MidiPlayer::Updater : public PooledUIUpdater::SimpleTimer
{
public:
    Updater (MidiPlayer& p, PooledUIUpdater* u) : SimpleTimer (u), player (p) {}
    ~Updater() override { detachFromUpdater(); }

    /** 3 keeps the sequence for the next tick and answers true; otherwise delivers now and
        answers whether it could. One the listener lock refused comes on the next tick: a dropped
        update would leave the listeners showing a sequence that is gone. */
    bool sendUpdate (VezuMidiSequence::Ptr s, int notificationType)
    {
        const bool delivered = notificationType != 3 && deliver (s);

        if (!delivered)
        {
            // There is one slot: a newer update replaces one that still waits, so listeners hear
            // only the latest state. A null sequence is a valid update, meaning that there is
            // none, hence the separate pending flag.
            const juce::SpinLock::ScopedLockType sl (pendingLock);
            pendingSequence = s;
            pending = true;
        }

        return notificationType == 3 || delivered;
    }

    bool deliver (VezuMidiSequence::Ptr s)
    {
        SimpleReadWriteLock::ScopedTryReadLock sl (player.sequenceListenerLock);

        // A thread that already holds the write side cannot get a read lock but may walk the list.
        // Only a writer on another thread makes this fail.
        if (!sl.holdsLock() && !player.sequenceListenerLock.writeAccessIsLockedByCurrentThread())
            return false;

        for (auto& l : player.sequenceListeners)
        {
            if (auto* listener = l.get())
            {
                if (s != nullptr)
                    listener->onSequenceLoaded (s);
                else
                    listener->onSequencesCleared();
            }
        }

        return true;
    }

    void timerCallback() override
    {
        // Done on every tick, before the test for an update, so parked sequences are freed even
        // when nothing else happens.
        player.releaseRetiredSequences();
        VezuMidiSequence::Ptr s;

        {
            // The lock covers only the copy. It is not re-entrant, so a listener that asks for
            // another update from inside its callback would hang if the lock were still held
            // during deliver.
            const juce::SpinLock::ScopedLockType sl (pendingLock);

            if (!pending)
                return;

            s = pendingSequence;
        }

        if (deliver (s))
        {
            const juce::SpinLock::ScopedLockType sl (pendingLock);

            // A newer update that came in meanwhile stays pending.
            if (pendingSequence == s)
            {
                pending = false;
                pendingSequence = nullptr;
            }
        }
    }

    bool isPending() const
    {
        const juce::SpinLock::ScopedLockType sl (pendingLock);
        return pending;
    }

private:
    MidiPlayer& player;
    mutable juce::SpinLock pendingLock;
    bool pending = false;
    VezuMidiSequence::Ptr pendingSequence;
};

// Runs for the player's life: starting or stopping a timer from the audio thread would post a
// message, and stopped with the transport it would leave a flush that the last recorded block
// asked for unwritten until the next recording: the notes of that block would be lost.
class MidiPlayer::OverdubUpdater : public PooledUIUpdater::SimpleTimer
{
public:
    OverdubUpdater (MidiPlayer& p, PooledUIUpdater* u) : SimpleTimer (u), player (p) {}
    ~OverdubUpdater() override { detachFromUpdater(); }

    /** Audio thread. */
    void requestFlush (double ticks) noexcept
    {
        // The ticks go in before the flag, so a timer tick that finds the flag set does not read
        // ticks older than this request.
        flushTicks.store (ticks);
        pending.store (true);
    }

    void timerCallback() override
    {
        // Both values are taken by exchange: a request is served once, and the ticks fall back to
        // -1, which means that open notes are left open.
        if (pending.exchange (false))
            player.flushOverdub (flushTicks.exchange (-1.0));
    }

private:
    MidiPlayer& player;
    std::atomic<double> flushTicks{ -1.0 };
    std::atomic<bool> pending{ false };
};

// Edits -----------------------------------------------------------------------------------------

class MidiPlayer::EditAction : public juce::UndoableAction
{
public:
    EditAction (MidiPlayer& p, const juce::Array<VezuEvent>& events, double sr, double tempo, TimestampFormat f,
                int index)
        : player (&p), newEvents (events), sampleRate (sr), bpm (tempo), sequenceIndex (index), format (f)
    {
        // -1 is resolved to a fixed place now, so that a later undo reaches the edited sequence
        // even if another one has been selected since. Indices are one-based here: the third
        // sequence gives 3. Without a selection this is 0, which finds no sequence and makes
        // perform fail.
        if (sequenceIndex == -1)
            sequenceIndex = (int) p.getAttribute (CurrentSequence);

        if (auto s = p.getSequenceWithIndex (sequenceIndex))
        {
            // The old events are read with the rate, tempo and format that apply writes them back
            // with, so their times survive the round trip even if the host's tempo has changed by
            // then.
            oldEvents = s->getEventList (sampleRate, bpm, format);
            oldSignature = s->getTimeSignature();
        }
    }

    bool perform() override { return apply (newEvents); }
    bool undo() override { return apply (oldEvents); }

private:
    bool apply (const juce::Array<VezuEvent>& events)
    {
        // The undo manager can keep this action longer than the player lives, hence the weak
        // reference.
        auto* p = player.get();
        auto s = p != nullptr ? p->getSequenceWithIndex (sequenceIndex) : nullptr;

        if (s == nullptr)
            return false;

        writeEventsToSequence (s, events, bpm, sampleRate, format);
        // The signature from before the edit is set again after perform as well as after undo, so
        // the length follows the signature and not the events just written.
        s->setLengthFromTimeSignature (oldSignature);

        // The transport and the listeners follow the selected sequence, so an edit to another one
        // needs neither a new position nor an update.
        if ((int) p->getAttribute (CurrentSequence) == sequenceIndex)
        {
            p->syncPositionFromTicks();
            p->sendSequenceUpdate (3);
        }

        return true;
    }

    VezuMidiSequence::TimeSignature oldSignature;
    juce::WeakReference<MidiPlayer> player;
    juce::Array<VezuEvent> newEvents, oldEvents;
    double sampleRate, bpm;
    int sequenceIndex;
    TimestampFormat format;
};

class MidiPlayer::TimesigUndo : public juce::UndoableAction
{
public:
    TimesigUndo (MidiPlayer& p, const VezuMidiSequence::TimeSignature& s) : player (&p), newSignature (s)
    {
        // Read in the constructor, before perform puts the new signature in place.
        if (auto current = p.getCurrentSequence())
            oldSignature = current->getTimeSignature();
    }

    bool perform() override { return apply (newSignature); }
    bool undo() override { return apply (oldSignature); }

private:
    bool apply (const VezuMidiSequence::TimeSignature& s)
    {
        if (auto* p = player.get())
        {
            p->applyTimeSignature (s);
            return true;
        }

        return false;
    }

    juce::WeakReference<MidiPlayer> player;
    VezuMidiSequence::TimeSignature oldSignature, newSignature;
};

// Construction ----------------------------------------------------------------------------------

MidiPlayer::MidiPlayer (ModuleHost* mc, const juce::String& id) : MidiProcessor (mc, id)
{
    auto* ui = mc != nullptr ? mc->getGlobalUIUpdater() : nullptr;
    overdubUpdater = std::make_unique<OverdubUpdater> (*this, ui);
    updater = std::make_unique<Updater> (*this, ui);
    ownUndoManager = std::make_unique<juce::UndoManager>();

    // The loop points are listed with the player's own parameters although their values are kept
    // by the current sequence.
    for (const auto& p : { currentPositionId, currentSequenceId, currentTrackId, loopEnabledId, loopStartId, loopEndId,
                           playbackSpeedId })
        parameterNames.add (p);

    updateNumAttributes();

    if (auto* host = getModuleHost())
        host->addTempoListener (this);
}

MidiPlayer::~MidiPlayer()
{
    // The host's callbacks are cut off first, so that no tempo change or grid pulse arrives during
    // destruction.
    if (auto* host = getModuleHost())
    {
        host->removeTempoListener (this);
        host->removePulseListener (this);
    }

    // Both updaters hold plain references to the player. They go here, in the destructor's body,
    // while the members that their timer callbacks use still exist.
    overdubUpdater = nullptr;
    updater = nullptr;
}

double MidiPlayer::getHostBpm() const noexcept
{
    const auto* host = getModuleHost();
    const auto bpm = host != nullptr ? host->getBpm() : 0.0;
    // A missing host or a tempo of 0 falls back to 120, so the divisions by tempo-derived values
    // have something to work with.
    return bpm > 0.0 ? bpm : 120.0;
}

void MidiPlayer::prepareToPlay (double sampleRate, int blockSize)
{
    MidiProcessor::prepareToPlay (sampleRate, blockSize);
    // ticksPerSample depends on the sample rate as well as on the tempo, so a new rate needs it
    // computed again. The base call comes first because tempoChanged asks getSampleRate().
    tempoChanged (getHostBpm());
}

// Attributes ------------------------------------------------------------------------------------

float MidiPlayer::getAttribute (int index) const
{
    switch (index)
    {
    case CurrentPosition:
        return (float) getNormalisedPosition();
    case CurrentSequence:
        // Sequences and tracks are counted from 1 outside and from 0 inside. With nothing selected
        // the index is -1 and the attribute 0.
        return (float) (currentSequenceIndex.load() + 1);
    case CurrentTrack:
        return (float) (currentTrackIndex.load() + 1);
    case LoopEnabled:
        return loopEnabled.load() ? 1.0f : 0.0f;
    case LoopStart:
        return (float) getCurrentLoopStart();
    case LoopEnd:
        return (float) getCurrentLoopEnd();
    case PlaybackSpeed:
        return (float) playbackSpeed.load();
    default:
        return 0.0f;
    }
}

void MidiPlayer::applyAttribute (int index, float value)
{
    switch (index)
    {
    case CurrentPosition:
        if (auto s = getCurrentSequence())
        {
            const auto sig = s->getTimeSignature();
            const auto v = juce::jlimit ((float) sig.loopStart, (float) sig.loopEnd, value);
            ticksSincePlaybackStart = s->getLengthInQuarters() * tpq * v;
            syncPositionFromTicks();
        }
        break;
    case CurrentSequence:
    {
        // The loop range is read from the current sequence, so the old values must be taken before
        // the index changes.
        const auto oldStart = getCurrentLoopStart();
        const auto oldEnd = getCurrentLoopEnd();

        int i = (int) (value - 1.0f);
        // With two sequences, a value of 5 gives index 4 and is brought down to 1. A value of 0
        // gives -1, no selection, and so does any value while the list is empty.
        i = i < -1 ? -1 : juce::jmin (i, getNumSequences() - 1);
        currentSequenceIndex = i;
        syncPositionFromTicks();

        // The loop's listeners hear the new range before the sequence change itself.
        if (getCurrentLoopEnd() != oldEnd)
            setAttribute (LoopEnd, (float) getCurrentLoopEnd(), juce::sendNotificationSync);

        if (getCurrentLoopStart() != oldStart)
            setAttribute (LoopStart, (float) getCurrentLoopStart(), juce::sendNotificationSync);

        sendSequenceUpdate (3);
        break;
    }
    case CurrentTrack:
        // Unlike the sequence there is no "no track" here: 0 selects the first track, just as 1
        // does.
        currentTrackIndex = juce::jmax (0, (int) (value - 1.0f));

        if (auto s = getCurrentSequence())
            s->setCurrentTrackIndex (currentTrackIndex);
        break;
    case LoopEnabled:
        loopEnabled = value > 0.5f;
        break;
    case LoopStart:
        // The loop belongs to the sequence and not to the player, which is why selecting another
        // sequence can change both loop attributes.
        if (auto s = getCurrentSequence())
            s->setLoopStart (juce::jlimit (0.0, 1.0, (double) value));
        syncPositionFromTicks();
        break;
    case LoopEnd:
        if (auto s = getCurrentSequence())
            s->setLoopEnd (juce::jlimit (0.0, 1.0, (double) value));
        syncPositionFromTicks();
        break;
    case PlaybackSpeed:
        // The lower limit matters because preprocessBuffer divides by the speed. A request for 0
        // becomes 0.01.
        if ((double) value != playbackSpeed.load())
            playbackSpeed = juce::jlimit (0.01, 16.0, (double) value);
        break;
    default:
        break;
    }
}

// State -----------------------------------------------------------------------------------------

juce::ValueTree MidiPlayer::exportAsValueTree() const
{
    auto v = MidiProcessor::exportAsValueTree();
    // The loop points are not among these attributes, as they belong to the single sequences.
    writeAttributes (*this, v,
                     { { CurrentSequence, currentSequenceId },
                       { CurrentTrack, currentTrackId },
                       { LoopEnabled, loopEnabledId },
                       { PlaybackSpeed, playbackSpeedId } });

    juce::ValueTree files (midiFilesId);

    {
        // Held for the whole walk: sequences and poolReferences are matched by index, and an
        // exchange in between would pair a sequence with the wrong file.
        SimpleReadWriteLock::ScopedReadLock sl (sequenceListLock);

        for (int i = 0; i < sequences.size(); ++i)
        {
            auto child = sequences[i]->exportAsValueTree();
            child.setProperty (fileNameId, poolReferences[i].getReferenceString(), nullptr);
            files.addChild (child, -1, nullptr);
        }
    }

    v.addChild (files, -1, nullptr);
    return v;
}

void MidiPlayer::restoreFromValueTree (const juce::ValueTree& v)
{
    MidiProcessor::restoreFromValueTree (v);
    // Quiet here, because each addSequence below asks for an update anyway.
    clearSequences (juce::dontSendNotification);

    const auto files = v.getChildWithName (midiFilesId);
    auto* controller = getMainController();
    auto* handler = controller != nullptr ? ExpansionHandler::getProjectFileHandler (controller) : nullptr;

    for (const auto& child : files)
    {
        VezuMidiSequence::Ptr s (new VezuMidiSequence());
        s->restoreFromValueTree (child);

        // Damaged stored MIDI still gives its sequence, without tracks: dropping it would move
        // every later one down a place, and the stored selection would play another sequence.
        if (s->getLastRestoreError().isNotEmpty())
            if (auto* host = getModuleHost())
                host->writeToConsole (getId() + ": " + s->getLastRestoreError(), 1);

        const auto name = child.getProperty (fileNameId).toString();
        {
            // The reference goes in just before its sequence. With two of each, this makes three
            // references, addSequence then makes three sequences, and its padding loop has nothing
            // to add.
            SimpleReadWriteLock::ScopedWriteLock sl (sequenceListLock);
            poolReferences.add (PoolEntryReference (handler != nullptr ? handler->getReferenceResolver() : nullptr,
                                                    name, FileHandlerBase::MidiFiles));
        }
        addSequence (s, false);
    }

    // The selection comes after the sequences have been added: it is limited to the length of the
    // list, so on an empty list it would come out as no selection.
    applyAttribute (CurrentSequence, (float) (double) v.getProperty (currentSequenceId, 0.0));
    applyAttribute (CurrentTrack, (float) (double) v.getProperty (currentTrackId, 0.0));
    applyAttribute (LoopEnabled, (float) (double) v.getProperty (loopEnabledId, 0.0));
    // The speed defaults to 1 and not to 0, which would be raised to 0.01 and play nearly at a
    // standstill.
    applyAttribute (PlaybackSpeed, (float) (double) v.getProperty (playbackSpeedId, 1.0));
}

// Sequence list ---------------------------------------------------------------------------------

VezuMidiSequence::Ptr MidiPlayer::getCurrentSequence() const
{
    return getSequenceWithIndex (-1);
}

VezuMidiSequence::Ptr MidiPlayer::getSequenceWithIndex (int index) const
{
    SimpleReadWriteLock::ScopedReadLock sl (sequenceListLock);
    // -1 asks for the current sequence, other values count from 1: 2 is the element at 1. An index
    // of 0 or past the end gives null, and so does -1 with nothing selected.
    const int i = index == -1 ? currentSequenceIndex.load() : index - 1;
    return juce::isPositiveAndBelow (i, sequences.size()) ? sequences[i] : nullptr;
}

int MidiPlayer::getNumSequences() const
{
    SimpleReadWriteLock::ScopedReadLock sl (sequenceListLock);
    return sequences.size();
}

void MidiPlayer::addSequence (VezuMidiSequence::Ptr s, bool select)
{
    {
        SimpleReadWriteLock::ScopedWriteLock sl (sequenceListLock);
        sequences.add (s);

        // Keeps the list positions of the file references.
        while (poolReferences.size() < sequences.size())
            poolReferences.add ({});

        // Set under the same lock as the new entry, so a reader of the list does not see an index
        // whose sequence is still to come.
        if (select)
            currentSequenceIndex = sequences.size() - 1;
    }

    if (select)
        sendOtherChangeMessage (CustomChange, juce::sendNotificationAsync);

    sendSequenceUpdate (3);
}

void MidiPlayer::clearSequences (juce::NotificationType n)
{
    juce::ReferenceCountedArray<VezuMidiSequence> old;

    {
        SimpleReadWriteLock::ScopedWriteLock sl (sequenceListLock);
        // Only pointers change hands under the lock. The old sequences are released after it,
        // which keeps the writer short for an audio thread that plays nothing while it lasts.
        old.swapWith (sequences);
        currentSequenceIndex = -1;
        poolReferences.clearQuick();
    }

    retireSequences (old);

    if (n != juce::dontSendNotification)
    {
        // This is the synchronous way: it waits for the listener lock and calls the listeners
        // before returning, where sendSequenceUpdate(3) would leave them to the next timer tick.
        SimpleReadWriteLock::ScopedReadLock sl (sequenceListenerLock);

        for (auto& l : sequenceListeners)
            if (auto* listener = l.get())
                listener->onSequencesCleared();
    }
}

void MidiPlayer::replaceSequenceList (juce::ReferenceCountedArray<VezuMidiSequence>& newList, int newIndex)
{
    {
        SimpleReadWriteLock::ScopedWriteLock sl (sequenceListLock);
        // From here on newList holds the old sequences, and the lookup of references below relies
        // on that.
        sequences.swapWith (newList);

        for (auto* s : sequences)
            s->setCurrentTrackIndex (currentTrackIndex.load());

        // A sequence keeps the file it came from wherever it now stands in the list.
        juce::Array<PoolEntryReference> references;

        for (auto* s : sequences)
        {
            // The place in the old list finds the file. If A, B, C become C, A, the references
            // become those of C and A. A sequence that was not in the old list gets an empty
            // reference.
            const auto oldIndex = newList.indexOf (s);
            references.add (oldIndex >= 0 ? poolReferences[oldIndex] : PoolEntryReference());
        }

        poolReferences.swapWith (references);
    }

    // The argument hands the old sequences back to the caller, who may drop them at once.
    retireSequences (newList);
    // newIndex counts from 0 and the attribute from 1. This runs after the exchange, since the
    // value is limited to the length of the new list.
    setAttribute (CurrentSequence, (float) (newIndex + 1), juce::sendNotification);
    sendSequenceUpdate (3);
}

void MidiPlayer::retireSequences (juce::ReferenceCountedArray<VezuMidiSequence>& old)
{
    jassert (!AudioThreadMark::isCurrentThreadAudio());

    // The audio thread only takes sequences from the current list: one that only the old list
    // holds can go with it.
    for (auto* s : old)
    {
        // A count above 1 means that something besides this array holds the sequence, perhaps a
        // block being played. Parking adds a reference of the pool, so that the block's release is
        // not the last one and the memory is not freed on the audio thread. One already parked
        // needs no second entry.
        if (s->getReferenceCount() <= 1 || retiredSequences.contains (s))
            continue;

        if (!retiredSequences.hold (s))
        {
            // A full pool gets one more try after dropping what nobody else holds any longer.
            retiredSequences.releaseUnused();

            // Hundreds of old sequences still held elsewhere: the pool cannot park this one.
            [[maybe_unused]] const bool parked = retiredSequences.hold (s);
            jassert (parked);
        }
    }

    releaseRetiredSequences();
}

void MidiPlayer::releaseRetiredSequences()
{
    // A parked sequence is freed once the pool holds its last reference: nothing can reach it
    // again, the audio thread included.
    retiredSequences.releaseUnused();
}

VezuMidiSequence::Ptr MidiPlayer::getCurrentSequenceForTransport (bool& busy) const
{
    // Null with busy false means that no sequence is selected; null with busy true means that the
    // list could not be read just now. stopPlayback treats the two differently.
    busy = false;

    if (!AudioThreadMark::isCurrentThreadAudio())
        return getCurrentSequence();

    SimpleReadWriteLock::ScopedTryReadLock sl (sequenceListLock);

    // Not holding the lock is no obstacle when locking is switched off or when this very thread is
    // the writer. Only another thread's write counts as busy.
    if (!sl.holdsLock() && sequenceListLock.isEnabled() && !sequenceListLock.writeAccessIsLockedByCurrentThread())
    {
        busy = true;
        return nullptr;
    }

    const int i = currentSequenceIndex.load();
    return juce::isPositiveAndBelow (i, sequences.size()) ? sequences[i] : nullptr;
}

bool MidiPlayer::loadMidiFile (const juce::String& reference)
{
    auto* controller = getMainController();

    if (controller == nullptr || reference.isEmpty())
        return false;

    auto* handler = getFileHandlerFor (controller, reference);
    auto* pool = getMidiFilePoolFor (handler);

    if (pool == nullptr)
        return false;

    const PoolEntryReference ref (handler->getReferenceResolver(), reference, FileHandlerBase::MidiFiles);
    auto handle = pool->loadEntryFromReference (ref, LoadWeak);
    auto* data = handle.getData();

    // The pool reads through the checked reader: a damaged file leaves an empty entry.
    if (data == nullptr || data->getFile() == nullptr || data->getFile()->getNumTracks() == 0)
    {
        // The handle is given back on this path too, so a file that cannot be used does not stay
        // in the pool for nothing.
        handle.releaseIfUnused();
        return false;
    }

    VezuMidiSequence::Ptr s (new VezuMidiSequence());
    // A reference that resolves to a file takes its name without the extension. Otherwise the part
    // after the last slash serves, or the whole reference if it has none.
    s->setId (juce::Identifier (ref.getFile() != juce::File() ? ref.getFile().getFileNameWithoutExtension()
                                                              : reference.fromLastOccurrenceOf ("/", false, false)));
    // Loading reads from the pool's data, so the handle may go only afterwards.
    s->loadFrom (*data->getFile());
    handle.releaseIfUnused();

    {
        SimpleReadWriteLock::ScopedWriteLock sl (sequenceListLock);

        // The reference must land at the index that addSequence is about to fill, so any gap
        // before it is closed with empty references first.
        while (poolReferences.size() < sequences.size())
            poolReferences.add ({});

        poolReferences.add (ref);
    }

    addSequence (s, true);
    return true;
}

VezuMidiSequence::Ptr MidiPlayer::createEmptySequence()
{
    VezuMidiSequence::Ptr s (new VezuMidiSequence());
    s->createEmptyTrack();
    // The new sequence is only returned. Putting it into the list is up to the caller.
    s->loadFromEventList ({}, getHostBpm(), getSampleRate(), VezuMidiSequence::OwnFormat);
    return s;
}

// Listeners -------------------------------------------------------------------------------------

void MidiPlayer::addSequenceListener (SequenceListener* l)
{
    changeUnderLock (sequenceListenerLock, sequenceListeners, l, true);
}

void MidiPlayer::removeSequenceListener (SequenceListener* l)
{
    changeUnderLock (sequenceListenerLock, sequenceListeners, l, false);
}

void MidiPlayer::addPlaybackListener (PlaybackListener* l)
{
    changeUnderLock (recordListLock, playbackListeners, l, true);
}

void MidiPlayer::removePlaybackListener (PlaybackListener* l)
{
    changeUnderLock (recordListLock, playbackListeners, l, false);
}

void MidiPlayer::addEventRecordProcessor (EventRecordProcessor* p)
{
    changeUnderLock (recordListLock, eventRecordProcessors, p, true);
}

void MidiPlayer::removeEventRecordProcessor (EventRecordProcessor* p)
{
    changeUnderLock (recordListLock, eventRecordProcessors, p, false);
}

void MidiPlayer::sendPlaybackChange (int timestamp)
{
    // The audio thread skips the call while a list changes.
    SimpleReadWriteLock::ScopedTryReadLock sl (recordListLock);

    if (!sl.holdsLock() && !recordListLock.writeAccessIsLockedByCurrentThread())
        return;

    for (auto& l : playbackListeners)
        if (auto* listener = l.get())
            listener->onPlayStateChange (timestamp, playState.load());
}

bool MidiPlayer::sendSequenceUpdate (int notificationType)
{
    // Answers false once the updater is gone, which is the case while the player is being
    // destroyed.
    return updater != nullptr && updater->sendUpdate (getCurrentSequence(), notificationType);
}

// Transport -------------------------------------------------------------------------------------

double MidiPlayer::getNormalisedPosition() const noexcept
{
    const auto p = currentPosition.load();
    // The running position may exceed 1 until the next block folds it: 1.25 reads as 0.25. The
    // stopped mark -1 reads as 0.
    return std::isnan (p) ? 0.0 : std::fmod (p, 1.0);
}

double MidiPlayer::getCurrentLoopStart() const
{
    auto s = getCurrentSequence();
    return s != nullptr ? s->getTimeSignature().loopStart : 0.0;
}

double MidiPlayer::getCurrentLoopEnd() const
{
    auto s = getCurrentSequence();
    return s != nullptr ? s->getTimeSignature().loopEnd : 1.0;
}

double MidiPlayer::getEffectivePlaybackSpeed() const noexcept
{
    const auto* host = getModuleHost();
    // The host's global ratio and the player's own speed multiply: 2 and 0.5 cancel out.
    return (host != nullptr ? host->getGlobalPlaybackRatio() : 1.0) * playbackSpeed.load();
}

void MidiPlayer::setPositionInTicks (double ticks)
{
    ticksSincePlaybackStart = ticks;
    syncPositionFromTicks();
}

void MidiPlayer::syncPositionFromTicks()
{
    bool busy = false;
    auto s = getCurrentSequenceForTransport (busy);

    // Without a sequence, or with the list busy, the old position simply stays.
    if (s == nullptr)
        return;

    VezuMidiSequence::PlaybackInfo info;

    if (!s->tryGetPlaybackInfo (info))
    {
        // An edit is inside for an instant: the audio thread does not wait for it.
        if (AudioThreadMark::isCurrentThreadAudio())
            return;

        info = s->getPlaybackInfo();
    }

    syncPositionFromTicks (*s, info);
}

double MidiPlayer::getLoopedPosition (const VezuMidiSequence::PlaybackInfo& info) const noexcept
{
    const auto length = info.lengthInTicks;
    const auto& sig = info.signature;

    if (playState.load() == PlayState::Stop || length <= 0.0)
        return 0.0;

    const auto loopLength = (sig.loopEnd - sig.loopStart) * length;

    // An empty loop must not reach the division below: fmod by 0 gives NaN, which would end up in
    // currentPosition.
    if (loopLength <= 0.0)
        return 0.0;

    // With 3840 ticks and a loop from 0.25 to 0.75 the loop is 1920 ticks long. 2400 ticks since
    // the start leave 480 in the second pass; plus the 960 before the loop that is tick 1440,
    // position 0.375.
    return (std::fmod (ticksSincePlaybackStart.load(), loopLength) + sig.loopStart * length) / length;
}

double MidiPlayer::getLoopedPositionFromTicks() const
{
    bool busy = false;
    auto s = getCurrentSequenceForTransport (busy);

    if (s == nullptr || playState.load() == PlayState::Stop)
        return 0.0;

    VezuMidiSequence::PlaybackInfo info;

    if (!s->tryGetPlaybackInfo (info))
        info = s->getPlaybackInfo();

    return getLoopedPosition (info);
}

void MidiPlayer::syncPositionFromTicks (VezuMidiSequence& s, const VezuMidiSequence::PlaybackInfo& info)
{
    const auto p = getLoopedPosition (info);
    // The player's position and that of the sequence are set together, so that the next search for
    // events starts from the same place the block computes with.
    currentPosition = p;
    s.setPlaybackPosition (p);
}

void MidiPlayer::notifyTransportChange()
{
    sendOtherChangeMessage (CustomChange, juce::sendNotificationAsync);
}

bool MidiPlayer::play (int timestamp)
{
    // Under the master clock gridReached does the starting. The exception is a running recording,
    // which this call turns into plain playback.
    if (syncToMasterClock && !isRecording())
        return false;

    return startPlayback (timestamp);
}

bool MidiPlayer::stop (int timestamp)
{
    if (syncToMasterClock)
    {
        // Under the clock this only takes back an armed recording. The player itself stops when
        // transportChanged reports the host's stop.
        recordOnNextClockStart = false;
        return false;
    }

    return stopPlayback (timestamp);
}

bool MidiPlayer::record (int timestamp)
{
    if (syncToMasterClock && playState.load() == PlayState::Stop)
    {
        // From standstill the recording is only armed and the first grid starts it. If the player
        // already runs, recording begins at once, as the line below does it.
        recordOnNextClockStart = true;
        return false;
    }

    return startRecording (timestamp);
}

bool MidiPlayer::startPlayback (int timestamp)
{
    notifyTransportChange();
    bool busy = false;
    auto s = getCurrentSequenceForTransport (busy);

    if (s == nullptr)
        return false;

    // Leaving a recording for playback changes only the state. The position and the ticks run on,
    // so the music does not jump back to the start.
    if (isRecording())
    {
        playState = PlayState::Play;
        sendPlaybackChange (timestamp);
        return true;
    }

    currentPosition = 0.0;
    s->resetPlayback();
    playState = PlayState::Play;
    // The sample in the block at which playback begins. preprocessBuffer shifts its events by it,
    // shortens the first block accordingly and then clears it.
    timeStampForNextCommand = timestamp;
    sendPlaybackChange (timestamp);
    ticksSincePlaybackStart = 0.0;
    return true;
}

bool MidiPlayer::stopPlayback (int timestamp)
{
    notifyTransportChange();

    bool busy = false;
    auto s = getCurrentSequenceForTransport (busy);
    return stopPlayback (timestamp, s.get(), busy);
}

bool MidiPlayer::stopPlayback (int timestamp, VezuMidiSequence* s, bool listBusy)
{
    // A list in the middle of its exchange still stops; the next start resets the sequence.
    if (s == nullptr && !listBusy)
        return false;

    // The sequence's own pedal-up is not reached any more after a stop, so each slot with a pedal
    // value other than 0 gets one here. Without it, notes would hang on the pedal.
    if (sustainDown)
    {
        for (int slot = 0; slot < 16; ++slot)
        {
            if (sustainValues[(size_t) slot].exchange (0) != 0)
            {
                VezuEvent off (VezuEvent::Type::Controller, 64, 0, (juce::uint8) slot);
                off.setTimeStamp (0);
                addVezuEventToBuffer (off);
            }
        }

        sustainDown = false;
    }

    if (s != nullptr)
        s->resetPlayback();

    playState = PlayState::Stop;
    timeStampForNextCommand = timestamp;
    // -1 marks the stopped transport, and preprocessBuffer returns early on it.
    currentPosition = -1.0;
    sendPlaybackChange (timestamp);
    return true;
}

bool MidiPlayer::startRecording (int timestamp)
{
    notifyTransportChange();
    bool busy = false;
    auto s = getCurrentSequenceForTransport (busy);

    // Nothing to record into: the player stays as it is. In Record without a sequence it could
    // not be stopped again, as stop refuses without one.
    if (s == nullptr)
        return false;

    // Only a start from standstill goes back to the beginning. Recording switched on during
    // playback joins at the current place.
    if (playState.load() == PlayState::Stop)
    {
        currentPosition = 0.0;
        ticksSincePlaybackStart = 0.0;
        s->resetPlayback();
    }

    playState = PlayState::Record;
    sendPlaybackChange (timestamp);
    timeStampForNextCommand = timestamp;
    // This must follow the change of playState: while the state is Stop, getLoopedPosition answers
    // 0 whatever the ticks say.
    syncPositionFromTicks();

    // True: a started recording reported as a failure would make a caller that checks it stop
    // or start again.
    return true;
}

void MidiPlayer::setSyncToMasterClock (bool shouldSync)
{
    // The listener is added or removed only on a real change, so repeated calls do not register it
    // twice.
    if (shouldSync != syncToMasterClock)
    {
        syncToMasterClock = shouldSync;

        if (auto* host = getModuleHost())
        {
            if (shouldSync)
                host->addPulseListener (this);
            else
                host->removePulseListener (this);
        }
    }

    // Runs even if the setting stays the same. It is stopPlayback and not stop, because stop under
    // the clock would merely disarm a recording.
    stopPlayback (0);
}

void MidiPlayer::tempoChanged (double bpm)
{
    const auto spq = TempoSyncer::getSamplesPerQuarter (bpm, getSampleRate());
    // At 120 bpm and 48000 Hz a quarter has 24000 samples, which makes 960 / 24000 = 0.04 ticks
    // per sample. Before the sample rate is known the result may be 0, and the position then
    // stands still.
    ticksPerSample = spq > 0.0 ? tpq / spq : 0.0;
}

void MidiPlayer::transportChanged (bool isPlaying, double)
{
    // Only the host's stop is handled here; its start arrives through gridReached.
    if (syncToMasterClock && !isPlaying)
        stopPlayback (0);
}

void MidiPlayer::transportJumped (double ppqPosition)
{
    // The host's position is in quarters. At speed 1, quarter 8 is tick 7680, and the sync below
    // folds it into the loop.
    ticksSincePlaybackStart = getEffectivePlaybackSpeed() * ppqPosition * tpq;
    syncPositionFromTicks();
}

void MidiPlayer::gridReached (int gridIndex, int timestampInBlock, bool firstGridInPlayback)
{
    if (!syncToMasterClock || !firstGridInPlayback)
        return;

    if (playState.load() == PlayState::Stop)
    {
        // An armed recording stays armed until stop, an all-notes-off or the sequence's end
        // clears it: a host that stops and starts again records again.
        if (recordOnNextClockStart.load())
            startRecording (timestampInBlock);
        else
            startPlayback (timestampInBlock);
    }

    if (gridIndex != 0)
    {
        // The grid's note value from the clock's tempo-sync table (a quarter past the table). Its
        // whole samples per grid over the samples per quarter would be short by the rounding, a
        // shortfall every later grid tick multiplies.
        auto* host = getModuleHost();
        const auto quarters = host != nullptr ? host->getMasterClock().getGridQuarters() : 1.0;
        // For a start in the middle of the song. Grid 8 of sixteenths at speed 1 gives 0.25 * 8 *
        // 960 = 1920 ticks. It has to come after the start above, which sets the ticks to 0.
        ticksSincePlaybackStart = quarters * gridIndex * tpq * playbackSpeed.load();
    }

    syncPositionFromTicks();
}

// Block pass ------------------------------------------------------------------------------------

void MidiPlayer::preprocessBuffer (VezuEventList& buffer, int numSamples)
{
    // NaN compares unequal to everything and would slip through the test for -1 below, so it is
    // turned into the stopped mark first.
    if (std::isnan (currentPosition.load()))
        currentPosition = -1.0;

    if (currentSequenceIndex.load() == -1 || currentPosition.load() == -1.0)
        return;

    // The list's writers hold the lock only to exchange; a block that meets one plays nothing.
    // It is not held through the block: the calls below read the list again, and a writer
    // waiting for this reader would never get it.
    VezuMidiSequence::Ptr s;

    {
        SimpleReadWriteLock::ScopedTryReadLock listLock (sequenceListLock);

        if (!listLock.holdsLock())
            return;

        s = sequences[currentSequenceIndex.load()];
    }

    // One attempt at the sequence: an edit in the middle of its exchange means a silent block.
    VezuMidiSequence::PlaybackInfo info;

    if (s != nullptr && !s->tryGetPlaybackInfo (info))
        return;

    const auto& sig = info.signature;
    // Kept for recordEvent, which needs a length even when it meets an edit of the sequence.
    playbackQuarters = info.lengthInQuarters;

    if (currentPosition.load() > sig.loopEnd)
    {
        // Past the end without a loop the player stops by itself, or, under the clock, only
        // disarms. A recording carries on in either case, and the range test further down brings
        // its position back into the loop.
        if (!loopEnabled && !isRecording())
        {
            if (syncToMasterClock)
                recordOnNextClockStart = false;
            else
            {
                notifyTransportChange();
                stopPlayback (0, s.get(), false);
            }

            return;
        }

        if (isRecording() && notePairCount > 0)
            requestFlush (s != nullptr ? info.lengthInQuarters * sig.loopEnd * tpq - 1.0 : -1.0);
    }

    if (s == nullptr)
        return;

    // A position set while the player is stopped leaves 0 in currentPosition, which passes the
    // early test. Putting -1 back lets the following blocks return there.
    if (playState.load() == PlayState::Stop)
    {
        s->resetPlayback();
        timeStampForNextCommand = 0;
        currentPosition = -1.0;
        return;
    }

    s->setCurrentTrackIndex (currentTrackIndex);

    // The position grew past the loop end in the last block, or the loop was moved. The ticks are
    // folded into the loop anew: with a loop up to 1, 4000 ticks in a sequence of 3840 become tick
    // 160.
    if (currentPosition.load() < sig.loopStart || currentPosition.load() > sig.loopEnd)
        syncPositionFromTicks (*s, info);

    const auto speed = getEffectivePlaybackSpeed();
    // Only the part of the block after the start counts. With 512 samples, a start at 128 and 0.04
    // ticks per sample this is 384 * 0.04 = 15.36 ticks.
    const auto ticksThisBlock = getTicksPerSampleAtSpeed() * (numSamples - timeStampForNextCommand);
    const auto length = info.lengthInTicks;

    // An empty sequence has nothing to play, and the division below needs a length.
    if (length == 0.0)
        return;

    const auto from = getNormalisedPosition() * length;
    const auto delta = ticksThisBlock / length;
    auto to = from + ticksThisBlock;

    if (!loopEnabled)
        to = juce::jmin (to, length);

    // A start offset beyond the block's end would make the span negative; the range is then empty
    // instead.
    to = juce::jmax (to, from);

    const auto samplesPerQuarter = TempoSyncer::getSamplesPerQuarter (getHostBpm(), getSampleRate());
    const auto loopTicks = (sig.loopEnd - sig.loopStart) * length;
    const int channel = currentTrackIndex.load() + 1;

    auto offsetOf = [&] (double time)
    {
        // An event before the block's start belongs to the next pass of the loop. With a loop of
        // 3840 ticks and a block from 3800, an event at 10 lies -3790 + 3840 = 50 ticks ahead.
        auto offset = time - from;
        return offset < 0.0 ? offset + loopTicks : offset;
    };

    std::array<const void*, 16> seen{};
    size_t numSeen = 0;
    auto* host = getModuleHost();
    auto* learn = routeControllersToMidiLearn.load() && host != nullptr ? host->getMidiAutomationHandler() : nullptr;

    // The events handed out point into the tracks: held through the loop so that no edit frees
    // them meanwhile. A writer in the middle of an exchange means nothing plays this block.
    SimpleReadWriteLock::ScopedTryReadLock trackLock (s->getLock());
    const bool mayRead =
        trackLock.holdsLock() || !s->getLock().isEnabled() || s->getLock().writeAccessIsLockedByCurrentThread();

    while (auto* e = mayRead ? s->getNextEvent ({ from, to }) : nullptr)
    {
        // A loop shorter than the block can bring the same event round again. The first repetition
        // ends the block's events, as otherwise the search could go on and on. The array remembers
        // the first 16 events, without allocating.
        if (std::find (seen.begin(), seen.begin() + (std::ptrdiff_t) numSeen, e) !=
            seen.begin() + (std::ptrdiff_t) numSeen)
            break;

        if (numSeen < seen.size())
            seen[numSeen++] = e;

        const auto offsetTicks = offsetOf (e->message.getTimeStamp());
        VezuEvent v (e->message);
        v.setChannel (channel);
        v.setArtificial();
        // Ticks become samples here. With 24000 samples per quarter and speed 2, an event 50 ticks
        // ahead lies 24000 * 50 / 2 / 960 = 625 samples after the start offset.
        v.setTimeStamp (VezuEvent::clampedTimeStamp (timeStampForNextCommand +
                                                     std::floor (samplesPerQuarter * offsetTicks / speed / tpq)));

        if (v.isController())
        {
            if (v.getControllerNumber() == 64)
            {
                // Noted before the event is sent, so that stopPlayback knows which pedals to lift.
                sustainValues[(size_t) (channel % 16)] = (juce::uint8) v.getValue();
                sustainDown = std::any_of (sustainValues.begin(), sustainValues.end(),
                                           [] (const auto& x) { return x.load() != 0; });
            }

            // A controller that the learn handler takes does not go into the buffer as well.
            if (learn == nullptr || !learn->handleControllerMessage (v))
                buffer.addEvent (v);
        }
        else if (v.isPitchBend())
        {
            buffer.addEvent (v);
        }
        else if (v.isNoteOn() && !isBypassed() && host != nullptr)
        {
            // The id must be there before the note-off is built, which copies it. Notes are left
            // out while the player is bypassed; controllers and pitch bends still go through.
            host->getEventIdHandler().assignArtificialId (v);
            buffer.addEvent (v);

            if (juce::MidiMessage off; s->getNoteOffForCurrentEvent (off))
            {
                VezuEvent noteOff (off);
                noteOff.setChannel (channel);
                noteOff.setArtificial();
                noteOff.setEventId (v.getEventId());

                // On the note-on's time base: otherwise a changed speed plays notes the wrong
                // length, and after a mid-block start the note-off can come before its note-on.
                const auto delay = timeStampForNextCommand +
                                   std::floor (samplesPerQuarter * offsetOf (off.getTimeStamp()) / speed / tpq);
                noteOff.setTimeStamp (VezuEvent::clampedTimeStamp (delay));

                // A note-off within this block goes straight into the buffer. A later one is
                // handed on with a timestamp beyond the block: in a block of 512, a delay of 700
                // takes that way.
                if (delay < numSamples)
                    buffer.addEvent (noteOff);
                else
                    addVezuEventToBuffer (noteOff);
            }
        }
    }

    trackLock.release();
    timeStampForNextCommand = 0;
    // Both forms of the position advance by the same span. The fraction is not folded here, so
    // that the next block can see that the loop end has been passed.
    currentPosition = currentPosition.load() + delta;
    ticksSincePlaybackStart = ticksSincePlaybackStart.load() + ticksThisBlock;

    // While recording, each block that gets this far asks for a flush, with -1 so that notes still
    // held are not cut off.
    if (isRecording())
        requestFlush (-1.0);
}

// Recording -------------------------------------------------------------------------------------

void MidiPlayer::requestFlush (double ticks)
{
    if (overdubUpdater != nullptr)
        overdubUpdater->requestFlush (ticks);
}

void MidiPlayer::processEvent (VezuEvent& e)
{
    if (isBypassed())
        return;

    if (e.isAllNotesOff())
    {
        // Under the clock an all-notes-off takes back an armed recording but leaves the transport
        // to the host.
        if (syncToMasterClock)
            recordOnNextClockStart = false;
        else
            stopPlayback (e.getTimeStamp());

        return;
    }

    // The player marks the events it plays as artificial. Leaving those out keeps an overdub from
    // recording the playback a second time.
    if (!isRecording() || e.isArtificial() || e.isIgnored())
        return;

    recordEvent (e);
}

void MidiPlayer::recordEvent (const VezuEvent& e)
{
    SimpleReadWriteLock::ScopedTryReadLock listLock (sequenceListLock);

    // An event that meets a change of the list is not recorded, because the audio thread does not
    // wait here.
    if (!listLock.holdsLock())
        return;

    auto* s = sequences[currentSequenceIndex.load()].get();

    if (s == nullptr)
        return;

    // A writer in its exchange: the length the last block played with.
    VezuMidiSequence::PlaybackInfo info;
    const auto quarters = s->tryGetPlaybackInfo (info) ? info.lengthInQuarters : playbackQuarters.load();
    const auto position = getNormalisedPosition() * quarters * tpq;
    const auto samplesPerQuarter = TempoSyncer::getSamplesPerQuarter (getHostBpm(), getSampleRate());

    auto copy = e;
    copy.setChannel (currentTrackIndex.load() + 1);
    // From here on the copy's timestamp is in ticks of the sequence and no longer in samples. At
    // 24000 samples per quarter, sample 240 adds 240 * 960 / 24000 = 9.6 ticks to the block's
    // position. The pairs and flushOverdub rely on this unit.
    copy.setTimeStamp (VezuEvent::clampedTimeStamp ((double) e.getTimeStamp() * tpq / samplesPerQuarter + position));

    {
        // The processors come before the storing, and storeRecordedEvent tests the ignored flag
        // after them.
        SimpleReadWriteLock::ScopedTryReadLock sl (recordListLock);

        if (sl.holdsLock())
            for (auto& p : eventRecordProcessors)
                if (auto* rp = p.get())
                    rp->onRecordedEvent (copy);
    }

    // Never waits: while a flush holds the stacks, events wait in the audio thread's backlog.
    const juce::SpinLock::ScopedTryLockType sl (notePairLock);

    if (!sl.isLocked())
    {
        // The backlog has a fixed size, as the audio thread must not allocate. Once it is full,
        // further events are left out.
        if (backlogCount < (int) backlog.size())
            backlog[(size_t) backlogCount++] = copy;

        return;
    }

    // Waiting events go in first. A note-off stored ahead of its own note-on would find no pair to
    // close.
    for (int i = 0; i < backlogCount; ++i)
        storeRecordedEvent (backlog[(size_t) i]);

    backlogCount = 0;
    storeRecordedEvent (copy);
}

void MidiPlayer::storeRecordedEvent (VezuEvent copy)
{
    if (copy.isNoteOn())
    {
        if (copy.isIgnored())
            return;

        // The same note-on arriving again while its pair is open does not start a second pair.
        for (int i = 0; i < notePairCount; ++i)
            if (notePairs[(size_t) i].on == copy && notePairs[(size_t) i].off.isEmpty())
                return;

        notePairs[(size_t) notePairCount] = { copy, {} };
        // The count stops at maxRecordedEvents - 1. From then on a new note-on lands in the slot
        // at that index, which the loops over the pairs do not visit, so the stored pairs stay
        // intact.
        notePairCount = juce::jmin (notePairCount + 1, maxRecordedEvents - 1);
    }
    else if (copy.isNoteOff())
    {
        // A note-off closes its pair even if it was marked ignored; otherwise the recorded note
        // would stay open.
        copy.setIgnored (false);

        for (int i = 0; i < notePairCount; ++i)
        {
            auto& pair = notePairs[(size_t) i];

            // The event id finds the right note-on when the same key was played several times. A
            // pair that already has its note-off is passed over.
            if (pair.on.getEventId() == copy.getEventId() && pair.off.isEmpty())
            {
                pair.off = copy;
                break;
            }
        }
    }
    else if (!copy.isIgnored())
    {
        heldEvents.insert (copy);
    }
}

void MidiPlayer::flushOverdub (double ticks)
{
    auto s = getCurrentSequence();

    if (s == nullptr)
        return;

    // Built outside the lock the audio thread writes under.
    auto list = s->getEventList (44100.0, 120.0, VezuMidiSequence::Ticks);
    // Room for both events of each pair is reserved ahead, which keeps allocation out of the
    // locked part as far as it reaches. The audio thread cannot store events during that time.
    list.ensureStorageAllocated (list.size() + 2 * maxRecordedEvents);
    bool changed = false;

    {
        const juce::SpinLock::ScopedLockType sl (notePairLock);

        // Leaving here without an edit also avoids empty steps in the undo history.
        if (notePairCount == 0 && heldEvents.size() == 0)
            return;

        for (const auto& e : heldEvents)
            list.add (e);

        changed = heldEvents.size() > 0;
        heldEvents.clearQuick();

        for (int i = 0; i < notePairCount; ++i)
        {
            auto& pair = notePairs[(size_t) i];

            if (ticks != -1.0 && pair.off.isEmpty())
            {
                // With an end at tick 3839, a note begun at 3600 has lasted 239 ticks and is
                // closed there. One begun at 3700 has lasted only 139: it counts as early for the
                // next pass, so it moves to tick 0 and stays open.
                if (ticks - pair.on.getTimeStamp() >= 192.0)
                {
                    VezuEvent off (VezuEvent::Type::NoteOff, (juce::uint8) pair.on.getNoteNumber(), 0,
                                   (juce::uint8) pair.on.getChannel());
                    off.setTransposeAmount (pair.on.getTransposeAmount());
                    off.setEventId (pair.on.getEventId());
                    off.setTimeStamp (VezuEvent::clampedTimeStamp (ticks));
                    pair.off = off;
                }
                else
                {
                    pair.on.setTimeStamp (0);
                }
            }

            // Only complete pairs reach the sequence. A note still held waits in its pair for a
            // later flush.
            if (!pair.off.isEmpty())
            {
                list.add (pair.on);
                list.add (pair.off);
                changed = true;
            }
        }

        // The last pair fills the gap, and the index then stays, because the pair moved in has not
        // been looked at yet. With A and C finished and B open, C replaces A, then B replaces C,
        // and B alone remains.
        for (int i = 0; i < notePairCount;)
        {
            if (!notePairs[(size_t) i].off.isEmpty())
            {
                notePairs[(size_t) i] = notePairs[(size_t) (notePairCount - 1)];
                notePairs[(size_t) (notePairCount - 1)] = {};
                notePairCount = juce::jmax (0, notePairCount - 1);
            }
            else
            {
                ++i;
            }
        }
    }

    // Runs after the spin lock is released: the edit rewrites the whole sequence, far too much
    // work to shut the audio thread out of the pairs for.
    if (changed)
        applyEventEdit (list, VezuMidiSequence::Ticks, -1);
}

// Edits -----------------------------------------------------------------------------------------

void MidiPlayer::writeEventsToSequence (VezuMidiSequence::Ptr s, const juce::Array<VezuEvent>& events, double bpm,
                                        double sampleRate, TimestampFormat format)
{
    if (s != nullptr)
        s->loadFromEventList (events, bpm, sampleRate, format);
}

void MidiPlayer::applyEventEdit (const juce::Array<VezuEvent>& events, TimestampFormat format, int sequenceIndex)
{
    // The action reads the old events in its constructor, so it has to be built before anything is
    // written.
    auto action = std::make_unique<EditAction> (*this, events, getSampleRate(), getHostBpm(), format, sequenceIndex);

    // The undo manager takes ownership of the action, hence the release. Without a manager the
    // edit is made directly and the action deleted, so it cannot be undone.
    if (activeUndoManager != nullptr)
        activeUndoManager->perform (action.release());
    else
        action->perform();
}

void MidiPlayer::applyTimeSignature (const VezuMidiSequence::TimeSignature& sig)
{
    if (auto s = getCurrentSequence())
    {
        s->setLengthFromTimeSignature (sig);
        syncPositionFromTicks();
        // 1 delivers the update at once, unlike the 3 used by event edits, which leaves it to the
        // timer.
        sendSequenceUpdate (1);
    }
}

void MidiPlayer::clearCurrentSequence()
{
    {
        const juce::SpinLock::ScopedLockType sl (notePairLock);
        // The waiting pairs go before the events do, as the next flush would otherwise write those
        // notes into the emptied sequence.
        notePairCount = 0;
    }

    // An edit with an empty list, so clearing can be undone like any other change when an undo
    // manager is active.
    applyEventEdit ({}, VezuMidiSequence::OwnFormat, -1);
}

void MidiPlayer::setExternalUndoManager (juce::UndoManager* m)
{
    ownUndoManager = nullptr;
    activeUndoManager = m;
}

void MidiPlayer::clearExternalUndoManager()
{
    // A missing own manager is the sign that an external one was set. If the own one still exists,
    // there is nothing external to let go of.
    if (ownUndoManager == nullptr)
        activeUndoManager = nullptr;
}

bool MidiPlayer::revertCurrentSequenceToFile()
{
    auto s = getCurrentSequence();
    auto* controller = getMainController();

    if (s == nullptr || controller == nullptr)
        return false;

    PoolEntryReference ref;

    {
        SimpleReadWriteLock::ScopedReadLock sl (sequenceListLock);
        ref = poolReferences[currentSequenceIndex.load()];
    }

    // A sequence that did not come from a file has an empty reference, and there is nothing to go
    // back to.
    if (!ref.isValid())
        return false;

    auto* pool = getMidiFilePoolFor (getFileHandlerFor (controller, ref.getReferenceString()));

    if (pool == nullptr)
        return false;

    auto handle = pool->loadEntryFromReference (ref, LoadWeak);
    auto* data = handle.getData();
    bool ok = false;

    if (data != nullptr && data->getFile() != nullptr && data->getFile()->getNumTracks() > 0)
    {
        VezuMidiSequence::Ptr fromFile (new VezuMidiSequence());
        // The temporary sequence takes over the timestamp format, so the events it gives out are
        // in the units of the sequence they replace.
        fromFile->setTimestampFormat (s->getTimestampFormat());
        fromFile->loadFrom (*data->getFile());
        // Reverting is an ordinary edit of the current sequence and can be undone. Rate and tempo
        // are the ones applyEventEdit passes on, so the times convert back unchanged.
        applyEventEdit (fromFile->getEventList (getSampleRate(), getHostBpm(), VezuMidiSequence::OwnFormat),
                        fromFile->getTimestampFormat(), -1);
        ok = true;
    }

    handle.releaseIfUnused();
    return ok;
}

// Saving ----------------------------------------------------------------------------------------

namespace
{
/** Written next to the target and moved over it only when every byte went out. */
bool writeFileSafely (const juce::MidiFile& file, const juce::File& target)
{
    if (!target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temp (target);

    {
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (!out.openedOk() || !file.writeTo (out, 1))
            return false;

        // Flushed before the status is read: data still in the buffer could fail later, on a full
        // disk for instance, and the check would miss it.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // The block above has closed the stream by now. Some platforms refuse to move a file that is
    // still open.
    return temp.overwriteTargetFileWithTemporary();
}
} // namespace

bool MidiPlayer::saveTrackToMidiFile (const juce::String& reference, int trackIndex)
{
    auto s = getCurrentSequence();
    auto* controller = getMainController();

    if (s == nullptr || controller == nullptr || trackIndex < 0)
        return false;

    // trackIndex is the place in the file, not the track to save. What gets written is the
    // player's current track, so track 1 of a sequence can become track 4 of the file.
    const int index = currentTrackIndex.load() != -1 ? currentTrackIndex.load() : s->getCurrentTrackIndex();

    if (!juce::isPositiveAndBelow (index, s->getNumTracks()))
        return false;

    const auto sig = s->getTimeSignature();
    auto track = s->getTrackCopy (index);

    int power = 0;
    // The meta event stores the denominator as a power of two. 4 gives power 2 and is kept, while
    // a value such as 6 is raised to 8.
    while ((1 << power) < (int) sig.denominator)
        ++power;

    const auto timeSig = juce::MidiMessage::timeSignatureMetaEvent ((int) sig.nominator, 1 << power);
    const auto endTicks = s->getLengthInTicks();

    track.addEvent (timeSig, 0.0);
    track.addEvent (juce::MidiMessage::endOfTrack(), endTicks);
    // The added events shift the order, so the links from note-ons to note-offs are set up again.
    track.updateMatchedPairs();

    auto* handler = getFileHandlerFor (controller, reference);
    auto* pool = getMidiFilePoolFor (handler);

    const PoolEntryReference ref (handler != nullptr ? handler->getReferenceResolver() : nullptr, reference,
                                  FileHandlerBase::MidiFiles);
    const auto target = ref.getFile();

    // Reached when the reference does not resolve to a file, for instance without a handler.
    if (target == juce::File())
        return false;

    bool ok = false;

    if (target.existsAsFile())
    {
        juce::MidiFile existing;

        {
            juce::FileInputStream input (target);

            // Read through the checked reader: a damaged file is left as it is.
            if (!input.openedOk() || !MidiFileReading::read (input, existing))
                return false;
        }

        // The saved track is in 960 ticks per quarter; the kept tracks are brought to it. A
        // default time-code header instead would mix two time bases and be read as frames.
        juce::MidiFile updated;
        updated.setTicksPerQuarterNote (VezuMidiSequence::ticksPerQuarter);
        const auto format = existing.getTimeFormat();
        // A file with 480 ticks per quarter gives factor 2, so its event at tick 240 moves to 480
        // and still falls on the same eighth.
        const double factor = format > 0 ? (double) VezuMidiSequence::ticksPerQuarter / format : 1.0;

        // If the file has two tracks and trackIndex is 4, tracks 0 and 1 are kept, 2 and 3 become
        // fillers and 4 is the saved one. The fillers put the track at the index asked for.
        for (int t = 0; t < juce::jmax (existing.getNumTracks(), trackIndex + 1); ++t)
        {
            if (t == trackIndex)
            {
                updated.addTrack (track);
            }
            else if (t < existing.getNumTracks())
            {
                juce::MidiMessageSequence kept (*existing.getTrack (t));

                for (auto* e : kept)
                    e->message.setTimeStamp (e->message.getTimeStamp() * factor);

                updated.addTrack (kept);
            }
            else
            {
                juce::MidiMessageSequence filler;
                filler.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 0.0);
                filler.addEvent (timeSig, 0.0);
                filler.addEvent (juce::MidiMessage::endOfTrack(), endTicks);
                updated.addTrack (filler);
            }
        }

        ok = writeFileSafely (updated, target);

        // Other entries of the folder may hold the old file: the whole folder is read again.
        if (ok && pool != nullptr)
        {
            pool->clearData();
            pool->loadAllFromSubDirectory();
        }
    }
    else
    {
        juce::MidiFile created;
        created.setTicksPerQuarterNote (VezuMidiSequence::ticksPerQuarter);

        // Fillers carry the sequence's tempo, so the file reads back at it.
        const auto microseconds = (int) std::round (60000000.0 / (sig.bpm > 0.0 ? sig.bpm : 120.0));

        // A track saved at index 2 of a new file gets two fillers before it; at index 0 there are
        // none, and the file holds only the track.
        for (int t = 0; t < trackIndex; ++t)
        {
            juce::MidiMessageSequence filler;
            filler.addEvent (juce::MidiMessage::tempoMetaEvent (microseconds), 0.0);
            created.addTrack (filler);
        }

        created.addTrack (track);
        ok = writeFileSafely (created, target);
    }

    if (ok && pool != nullptr)
        pool->loadEntryFromReference (ref, ReloadStrong);

    // Only a write that succeeded says so: a failed one must not read as saved.
    if (ok)
        hostOf (controller)->writeToConsole ("Written MIDI content to " + target.getFullPathName());

    return ok;
}

// Views -----------------------------------------------------------------------------------------

MidiPlayerBaseType::MidiPlayerBaseType (MidiPlayer* p) : player (p)
{
    // The listener list keeps only a weak reference to this view, and the view keeps one to the
    // player, so either can go first.
    if (p != nullptr)
        p->addSequenceListener (this);
}

MidiPlayerBaseType::~MidiPlayerBaseType()
{
    // By now the derived part of the object is already destroyed. A derived class whose callbacks
    // use its own members can call stopListening in its own destructor; this second call then
    // finds nothing to remove.
    stopListening();
}

void MidiPlayerBaseType::stopListening()
{
    if (auto* p = player.get())
        p->removeSequenceListener (this);
}

// Registration ----------------------------------------------------------------------------------

void registerMidiPlayerType()
{
    ProcessorCreators::add (MidiPlayer::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            {
                                auto* p = new MidiPlayer (a.mainController, a.id);
                                // The owner arrives as a general processor type. If it is not a
                                // synth, the player is created with a null owner synth.
                                p->setOwnerSynth (dynamic_cast<ModulatorSynth*> (a.owner));
                                return p;
                            });
}

} // namespace vezu
