/*
 * Renders modulators for use elsewhere: a synth with silent voices that keeps the values of its
 * gain chain in one record per modulator, by note for voice starts, by block for time-variant ones
 * and by event slot for envelopes. rebuildModulatorData creates the records, sizes their buffers
 * and then publishes them as a slot table for the runtime targets. During rendering,
 * preVoiceRendering, prepareVoiceStart and the envelope callback fill the records, while signal
 * functions, readers and cable senders take values out. The voices open and close the envelope
 * slots.
 */
#include "processors/synth/GlobalModulatorContainer.h"

#include "control/ModuleHost.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/factory/Constrainers.h"

#include <algorithm>
#include <memory>

namespace vezu
{

namespace
{
// Accepts every note on every channel, so no note is refused a voice because of its sound.
struct GlobalModulatorContainerSound : public ModulatorSynthSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

} // namespace

// Envelope values reach the records through the callback set here, which passes each voice's block
// on to storeEnvelopeBlock. It captures this, so it must not be called once the container is gone.
// The pitch and effect chains are disabled; the records are built from the gain chain alone.
GlobalModulatorContainer::GlobalModulatorContainer (ModuleHost* mc, const juce::String& id, int numVoices)
    : ModulatorSynth (mc, id, numVoices)
{
    gainChain->setMode (Modulation::GlobalMode, juce::dontSendNotification);
    gainChain->setColour (juce::Colour (0xff88a3a8));
    gainChain->setId ("Global Modulators");

    if (auto* ft = gainChain->getFactoryType())
        ft->setConstrainer (new NoGlobalsConstrainer(), true);

    gainChain->getModulatorHandler().setTableValueConverter ([] (float) { return juce::String ("Not assigned"); });
    gainHolder->setDetectConstantBlocks (false);
    gainHolder->setEnvelopeCallback (
        [this] (int voiceIndex, EnvelopeModulator* env, float* values, int startSample, int numSamples)
        { storeEnvelopeBlock (voiceIndex, env, values, startSample, numSamples); });

    for (int i = 0; i < numVoices; ++i)
        addVoice (new GlobalModulatorContainerVoice (this));

    addSound (new GlobalModulatorContainerSound());

    setInternalChainDisabled (PitchChainIndex, true);
    setInternalChainDisabled (EffectChainIndex, true);
    getDispatcher().setNumAttributes (parameterNames.size());

    gainChain->getHandler()->addListener (this);
}

GlobalModulatorContainer::~GlobalModulatorContainer()
{
    // At shutdown the networks no longer disconnect and may be gone: nobody is told then.
    if (auto* host = getModuleHost(); host == nullptr || host->isBeingShutDown())
        runtimeSource.forgetConnectionListeners();

    if (gainChain != nullptr)
        gainChain->getHandler()->removeListener (this);
}

// Records --------------------------------------------------------------------------------------

void GlobalModulatorContainer::sizeRecords (int n)
{
    // A size that is not positive keeps the buffers as they are. Records just created then have
    // empty buffers, which the readers test for before they take a pointer.
    if (n <= 0)
        return;

    // Resizing may move the storage, so pointers handed out earlier by the signal functions and
    // readers must not be used after this.
    for (auto& t : timeVariantData)
    {
        t.valueBuffer.setSize (1, n);
        t.valueBuffer.clear();
    }

    for (auto& e : envelopeData)
    {
        e.monoBuffer.setSize (1, n);
        e.slotBuffers.setSize (numSlots, n);
        e.monoBuffer.clear();
        e.slotBuffers.clear();
        e.numValidSamples = e.monoBuffer.getNumSamples();
    }
}

// Recreates all records from the active lists of the gain chain and drops the stored values. A
// record index is a position in one of these vectors, so an index taken earlier may name another
// modulator afterwards. The slot table is therefore refreshed last, when the new records exist.
void GlobalModulatorContainer::rebuildModulatorData()
{
    auto& h = gainChain->getModulatorHandler();

    voiceStartData.clear();

    for (auto* m : h.activeVoiceStartList)
    {
        // Each voice start leaves no pending value, so readers take the one of their note.
        m->setResetUnsavedValue (true);
        VoiceStartData d;
        d.modulator = m;
        voiceStartData.push_back (d);
    }

    timeVariantData.clear();

    for (auto* m : h.activeTimeVariantList)
    {
        TimeVariantData d;
        d.modulator = m;
        timeVariantData.push_back (std::move (d));
    }

    envelopeData.clear();

    auto addEnvelope = [this] (EnvelopeModulator* m)
    {
        EnvelopeData d;
        d.modulator = m;
        // Off until a voice starts or a monophonic source renders: storeEnvelopeBlock writes to no
        // slot in this state, and readers get nothing from it.
        d.slotStates.fill (Off);
        d.slotValidSamples.fill (0);
        envelopeData.push_back (std::move (d));
    };

    for (auto* m : h.activeEnvelopeList)
        addEnvelope (m);

    // Both envelope lists share one vector, this one at the end: with two entries in the first
    // list and one here, the latter becomes record 2.
    for (auto* m : h.activeMonoEnvelopeList)
        addEnvelope (m);

    sizeRecords (blockSize);
    refreshSignalSource();
}

void GlobalModulatorContainer::prepareToPlay (double sampleRate, int newBlockSize)
{
    // Comes first because the slot table built at the end asks getSampleRate for its rate. A block
    // size of zero or less keeps the previous size and buffers, but the table is refreshed all the
    // same.
    ModulatorSynth::prepareToPlay (sampleRate, newBlockSize);

    if (newBlockSize > 0)
    {
        blockSize = newBlockSize;
        sizeRecords (blockSize);
        prepareParameterConnections (blockSize);
    }

    refreshSignalSource();
}

// Networks -------------------------------------------------------------------------------------

void GlobalModulatorContainer::connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect)
{
    if (!callback)
        return;

    auto* host = getModuleHost();
    // A ScopedLock cannot be moved or assigned, so the optional lock sits behind a pointer, which
    // holds it until the end of the method.
    std::unique_ptr<juce::ScopedLock> audioLock;

    if (host != nullptr && !host->isBeingShutDown() && !host->mayChangeModules())
        audioLock = std::make_unique<juce::ScopedLock> (host->getAudioLockWithTrace());

    runtimeSource.setConnectionListener (callback, connect);
}

