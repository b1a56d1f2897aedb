/*
 * Runs a container of child synths on top of the base synth's four internal chains, and passes
 * preparation, channel counts and voice resets on to the children. The children live in the
 * handler's list, which the audio thread reads: a synth is set up before it enters the list under
 * the locks, and is deleted after it has left. The main chain does extra work: it filters incoming
 * events by MIDI channel, silences blocks with broken samples, and saves the macros, MIDI learn
 * and MPE state. The end of the file registers the creators for the chain types, the synth
 * containers and several modulators.
 */
#include "processors/synth/ModulatorSynthChain.h"

#include "control/CompilableScript.h"
#include "control/ModuleHost.h"
#include "control/ScopedModuleListLock.h"
#include "processors/debug/AudioDebugLog.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/state/ModuleStateTree.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/effects/HotswappableProcessor.h"
#include "processors/midi/MidiProcessorChain.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/modulators/types/GlobalModulators.h"
#include "processors/modulators/types/MPEModulator.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulatorSynthGroup.h"
#include "runtime/events/MidiChannelFilterData.h"

#include <xsimd/xsimd.hpp>

#include <cstdint>
#include <cstring>

namespace vezu
{

namespace
{
// The property name is part of the saved state: exportAsValueTree writes it and
// restoreFromValueTree looks it up, so another string would leave the name in existing states
// unread.
const juce::Identifier packageNameId ("packageName");
} // namespace

ModulatorSynthChain::ModulatorSynthChain (ModuleHost* mc, const juce::String& id, int numVoices)
    : ModulatorSynth (mc, id, numVoices), MacroControlBroadcaster (this, mc),
      Chain (*this, handler, std::make_unique<ModulatorSynthChainFactoryType> (numVoices, this))
{
    // Each flag gets a defined start value here. They count only while allChannelsEnabled is
    // false, because isMidiChannelEnabled asks that flag first.
    for (auto& f : channelFilter)
        f.store (false);

    getMatrix().setEditorFlag (0, true);
    // The base class starts at a gain of 0.25; a container passes its level on unchanged, so it
    // starts at 1.
    setGain (1.0f);
    editorStateIdentifiers.add ("InterfaceShown");
    setEditorState (Processor::BodyShown, false);
    pitchChain->setBypassed (true, juce::dontSendNotification);

    // The gain and the effect factory share one constrainer, a member of this chain, and hold it
    // by pointer. The destructor has to take it out of both again.
    if (auto* f = gainChain->getFactoryType())
        f->setConstrainer (&constrainer, false);

    if (auto* f = effectChain->getFactoryType())
        f->setConstrainer (&constrainer, false);

    effectChain->setForceMonoMode (true);
    updateNumAttributes();
    // Besides the bypass above, the pitch chain is marked as disabled, so isInternalChainDisabled
    // (PitchChainIndex) answers true; that query tests bit 1 << 2 of the mask.
    setInternalChainDisabled (PitchChainIndex, true);
}

ModulatorSynthChain::~ModulatorSynthChain()
{
    // The child synths hold this chain as their parent and routing target (see the handler's add),
    // so clearing them comes before any other step of the teardown.
    handler.clear();

    // The chains' factories point at the constrainer, which goes before them.
    if (auto* f = gainChain->getFactoryType())
        f->setConstrainer (nullptr, false);

    if (auto* f = effectChain->getFactoryType())
        f->setConstrainer (nullptr, false);
}

Processor* ModulatorSynthChain::getChildProcessor (int index)
{
    // Internal chains come first and the synths follow: with four internal chains, index 3 is the
    // effect chain, index 4 the first synth and index 5 the second.
    return index < numInternalChains ? ModulatorSynth::getChildProcessor (index)
                                     : handler.getProcessor (index - numInternalChains);
}

const Processor* ModulatorSynthChain::getChildProcessor (int index) const
{
    return index < numInternalChains ? ModulatorSynth::getChildProcessor (index)
                                     : handler.getProcessor (index - numInternalChains);
}

void ModulatorSynthChain::prepareToPlay (double sampleRate, int blockSize)
{
    ModulatorSynth::prepareToPlay (sampleRate, blockSize);

    // Synths added later don't miss this call: the handler's add prepares them with the chain's
    // current sample rate and block size.
    for (auto* s : handler.synths)
        s->prepareToPlay (sampleRate, blockSize);
}

void ModulatorSynthChain::numSourceChannelsChanged()
{
    const int n = getMatrix().getNumSourceChannels();

    // A child writes into this chain's source channels, so its destination count must match them.
    // The handler's add sets the same count for a new synth.
    for (auto* s : handler.synths)
        s->getMatrix().setNumDestinationChannels (n);

    ModulatorSynth::numSourceChannelsChanged();

    // The root's render buffer follows its channel count.
    if (auto* mc = getModuleHost(); mc != nullptr && mc->getMainSynthChain() == this)
        mc->resizeRenderBuffer (n);
}

void ModulatorSynthChain::restoreInterfaceControls (const juce::ValueTree& interfaceData)
{
    ModuleStateTree::restoreInterfaceData (*this, interfaceData);
}

void ModulatorSynthChain::compileAllScripts()
{
    auto* mc = getModuleHost();

    // Does nothing without a host or while compiling all scripts is switched off. Otherwise it
    // works in two passes: the scripts compile first, and the runtime targets are reconnected only
    // afterwards, so the connections are made to what the finished scripts left behind.
    if (mc == nullptr || !mc->isCompileAllScriptsEnabled())
        return;

    for (const auto& w : mc->collectScriptModules())
    {
        auto* script = dynamic_cast<CompilableScript*> (w.get());

        // Also skips modules deleted by an earlier compilation: the weak reference then gives
        // null, and dynamic_cast of null is null.
        if (script == nullptr)
            continue;

        script->prepareForFullRecompile();
        script->compileScriptAgain();

        // The compilation may have removed the module.
        if (auto* still = dynamic_cast<CompilableScript*> (w.get()))
            still->fullRecompileFinished();
    }

    juce::Array<juce::WeakReference<Processor>> holders;

    {
        // The iterator takes the iterator lock while it collects; it is released before the
        // connections are rebuilt.
        ProcessorIterator<Processor> it (this);

        while (auto* p = it.getNextProcessor())
            if (dynamic_cast<RuntimeTargetHolder*> (p) != nullptr)
                holders.add (p);
    }

    for (const auto& w : holders)
    {
        if (auto* h = dynamic_cast<RuntimeTargetHolder*> (w.get()))
        {
            // All old connections go before new ones are made. The weak reference is asked again
            // in between, so a holder that vanished during the disconnect isn't touched.
            h->disconnectAllRuntimeTargets (w.get());

            if (auto* still = dynamic_cast<RuntimeTargetHolder*> (w.get()))
                still->connectToRuntimeTargets (w.get());
        }
    }
}

// Rendering ------------------------------------------------------------------------------------

void ModulatorSynthChain::renderNextBlock (juce::AudioSampleBuffer& buffer, VezuEventList& events)
{
    // A bypassed chain returns before it touches the buffer or the events, so neither the channel
    // filter nor the check of the output runs for that block.
    if (isBypassedForRendering())
        return;

    const AudioDebugLog::ScopedPerformanceCheck check (AudioDebugLog::SynthChainRendering, this);

    // The filter marks events in the caller's list, before prepareEvents copies them and adds
    // timer and clock events; those added events therefore don't pass through it. With all
    // channels enabled the walk over the list is skipped.
    if (isMainSynthChain() && !allChannelsEnabled.load())
    {
        VezuEventList::Iterator it (events);

        while (auto* e = it.getNextEventPointer())
            if (!isMidiChannelEnabled (e->getChannel()))
                e->setIgnored (true);
    }

    const int n = buffer.getNumSamples();
    clearInternalBuffer();

    effectChain->renderVoiceRange (buffer, 0, n);
    effectChain->renderMasterEffects (buffer);

    // A NaN or infinity handed to the host spreads through its own processing and can blow
    // speakers or headphones; the block goes out silent instead.
    if (isMainSynthChain())
        silenceNonFiniteOutput (buffer);

    eventBuffer.clear();
    prepareEvents (events, n);

    // The loop reads the chain's own buffer and not the incoming list, so the effects get the
    // events as prepareEvents left them, with the added timer and clock events.
    for (const auto& e : eventBuffer)
        if (!e.isIgnored())
            effectChain->receiveEvent (e);
}

namespace
{
// One counter for the whole process: every chain that silences a block adds to the same number.
std::atomic<juce::uint64> silencedNonFiniteBlocks{ 0 };

// NaN and infinity are the floats whose exponent bits are all set; tested on the bits, whole
// vectors at a time.
bool holdsNonFinite (const juce::AudioSampleBuffer& b) noexcept
{
    using Floats = xsimd::batch<float>;
    using Bits = xsimd::batch<std::uint32_t>;
    // Infinity is 0x7f800000 and a usual NaN 0x7fc00000; masked, both give the full exponent. 1.0f
    // is 0x3f800000 and fails the test. Because integers are compared, the result also holds when
    // the compiler may assume that floats are never NaN.
    constexpr std::uint32_t exponent = 0x7f800000u;
    constexpr int lanes = static_cast<int> (Floats::size);
    const Bits mask (exponent);
    const int n = b.getNumSamples();

    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        const auto* x = b.getReadPointer (c);
        xsimd::batch_bool<std::uint32_t> found (false);
        int i = 0;

        // The hits of a channel are gathered in one vector and tested once after the loop, which
        // keeps a branch out of the inner loop. The load is unaligned, so the channel pointers
        // need no special alignment.
        for (; i + lanes <= n; i += lanes)
            found = found || ((xsimd::bitwise_cast<Bits> (Floats::load_unaligned (x + i)) & mask) == mask);

        if (xsimd::any (found))
            return true;

        // The samples that fill no whole vector are tested one by one: with 8 lanes and 100
        // samples the vectors cover 96 and this loop the last 4.
        for (; i < n; ++i)
        {
            std::uint32_t bits;
            // Copying the bytes is the defined way to read a float's bits; a pointer cast would
            // break the aliasing rules.
            std::memcpy (&bits, x + i, sizeof (bits));
            if ((bits & exponent) == exponent)
                return true;
        }
    }

