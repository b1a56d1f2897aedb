/*
 * Renders a synth's voices through the network that its script builds. Preparation is the hub: a
 * first prepare, a new channel count and a finished compile all end in prepareToPlay, which
 * readies the extra chains first and the network after them. In a block, each voice clears its own
 * buffer, computes the extra chains' values for its voice index, lets the network process the
 * buffer in place and then applies gain and effects. The voices, the modulation host and the event
 * path share the same extra chains.
 */
#include "scripting/processor/JavascriptSynthesiser.h"

#include "processors/core/ProcessorHelpers.h"

#include "control/ModuleHost.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/files/ScriptingApiFileSystem.h"
#include "scripting/api/engine/ScriptingConsole.h"
#include "scripting/api/engine/ScriptingThreads.h"
#include "scripting/processor/RadedodadeVoiceKiller.h"

namespace vezu
{

namespace
{
using ReadLock = SimpleReadWriteLock::ScopedTryReadLock;
} // namespace

JavascriptSynthesiser::JavascriptSynthesiser (MainController* mc, const juce::String& id, int numVoices)
    : JavascriptContentProcessor (mc), ScriptModuleAttributes (hostOf (mc), id, numVoices)
{
    createContent();

    // The order must match the Callback enum: onInit is snippet 0 and onControl is snippet 1, the
    // index that getControlCallbackIndex() returns.
    snippets.add (new SnippetDocument ("onInit"));
    snippets.add (new SnippetDocument ("onControl", "number value"));

    for (const auto* state : { "contentShown", "onInitOpen", "onControlOpen" })
        editorStateIdentifiers.add (state);

    // The chains must exist before the next line hands them to the modulation host.
    addExtraChains();
    modulationHost.addModulationChains (extraChains, 0);

    for (int i = 0; i < numVoices; ++i)
        addVoice (new Voice (this));

    addSound (new Sound());
}

// Cleanup happens in this body because modulationHost is destroyed before the base classes are, so
// nothing may be left for them that still needs it.
JavascriptSynthesiser::~JavascriptSynthesiser()
{
    releaseScriptResources();
    disconnectRuntimeTargets (this);
    masterReference.clear();
    voiceStack.clear();
    snippets.clear();
    clearAllNetworks();
}

// Attributes -------------------------------------------------------------------------------------

std::optional<juce::Range<double>> JavascriptSynthesiser::getAttributeRange (int index) const
{
    if (index < numModulatorSynthParameters)
        return ModulatorSynth::getAttributeRange (index);

    // The index is passed on unshifted, so the first index to arrive here is
    // numModulatorSynthParameters, not 0.
    return getChosenParameterRange (index);
}

// Preparation ------------------------------------------------------------------------------------

void JavascriptSynthesiser::prepareToPlay (double sampleRate, int blockSize)
{
    ModulatorSynth::prepareToPlay (sampleRate, blockSize);

    // A rate of exactly -1.0 reaches the base class only; the extra chains and the network keep
    // their earlier preparation.
    if (sampleRate == -1.0)
        return;

    for (auto* c : extraChains)
        c->prepareToPlay (sampleRate, blockSize);

    auto* n = getActiveNetwork();

    if (n == nullptr)
        return;

    // The synth ends its voices itself; a voice killer restored later takes over until then.
    setVoiceKillerToUse (this);

    n->prepareToPlay (sampleRate, (double) blockSize);

    if (const auto numChannels = getMatrix().getNumSourceChannels(); n->getCurrentSpecs().numChannels != numChannels)
        n->setNumChannels (numChannels);
}

void JavascriptSynthesiser::numSourceChannelsChanged()
{
    ModulatorSynth::numSourceChannelsChanged();

    // Before the first preparation there is no rate to repeat; that preparation reads the channel
    // count itself.
    if (getSampleRate() > 0.0)
        prepareToPlay (getSampleRate(), getLargestBlockSize());
}

void JavascriptSynthesiser::postCompileCallback()
{
    // A compile can leave a different active network, which needs the current rate, block size and
    // channel count before it renders.
    if (getSampleRate() > 0.0)
        prepareToPlay (getSampleRate(), getLargestBlockSize());
}

// Events and voices (audio thread) ---------------------------------------------------------------

void JavascriptSynthesiser::receiveEvent (const VezuEvent& e)
{
    ModulatorSynth::receiveEvent (e);

    for (auto* c : extraChains)
        c->handleVezuEvent (e);

    // A note-on reaches the network when its voice starts.
    if (!e.isNoteOn())
        sendToNetworkVoices (voiceStack, e);
}

void JavascriptSynthesiser::connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect)
{
    modulationHost.offerRuntimeTargets (*this, getPitchChain(), callback, connect);
}