// Publishes one slot per gain chain modulator, in chain order, up to numSlots. Records are grouped
// by kind, so slot and record numbers differ: in a chain of one time-variant modulator and two
// envelopes, the last has slot 2 but envelope record 1. The table stores addresses of slotContexts
// entries, which must stay in place while it is in use. A modulator without a record leaves its
// slot unfilled.
void GlobalModulatorContainer::refreshSignalSource()
{
    using namespace radedodade::modulation;

    SignalSource table;
    table.sampleRate = getSampleRate() > 0.0 ? getSampleRate() : -1.0;
    table.blockSize = blockSize;

    auto* h = gainChain->getHandler();
    const int numModulators = juce::jmin (SignalSource::numSlots, h->getNumProcessors());

    for (int i = 0; i < numModulators; ++i)
    {
        auto* m = h->getProcessor (i);
        auto& context = slotContexts[(size_t) i];
        context = { this, -1 };
        SignalFunction f = nullptr;

        auto find = [m] (const auto& records)
        {
            for (size_t r = 0; r < records.size(); ++r)
                if (records[r].modulator.get() == m)
                    return (int) r;

            return -1;
        };

        // Each failed search writes -1 to the context before the next kind is tried, so the record
        // index and the function belong to the same vector.
        if ((context.record = find (voiceStartData)) >= 0)
            f = getVoiceStartSignal;
        else if ((context.record = find (timeVariantData)) >= 0)
            f = getTimeVariantSignal;
        else if ((context.record = find (envelopeData)) >= 0)
            f = getEnvelopeSignal;

        if (f != nullptr)
            table.slots[(size_t) i] = { &context, f };
    }

    runtimeSource.setTable (table);
}

radedodade::modulation::ModulationSignal GlobalModulatorContainer::getVoiceStartSignal (void* context,
                                                                                        const VezuEvent& e, bool)
{
    auto& c = *static_cast<SlotContext*> (context);
    radedodade::modulation::ModulationSignal s;

    // An empty event or a record index out of range gives back the default signal, with no kind
    // set here.
    if (e.isEmpty() || !juce::isPositiveAndBelow (c.record, (int) c.owner->voiceStartData.size()))
        return s;

    // A transposed note outside the record's 128 values has no value: nothing is delivered.
    const int note = e.getNoteNumber() + e.getTransposeAmount();

    if (!juce::isPositiveAndBelow (note, 128))
        return s;

    s.kind = radedodade::modulation::ModulationSignal::VoiceStart;
    s.constant = c.owner->voiceStartData[(size_t) c.record].noteValues[(size_t) note];
    return s;
}

