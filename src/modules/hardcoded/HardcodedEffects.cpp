/*
 * Hosts an exchangeable node inside a master effect and inside a polyphonic effect, and registers
 * both with the other hardcoded types. Loading, preparing and saving the node are left to the
 * shared HardcodedSwappableEffect base, while these classes fit it into their own rendering,
 * bypass and voice handling. Because the node can be exchanged during playback, processEffectRange
 * and renderVoice first take the read lock and ask mayUseNode, and do without the node when
 * refused. Two extra modulation chains are handed to modulationHost, through which the node is
 * then processed. The polyphonic effect also keeps a voice stack, which tells whether a voice is
 * still sounding.
 */
#include "modules/hardcoded/HardcodedEffects.h"

#include "control/ModuleHost.h"
#include "processors/factory/ProcessorCreators.h"
#include "modules/hardcoded/HardcodedModulators.h"
#include "modules/hardcoded/HardcodedSynthesiser.h"

namespace vezu
{

namespace
{
// Both constructors call this before completeModulationChains, and pass the buffered chains to
// modulationHost only after that.
void addExtraChains (EffectProcessor& fx)
{
    fx.addModulationChain ("Extra1", Modulation::CombinedMode);
    fx.addModulationChain ("Extra2", Modulation::CombinedMode);
}
} // namespace

//==============================================================================
HardcodedMasterFX::HardcodedMasterFX (MainController* mc, const juce::String& id)
    : MasterEffectProcessor (hostOf (mc), id), HardcodedSwappableEffect (mc, false)
{
    addExtraChains (*this);
    completeModulationChains();
    modulationHost.addModulationChains (getBufferedChains(), 0);
    getMatrix().setNumAllowedConnections (HardcodedSwappableEffect::maxChannels);
    checkHardcodedChannelCount();
}

HardcodedMasterFX::~HardcodedMasterFX()
{
    // Released in the destructor body, while the members the network may still refer to are alive.
    releaseNetworkResources();
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
HardcodedMasterFX::getChainOutputQuery (int index) const
{
    return modulationHost.getChainOutputQuery (modulationInfo, index);
}

Processor* HardcodedMasterFX::getChildProcessor (int index)
{
    // The modulation chains are the only children; a negative or too large index gives null.
    return juce::isPositiveAndBelow (index, getNumChildProcessors()) ? getModulationChain (index) : nullptr;
}

const Processor* HardcodedMasterFX::getChildProcessor (int index) const
{
    return juce::isPositiveAndBelow (index, getNumChildProcessors()) ? getModulationChain (index) : nullptr;
}

bool HardcodedMasterFX::setEffect (const juce::String& name, bool synchronously)
{
    const bool ok = HardcodedSwappableEffect::setEffect (name, synchronously);

    // The targets belong to the loaded network, so they are renewed only after a successful load.
    if (ok)
        updateModulationTargets (modulationHost);

    return ok;
}

void HardcodedMasterFX::prepareToPlay (double sampleRate, int blockSize)
{
    MasterEffectProcessor::prepareToPlay (sampleRate, blockSize);

    prepareNodeAndReport();
}

void HardcodedMasterFX::connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect)
{
    offerRuntimeTargets (modulationHost, callback, connect);
}

void HardcodedMasterFX::connectionChanged()
{
    // The channel count is checked first, because the decision about the fade below depends on
    // numChannels.
    checkHardcodedChannelCount();

    // A fade the standard rendering no longer runs ends here.
    if (numChannels != 2 && getSoftBypassState() == Fading)
        MasterEffectProcessor::setSoftBypass (isBypassed(), false);
}

// With four channels, for example, a request with useFade set reaches the base class without it,
// so the state does not wait for a fade that nothing would finish.
void HardcodedMasterFX::setSoftBypass (bool shouldBeSoftBypassed, bool useFade)
{
    // Only the standard rendering of two channels runs the fade that ends in the bypassed state.
    MasterEffectProcessor::setSoftBypass (shouldBeSoftBypassed, useFade && numChannels == 2);
}

void HardcodedMasterFX::clearState()
{
    ReadLock sl (lock);

    // When the node is refused, this reset is simply dropped; clearAudioState is the variant that
    // keeps it owed.
    if (mayUseNode (sl) && node != nullptr)
        node->reset();
}

void HardcodedMasterFX::clearAudioState() noexcept
{
    // A node that another thread holds now starts afresh in the first block that gets it: its
    // smoothers would glide from the old values behind a fade-in.
    clearNowOrOwe (
        [this]() noexcept
        {
            ReadLock sl (lock);

            // False keeps the reset owed, and processEffectRange makes up for it. A missing node
            // counts as done, since there is nothing to reset.
            if (!mayUseNode (sl))
                return false;

            if (node != nullptr)
                node->reset();

            return true;
        });
}

bool HardcodedMasterFX::hasTail() const
{
    ReadLock sl (lock);
    return mayUseNode (sl) && node != nullptr && node->hasTail;
}

bool HardcodedMasterFX::isSuspendableOnSilence() const
{
    ReadLock sl (lock);
    // An empty slot may be suspended, as it adds no sound of its own; a node that is being
    // exchanged may not, because its flag can't be read.
    return mayUseNode (sl) && (node == nullptr || node->suspendOnSilence);
}

bool HardcodedMasterFX::isFadingOut() const
{
    // The base class's fade counts only for two channels, the one case in which its rendering
    // runs.
    return numChannels == 2 && MasterEffectProcessor::isFadingOut();
}

// Expects the caller to hold the read lock and to have checked the node. The pointers are advanced
// in the caller's own array, so an array must be filled afresh before each call.
void HardcodedMasterFX::runNode (float** channels, int numChannelsToRender, int startSample, int numSamples)
{
    for (int c = 0; c < numChannelsToRender; ++c)
        channels[c] += startSample;

    VezuEvent* events = nullptr;
    int numEvents = 0;

    if (auto* list = getEventBuffer())
    {
        // The process data takes non-const events, hence the cast; the node gets the module's own
        // event list and not a copy. Without a list it gets null and a count of 0.
        events = const_cast<VezuEvent*> (list->begin());
        numEvents = list->getNumUsed();
    }

    radedodade::ProcessDataDyn d{ channels, events, numSamples, numEvents, numChannelsToRender };
    modulationHost.process (*node, modulationInfo, d, startSample);
}

void HardcodedMasterFX::renderMasterBlock (juce::AudioSampleBuffer& chainBuffer)
{
    if (numChannels == 2)
    {
        // The standard rendering hands the two routed channels over as a view.
        MasterEffectProcessor::renderMasterBlock (chainBuffer);
        return;
    }

    // Without the standard rendering there is no fade (see setSoftBypass).
    if (isBypassed() || getSoftBypassState() != Active)
        return;

    // For other channel counts the whole block is rendered in one range, directly on the chain
    // buffer.
    processEffectRange (chainBuffer, 0, chainBuffer.getNumSamples());
}

void HardcodedMasterFX::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    ReadLock sl (lock);