    return false;
}
} // namespace

void ModulatorSynthChain::silenceNonFiniteOutput (juce::AudioSampleBuffer& buffer) noexcept
{
    const auto nonFinite = holdsNonFinite (buffer);

    if (nonFinite)
    {
        // The whole block: its finite samples come from the same broken state.
        buffer.clear();
        // Relaxed order is enough, since the number is a plain count and no other data is
        // published through it.
        silencedNonFiniteBlocks.fetch_add (1, std::memory_order_relaxed);

        // Only the first bad block of a run raises the report, while the counter takes every one:
        // for the blocks good, bad, bad, good, bad the count grows by 3 and the report is raised
        // twice.
        if (!lastBlockWasNonFinite)
            nonFiniteOutputReport.store (true);
    }

    lastBlockWasNonFinite = nonFinite;
}

juce::uint64 ModulatorSynthChain::getNumSilencedNonFiniteBlocks() noexcept
{
    return silencedNonFiniteBlocks.load (std::memory_order_relaxed);
}

int ModulatorSynthChain::getClockOffset (double p, double bpm, double sr, int numSamples, int exponent,
                                         int* gridIndex) noexcept
{
    // Returns the sample offset of a grid point inside the block, or -1 for none. p is the
    // position in quarter notes at the block's start. The clock being off and a missing sample
    // rate both end here, the latter before the division by sr.
    if (exponent == clockGridOff || sr <= 0.0)
        return -1;

    bpm = bpm > 0.0 ? bpm : 120.0;
    // Grid points per quarter note: exponent 0 gives 1, exponent 3 gives 8 and exponent -2 gives
    // 0.25, one point every four quarters.
    const double g = std::pow (2.0, (double) exponent);
    // i0 and i1 are the grid indices at the start and the end of the block; equal indices mean
    // that no point was crossed. At 120 bpm, 48000 Hz, 512 samples, exponent 0 and p = 0.99 the
    // block ends at about 1.011, so i0 is 0 and i1 is 1.
    const int i0 = (int) (g * p);
    const int i1 = (int) ((bpm / 60.0 * ((double) numSamples / sr) + p) * g);

    if (i0 == i1)
        return -1;

    // Written only when a point was crossed, otherwise the caller's value stays. It is the index
    // at the block's start, 0 in the example above.
    if (gridIndex != nullptr)
        *gridIndex = i0;

    // The distance from the block's start to point i1 in samples: 0.5 s per quarter x 0.01
    // quarters x 48000 = 240 in the example. If a block crosses several points, i1 is the last of
    // them. The comparison keeps a returned offset below numSamples.
    const double d = 60.0 / bpm * ((double) i1 / g - p) * sr;
    return (double) numSamples > d ? (int) d : -1;
}