// State ------------------------------------------------------------------------------------------

juce::ValueTree JavascriptSynthesiser::exportAsValueTree() const
{
    auto v = ModulatorSynth::exportAsValueTree();
    saveContentAndScript (v);
    return v;
}

void JavascriptSynthesiser::restoreFromValueTree (const juce::ValueTree& v)
{
    ModulatorSynth::restoreFromValueTree (v);

    // A voice killer in the gain chain ends the voices until the next preparation.
    if (auto* killer = ProcessorHelpers::getFirstRadedodadeVoiceKiller (getGainChain()))
        setVoiceKillerToUse (killer);

    restoreScriptAndContent (v);
}

// Voice ------------------------------------------------------------------------------------------

JavascriptSynthesiser::Voice::Voice (JavascriptSynthesiser* owner) : NetworkVoice (owner), synth (*owner) {}

void JavascriptSynthesiser::Voice::prepareToPlay (double sampleRate, int blockSize)
{
    ModulatorSynthVoice::prepareToPlay (sampleRate, blockSize);

    const auto numChannels = juce::jmax (1, synth.getMatrix().getNumSourceChannels());

    if (numChannels != voiceBuffer.getNumChannels())
    {
        // The length never shrinks: with 1024 samples held and a block size of 512, it stays 1024.
        // Old samples aren't kept and new ones aren't zeroed by this call, hence the clear that
        // follows.
        voiceBuffer.setSize (numChannels, juce::jmax (blockSize, voiceBuffer.getNumSamples()), false, false, true);
        voiceBuffer.clear();
    }
}

void JavascriptSynthesiser::Voice::calculateBlock (int startSample, int numSamples)
{
    auto* n = synth.getActiveNetworkForAudio();

    if (n == nullptr)
        return;

    const int index = getVoiceIndex();
    const int numChannels = voiceBuffer.getNumChannels();

    startInNetworkIfPending (*n, *n->getPolyHandler());

    // The network works in place, so the previous block's samples must go first. If the network
    // can't be used, these zeros are the voice's output.
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::clear (voiceBuffer.getWritePointer (c, startSample), numSamples);

    {
        auto& lock = synth.getNetworkLock();
        // The attempt may fail without blocking, so holding this object proves nothing until
        // mayUseNetwork() has checked it.
        ReadLock sl (lock);

        // Being rebuilt: this block of the voice stays silent.
        if (synth.mayUseNetwork (sl) && n->isInitialised())
        {
            for (auto* c : synth.extraChains)
                c->calculateVoiceValues (index, startSample, numSamples);

            voiceBuffer.setNotClear();
            // Selects this voice's state in the network for the rest of the scope, so it has to
            // precede the processing call.
            radedodade::PolyHandler::ScopedVoiceSetter svs (*n->getPolyHandler(), index);
            synth.modulationHost.processWithModulation (*n, voiceBuffer.getArrayOfWritePointers(), numChannels,
                                                        startSample, numSamples);
        }
    }

    voiceBuffer.setNotClear();
    // Runs after the lock is released, and for a silent block too.
    applyGainAndVoiceEffects (startSample, numSamples);
}

} // namespace vezu
