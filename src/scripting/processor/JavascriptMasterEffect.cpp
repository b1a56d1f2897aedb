#include "scripting/processor/JavascriptMasterEffect.h"
#include "control/ModuleHost.h"

#include "engine/CodeHandler.h"
#include "engine/debug/DebugLogger.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynth.h"

namespace vezu
{

JavascriptMasterEffect::JavascriptMasterEffect (MainController* mc, const juce::String& id)
    : JavascriptContentProcessor (mc), ScriptModuleAttributes (hostOf (mc), id)
{
    snippets.add (new SnippetDocument ("onInit"));
    snippets.add (new SnippetDocument ("prepareToPlay", "sampleRate blockSize"));
    snippets.add (new SnippetDocument ("processBlock", "channels"));
    snippets.add (new SnippetDocument ("onControl", "number value"));

    createContent();
    completeModulationChains();
    modulationHost.addModulationChains (getBufferedChains(), 0);

    for (const auto* state : { "contentShown", "onInitOpen", "prepareToPlayOpen", "processBlockOpen", "onControlOpen",
                               "externalPopupShown" })
        editorStateIdentifiers.add (state);

    getMatrix().setNumAllowedConnections (maxChannels);

    for (int i = 0; i < maxChannels; ++i)
        channelBuffers.add (new VariantBuffer (0));

    connectedChannels.ensureStorageAllocated (32);
    channelIndexes.ensureStorageAllocated (32);
    channelsValue = juce::Array<juce::var>();

    connectionChanged();
}

JavascriptMasterEffect::~JavascriptMasterEffect()
{
    releaseScriptResources();
    disconnectRuntimeTargets (this);
    clearAllNetworks();
    masterReference.clear();
    snippets.clear();
    connectedChannels.clear();
    channelBuffers.clear();
}

// Attributes -------------------------------------------------------------------------------------

std::optional<juce::Range<double>> JavascriptMasterEffect::getAttributeRange (int index) const
{
    return getChosenParameterRange (index);
}

void JavascriptMasterEffect::applyAttribute (int index, float value)
{
    ScriptModuleAttributes::applyAttribute (index, value);

    // A filter display that follows this module redraws.
    if (hasFilterStatistics())
        sendOtherChangeMessage (4, juce::sendNotificationAsync);
}

// Connection and preparation ---------------------------------------------------------------------

void JavascriptMasterEffect::connectionChanged()
{
    const auto& matrix = getMatrix();
    connectedChannels.clearQuick();
    channelIndexes.clearQuick();

    for (int i = 0; i < matrix.getNumSourceChannels(); ++i)
    {
        const auto d = matrix.getConnectionForSourceChannel (i);

        if (d >= 0 && d < matrix.getNumDestinationChannels() && channelIndexes.size() < maxChannels)
        {
            connectedChannels.add (juce::var (channelBuffers[channelIndexes.size()].get()));
            channelIndexes.add (i);
        }
    }

    // The audio thread reads the count first: shrink it before the indexes change.
    numConnected.store (juce::jmin (numConnected.load(), channelIndexes.size()), std::memory_order_release);

    for (int k = 0; k < channelIndexes.size(); ++k)
        audioChannelIndexes[(size_t) k].store (channelIndexes[k], std::memory_order_relaxed);

    numConnected.store (channelIndexes.size(), std::memory_order_release);

    const auto n = channelIndexes.size();

    for (int i = 0; i < getNumNetworks(); ++i)
        if (auto* network = getNetwork (i); network != nullptr && network->getCurrentSpecs().numChannels != n)
            network->setNumChannels (n);

    channelsValue = juce::var (connectedChannels);
}

void JavascriptMasterEffect::prepareToPlay (double sampleRate, int blockSize)
{
    MasterEffectProcessor::prepareToPlay (sampleRate, blockSize);
    connectionChanged();

    if (auto* n = getActiveNetwork())
        n->prepareToPlay (sampleRate, (double) blockSize);

    forgetPreparations.store (true, std::memory_order_release);

    if (snippets[prepareToPlayCallback]->isSnippetActive() && lastResultWasOk())
    {
        if (auto* engine = getScriptEngine())
        {
            engine->setCallbackParameter (prepareToPlayCallback, 0, sampleRate);
            engine->setCallbackParameter (prepareToPlayCallback, 1, blockSize);
            auto r = getLastResult();
            engine->executeCallback (prepareToPlayCallback, &r);
            setLastResult (r);
        }
    }
}

void JavascriptMasterEffect::setBypassed (bool shouldBeBypassed, juce::NotificationType n)
{
    // Only a network that really stopped starts clean, before it plays again. One that plays (a
    // restore sets every switch again) or is still fading out keeps its state: a reset there put
    // the nodes' smoothed values back to their start in the middle of the sound.
    if (!shouldBeBypassed)
    {
        const bool stopped = getNumConnectedChannels() == 2 ? getSoftBypassState() == Bypassed : isBypassed();

        if (stopped)
            if (auto* network = getActiveNetwork())
                network->reset();
    }

    MasterEffectProcessor::setBypassed (shouldBeBypassed, n);
}

bool JavascriptMasterEffect::hasTail() const
{
    auto* n = getActiveNetwork();
    return n != nullptr && n->hasTail();
}

bool JavascriptMasterEffect::isSuspendableOnSilence() const
{
    // Asked by the render.
    auto* n = getActiveNetworkForAudio();
    return n != nullptr && n->isSuspendedOnSilence();
}

// Audio ------------------------------------------------------------------------------------------

void JavascriptMasterEffect::clearAudioState() noexcept
{
    // Also called on the audio thread, which never waits. A network that another thread holds
    // now starts afresh in the first block that gets it: a rebuild of its oversampling prepares
    // only the container it rebuilds, and the smoothers outside it (the preamp's drive and
    // level) would glide from the old preset's values behind the fade-in, louder than either.
    clearNowOrOwe (
        [this]() noexcept
        {
            SimpleReadWriteLock::ScopedTryReadLock sl (getNetworkLock());

            if (!mayUseNetwork (sl))
                return false;

            if (auto* n = getActiveNetworkForAudio())
                n->resetHeld();

            return true;
        });
}

void JavascriptMasterEffect::processNetwork (float** channels, int numChannels, int numSamples)
{
    juce::AudioSampleBuffer block (channels, numChannels, numSamples);
    auto& lock = getNetworkLock();
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // Being rebuilt (a switch of its oversampling, another network): the input is no output,
    // the last rendered block fades out instead. Passing the dry input would step from the
    // rendered signal to the dry one and back, a click at both ends of the miss.
    if (!mayUseNetwork (sl))
    {
        networkMissFader.blockMissed (block);
        return;
    }

    auto* n = getActiveNetworkForAudio();

    // Not yet built or in error: the block stays as it is.
    if (n == nullptr || !n->isInitialised())
        return;

    clearIfOwed ([n]() noexcept { n->resetHeld(); });

    const auto preparations = n->getNumPreparations();

    if (forgetPreparations.exchange (false, std::memory_order_acq_rel) || networkHeard != n)
    {
        networkHeard = n;
        preparationsHeard = preparations;
    }
    else if (preparations != preparationsHeard)
    {
        preparationsHeard = preparations;
        networkMissFader.blockMissed (block);
        return;
    }

    // The block's events, which the chain shares: the network sees them at their timestamps, and
    // the chunks of a modulated block put the timestamps back as they found them.
    VezuEvent* events = nullptr;
    int numEvents = 0;

    if (auto* list = getEventBuffer())
    {
        events = const_cast<VezuEvent*> (list->begin());
        numEvents = list->getNumUsed();
    }

    {
        const DebugLogger::ScopedPerformanceCheck check (DebugLogger::ScriptFXRendering, this);

        if (modulationHost.processWithModulation (*n, channels, numChannels, 0, numSamples, events, numEvents))
            networkMissFader.blockRendered (block);
        else
            networkMissFader.blockMissed (block);
    }

    if (auto* host = getModuleHost())
        for (int c = 0; c < juce::jmin (2, numChannels); ++c)
            host->getDebugLogger().checkSampleDataForBursts (this, DebugLogger::ScriptFXRenderingPost, c == 0,
                                                             channels[c], numSamples);
}

void JavascriptMasterEffect::renderMasterBlock (juce::AudioSampleBuffer& chainBuffer)
{
    const auto numChannels = getNumConnectedChannels();

    if (numChannels == 2)
    {
        MasterEffectProcessor::renderMasterBlock (chainBuffer);
        return;
    }

    if (numChannels == 0 || isBypassed())
        return;

    if (getActiveNetworkForAudio() != nullptr)
    {
        float* channels[maxChannels];
        int used = 0;

        for (int k = 0; k < numChannels; ++k)
        {
            const auto c = audioChannelIndexes[(size_t) k].load (std::memory_order_relaxed);

            if (juce::isPositiveAndBelow (c, chainBuffer.getNumChannels()))
                channels[used++] = chainBuffer.getWritePointer (c);
        }

        chainBuffer.setNotClear();
        processNetwork (channels, used, chainBuffer.getNumSamples());
        return;
    }

    runProcessBlockCallback (chainBuffer, 0, chainBuffer.getNumSamples());
}

void JavascriptMasterEffect::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    if (getActiveNetworkForAudio() != nullptr)
    {
        float* channels[2] = {};
        const auto numChannels = juce::jmin (2, b.getNumChannels());

        for (int c = 0; c < numChannels; ++c)
            channels[c] = b.getWritePointer (c, startSample);

        b.setNotClear();
        processNetwork (channels, numChannels, numSamples);
        return;
    }