void ModulatorSynthChain::addMidiClockEvents (int numSamples)
{
    auto* mc = getModuleHost();
    const bool playing = mc->isHostPlaying();

    // While the host is stopped its position isn't used and no grid event is added.
    const int clockOffset = playing ? getClockOffset (mc->getPlayPositionInQuarters(), mc->getBpm(), getSampleRate(),
                                                      numSamples, getClockGridExponent(), &lastClockGridIndex)
                                    : -1;

    // Start and stop events are sent only when the play state changes; storedPlayState carries the
    // last state from block to block.
    if (playing != storedPlayState)
    {
        eventBuffer.addEvent (VezuEvent (playing ? VezuEvent::Type::MidiStart : VezuEvent::Type::MidiStop, 0, 0, 1));
        storedPlayState = playing;
    }

    if (clockOffset >= 0)
    {
        // The offset is split into two 7-bit data bytes, low part first: 240 becomes 112 and 1, as
        // 1 x 128 + 112 = 240. The same offset is the event's time stamp.
        VezuEvent e (VezuEvent::Type::SongPosition, (juce::uint8) (clockOffset & 0x7f),
                     (juce::uint8) ((clockOffset >> 7) & 0x7f), 1);
        e.setTimeStamp (clockOffset);
        eventBuffer.addEvent (e);
    }
}