radedodade::modulation::ModulationSignal GlobalModulatorContainer::getTimeVariantSignal (void* context,
                                                                                         const VezuEvent&, bool)
{
    auto& c = *static_cast<SlotContext*> (context);
    radedodade::modulation::ModulationSignal s;

    if (!juce::isPositiveAndBelow (c.record, (int) c.owner->timeVariantData.size()))
        return s;

    auto& d = c.owner->timeVariantData[(size_t) c.record];
    s.kind = radedodade::modulation::ModulationSignal::TimeVariant;

    // Read while there are no valid samples, as for a bypassed modulator: 0 would silence
    // every gain the slot drives, where a bypassed modulator leaves the gain as it is.
    s.constant = 1.0f;

    if (d.valueBuffer.getNumSamples() > 0)
    {
        // Both point into the record and are not copies. The count is rewritten as blocks are
        // rendered, so the reader sees the current one, including the 0 of a bypassed modulator
        // that sends it to the constant.
        s.data = d.valueBuffer.getReadPointer (0);
        s.numValues = &d.numValidSamples;
    }

    return s;
}

radedodade::modulation::ModulationSignal GlobalModulatorContainer::getEnvelopeSignal (void* context, const VezuEvent& e,
                                                                                      bool polyphonic)
{
    auto& c = *static_cast<SlotContext*> (context);
    radedodade::modulation::ModulationSignal s;

    if (!juce::isPositiveAndBelow (c.record, (int) c.owner->envelopeData.size()))
        return s;

    auto& d = c.owner->envelopeData[(size_t) c.record];

    // A monophonic reader gets one curve for all notes, so the event is not looked at. For a
    // polyphonic source that curve is the block stored last, whichever voice it came from.
    if (!polyphonic)
    {
        s.kind = radedodade::modulation::ModulationSignal::Envelope;

        // A monophonic source renders with its intensity into slot 0; the mono buffer holds
        // only its raw values then.
        if (d.monoInSlotZero && d.slotBuffers.getNumSamples() > 0)
        {
            s.data = d.slotBuffers.getReadPointer (0);
            s.numValues = &d.numValidSamples;
        }
        else if (d.monoBuffer.getNumSamples() > 0)
        {
            s.data = d.monoBuffer.getReadPointer (0);
            s.numValues = &d.numValidSamples;
        }

        return s;
    }

    // An empty event gives no slot here even for a monophonic source, for which getSlotIndex would
    // return 0. A slot that is Off may still hold samples of an earlier note, so it yields the
    // default signal.
    const int slot = e.isEmpty() ? -1 : getSlotIndex (d.modulator.get(), e);

    if (slot < 0 || d.slotStates[(size_t) slot] == Off || d.slotBuffers.getNumSamples() == 0)
        return s;

    s.kind = radedodade::modulation::ModulationSignal::Envelope;
    s.data = d.slotBuffers.getReadPointer (slot);
    s.numValues = &d.slotValidSamples[(size_t) slot];
    return s;
}

// Audio thread ---------------------------------------------------------------------------------

void GlobalModulatorContainer::preVoiceRendering (int startSample, int numSamples)
{
    // The buffers hold blockSize samples. A block that reaches past them is not rendered here and
    // sends nothing to the time-variant cables.
    if (startSample + numSamples > blockSize)
        return;

    // Valid counts run from the start of the buffer, not from startSample: a call with startSample
    // 256 and numSamples 256 gives 512.
    const int blockLength = startSample + numSamples;

    for (auto& d : envelopeData)
    {
        auto* env = dynamic_cast<EnvelopeModulator*> (d.modulator.get());

        if (env == nullptr)
            continue;

        // A polyphonic envelope arrives voice by voice through storeEnvelopeBlock, so only the
        // length for monophonic readers is set here.
        if (!env->isMonophonicOrSingleVoice())
        {
            d.numValidSamples = blockLength;
            continue;
        }

        if (env->isBypassed())
            continue;

        d.monoInSlotZero = true;
        auto* slot = d.slotBuffers.getWritePointer (0);
        juce::FloatVectorOperations::fill (slot + startSample, 1.0f, numSamples);
        d.slotStates[0] = Playing;
        d.slotValidSamples[0] = d.numValidSamples = blockLength;

        // The scratch block of the monophonic buffer is free here.
        env->render (0, slot, d.monoBuffer.getWritePointer (0), startSample, numSamples);
    }

    for (auto& d : timeVariantData)
    {
        auto* tv = dynamic_cast<TimeVariantModulator*> (d.modulator.get());

        if (tv == nullptr || d.valueBuffer.getNumSamples() < blockLength)
            continue;

        auto* values = d.valueBuffer.getWritePointer (0);

        if (!tv->isBypassed())
        {
            juce::FloatVectorOperations::fill (values + startSample, 1.0f, numSamples);
            d.bypassCleared = false;
            d.numValidSamples = blockLength;

            // With a scratch buffer that is too short the modulator is not rendered, and the ones
            // written above stay as a neutral value.
            if (scratchBuffers[1].getNumSamples() >= blockLength)
                tv->render (values, scratchBuffers[1].getWritePointer (0), startSample, numSamples);
        }
        else if (!d.bypassCleared)
        {
            // Done once on entering bypass; bypassCleared saves repeating it until the modulator
            // runs again. The count of 0 sends table readers to their constant, while
            // getModulationValuesForModulator still finds ones in the buffer.
            juce::FloatVectorOperations::fill (values, 1.0f, d.valueBuffer.getNumSamples());
            d.bypassCleared = true;
            d.numValidSamples = 0;
        }
    }

    lastBlockSize.store (numSamples, std::memory_order_relaxed);
    // Must follow the loop above, or the cables would get values from before this block was
    // rendered.
    sendTimeVariantValuesToCables (startSample);
}