    // Being exchanged: the block passes unchanged.
    if (!mayUseNode (sl))
        return;

    // Makes up for a reset that clearAudioState could not do, before the node renders its next
    // sample.
    clearIfOwed (
        [this]() noexcept
        {
            if (node != nullptr)
                node->reset();
        });

    auto* mc = getModuleHost();
    // Offline rendering runs the node on every block, silent or not. A missing host counts as
    // realtime.
    const bool suspend = isSuspendableOnSilence() && !(mc != nullptr && mc->isNonRealtime());

    // The silence test covers the whole buffer, so only a range that starts at 0 may skip it. With
    // a limit of 10, eleven silent blocks in a row are rendered, and the twelfth is the first to
    // be skipped if its input is silent too.
    if (suspend && silentBlocks > getSilenceLimit() && startSample == 0)
    {
        if (isSilent (b, 0, b.getNumSamples()))
        {
            if (getMatrix().isDisplayEnabled())
                getMatrix().setGainValuesFromBuffers (b, nullptr, false);

            // The counter stays above the limit, so later blocks are skipped as well until one
            // brings a signal.
            suspendedHere = true;
            return;
        }

        // Sound has returned: the node runs again, and the count of silent blocks starts over.
        silentBlocks = 0;
    }

    suspendedHere = false;