    runProcessBlockCallback (b, startSample, numSamples);
}

void JavascriptMasterEffect::runProcessBlockCallback (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    if (!snippets[processBlockCallback]->isSnippetActive() || !lastResultWasOk())
        return;

    auto* engine = getScriptEngine();

    if (engine == nullptr)
        return;

    // A block split by events reaches the script in parts: the log names where it started.
    if (auto* host = getModuleHost())
        host->getDebugLogger().logFailure (this, DebugLogger::ScriptFXRendering, startSample == 0,
                                           (double) startSample);

    b.setNotClear();

    // Two channels come from the standard rendering's view; other counts from the chain buffer.
    const auto numChannels = juce::jmin (getNumConnectedChannels(), (int) channelBuffers.size());
    const bool isView = numChannels == 2;

    for (int k = 0; k < numChannels; ++k)
    {
        const auto c = isView ? k : audioChannelIndexes[(size_t) k].load (std::memory_order_relaxed);

        if (!juce::isPositiveAndBelow (c, b.getNumChannels()))
            continue;

        // Without the standard rendering (one channel, or three and more) each channel is
        // looked at before the script gets it.
        if (!isView)
            if (auto* host = getModuleHost())
                host->getDebugLogger().checkSampleDataForBursts (this, DebugLogger::ScriptFXRendering, k == 0,
                                                                 b.getReadPointer (c, startSample), numSamples);

        channelBuffers[k]->referToData (b.getWritePointer (c, startSample), numSamples);
    }

    engine->setCallbackParameter (processBlockCallback, 0, channelsValue);
    auto r = getLastResult();
    engine->executeCallback (processBlockCallback, &r);
    setLastResult (r);
}