void GlobalModulatorContainer::prepareVoiceStart (int voiceIndex, const VezuEvent& e)
{
    ModulatorSynth::prepareVoiceStart (voiceIndex, e);

    // The record has 128 entries, one per note. A higher number is not stored, sent to the cables
    // or reported to the listeners.
    if (e.getNoteNumber() >= 128)
        return;

    for (auto& d : voiceStartData)
    {
        if (auto* vs = dynamic_cast<VoiceStartModulator*> (d.modulator.get()))
        {
            const auto v = vs->getVoiceStartValue (voiceIndex);
            // Kept until the same note starts again, so two voices on one note share the entry and
            // the later start overwrites it.
            d.noteValues[(size_t) e.getNoteNumber()] = v;

            if (e.isNoteOn())
                sendVoiceStartValueToCables (vs, v);

            if (voiceStartHook.load (std::memory_order_acquire))
                sendVoiceStartToValueListeners (vs, e);
        }
    }
}

// checkRelease also moves the slot states on, so this call can bring a voice whose envelopes have
// ended one step closer to its reset.
void GlobalModulatorContainer::markVoiceForRetriggerKill (ModulatorSynthVoice* v)
{
    // A note played again keeps its voice while its envelopes play.
    if (v != nullptr && v->isActive())
        v->checkRelease();
}

// Maps an event to a slot from 0 to 255 by the low byte of its id: id 259 gives 259 & 255 = 3, the
// same slot as id 3. A monophonic source uses slot 0 even for an empty event. For other sources an
// empty event gives -1, which callers must test before they index with it.
int GlobalModulatorContainer::getSlotIndex (const Processor* source, const VezuEvent& e) noexcept
{
    if (auto* env = dynamic_cast<const EnvelopeModulator*> (source); env != nullptr && env->isMonophonicOrSingleVoice())
        return 0;

    if (e.isEmpty())
        return -1;

    return e.getEventId() & 0xff;
}

void GlobalModulatorContainer::storeEnvelopeBlock (int voiceIndex, EnvelopeModulator* source, const float* values,
                                                   int startSample, int numSamples) noexcept
{
    auto* voice = getSynthVoice (voiceIndex);

    if (voice == nullptr || values == nullptr)
        return;

    for (auto& d : envelopeData)
    {
        if (d.modulator.get() != source || startSample + numSamples > d.slotBuffers.getNumSamples())
            continue;

        const int slot = getSlotIndex (source, voice->getCurrentEvent());

        // A slot is Off before startNote opens it and after checkRelease has closed it; blocks
        // that arrive outside that span are dropped.
        if (slot < 0 || d.slotStates[(size_t) slot] == Off)
            continue;

        d.slotValidSamples[(size_t) slot] = startSample + numSamples;
        // Source and destination both count from the start of the buffer, hence the same
        // startSample offset on each side.
        juce::FloatVectorOperations::copy (d.slotBuffers.getWritePointer (slot, startSample), values + startSample,
                                           numSamples);
        // Each voice overwrites the mono buffer in turn. The flag below makes getEnvelopeSignal
        // read this buffer and not slot 0, which is an ordinary event slot for a polyphonic
        // source.
        juce::FloatVectorOperations::copy (d.monoBuffer.getWritePointer (0, startSample), values + startSample,
                                           numSamples);
        d.monoInSlotZero = false;
    }
}