    if (canRenderNode())
    {
        float* channels[HardcodedSwappableEffect::maxChannels] = {};

        // Two channels: the view of the standard rendering holds them as 0 and 1.
        bool filled = false;

        if (numChannels == 2 && b.getNumChannels() == 2)
        {
            channels[0] = b.getWritePointer (0);
            channels[1] = b.getWritePointer (1);
            b.setNotClear();
            filled = true;
        }
        else
        {
            // Other layouts need the channels looked up; if that fails, the node is left out and
            // the block passes unchanged.
            filled = fillChannelPointers (channels, b);
        }

        if (filled)
            runNode (channels, numChannels, startSample, numSamples);
    }

    if (getMatrix().isDisplayEnabled())
        getMatrix().setGainValuesFromBuffers (b, nullptr, false);

    // Measures the block after the node has run, so a node still ringing out over silent input is
    // kept awake.
    if (suspend)
        silentBlocks = isSilent (b, startSample, numSamples) ? silentBlocks + 1 : 0;
}

juce::Path HardcodedMasterFX::getIconPath()
{
    juce::Path p;
    p.addRoundedRectangle (0.2f, 0.2f, 0.6f, 0.6f, 0.08f);

    // Four pins a side.
    for (int i = 0; i < 4; ++i)
    {
        // The same offset places pins on all four sides. The last starts at 0.27 + 3 * 0.14 = 0.69
        // and ends at 0.75, within the body's edge at 0.8.
        const auto x = 0.27f + (float) i * 0.14f;
        p.addRectangle (x, 0.05f, 0.06f, 0.12f);
        p.addRectangle (x, 0.83f, 0.06f, 0.12f);
        p.addRectangle (0.05f, x, 0.12f, 0.06f);
        p.addRectangle (0.83f, x, 0.12f, 0.06f);
    }

    // With the even-odd rule, the ellipse inside the body becomes a hole instead of merging with
    // it.
    p.setUsingNonZeroWinding (false);
    p.addEllipse (0.4f, 0.4f, 0.2f, 0.2f);
    return p;
}

juce::ValueTree HardcodedMasterFX::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();
    writeHardcodedData (v);
    return v;
}

void HardcodedMasterFX::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);
    restoreHardcodedData (v);

    // The matrix restores without telling its owner; the same network loads no second time.
    connectionChanged();
}

//==============================================================================
HardcodedPolyphonicFX::HardcodedPolyphonicFX (MainController* mc, const juce::String& id, int numVoices)
    : VoiceEffectProcessor (hostOf (mc), id, numVoices), HardcodedSwappableEffect (mc, true)
{
    // Lets the handler report voice resets back to onVoiceReset; the destructor takes the pointer
    // away again.
    polyHandler.voiceResetter = this;
    addExtraChains (*this);
    completeModulationChains();
    modulationHost.addModulationChains (getBufferedChains(), 0);

    // Unlike the master version, this constructor sets the owner module and the default routing
    // itself. The connection limit is set before the reset, and the channel count is checked once
    // the routing stands.
    setOwnerModule (this);
    getMatrix().setNumAllowedConnections (HardcodedSwappableEffect::maxChannels);
    getMatrix().resetToDefault();
    checkHardcodedChannelCount();
}