int ModulatorSynthChain::getNumActiveVoices() const
{
    int n = 0;

    // The sum goes through the virtual call, so a nested chain reports the voices of its own
    // children.
    for (auto* s : handler.synths)
        n += s->getNumActiveVoices();

    return n;
}

void ModulatorSynthChain::resetAllVoices()
{
    for (auto* s : handler.synths)
        s->resetAllVoices();

    // Ends the effect tail at once, where killAllVoices starts it so that the effects can ring
    // out.
    effectChain->tailEnded();
}

void ModulatorSynthChain::killAllVoices()
{
    for (auto* s : handler.synths)
        s->killAllVoices();

    effectChain->startTail();
}

bool ModulatorSynthChain::isActive() const
{
    if (isBypassedForRendering())
        return false;

    for (auto* s : handler.synths)
        if (s->isActive())
            return true;

    // Silent children aren't enough to make the chain inactive: it stays active as long as its
    // effects still have a tail.
    return effectChain->isTailing();
}

// Channel filter and clock ---------------------------------------------------------------------

void ModulatorSynthChain::setMidiChannelEnabled (int channel, bool enabled) noexcept
{
    // Channels count from 1 and the array from 0; a channel outside the range is ignored.
    if (juce::isPositiveAndBelow (channel - 1, (int) numMidiChannels))
        channelFilter[channel - 1].store (enabled);
}

bool ModulatorSynthChain::isMidiChannelEnabled (int channel) const noexcept
{
    if (allChannelsEnabled.load())
        return true;

    // With the filter in use, a channel number outside the range counts as disabled, so the render
    // step ignores its events.
    return juce::isPositiveAndBelow (channel - 1, (int) numMidiChannels) && channelFilter[channel - 1].load();
}