void JavascriptMasterEffect::connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect)
{
    Processor* pitchChain = nullptr;

    if (auto* synth =
            dynamic_cast<ModulatorSynth*> (const_cast<Processor*> (ProcessorHelpers::findParentSynth (this, true))))
        pitchChain = synth->getPitchChain();

    modulationHost.offerRuntimeTargets (*this, pitchChain, callback, connect);
}

// Script -----------------------------------------------------------------------------------------

void JavascriptMasterEffect::postCompileCallback()
{
    if (getSampleRate() > 0.0)
        prepareToPlay (getSampleRate(), getLargestBlockSize());
}

juce::ValueTree JavascriptMasterEffect::exportInterfaceState() const
{
    if (auto* content = getContent())
        return content->exportAsValueTree();

    return juce::ValueTree ("Content");
}

// State ------------------------------------------------------------------------------------------

juce::ValueTree JavascriptMasterEffect::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();
    saveContentAndScript (v);

    // The stored projects keep the routing matrix as the last child: in the order of the module's
    // own state first, every saved project would differ from its stored form.
    const auto matrix = v.getChildWithName (RoutableProcessor::MatrixData::typeId);

    if (matrix.isValid())
        v.moveChild (v.indexOf (matrix), -1, nullptr);

    return v;
}

void JavascriptMasterEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);
    restoreScriptAndContent (v);
    connectionChanged();
}

} // namespace vezu