HardcodedPolyphonicFX::~HardcodedPolyphonicFX()
{
    // The network goes first, while the voice stack and the handler still exist; only then is the
    // stack emptied and the handler's pointer to this object cut.
    releaseNetworkResources();
    voiceStack.clear();
    polyHandler.voiceResetter = nullptr;
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
HardcodedPolyphonicFX::getChainOutputQuery (int index) const
{
    return modulationHost.getChainOutputQuery (modulationInfo, index);
}

bool HardcodedPolyphonicFX::setEffect (const juce::String& name, bool synchronously)
{
    const bool ok = HardcodedSwappableEffect::setEffect (name, synchronously);

    if (ok)
        updateModulationTargets (modulationHost);

    return ok;
}

void HardcodedPolyphonicFX::prepareToPlay (double sampleRate, int blockSize)
{
    VoiceEffectProcessor::prepareToPlay (sampleRate, blockSize);

    prepareNodeAndReport();
}

void HardcodedPolyphonicFX::connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect)
{
    offerRuntimeTargets (modulationHost, callback, connect);
}

void HardcodedPolyphonicFX::connectionChanged()
{
    checkHardcodedChannelCount();
}

bool HardcodedPolyphonicFX::hasTail() const
{
    ReadLock sl (lock);
    return mayUseNode (sl) && node != nullptr && node->hasTail;
}

bool HardcodedPolyphonicFX::isSuspendableOnSilence() const
{
    ReadLock sl (lock);
    return mayUseNode (sl) && (node == nullptr || node->suspendOnSilence);
}

void HardcodedPolyphonicFX::receiveEvent (const VezuEvent& e)
{
    // Note-ons arrive through startVoice instead, where the voice index is known.
    if (e.isNoteOn())
        return;

    ReadLock sl (lock);

    // Read under the lock: an exchange never hands an event to a network being deleted.
    if (!mayUseNode (sl) || node == nullptr)
        return;

    // The stack takes a non-const event, so it works on a copy and the caller's event stays as it
    // was.
    auto copy = e;
    voiceStack.handleVezuEvent (*node, polyHandler, copy);
}

void HardcodedPolyphonicFX::startVoice (int voiceIndex, const VezuEvent& e)
{
    ReadLock sl (lock);
    VoiceEffectProcessor::startVoice (voiceIndex, e);

    // When the node is refused or missing, the voice has still started in the base class, but the
    // stack does not learn of it.
    if (mayUseNode (sl) && node != nullptr)
    {
        auto noteOn = e;
        voiceStack.startVoice (*node, polyHandler, voiceIndex, noteOn);
    }
}

void HardcodedPolyphonicFX::resetVoice (int voiceIndex)
{
    VoiceEffectProcessor::resetVoice (voiceIndex);
    // The entry is removed whether or not a node is loaded, so containsVoice stops reporting the
    // voice as sounding.
    voiceStack.removeVoice (voiceIndex);
}

void HardcodedPolyphonicFX::onVoiceReset (bool allVoices, int voiceIndex)
{
    voiceStack.removeVoices (allVoices, voiceIndex);
}

void HardcodedPolyphonicFX::renderVoice (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    // The chain values are calculated before any early return, so the chains advance even in a
    // block the node sits out. modulationHost can then use them for this voice.
    for (int i = 0; i < getNumModulationChains(); ++i)
        getBufferedChain (i)->calculateVoiceValues (voiceIndex, startSample, numSamples);

    ReadLock sl (lock);

    if (!mayUseNode (sl))
        return;

    // May be null, so each use below checks it first.
    auto* state = getVoiceState (voiceIndex);

    float* channels[HardcodedSwappableEffect::maxChannels] = {};

    // The matrix meters show the voice's signal, processed or not.
    const auto updatePeaks = [this, &b]
    {
        if (getMatrix().isDisplayEnabled())
            getMatrix().setGainValuesFromBuffers (b, nullptr, false);
    };

    if (!canRenderNode() || !fillChannelPointers (channels, b))
    {
        updatePeaks();
        // A voice that no node processed has no tail to wait for.
        tailActive = false;
        return;
    }

    const bool suspends = isSuspendableOnSilence();

    if (suspends && staysSuspended (state, b, startSample, numSamples))
        return;

    {
        // Selects the voice whose data the node uses. The inner scope ends the selection right
        // after processing, so it can't leak into the code that follows.
        radedodade::PolyHandler::ScopedVoiceSetter svs (polyHandler, voiceIndex);

        for (int c = 0; c < numChannels; ++c)
            channels[c] += startSample;

        // No events are passed here, since the node has already received them through startVoice
        // and receiveEvent.
        radedodade::ProcessDataDyn d{ channels, nullptr, numSamples, 0, numChannels };
        modulationHost.process (*node, modulationInfo, d, startSample);
    }

    // Counts silent blocks in a row for this voice: three silent blocks give 3, and one audible
    // block sets it back to 0.
    if ((node->hasTail || suspends) && state != nullptr)
        state->numSilentBlocks = isSilent (b, startSample, numSamples) ? state->numSilentBlocks + 1 : 0;

    updatePeaks();
    // The tail lasts as long as the stack still holds the voice, even if this block was silent.
    tailActive = voiceStack.containsVoice (voiceIndex);
}