void ModulatorSynthChain::restoreChannelsFromBits (int mask) noexcept
{
    // Read as the filter's integer form is read everywhere: from the magnitude of the value
    // (-5 is all channels and channel 2), with the bits above channel 16 ignored.
    MidiChannelFilterData data;
    data.restoreFromData (mask);
    setAllChannelsEnabled (data.areAllChannelsEnabled());

    // The data object counts channels from 0, this class from 1. The single flags are set even
    // when all channels are enabled, so they apply again once that switch goes off.
    for (int c = 1; c <= numMidiChannels; ++c)
        setMidiChannelEnabled (c, data.isChannelEnabled (c - 1));
}

int ModulatorSynthChain::exportChannelsToBits() const noexcept
{
    // Bit 0 stands for all channels and bit c for channel c: channels 1 and 10 alone give 2 + 1024
    // = 1026. restoreChannelsFromBits reads the same layout.
    int mask = allChannelsEnabled.load() ? 1 : 0;

    for (int c = 1; c <= numMidiChannels; ++c)
        if (channelFilter[c - 1].load())
            mask |= 1 << c;

    return mask;
}

// State ----------------------------------------------------------------------------------------

juce::ValueTree ModulatorSynthChain::exportAsValueTree() const
{
    auto v = ModulatorSynth::exportAsValueTree();

    // A nested chain stops at the base state; only the main chain's tree carries the package name,
    // the macros and the host-wide MIDI state.
    if (isMainSynthChain())
    {
        v.setProperty (packageNameId, packageName, nullptr);
        saveMacrosToValueTree (v);
        // The main controller owns the MIDI learn and MPE state; the tree carries them.
        if (auto* handler = const_cast<ModulatorSynthChain*> (this)->getModuleHost()->getMidiAutomationHandler())
        {
            v.addChild (handler->exportAsValueTree(), -1, nullptr);
            v.addChild (handler->getMPEData().exportAsValueTree(), -1, nullptr);
        }
    }

    return v;
}

void ModulatorSynthChain::restoreFromValueTree (const juce::ValueTree& v)
{
    packageName = v.getProperty (packageNameId, juce::String()).toString();

    // The macros are the main controller's to restore, once the whole tree and its scripts exist.
    ModulatorSynth::restoreFromValueTree (v);

    auto* handler = getModuleHost()->getMidiAutomationHandler();

    // A nested chain leaves here, so restoring it can't replace the MIDI assignments and MPE state
    // that belong to the whole host.
    if (handler == nullptr || !isMainSynthChain())
        return;

    const auto automation = v.getChildWithName (MidiControllerAutomationHandler::typeId);

    // A full load applies the assignments once the scripts are built; the MPE state is restored
    // either way (the load reset it before).
    if (getModuleHost()->isLoadingFullTree())
    {
        // A ValueTree is a shared handle, so a copy is kept: later changes to the loaded tree
        // don't reach the pending one.
        if (automation.isValid())
            handler->setPendingTree (automation.createCopy());
    }
    else if (automation.isValid())
        handler->restoreFromValueTree (automation);

    const auto mpe = v.getChildWithName (MidiControllerAutomationHandler::MPEData::typeId);

    // Missing MPE data resets the MPE state, whereas missing automation data outside a full load
    // leaves the present assignments alone.
    if (mpe.isValid())
        handler->getMPEData().restoreFromValueTree (mpe);
    else
        handler->getMPEData().reset();
}