// Readers --------------------------------------------------------------------------------------

float GlobalModulatorContainer::getConstantVoiceValue (const Processor* source, int noteNumber) const noexcept
{
    for (const auto& d : voiceStartData)
    {
        if (d.modulator.get() != source)
            continue;

        auto* vs = dynamic_cast<const VoiceStartModulator*> (source);
        const float last = vs != nullptr ? vs->lastNoteOnValue() : 1.0f;

        // -1 means that no note-on value is pending, and the value stored for the note is used. A
        // pending 0.4 is returned whatever the note number is. An unknown source or a note outside
        // 0 to 127 ends at the neutral 1.
        if (last != -1.0f)
            return last;

        return juce::isPositiveAndBelow (noteNumber, 128) ? d.noteValues[(size_t) noteNumber] : 1.0f;
    }

    return 1.0f;
}

// Returns null for an unknown source or a start beyond the buffer, so callers need a fallback of
// their own; sendTimeVariantValuesToCables uses 1.0.
const float* GlobalModulatorContainer::getModulationValuesForModulator (const Processor* source,
                                                                        int startSample) const noexcept
{
    for (const auto& d : timeVariantData)
        if (d.modulator.get() == source)
            return d.valueBuffer.getNumSamples() > startSample ? d.valueBuffer.getReadPointer (0, startSample)
                                                               : nullptr;

    return nullptr;
}

// The result is meant for getEnvelopeValuesForModulator and holds only until the records are next
// rebuilt.
int GlobalModulatorContainer::getEnvelopeIndex (const Processor* source) const noexcept
{
    for (size_t i = 0; i < envelopeData.size(); ++i)
        if (envelopeData[i].modulator.get() == source)
            return (int) i;

    return -1;
}

const float* GlobalModulatorContainer::getEnvelopeValuesForModulator (int recordIndex, int startSample,
                                                                      const VezuEvent& e) const noexcept
{
    if (!juce::isPositiveAndBelow (recordIndex, (int) envelopeData.size()))
        return nullptr;

    const auto& d = envelopeData[(size_t) recordIndex];
    const int slot = getSlotIndex (d.modulator.get(), e);

    if (slot < 0 || d.slotStates[(size_t) slot] == Off || startSample >= d.slotBuffers.getNumSamples())
        return nullptr;

    // The pointer does not tell how many samples may be read from it. slotValidSamples has that
    // count, measured from the start of the buffer and not from startSample.
    return d.slotBuffers.getReadPointer (slot, startSample);
}

// State ----------------------------------------------------------------------------------------

juce::ValueTree GlobalModulatorContainer::exportAsValueTree() const
{
    auto v = ModulatorSynth::exportAsValueTree();
    // A ValueTree node has only one parent, so a copy is added; the live matrix would otherwise
    // become part of the exported tree.
    v.addChild (runtimeSource.getMatrixData().createCopy(), -1, nullptr);
    return v;
}

void GlobalModulatorContainer::restoreFromValueTree (const juce::ValueTree& v)
{
    ModulatorSynth::restoreFromValueTree (v);

    // State without this child gives an invalid tree, which empties the matrix, so no connections
    // from before the restore survive.
    runtimeSource.restoreMatrixData (v.getChildWithName ("MatrixData"));

    // Runs last so that the records match the chain as it stands after the restore.
    rebuildModulatorData();
}

// Matrix ---------------------------------------------------------------------------------------

juce::StringArray GlobalModulatorContainer::getGlobalModulatorIds() const
{
    // The position of an id is the modulator's index in the gain chain. The popup data writes that
    // position to the matrix as source index, and the slot table counts the same way, so no entry
    // may be skipped or sorted here.
    juce::StringArray ids;

    for (int i = 0; i < gainChain->getHandler()->getNumProcessors(); ++i)
        ids.add (gainChain->getHandler()->getProcessor (i)->getId());

    return ids;
}

juce::ReferenceCountedObjectPtr<GlobalContainerMatrixModulationPopupData>
GlobalModulatorContainer::createMatrixPopupData (const juce::String& targetId)
{
    // The popup data copies the ids now. An object kept across a change of the chain would go on
    // numbering the sources in the old order.
    return new GlobalContainerMatrixModulationPopupData (getModuleHost(), this, targetId);
}

// Runtime source -------------------------------------------------------------------------------

GlobalModulatorContainer::RuntimeSource::RuntimeSource (GlobalModulatorContainer& owner) : container (owner)
{
    matrixData.addListener (&cleanUp);
}