bool HardcodedPolyphonicFX::processOpaqueNode (radedodade::ProcessDataDyn& d)
{
    if (node == nullptr)
        return false;

    // When the handler is disabled there is no current voice, so the state of voice 0 is used.
    const int voiceIndex = polyHandler.isEnabled() ? polyHandler.getVoiceIndex() : 0;
    auto* state = getVoiceState (voiceIndex);

    // A suspended voice skips the node but is still reported as active, so suspension alone does
    // not end it.
    if (state != nullptr && state->suspended != 0)
        return true;

    node->process (d);

    // The buffer only refers to the channels the node has just written; no samples are copied.
    juce::AudioSampleBuffer view (d.channels, d.numChannels, d.numSamples);
    const bool silent = isSilent (view, 0, d.numSamples);

    if (state != nullptr)
        state->numSilentBlocks = silent ? state->numSilentBlocks + 1 : 0;

    // A silent block ends the voice only when the stack has let go of it too, so a pause within a
    // held note does not cut it off.
    return !silent || voiceStack.containsVoice (voiceIndex);
}

juce::ValueTree HardcodedPolyphonicFX::exportAsValueTree() const
{
    auto v = VoiceEffectProcessor::exportAsValueTree();
    // The routing matrix is added here as a child of its own, and restoreFromValueTree looks it up
    // by type.
    v.addChild (getMatrix().exportAsValueTree(), -1, nullptr);
    writeHardcodedData (v);
    return v;
}

void HardcodedPolyphonicFX::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceEffectProcessor::restoreFromValueTree (v);

    // A tree without a matrix leaves the current routing in place. The routing is restored before
    // the network data, and the channel count is checked after both.
    if (auto m = v.getChildWithName (RoutableProcessor::MatrixData::typeId); m.isValid())
        getMatrix().restoreFromValueTree (m);

    restoreHardcodedData (v);
    connectionChanged();
}

//==============================================================================
void registerHardcodedModuleTypes()
{
    const auto master = [] (const ProcessorCreationArgs& a) -> Processor*
    { return new HardcodedMasterFX (controllerOf (a.mainController), a.id); };

    ProcessorCreators::add (HardcodedMasterFX::getClassType(), master);
    // Unlike the master type, the voice-based types take a voice count, raised to at least 1: a
    // request for 0 voices creates one.
    ProcessorCreators::add (
        HardcodedPolyphonicFX::getClassType(),
        [] (const ProcessorCreationArgs& a) -> Processor*
        { return new HardcodedPolyphonicFX (controllerOf (a.mainController), a.id, juce::jmax (1, a.numVoices)); });
    ProcessorCreators::add (
        HardcodedSynthesiser::getClassType(),
        [] (const ProcessorCreationArgs& a) -> Processor*
        { return new HardcodedSynthesiser (controllerOf (a.mainController), a.id, juce::jmax (1, a.numVoices)); });

    registerHardcodedModulatorTypes();
}

} // namespace vezu
