#include "processors/midi/MidiProcessorChain.h"

#include "control/CompilableScript.h"

#include "control/ModuleHost.h"
#include "control/ScopedModuleListLock.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/synth/ModulatorSynth.h"

namespace vezu
{

namespace
{
/** Moves every event at or past the block end one sample earlier. */
void pullLateEventsIntoBlock (VezuEventList& buffer, int numSamples)
{
    VezuEventList::Iterator it (buffer);

    while (auto* e = it.getNextEventPointer())
        if (e->getTimeStamp() >= numSamples)
            e->setTimeStamp (e->getTimeStamp() - 1);
}

void sortEvents (VezuEventList& list)
{
    if (list.getNumUsed() == 2)
    {
        // Two events with equal timestamps keep their order.
        VezuEventList::Iterator it (list);
        auto* a = it.getNextEventPointer();
        auto* b = it.getNextEventPointer();

        if (b->getTimeStamp() < a->getTimeStamp())
            a->swapWith (*b);

        return;
    }

    list.sortTimeStamps();
}
} // namespace

MidiProcessorChain::MidiProcessorChain (ModuleHost* mc, const juce::String& id, Processor* parent)
    : ChainModule (
          handler, [parent] { return std::make_unique<MidiProcessorFactoryType> (parent); }, mc, id),
      parentProcessor (parent)
{
    setOwnerSynth (dynamic_cast<ModulatorSynth*> (parent));
    setEditorState (Processor::Visible, false);

    if (parent != nullptr)
        setParentProcessor (parent);
}

MidiProcessorChain::~MidiProcessorChain()
{
    handler.clearAsync (this);

    // Whatever clearAsync could not hand over is still ours.
    for (auto* p : processors)
        delete p;

    processors.clear();
    delete attachedNotes.exchange (nullptr);
}

void MidiProcessorChain::prepareToPlay (double sampleRate, int blockSize)
{
    Processor::prepareToPlay (sampleRate, blockSize);

    for (auto* p : processors)
        p->prepareToPlay (sampleRate, blockSize);
}

// Audio thread ---------------------------------------------------------------------------------

void MidiProcessorChain::processEvent (VezuEvent& e)
{
    if (isBypassed())
    {
        if (e.isTimerEvent())
            e.setIgnored (true);

        return;
    }

    for (int i = 0; i < processors.size(); ++i)
    {
        auto* p = processors.getUnchecked (i);

        if (p->isBypassed())
        {
            if (e.isTimerEvent() && e.getChannel() == p->getIndex())
                e.setIgnored (true);
        }
        else if (!e.isIgnored())
        {
            p->processEvent (e);
        }
    }
}

void MidiProcessorChain::releaseAttachedNotes (VezuEventList& buffer, AttachedNoteTable& table)
{
    VezuEventList::Iterator it (buffer);

    while (auto* e = it.getNextEventPointer())
    {
        if (!e->isNoteOff() || e->isIgnored())
            continue;

        for (int i = 0; i < table.numUsed; ++i)
        {
            auto& entry = table.entries[(size_t) i];

            if (entry[AttachedNoteTable::numAttached] != e->getEventId())
                continue;

            // Copy first: adding to the buffer may move the event e points at.
            const auto noteOff = *e;

            for (int a = 0; a < AttachedNoteTable::numAttached && entry[(size_t) a] != 0; ++a)
            {
                auto copy = noteOff;
                copy.setEventId (entry[(size_t) a]);
                copy.setArtificial();
                buffer.addEvent (copy);
            }

            entry = table.entries[(size_t) (table.numUsed - 1)];
            table.entries[(size_t) (table.numUsed - 1)].fill (0);
            --table.numUsed;
            break;
        }
    }
}

bool MidiProcessorChain::cancelWaitingNoteOn (const VezuEvent& noteOff)
{
    VezuEventList::Iterator it (futureEvents);

    while (auto* f = it.getNextEventPointer (true))
    {
        if (f->isNoteOn() && f->getEventId() == noteOff.getEventId() && f->getTimeStamp() > noteOff.getTimeStamp())
        {
            f->setIgnored (true);
            return true;
        }
    }

    return false;
}

void MidiProcessorChain::cancelNoteOnsWaitingFor (VezuEventList& buffer)
{
    VezuEventList::Iterator it (buffer);

    while (auto* e = it.getNextEventPointer (true))
        if (e->isNoteOff() && cancelWaitingNoteOn (*e))
            e->setIgnored (true);
}

void MidiProcessorChain::processEventBuffer (VezuEventList& buffer, int numSamples)
{
    // Events that other threads queued (a script's note from a timer or the interface) reach
    // the future events here, on the audio thread: written there directly they would race
    // with this block.
    for (auto* p : processors)
        p->addEventsQueuedElsewhere();

    // Read once: the switch exchanges the table only while no block runs (audio lock).
    if (auto* table = attachedNotes.load (std::memory_order_acquire); table != nullptr && table->numUsed > 0)
        releaseAttachedNotes (buffer, *table);

    for (auto& w : wholeBufferProcessors)
    {
        if (auto* p = w.get())
        {
            p->preprocessBuffer (buffer, numSamples);
            pullLateEventsIntoBlock (buffer, numSamples);
        }
    }

    if (buffer.isEmpty() && futureEvents.isEmpty())
        return;

    if (fixNoteOnAfterNoteOff.load() && !futureEvents.isEmpty())
        cancelNoteOnsWaitingFor (buffer);

    {
        VezuEventList::Iterator it (buffer);

        while (auto* e = it.getNextEventPointer (true))
            processEvent (*e);
    }

    sortEvents (buffer);
    sortEvents (futureEvents);

    futureEvents.moveEventsBelow (buffer, numSamples);
    buffer.moveEventsAbove (futureEvents, numSamples);
    futureEvents.subtractFromTimeStamps (numSamples);
}

void MidiProcessorChain::addFutureEvent (const VezuEvent& e)
{
    if (fixNoteOnAfterNoteOff.load() && e.isNoteOff() && cancelWaitingNoteOn (e))
        return;

    futureEvents.addEvent (e);
}

bool MidiProcessorChain::setFutureEventTimestamp (juce::uint16 eventId, int timestamp)
{
    VezuEventList::Iterator it (futureEvents);

    while (auto* e = it.getNextEventPointer())
    {
        if (e->getEventId() == eventId)
        {
            e->setTimeStamp (timestamp);
            return true;
        }
    }

    return false;
}

bool MidiProcessorChain::attachNote (juce::uint16 mainEventId, juce::uint16 attachedEventId)
{
    auto* table = attachedNotes.load (std::memory_order_acquire);

    // 0 marks a free slot: it can be stored nowhere.
    if (table == nullptr || attachedEventId == 0)
        return false;

    for (int i = 0; i < table->numUsed; ++i)
    {
        auto& entry = table->entries[(size_t) i];

        if (entry[AttachedNoteTable::numAttached] != mainEventId)
            continue;

        for (int a = 0; a < AttachedNoteTable::numAttached; ++a)
        {
            if (entry[(size_t) a] == 0)
            {
                entry[(size_t) a] = attachedEventId;
                return true;
            }
        }

        return false;
    }

    // All 256 entries count. Counting only up to 255 and writing the next note into the last
    // entry again and again would leave that entry out of the release walk: its notes would
    // never get their note-off, and each new one would drop the one before.
    if (table->numUsed >= AttachedNoteTable::numEntries)
        return false;

    auto& entry = table->entries[(size_t) table->numUsed++];
    entry[AttachedNoteTable::numAttached] = mainEventId;
    entry[0] = attachedEventId;
    return true;
}

int MidiProcessorChain::getNumAttachedEntries() const noexcept
{
    auto* table = attachedNotes.load();
    return table != nullptr ? table->numUsed : 0;
}

// Other threads --------------------------------------------------------------------------------

void MidiProcessorChain::setFixNoteOnAfterNoteOff (bool shouldFix)
{
    std::unique_ptr<AttachedNoteTable> replacement;

    if (shouldFix && attachedNotes.load() == nullptr)
        replacement = std::make_unique<AttachedNoteTable>();
    else if (shouldFix)
    {
        fixNoteOnAfterNoteOff.store (true);
        return;
    }

    std::unique_ptr<AttachedNoteTable> old;

    {
        LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

        fixNoteOnAfterNoteOff.store (shouldFix);
        old.reset (attachedNotes.exchange (replacement.release(), std::memory_order_acq_rel));

        if (audioLock.wasRefused())
        {
            // A block may still read the old table: keep it until the next switch.
            std::swap (old, retiredTable);
        }
    }

    // Freed here, after the lock: the audio thread can no longer reach it.
    old.reset();
}

// Handler --------------------------------------------------------------------------------------

MidiProcessorChain::MidiProcessorChainHandler::~MidiProcessorChainHandler() = default;

void MidiProcessorChain::MidiProcessorChainHandler::add (Processor* newProcessor, Processor* sibling)
{
    auto* mp = dynamic_cast<MidiProcessor*> (newProcessor);

    if (mp == nullptr)
    {
        jassertfalse;
        delete newProcessor;
        return;
    }

    const int index = sibling != nullptr ? chain.processors.indexOf (dynamic_cast<MidiProcessor*> (sibling)) : -1;

    if (chain.getSampleRate() > 0.0)
        mp->prepareToPlay (chain.getSampleRate(), chain.getLargestBlockSize());

    mp->setParentProcessor (&chain);

    // Processors made without the catalogue's owner still act on the chain's synth.
    if (mp->getOwnerSynth() == nullptr)
        mp->setOwnerSynth (chain.getOwnerSynth());

    {
        auto* mc = chain.getModuleHost();
        ScopedModuleListLock listLock (mc, chain.isAudioActive());

        // Without the locks the list the audio thread reads stays as it is (the guard reported it).
        if (listLock.mustStop())
        {
            delete mp;
            return;
        }

        mp->setAudioActiveRecursive (chain.isAudioActive());
        chain.processors.insert (index, mp);

        if (mp->isProcessingWholeBuffer())
            chain.addWholeBufferProcessor (mp);
    }

    // A tree restore compiles every script once when it ends; before that the script is not
    // restored yet.
    if (auto* script = dynamic_cast<CompilableScript*> (mp);
        script != nullptr && !chain.getModuleHost()->isRestoringModules())
        script->compileScriptAgain();

    notifyListeners (ProcessorAdded, mp);
}

void MidiProcessorChain::addWholeBufferProcessor (MidiProcessor* p)
{
    int k = processors.indexOf (p);

    for (int i = k - 1; i >= 0; --i)
    {
        if (processors.getUnchecked (i)->isProcessingWholeBuffer())
            continue;

        processors.swap (i, k);
        k = i;
    }

    for (auto& w : wholeBufferProcessors)
        if (w.get() == p)
            return;

    wholeBufferProcessors.add (p);
}

void MidiProcessorChain::MidiProcessorChainHandler::remove (Processor* p, bool deleteProcessor)
{
    notifyListeners (ProcessorDeleted, p);

    auto* mp = dynamic_cast<MidiProcessor*> (p);

    if (mp == nullptr || !chain.processors.contains (mp))
        return;

    {
        auto* mc = chain.getModuleHost();
        ScopedModuleListLock listLock (mc, chain.isAudioActive());

        // The processor stays in the chain, and alive, when the locks were refused.
        if (listLock.mustStop())
            return;

        mp->setAudioActiveRecursive (false);
        chain.wholeBufferProcessors.removeIf ([mp] (const juce::WeakReference<MidiProcessor>& w)
                                              { return w.get() == mp || w.get() == nullptr; });
        chain.processors.removeFirstMatchingValue (mp);
    }

    if (deleteProcessor)
        delete mp;
}

Processor* MidiProcessorChain::MidiProcessorChainHandler::getProcessor (int i)
{
    return juce::isPositiveAndBelow (i, chain.processors.size()) ? chain.processors.getUnchecked (i) : nullptr;
}

const Processor* MidiProcessorChain::MidiProcessorChainHandler::getProcessor (int i) const
{
    return juce::isPositiveAndBelow (i, chain.processors.size()) ? chain.processors.getUnchecked (i) : nullptr;
}

void MidiProcessorChain::MidiProcessorChainHandler::clear()
{
    notifyListeners (Cleared, nullptr);

    juce::Array<MidiProcessor*> toDelete;

    {
        auto* mc = chain.getModuleHost();
        ScopedModuleListLock listLock (mc, chain.isAudioActive());

        if (listLock.mustStop())
            return;

        toDelete.swapWith (chain.processors);
        chain.wholeBufferProcessors.clear();
    }

    for (int i = toDelete.size(); --i >= 0;)
        delete toDelete.getUnchecked (i);
}

} // namespace vezu