GlobalModulatorContainer::RuntimeSource::~RuntimeSource()
{
    // The matrix is emptied and the listeners are told of the disconnection while the members of
    // this object still exist; cleanUp is detached after that.
    matrixData.removeAllChildren (nullptr);
    clearConnectionListeners();
    matrixData.removeListener (&cleanUp);
}

void GlobalModulatorContainer::RuntimeSource::setConnectionListener (ConnectionFunction f, void* userData, bool add)
{
    Listener l;
    l.f = f;
    l.userData = userData;
    // The listener is told before the list is changed. With add false it hears of the
    // disconnection even if it was never kept.
    l.tell (add, createConnection());
    keepOrForget (std::move (l), add);
}

void GlobalModulatorContainer::RuntimeSource::setConnectionListener (const RuntimeTargetCallback& callback, bool add)
{
    if (!callback)
        return;

    callback (add, createConnection());

    // std::function objects cannot be compared with each other, so only a callback that wraps a
    // keyed one with an owner can be found again and is kept. Any other is told once above and
    // hears nothing when the connections are cleared.
    if (const auto* keyed = callback.target<KeyedRuntimeTargetCallback>(); keyed != nullptr && keyed->owner != nullptr)
    {
        Listener l;
        l.owner = keyed->owner;
        l.callback = callback;
        keepOrForget (std::move (l), add);
    }
}

void GlobalModulatorContainer::RuntimeSource::keepOrForget (Listener l, bool add)
{
    // Adding an equal listener twice keeps one entry, so it is told once on clearing. Removing one
    // that is not in the list changes nothing.
    auto existing = std::find (connectionListeners.begin(), connectionListeners.end(), l);

    if (add)
    {
        if (existing == connectionListeners.end())
            connectionListeners.push_back (l);
    }
    else
        connectionListeners.erase (std::remove (connectionListeners.begin(), connectionListeners.end(), l),
                                   connectionListeners.end());
}

void GlobalModulatorContainer::RuntimeSource::clearConnectionListeners()
{
    matrixData.removeAllChildren (nullptr);

    // Swapped out first, so that a listener that answers by removing itself finds nothing.
    std::vector<Listener> toTell;
    toTell.swap (connectionListeners);

    for (const auto& l : toTell)
        l.tell (false, createConnection());
}

// Refills the existing tree and does not replace it, so other ValueTree objects that refer to it
// see the new connections. The children are copied because each can have only one parent. No undo
// manager is passed, so a restore cannot be undone.
void GlobalModulatorContainer::RuntimeSource::restoreMatrixData (const juce::ValueTree& stored)
{
    matrixData.removeAllChildren (nullptr);

    if (!stored.isValid())
        return;

    for (const auto& c : stored)
        matrixData.appendChild (c.createCopy(), nullptr);
}

// Keeps the matrix free of connections without a source or target: a source index of -1, an empty
// target or "No connection" removes the entry. An aux index of -1 only sets the aux intensity to
// 0. That write calls this method again, but its id matches neither branch, so it ends there.
void GlobalModulatorContainer::RuntimeSource::MatrixCleanUp::valueTreePropertyChanged (juce::ValueTree& v,
                                                                                       const juce::Identifier& id)
{
    auto* host = source.container.getModuleHost();
    auto* um = host != nullptr ? host->getControlUndoManager() : nullptr;
    auto parent = v.getParent();

    // Connections are direct children of the matrix; a change to the matrix node itself or to
    // anything deeper is ignored.
    if (parent != source.matrixData)
        return;

    const auto target = v[MatrixIds::TargetId].toString();

    if ((id == MatrixIds::SourceIndex && (int) v[id] == -1) ||
        (id == MatrixIds::TargetId && (target.isEmpty() || target == "No connection")))
        parent.removeChild (v, um);
    else if (id == MatrixIds::AuxIndex && (int) v[id] == -1)
        v.setProperty (MatrixIds::AuxIntensity, 0.0, um);
}

// Cables ---------------------------------------------------------------------------------------