void ModulatorSynthChain::resetRootChain()
{
    if (getModuleHost()->isBeingShutDown())
    {
        // The modules are collected as weak references before any message goes out, because a
        // listener may delete modules in response; those are skipped.
        juce::Array<juce::WeakReference<Processor>> modules;
        ProcessorIterator<Processor> it (this);

        while (auto* p = it.getNextProcessor())
            modules.add (p);

        for (auto& m : modules)
            if (auto* p = m.get())
                p->sendDeleteMessage();
    }

    // Compiled networks go now; their modules may only be deleted later, on the message thread.
    {
        juce::Array<juce::WeakReference<Processor>> compiled;

        {
            ProcessorIterator<Processor> it (this);

            while (auto* p = it.getNextProcessor())
                if (dynamic_cast<HotswappableProcessor*> (p) != nullptr)
                    compiled.add (p);
        }

        for (auto& m : compiled)
            if (auto* h = dynamic_cast<HotswappableProcessor*> (m.get()))
                h->releaseCompiledNetwork();
    }

    // These calls only start the removal, so the modules may still exist while the lines below
    // run. Nothing that follows may rely on empty chains.
    getMidiProcessorChain()->getHandler()->clearAsync (getMidiProcessorChain());
    getGainChain()->getHandler()->clearAsync (getGainChain());
    getEffectChain()->getHandler()->clearAsync (getEffectChain());
    handler.clearAsync (nullptr);

    getMatrix().resetToDefault();
    getMatrix().setNumSourceChannels (2);
    setIconColour (juce::Colour());
    getDispatcher().sendColourChange();

    for (int i = 0; i < getNumInternalChains(); ++i)
        if (auto* c = getChildProcessor (i))
            c->setEditorState (Processor::Visible, false);

    // The attributes are set without a notification each; the StateRestoredChange at the end tells
    // the listeners once for all of them.
    for (int i = 0; i < numModulatorSynthParameters; ++i)
        setAttribute (i, getDefaultValue (i), juce::dontSendNotification);

    // A fresh macro's state is the default one.
    for (int i = 0; i < numMacros; ++i)
    {
        if (auto* macro = getMacroControlData (i))
        {
            // The default state is written into the existing macro object instead of replacing it,
            // so pointers to the macro stay valid.
            const MacroControlData fresh (i, *this);
            macro->restoreFromValueTree (fresh.exportAsValueTree());
        }
    }

    sendOtherChangeMessage (MacroChange, juce::sendNotificationAsync);

    for (int i = 0; i < getNumParameters(); ++i)
        setAttribute (i, getDefaultValue (i), juce::dontSendNotification);

    sendOtherChangeMessage (StateRestoredChange, juce::sendNotificationAsync);
}

// Handler --------------------------------------------------------------------------------------

void ModulatorSynthChain::ModulatorSynthChainHandler::add (Processor* newProcessor, Processor* sibling)
{
    auto* synth = takeSynth (newProcessor);

    if (synth == nullptr)
        return;

    // Routing, preparation and parent are set before the locks are taken. The audio thread can't
    // see the synth yet, and the locked part stays short.
    synth->getMatrix().setNumDestinationChannels (chain.getMatrix().getNumSourceChannels());
    synth->getMatrix().setTargetProcessor (&chain);

    // A chain that was never prepared has no block size to hand on; its own prepareToPlay reaches
    // the synth later.
    if (chain.getLargestBlockSize() > 0)
        synth->prepareToPlay (chain.getSampleRate(), chain.getLargestBlockSize());

    synth->setParentProcessor (&chain);

    {
        auto* mc = chain.getModuleHost();
        ScopedModuleListLock listLock (mc, chain.isAudioActive());

        // Without the locks the list the audio thread reads stays as it is (the guard reported it).
        if (listLock.mustStop())
        {
            // The handler owns the synth from the call on, so a refused lock deletes it and the
            // caller must not use the pointer afterwards.
            delete synth;
            return;
        }

        synth->setAudioActiveRecursive (chain.isAudioActive());
        // The new synth takes the sibling's place and moves it back: a sibling at index 1 ends up
        // at 2. With no sibling, or one that isn't in the list, indexOf gives -1 and insert
        // appends.
        synths.insert (synths.indexOf (dynamic_cast<ModulatorSynth*> (sibling)), synth);
    }

    // Sent after the locks are released, when the synth is already in the list, so listeners find
    // it there and can take locks of their own.
    notifyListeners (ProcessorAdded, synth);
}

void ModulatorSynthChain::ModulatorSynthChainHandler::remove (Processor* p, bool deleteProcessor)
{
    // Listeners are told first, while the module is still alive and they can let go of it.
    notifyListeners (ProcessorDeleted, p);

    auto* synth = dynamic_cast<ModulatorSynth*> (p);

    if (synth == nullptr || !synths.contains (synth))
        return;

    {
        auto* mc = chain.getModuleHost();
        ScopedModuleListLock listLock (mc, chain.isAudioActive());

        // The synth stays in the chain, and alive, when the locks were refused.
        if (listLock.mustStop())
            return;

        synth->setAudioActiveRecursive (false);
        synths.removeFirstMatchingValue (synth);
    }

    // Deleted outside the locks, since a destructor may take long and would hold up the audio
    // thread. Without the flag the synth lives on and belongs to the caller.
    if (deleteProcessor)
        delete synth;
}

