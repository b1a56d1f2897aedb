/*
 * Runs each voice of a synth through a polyphonic network and keeps a stack of the voices that
 * network is playing. Starting a voice adds it to the stack, and resetting it removes it, as does
 * the network when it ends the voice itself. Rendering computes the modulation chains, tries the
 * network lock, processes the voice in place and then looks the voice up in the stack to set the
 * tail flag. Preparation has to happen both from the host and after a compilation, since either
 * can leave a network that has not yet been given its specs.
 */
#include "scripting/processor/JavascriptPolyphonicEffect.h"

#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynth.h"
#include "control/ModuleHost.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/files/ScriptingApiFileSystem.h"
#include "scripting/api/engine/ScriptingConsole.h"
#include "scripting/api/engine/ScriptingThreads.h"

namespace vezu
{

namespace
{
// Null when the parent found is not a ModulatorSynth or there is none, so callers check the
// result.
ModulatorSynth* getParentSynth (const Processor* p)
{
    return dynamic_cast<ModulatorSynth*> (const_cast<Processor*> (ProcessorHelpers::findParentSynth (p, true)));
}
} // namespace

JavascriptPolyphonicEffect::JavascriptPolyphonicEffect (MainController* mc, const juce::String& id, int numVoices)
    : JavascriptContentProcessor (mc), ScriptModuleAttributes (hostOf (mc), id, numVoices)
{
    // The order of the snippets has to match the Callback enum: onInit is 0 and onControl, which
    // getControlCallbackIndex() returns, is 1.
    snippets.add (new SnippetDocument ("onInit"));
    snippets.add (new SnippetDocument ("onControl", "number value"));

    createContent();
    completeModulationChains();
    modulationHost.addModulationChains (getBufferedChains(), 0);

    for (const auto* state : { "contentShown", "onInitOpen", "onControlOpen", "externalPopupShown" })
        editorStateIdentifiers.add (state);
}

JavascriptPolyphonicEffect::~JavascriptPolyphonicEffect()
{
    // The voice stack is emptied before the networks its voices were started in are cleared.
    releaseScriptResources();
    disconnectRuntimeTargets (this);
    masterReference.clear();
    snippets.clear();
    voiceStack.clear();
    clearAllNetworks();
}

// Attributes -------------------------------------------------------------------------------------

std::optional<juce::Range<double>> JavascriptPolyphonicEffect::getAttributeRange (int index) const
{
    return getChosenParameterRange (index);
}

// Preparation ------------------------------------------------------------------------------------

void JavascriptPolyphonicEffect::prepareToPlay (double sampleRate, int blockSize)
{
    VoiceEffectProcessor::prepareToPlay (sampleRate, blockSize);

    auto* n = getActiveNetwork();

    // The base class is prepared by now in either case; a rate of -1.0 or a missing network only
    // skips the network's part.
    if (sampleRate == -1.0 || n == nullptr)
        return;

    // Registers the nested object, not the effect, because its managesVoiceEnd() follows
    // hasTail().
    setVoiceKillerToUse (&networkVoiceEnds);

    if (auto* synth = getParentSynth (this))
        if (const auto c = synth->getMatrix().getNumSourceChannels(); c != n->getCurrentSpecs().numChannels)
            n->setNumChannels (c);

    // A network that never learnt its channel count renders the synth's stereo pair.
    if (n->getCurrentSpecs().numChannels == 0)
        n->setNumChannels (2);

    n->prepareToPlay (sampleRate, (double) blockSize);
}

void JavascriptPolyphonicEffect::postCompileCallback()
{
    // Without a valid sample rate there is nothing to prepare with yet; the later prepareToPlay()
    // call covers the new network.
    if (getSampleRate() > 0.0)
        prepareToPlay (getSampleRate(), getLargestBlockSize());
}

bool JavascriptPolyphonicEffect::hasTail() const
{
    auto* n = getActiveNetworkForAudio();
    return n != nullptr && n->hasTail();
}

bool JavascriptPolyphonicEffect::isSuspendableOnSilence() const
{
    // True without a network, unlike the master effect: the polyphonic effect's own description
    // gives true, the network's summary of both script effects false, and the module is the
    // script processors' own. Nothing suspends then, since a voice without a network passes
    // before the silence check.
    auto* n = getActiveNetworkForAudio();
    return n == nullptr || n->isSuspendedOnSilence();
}

// Events and voices (audio thread) ---------------------------------------------------------------

void JavascriptPolyphonicEffect::receiveEvent (const VezuEvent& e)
{
    // A note-on reaches the network when its voice starts.
    if (!e.isNoteOn())
        sendToNetworkVoices (voiceStack, e);
}

void JavascriptPolyphonicEffect::startVoice (int voiceIndex, const VezuEvent& e)
{
    VoiceEffectProcessor::startVoice (voiceIndex, e);

    if (auto* n = getActiveNetworkForAudio())
    {
        // The event arrives const, so the stack is handed a local copy and the caller's event
        // stays untouched.
        auto noteOn = e;
        voiceStack.startVoice (*n, *n->getPolyHandler(), voiceIndex, noteOn);
    }
}

void JavascriptPolyphonicEffect::resetVoice (int voiceIndex)
{
    VoiceEffectProcessor::resetVoice (voiceIndex);
    voiceStack.removeVoice (voiceIndex);
}

void JavascriptPolyphonicEffect::onVoiceReset (bool allVoices, int voiceIndex)
{
    // Drops only the stack's record. A voice removed while it is being processed is missing from
    // the search at the end of renderVoice(), which clears tailActive.
    voiceStack.removeVoices (allVoices, voiceIndex);
}

void JavascriptPolyphonicEffect::renderVoice (int voiceIndex, juce::AudioSampleBuffer& b, int startSample,
                                              int numSamples)
{
    // Comes before the network checks, so the chains' values are computed even for a block the
    // network does not process.
    for (int i = 0; i < getNumModulationChains(); ++i)
    {
        auto* c = getBufferedChain (i);
        c->calculateVoiceValues (voiceIndex, startSample, numSamples);

        if (c->getDetectConstantBlocks())
            c->detectVoiceConstant (voiceIndex, startSample, numSamples);
    }

    auto* n = getActiveNetworkForAudio();

    if (n == nullptr)
        return;

    auto& lock = getNetworkLock();
    // Held until the function returns, so it covers the processing and the bookkeeping after it.
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // Being rebuilt: the voice passes unchanged for this block.
    if (!mayUseNetwork (sl) || !n->isInitialised())
        return;

    b.setNotClear();

    auto* state = getVoiceState (voiceIndex);
    // Read once, so that the check before processing and the counting after it use the same
    // answer.
    const bool suspends = isSuspendableOnSilence();

    if (suspends && staysSuspended (state, b, startSample, numSamples))
        return;

    {
        // Selects this voice in the network's handler for the processing call only; the scope ends
        // before the silence count.
        radedodade::PolyHandler::ScopedVoiceSetter svs (*n->getPolyHandler(), voiceIndex);
        modulationHost.processWithModulation (*n, b.getArrayOfWritePointers(), b.getNumChannels(), startSample,
                                              numSamples);
    }

    if ((hasTail() || suspends) && state != nullptr)
    {
        // Measures the output, as the network has already written to the buffer. Blocks that are
        // silent, silent, loud, silent count 1, 2, 0, 1.
        const bool silent = isSilent (b, startSample, numSamples);
        state->numSilentBlocks = silent ? state->numSilentBlocks + 1 : 0;
    }

    // Searched after processing, so a voice the network ended during this block already counts as
    // gone. The flag describes the voice just rendered, and the next one overwrites it.
    bool recorded = false;

    for (int i = 0; i < voiceStack.getNumVoices(); ++i)
        recorded = recorded || voiceStack.voices[i].voiceIndex == voiceIndex;

    tailActive = recorded;
}

void JavascriptPolyphonicEffect::connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect)
{
    auto* synth = getParentSynth (this);
    // Without a parent synth the pitch chain is passed as null.
    modulationHost.offerRuntimeTargets (*this, synth != nullptr ? synth->getPitchChain() : nullptr, callback, connect);
}

// State ------------------------------------------------------------------------------------------

juce::ValueTree JavascriptPolyphonicEffect::exportAsValueTree() const
{
    auto v = VoiceEffectProcessor::exportAsValueTree();
    saveContentAndScript (v);
    return v;
}

void JavascriptPolyphonicEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceEffectProcessor::restoreFromValueTree (v);
    restoreScriptAndContent (v);
}

} // namespace vezu