bool GlobalModulatorContainer::connectToGlobalCable (Processor* source, juce::ReferenceCountedObject* cable, bool add)
{
    auto* sink = dynamic_cast<GlobalCableSink*> (cable);

    if (sink == nullptr)
        return false;

    const SimpleReadWriteLock::ScopedWriteLock sl (cableLock);

    // Removal goes by the sink alone: source is not looked at, all entries of this cable leave the
    // three lists, and the result is true even if there were none.
    if (!add)
    {
        for (auto* list : { &timeVariantCables, &voiceStartCables, &envelopeCables })
            list->erase (std::remove_if (list->begin(), list->end(),
                                         [sink] (const CableConnection& c) { return c.sink == sink; }),
                         list->end());
        return true;
    }

    // The two specific kinds are tested before Modulator, so the time-variant list gets whatever
    // modulators are left.
    auto* list = dynamic_cast<VoiceStartModulator*> (source) != nullptr ? &voiceStartCables
                 : dynamic_cast<EnvelopeModulator*> (source) != nullptr ? &envelopeCables
                 : dynamic_cast<Modulator*> (source) != nullptr         ? &timeVariantCables
                                                                        : nullptr;

    if (list == nullptr)
        return false;

    // A second entry for the same pair would send each value twice, so a repeated request succeeds
    // without adding one. The same sink with another source is a separate connection.
    for (const auto& c : *list)
        if (c.sink == sink && c.source.get() == source)
            return true;

    list->push_back ({ source, cable, sink });
    return true;
}

int GlobalModulatorContainer::getNumCableConnections() const
{
    const SimpleReadWriteLock::ScopedReadLock sl (cableLock);
    return (int) (timeVariantCables.size() + voiceStartCables.size() + envelopeCables.size());
}

void GlobalModulatorContainer::sendTimeVariantValuesToCables (int startSample) noexcept
{
    // Only tries the lock, so the caller never waits: while another thread changes the lists, the
    // values of this block are dropped. If the calling thread holds the write lock itself, no
    // other thread can change them and sending goes on.
    const SimpleReadWriteLock::ScopedTryReadLock sl (cableLock);

    if (!sl.holdsLock() && !cableLock.writeAccessIsLockedByCurrentThread())
        return;

    for (const auto& c : timeVariantCables)
    {
        auto* source = c.source.get();
        // Sent when the source is gone or has no time-variant record, so the cable does not keep
        // its last value. Otherwise the first sample of the block stands for all of it.
        double v = 1.0;

        if (source != nullptr)
            if (const auto* values = getModulationValuesForModulator (source, startSample))
                v = (double) values[0];

        c.sink->sendValue (nullptr, v);
    }
}

void GlobalModulatorContainer::sendVoiceStartValueToCables (const Processor* source, float value) noexcept
{
    const SimpleReadWriteLock::ScopedTryReadLock sl (cableLock);

    if (!sl.holdsLock() && !cableLock.writeAccessIsLockedByCurrentThread())
        return;

    // Every cable of the source, not only its first: a source on two cables would leave the
    // second one at a stale value.
    for (const auto& c : voiceStartCables)
        if (c.source.get() == source)
            c.sink->sendValue (nullptr, (double) value);
}

void GlobalModulatorContainer::sendEnvelopeValuesToCables (ModulatorSynthVoice& voice, int startSample) noexcept
{
    // Voices share the cables, so only the one started last sends. If all did, the cable would end
    // up with the value of whichever voice was rendered last.
    if (!isLastStartedVoice (&voice))
        return;

    const SimpleReadWriteLock::ScopedTryReadLock sl (cableLock);

    if (!sl.holdsLock() && !cableLock.writeAccessIsLockedByCurrentThread())
        return;

    for (const auto& c : envelopeCables)
    {
        auto* source = c.source.get();

        // Unlike a time-variant cable, an envelope cable is sent nothing when its source is gone,
        // has no record or has no open slot for this event.
        if (source == nullptr)
            continue;

        if (source->isBypassed())
        {
            c.sink->sendValue (nullptr, 1.0);
            continue;
        }

        const auto index = getEnvelopeIndex (source);

        if (index < 0)
            continue;

        if (const auto* values = getEnvelopeValuesForModulator (index, startSample, voice.getCurrentEvent()))
            c.sink->sendValue (nullptr, (double) values[0]);
    }
}

// Voices ---------------------------------------------------------------------------------------

GlobalModulatorContainerVoice::GlobalModulatorContainerVoice (GlobalModulatorContainer* owner)
    : ModulatorSynthVoice (owner), container (*owner)
{
}

void GlobalModulatorContainerVoice::startNote (int note, float velocity, juce::SynthesiserSound* s, int wheel)
{
    ModulatorSynthVoice::startNote (note, velocity, s, wheel);
    uptimeDelta = 1.0;

    if (!container.getGainChain()->hasActiveEnvelopes())
        return;

    // Opens this event's slot in each envelope record. While it stayed Off, storeEnvelopeBlock
    // would drop the voice's blocks and readers would get nothing.
    for (auto& d : container.getEnvelopeData())
        if (const int slot = GlobalModulatorContainer::getSlotIndex (d.modulator.get(), getCurrentEvent()); slot >= 0)
            d.slotStates[(size_t) slot] = GlobalModulatorContainer::Playing;
}