void ModulatorSynthChain::ModulatorSynthChainHandler::clear()
{
    notifyListeners (Cleared, nullptr);

    auto* mc = chain.getModuleHost();
    auto* root = mc->getMainSynthChain();

    // Only the main chain, or a chain in a host without one, deletes its synths right here; a
    // nested chain hands the work to clearAsync.
    if (root != nullptr && root != &chain)
    {
        clearAsync (&chain);
        return;
    }

    juce::Array<ModulatorSynth*> toDelete;

    {
        LockHelper audioLock (mc, LockHelpers::Type::AudioLock, chain.isAudioActive());

        if (audioLock.mustStop())
            return;

        // Swapping with an empty array empties the list in one short step under the lock; the slow
        // deletes follow once it is released. A refused lock leaves all synths in place.
        toDelete.swapWith (synths);
    }

    for (auto* s : toDelete)
        delete s;
}

// Registration ---------------------------------------------------------------------------------

void registerAudioRoadModuleTypes()
{
    // Each creator returns a new object that the caller owns. The function must run before modules
    // of these types are created by name.
    ProcessorCreators::add (ChainTypeRecords::synthChain.getType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new ModulatorSynthChain (a.mainController, a.id, a.numVoices); });

    ProcessorCreators::add (ChainTypeRecords::effectChain.getType(),
                            [] (const ProcessorCreationArgs& a) -> Processor* {
                                // An effect chain can't be built without the synth it belongs to,
                                // so this creator may return null and its caller has to expect
                                // that.
                                return a.owner != nullptr ? new EffectProcessorChain (a.owner, a.id, a.numVoices)
                                                          : nullptr;
                            });

    ProcessorCreators::add (ChainTypeRecords::midiProcessorChain.getType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new MidiProcessorChain (a.mainController, a.id, a.owner); });

    ProcessorCreators::add (
        ChainTypeRecords::modulatorChain.getType(),
        [] (const ProcessorCreationArgs& a) -> Processor*
        { return new ModulatorChain (a.mainController, a.id, a.numVoices, a.modulationMode, a.owner); });

    ProcessorCreators::add (ModulatorSynthGroup::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new ModulatorSynthGroup (a.mainController, a.id, a.numVoices); });

    ProcessorCreators::add (GlobalModulatorContainer::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new GlobalModulatorContainer (a.mainController, a.id, a.numVoices); });

    ProcessorCreators::add (SimpleEnvelope::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new SimpleEnvelope (a.mainController, a.id, a.numVoices, a.modulationMode); });

    ProcessorCreators::add (MPEModulator::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new MPEModulator (a.mainController, a.id, a.numVoices, a.modulationMode); });

    ProcessorCreators::add (
        GlobalVoiceStartModulator::getClassType(),
        [] (const ProcessorCreationArgs& a) -> Processor*
        { return new GlobalVoiceStartModulator (a.mainController, a.id, a.numVoices, a.modulationMode); });

    ProcessorCreators::add (
        GlobalStaticTimeVariantModulator::getClassType(),
        [] (const ProcessorCreationArgs& a) -> Processor*
        { return new GlobalStaticTimeVariantModulator (a.mainController, a.id, a.numVoices, a.modulationMode); });

    ProcessorCreators::add (
        GlobalEnvelopeModulator::getClassType(),
        [] (const ProcessorCreationArgs& a) -> Processor*
        { return new GlobalEnvelopeModulator (a.mainController, a.id, a.numVoices, a.modulationMode); });

    // Unlike the other global modulators, this one takes no voice count.
    ProcessorCreators::add (GlobalTimeVariantModulator::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new GlobalTimeVariantModulator (a.mainController, a.id, a.modulationMode); });
}

} // namespace vezu