// Decides whether the voice can end, moving each envelope slot on by at most one state per call.
// Once an envelope has stopped playing, the first call turns Playing into Finished, the second
// Finished into Tail, and the third Tail into Off with a valid count of 0. The voice is reset when
// no envelope counts any more, so its slots stay readable for a short while after the envelope's
// end.
void GlobalModulatorContainerVoice::checkRelease()
{
    // A voice being killed ends as soon as its level is within 0.001 of zero, whatever state its
    // slots are in.
    if (isBeingKilled() && getKillLevel() > -0.001f && getKillLevel() < 0.001f)
    {
        resetVoice();
        return;
    }

    // With no envelope to follow, nothing needs the voice to go on after its start: voice-start
    // values are already stored by note.
    if (!container.getGainChain()->hasActiveEnvelopes())
    {
        resetVoice();
        return;
    }

    bool anyActive = false;

    for (auto& d : container.getEnvelopeData())
    {
        const int slot = GlobalModulatorContainer::getSlotIndex (d.modulator.get(), getCurrentEvent());
        bool counts = true;

        if (slot >= 0)
        {
            auto& state = d.slotStates[(size_t) slot];

            if (state == GlobalModulatorContainer::Finished)
                state = GlobalModulatorContainer::Tail;
            else if (state == GlobalModulatorContainer::Tail)
            {
                state = GlobalModulatorContainer::Off;
                d.slotValidSamples[(size_t) slot] = 0;
                counts = false;
            }
            else if (state == GlobalModulatorContainer::Off)
                counts = false;
        }

        if (!counts)
            continue;

        anyActive = true;
        auto* env = dynamic_cast<EnvelopeModulator*> (d.modulator.get());

        if (env != nullptr && env->isPlaying (getVoiceIndex()))
            continue;

        // Only Playing moves on here; without the test, a slot just set to Tail above would fall
        // back to Finished and never reach Off.
        if (slot >= 0 && d.slotStates[(size_t) slot] == GlobalModulatorContainer::Playing)
            d.slotStates[(size_t) slot] = GlobalModulatorContainer::Finished;
    }

    if (!anyActive)
        resetVoice();
}

void GlobalModulatorContainerVoice::calculateBlock (int startSample, int numSamples)
{
    // The voice makes no sound of its own. Its span is cleared so that nothing left in the buffer
    // is heard.
    for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
        voiceBuffer.clear (c, startSample, numSamples);

    // Called per voice because an envelope value belongs to the voice's event; time-variant values
    // go out once per block from preVoiceRendering.
    container.sendEnvelopeValuesToCables (*this, startSample);
}

// Connections ----------------------------------------------------------------------------------

bool GlobalModulatorConnection::connect (Processor* root, const juce::String& text)
{
    // An empty text counts as success and leaves an existing connection and the pending text
    // untouched.
    if (text.isEmpty())
        return true;

    // The container id ends at the first colon and the source id at the second, if there is one:
    // "Globals:LFO:x" gives "Globals" and "LFO". A text without a colon is all container id, with
    // an empty source id.
    const auto containerId = text.upToFirstOccurrenceOf (":", false, false);
    const auto sourceId = text.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (":", false, false);

    bool found = false;
    ProcessorIterator<GlobalModulatorContainer> it (root);

    while (auto* c = it.getNextProcessor())
    {
        if (c->getId() != containerId)
            continue;

        found = true;
        // The search does not stop at a match, so of several containers with this id the last one
        // visited is kept.
        container = c;
        // An id that belongs to a processor other than a modulator leaves the source null, just
        // like an unknown id.
        source = dynamic_cast<Modulator*> (ProcessorHelpers::findProcessorById (c, sourceId)) != nullptr
                     ? ProcessorHelpers::findProcessorById (c, sourceId)
                     : nullptr;
    }

    // A text naming no container fails even while an earlier connection lives on: reporting that
    // one would call a container that does not exist a success.
    const bool ok = found && isConnected();

    // Kept for the next pass only while nothing is connected: a pending text would replace a live
    // connection once a container of its id turns up.
    pendingConnection = ok || isConnected() ? juce::String() : text;
    return ok;
}

} // namespace vezu
