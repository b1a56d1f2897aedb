/*
 * Keeps a synth's effects in one list per kind, beside allEffects, which owns them, and passes the
 * synth's rendering and voice calls on to them. Single voices go through renderVoice, ranges of
 * the summed signal through renderVoiceRange, and the whole block then through
 * renderMasterEffects, which also counts down tailCounter. startTail fades the master effects out
 * through their soft bypass, and tailEnded re-applies their own bypass flags and clears those with
 * a tail. The custom orders and the handler's add, remove, moveProcessor and clear change the
 * lists under a lock, as the audio thread walks them without taking one here.
 */
#include "processors/effects/EffectProcessorChain.h"

#include "control/CompilableScript.h"
#include "control/ModuleHost.h"
#include "control/ScopedModuleListLock.h"
#include "processors/debug/AudioDebugLog.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/synth/ModulatorSynth.h"

namespace vezu
{

// The parent must not be null: its module host is read before the body runs.
EffectProcessorChain::EffectProcessorChain (Processor* parent, const juce::String& id, int numVoices)
    : ChainModule (
          handler,
          [parent, numVoices] { return std::make_unique<EffectProcessorChainFactoryType> (numVoices, parent); },
          parent->getModuleHost(), id, numVoices),
      parentProcessor (parent)
{
    setParentProcessor (parent);
}

EffectProcessorChain::~EffectProcessorChain()
{
    // Runs while the handler is still alive; effects left in allEffects after it are deleted by
    // the handler's destructor.
    handler.clearAsync (this);
}

void EffectProcessorChain::prepareToPlay (double sampleRate, int blockSize)
{
    Processor::prepareToPlay (sampleRate, blockSize);

    for (auto* e : handler.allEffects)
        e->prepareToPlay (sampleRate, blockSize);

    // The buffer grows but does not shrink, so a smaller block size later allocates nothing. The
    // effects hold a pointer to the buffer object, which stays valid when its storage is replaced.
    if (blockSize > sharedBuffer.getNumSamples())
        sharedBuffer.setSize (2, blockSize);

    sharedBuffer.clear();
    // In samples: 120 ms is 5292 samples at 44.1 kHz, a little more than the nominal 100 ms of the
    // bypass fade that startTail sets off.
    tailLength = (int) (sampleRate * 0.12);

    auto* synth = dynamic_cast<ModulatorSynth*> (parentProcessor);
    auto* events = synth != nullptr ? &synth->getEventBuffer() : nullptr;

    // A parent that is no ModulatorSynth leaves events null, so master effects must cope without
    // an event buffer.
    for (auto* m : handler.masterEffects)
        m->setSharedBuffers (&sharedBuffer, events);
}

// Audio thread ---------------------------------------------------------------------------------

void EffectProcessorChain::renderVoiceRange (juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    if (isBypassed())
        return;

    // Rendered as mono, a voice effect processes the summed signal as voice 0 in
    // renderBufferRange, so its chains' values for the range have to be computed before the loops
    // below.
    if (forceMono)
        for (auto* v : handler.voiceEffects)
            if (!v->isBypassed())
                v->preRenderRange (startSample, numSamples);

    // A custom voice order renders the voice effects (which only render here when forced mono)
    // in that order ahead of the others. The chain's description walks the order only in
    // renderVoice, which the root chain, the one chain that renders here, never calls: a script's
    // order of its polyphonic effects would bypass the ones it leaves out and reorder nothing.
    if (customVoiceOrderActive)
        for (auto* v : handler.customVoiceOrder)
            if (!v->isBypassed())
                v->renderBufferRange (buffer, startSample, numSamples);

    // With a custom order active the voice effects have had their turn above; rendering them here
    // as well would advance their state twice for one range. Master effects compute just their
    // modulation values in this call, and their audio follows in renderMasterEffects.
    for (auto* e : handler.allEffects)
        if (!e->isBypassed() && !(customVoiceOrderActive && dynamic_cast<VoiceEffectProcessor*> (e) != nullptr))
            e->renderBufferRange (buffer, startSample, numSamples);
}

void EffectProcessorChain::renderMasterEffects (juce::AudioSampleBuffer& buffer)
{
    if (isBypassed())
        return;

    {
        const AudioDebugLog::ScopedPerformanceCheck check (AudioDebugLog::MasterEffectRendering,
                                                           parentProcessor != nullptr ? parentProcessor : this);

        // The soft-bypass state is tested instead of the bypass flag: the flag is set as soon as
        // the effect is bypassed, while the effect must go on rendering until its fade has ended.
        for (auto* m : getRenderedMasterEffects())
            if (m->getSoftBypassState() != MasterEffectProcessor::Bypassed)
                m->renderMasterBlock (buffer);
    }

    const auto oldCounter = tailCounter;
    tailCounter -= buffer.getNumSamples();

    if (oldCounter * tailCounter < 0)
        tailEnded();

    // Without a channel the index below would become jmin (1, -1) = -1.
    if (buffer.getNumChannels() == 0)
        return;

    auto d = getDisplayValues();
    const bool silent = buffer.hasBeenCleared();
    const int n = buffer.getNumSamples();
    // A buffer still marked as cleared needs no scan for its peak. With one channel, jmin (1, 0)
    // picks channel 0 again, so both displays show the same value.
    d.outL = silent ? 0.0f : buffer.getMagnitude (0, 0, n);
    d.outR = silent ? 0.0f : buffer.getMagnitude (juce::jmin (1, buffer.getNumChannels() - 1), 0, n);
    setDisplayValues (d);
}

void EffectProcessorChain::receiveEvent (const VezuEvent& e)
{
    if (isBypassed())
        return;

    // Covers all three kinds; an effect that is bypassed misses the event and does not get it
    // later.
    for (auto* fx : handler.allEffects)
        if (!fx->isBypassed())
            fx->receiveEvent (e);
}

void EffectProcessorChain::renderVoice (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    if (isBypassed())
        return;

    const AudioDebugLog::ScopedPerformanceCheck check (AudioDebugLog::VoiceEffectRendering,
                                                       parentProcessor != nullptr ? parentProcessor : this);

    for (auto* v : getRenderedVoiceEffects())
        if (!v->isBypassed())
            v->renderVoice (voiceIndex, b, startSample, numSamples);
}

// The per-voice counterpart of the forceMono step in renderVoiceRange: it has to run once per
// range before renderVoice is called for the voices of that range.
void EffectProcessorChain::preVoiceRendering (int startSample, int numSamples)
{
    for (auto* v : handler.voiceEffects)
        if (!v->isBypassed())
            v->preRenderRange (startSample, numSamples);
}

void EffectProcessorChain::startVoice (int voiceIndex, const VezuEvent& e)
{
    if (isBypassed())
        return;

    // Voice effects get the real voice index, whereas the other two kinds treat the summed signal
    // as voice 0. A start of voice 5 thus starts voice 5 here and voice 0 of the internal chains
    // below.
    for (auto* v : handler.voiceEffects)
        if (!v->isBypassed())
            v->startVoice (voiceIndex, e);

    for (auto* m : handler.monoEffects)
        if (!m->isBypassed())
            m->startMonophonicVoice (e);

    // A master effect that is still fading out keeps rendering, so its chains must go on receiving
    // voice starts, although its bypass flag may already be set.
    for (auto* m : handler.masterEffects)
        if (m->getSoftBypassState() != MasterEffectProcessor::Bypassed)
            m->startMonophonicVoice (e);
}

void EffectProcessorChain::stopVoice (int voiceIndex)
{
    if (isBypassed())
        return;

    for (auto* v : handler.voiceEffects)
        if (!v->isBypassed())
            v->stopVoice (voiceIndex);

    for (auto* m : handler.monoEffects)
        if (!m->isBypassed())
            m->stopMonophonicVoice();

    // As in startVoice, a fading effect still counts as running.
    for (auto* m : handler.masterEffects)
        if (m->getSoftBypassState() != MasterEffectProcessor::Bypassed)
            m->stopMonophonicVoice();
}

void EffectProcessorChain::resetVoice (int voiceIndex)
{
    if (isBypassed())
        return;

    for (auto* v : handler.voiceEffects)
        if (!v->isBypassed())
            v->resetVoice (voiceIndex);

    for (auto* m : handler.monoEffects)
        if (!m->isBypassed())
            m->resetMonophonicVoice();

    for (auto* m : handler.masterEffects)
        if (m->getSoftBypassState() != MasterEffectProcessor::Bypassed)
            m->resetMonophonicVoice();
}

// Tails ----------------------------------------------------------------------------------------

void EffectProcessorChain::updateSoftBypassStates()
{
    // Each effect returns to the state its own bypass flag asks for. This undoes the soft bypass
    // of startTail, which leaves that flag alone.
    for (auto* m : handler.masterEffects)
        m->updateSoftBypass();

    // A value below 1 means that no tail is running, so startTail may begin a new one.
    tailCounter = -1;
}

void EffectProcessorChain::tailEnded()
{
    updateSoftBypassStates();

    // Delay lines and the like are emptied so that the old tail is not heard when the effect
    // renders again.
    for (auto* m : handler.masterEffects)
        if (m->hasTail())
            m->clearState();

    tailCounter = -1;
}

// Clears the master effects whether or not they have a tail, and leaves their soft bypass as it
// is; updateSoftBypassStates is what re-applies that.
void EffectProcessorChain::resetMasterEffects()
{
    for (auto* m : handler.masterEffects)
        m->clearState();

    tailCounter = -1;
}

void EffectProcessorChain::startTail()
{
    // A running tail is not restarted, so repeated calls do not prolong it.
    if (tailCounter >= 1)
        return;

    if (isBypassed())
    {
        tailCounter = -1;
        return;
    }

    // Bypassed effects do not count. If no other master effect has a tail, there is nothing to
    // fade and the soft bypass stays untouched.
    bool anyTail = false;

    for (auto* m : handler.masterEffects)
        anyTail = anyTail || (!m->isBypassed() && m->hasTail());

    if (!anyTail)
        return;

    auto beginTail = [this]
    {
        // Fades out every master effect that is not bypassed, including those without a tail.
        // setSoftBypass is used rather than setBypassed, so the effect's own flag still tells
        // updateSoftBypass later that it belongs in the path.
        for (auto* m : handler.masterEffects)
            if (!m->isBypassed())
                m->setSoftBypass (true, true);

        // Set under the same lock as the fades, so the audio thread does not count down a tail
        // whose effects have not begun to fade.
        tailCounter = tailLength;
    };

    auto* mc = getModuleHost();

    // The audio thread never waits for a lock: the block holds the audio lock already, so the
    // try-lock re-enters it. Should it fail, the tail starts with a later call.
    if (mc != nullptr && mc->getCurrentThread() == KillStateTypes::AudioThread)
    {
        const juce::ScopedTryLock sl (mc->getAudioLockWithTrace());

        if (sl.isLocked())
            beginTail();

        return;
    }

    // Other threads may wait for the lock; if it is refused, neither the fades nor the counter are
    // touched.
    LockHelper audioLock (mc, LockHelpers::Type::AudioLock, isAudioActive());

    if (audioLock.mustStop())
        return;

    beginTail();
}

// True as soon as one voice effect that is not bypassed both has a tail and reports it as active;
// mono and master effects are not asked.
bool EffectProcessorChain::hasActiveVoiceTails() const
{
    for (auto* v : handler.voiceEffects)
        if (!v->isBypassed() && v->hasTail() && v->isTailActive())
            return true;

    return false;
}

// Custom orders --------------------------------------------------------------------------------

namespace
{
// Built outside the lock. An effect named twice renders once, at its first place: twice would
// advance its state twice per block.
template <typename T> juce::Array<T*> uniqueMembers (const juce::Array<T*>& effects, const juce::Array<T*>& order)
{
    juce::Array<T*> result;
    result.ensureStorageAllocated (order.size());

    // Effects that are not in the chain's list are dropped, so a stale pointer is compared but not
    // dereferenced. With effects A, B, C, the order C, X, C, A gives C, A.
    for (auto* e : order)
        if (effects.contains (e))
            result.addIfNotAlreadyThere (e);

    return result;
}

// Replaces the positions from first up to, but not including, last by the given order; the entries
// are positions in the whole list, not relative to first. With five effects, first 1, last 4 and
// order [3, 2, 1], the result is 0, 3, 2, 1, 4. The order must be an array, which both callers
// check. Duplicates may remain here and are removed by uniqueMembers.
template <typename T>
juce::Array<T*> orderFromPositions (const juce::Array<T*>& effects, int first, int last, const juce::var& order)
{
    juce::Array<T*> result;
    const int n = effects.size();
    last = juce::jmax (first, last);

    for (int i = 0; i < juce::jmin (first, n); ++i)
        result.add (effects[i]);

    // Positions outside the list are skipped, so an order made for a longer chain does no harm.
    for (const auto& v : *order.getArray())
        if (juce::isPositiveAndBelow ((int) v, n))
            result.add (effects[(int) v]);

    // With first equal to last nothing is appended: first 0, last 0 and order [2, 0] give just 2,
    // 0, and the setters then bypass the effects left out.
    if (first != last)
        for (int i = juce::jmax (0, last); i < n; ++i)
            result.add (effects[i]);

    return result;
}
} // namespace

// Swaps a finished list in under the audio lock, so no memory is allocated or freed while the
// audio thread may be waiting. Returns false, with the old order and flag intact, when the lock is
// refused.
template <typename T>
bool EffectProcessorChain::installOrder (juce::Array<T*>& custom, bool& active, juce::Array<T*> newOrder)
{
    {
        LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

        if (audioLock.mustStop())
            return false;

        custom.swapWith (newOrder);
        active = true;
    }

    // The old list goes with newOrder, after the lock.
    return true;
}

void EffectProcessorChain::setCustomMasterOrder (const juce::Array<MasterEffectProcessor*>& order)
{
    if (!installOrder (handler.customMasterOrder, customMasterOrderActive,
                       uniqueMembers (handler.masterEffects, order)))
        return;

    // The order decides the bypass of every master effect: with A, B, C and the order C, A, effect
    // B is bypassed and the others are switched on, even if they were bypassed before. This
    // happens after the lock is released, and not at all when the order was refused.
    for (auto* m : handler.masterEffects)
        m->setBypassed (!handler.customMasterOrder.contains (m), juce::sendNotificationAsync);
}

void EffectProcessorChain::setCustomVoiceOrder (const juce::Array<VoiceEffectProcessor*>& order)
{
    if (!installOrder (handler.customVoiceOrder, customVoiceOrderActive, uniqueMembers (handler.voiceEffects, order)))
        return;

    for (auto* v : handler.voiceEffects)
        v->setBypassed (!handler.customVoiceOrder.contains (v), juce::sendNotificationAsync);
}

void EffectProcessorChain::clearCustomMasterOrder()
{
    LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

    // Just the flag is dropped; the stored list and the bypass flags set by the order stay as they
    // are.
    if (!audioLock.mustStop())
        customMasterOrderActive = false;
}

void EffectProcessorChain::clearCustomVoiceOrder()
{
    LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

    if (!audioLock.mustStop())
        customVoiceOrderActive = false;
}

// Anything but an array, such as an undefined value, ends the custom order. Positions count within
// voiceEffects, not within the chain's children as a whole.
void EffectProcessorChain::setCustomVoiceEffectOrder (int first, int last, const juce::var& order)
{
    if (!order.isArray())
        clearCustomVoiceOrder();
    else
        setCustomVoiceOrder (orderFromPositions (handler.voiceEffects, first, last, order));
}

void EffectProcessorChain::setCustomMasterEffectOrder (int first, int last, const juce::var& order)
{
    if (!order.isArray())
        clearCustomMasterOrder();
    else
        setCustomMasterOrder (orderFromPositions (handler.masterEffects, first, last, order));
}

// The order setters keep the names the chain's own description gives them; the drag container's
// summary calls them setPolyEffectOrder and setMasterEffectOrder.
void EffectProcessorChain::applyDragContainerOrder (const juce::ValueTree& orderData, const juce::var& order)
{
    // Missing properties read as 0 or false, so data without "polyFX" addresses the master
    // effects. A maximum below the minimum is raised to it: 3 and 1 become 3 and 3.
    const auto first = (int) orderData["min"];
    const auto last = juce::jmax (first, (int) orderData["max"]);

    if ((bool) orderData["polyFX"])
        setCustomVoiceEffectOrder (first, last, order);
    else
        setCustomMasterEffectOrder (first, last, order);
}

// Handler --------------------------------------------------------------------------------------

EffectProcessorChain::EffectChainHandler::~EffectChainHandler()
{
    // Whatever the chain did not hand over for deferred deletion is still owned here.
    for (auto* e : allEffects)
        delete e;
}

// Takes ownership of the processor in every case: it is either listed or deleted, so a caller must
// not use the pointer again without knowing that the effect was accepted. Setup that needs no lock
// comes first, as the audio thread cannot reach the effect yet.
void EffectProcessorChain::EffectChainHandler::add (Processor* newProcessor, Processor* sibling)
{
    auto* fx = dynamic_cast<EffectProcessor*> (newProcessor);

    if (fx == nullptr)
    {
        // Only effects belong here; the catalogue creates nothing else for this chain.
        jassertfalse;
        delete newProcessor;
        return;
    }

    for (int i = 0; i < fx->getNumInternalChains(); ++i)
        if (auto* internal = dynamic_cast<Modulator*> (fx->getChildProcessor (i)))
            internal->setColour (fx->getColour());

    if (auto* f = chain.getFactoryType(); f != nullptr && f->getConstrainer() != nullptr)
        fx->setConstrainerForInternalChains (f->getConstrainer());

    fx->setParentProcessor (&chain);

    // Preparing may allocate, so it is done before the lock. A rate of 0 means the chain is not
    // prepared yet; its own prepareToPlay then reaches the effect through allEffects.
    if (chain.getSampleRate() > 0.0)
        fx->prepareToPlay (chain.getSampleRate(), chain.getLargestBlockSize());

    auto* synth = dynamic_cast<ModulatorSynth*> (chain.parentProcessor);

    {
        auto* mc = chain.getModuleHost();
        ScopedModuleListLock listLock (mc, chain.isAudioActive());

        // Without the locks the lists the audio thread reads stay as they are; the effect
        // never became part of the chain (the guard reported the refusal).
        if (listLock.mustStop())
        {
            delete fx;
            return;
        }

        fx->setAudioActiveRecursive (chain.isAudioActive());

        if (auto* v = dynamic_cast<VoiceEffectProcessor*> (fx))
        {
            v->setRenderAsMono (chain.forceMono);
            // A sibling that is null or of another kind gives index -1, for which insert appends.
            // Otherwise the effect goes in front of its sibling.
            voiceEffects.insert (voiceEffects.indexOf (dynamic_cast<VoiceEffectProcessor*> (sibling)), v);
        }
        else if (auto* m = dynamic_cast<MasterEffectProcessor*> (fx))
        {
            // Set before the effect is listed, so that it has its buffers by the first block that
            // renders it.
            m->setSharedBuffers (&chain.sharedBuffer, synth != nullptr ? &synth->getEventBuffer() : nullptr);
            masterEffects.insert (masterEffects.indexOf (dynamic_cast<MasterEffectProcessor*> (sibling)), m);
        }
        else if (auto* mono = dynamic_cast<MonophonicEffectProcessor*> (fx))
        {
            monoEffects.insert (monoEffects.indexOf (dynamic_cast<MonophonicEffectProcessor*> (sibling)), mono);
        }

        allEffects.add (fx);
    }

    if (auto* r = dynamic_cast<RoutableProcessor*> (fx))
    {
        if (auto* parentRoutable = dynamic_cast<RoutableProcessor*> (chain.parentProcessor))
        {
            // Source and destination counts both follow the parent's source channels: a parent
            // with four gives the effect a four-by-four matrix.
            const int n = parentRoutable->getMatrix().getNumSourceChannels();
            r->getMatrix().setNumSourceChannels (n);
            r->getMatrix().setNumDestinationChannels (n);
        }

        r->getMatrix().setTargetProcessor (chain.parentProcessor);
    }

    // A tree restore compiles every script once when it ends; before that the script is not
    // restored yet.
    if (auto* script = dynamic_cast<CompilableScript*> (fx);
        script != nullptr && !chain.getModuleHost()->isRestoringModules())
        script->compileScriptAgain();

    // Sent last, so that listeners find the effect listed and routed; a refused effect is not
    // announced.
    notifyListeners (ProcessorAdded, fx);
}

void EffectProcessorChain::EffectChainHandler::remove (Processor* p, bool deleteProcessor)
{
    // Listeners hear of the removal while the effect still exists, so they can let go of it.
    notifyListeners (ProcessorDeleted, p);

    auto* fx = dynamic_cast<EffectProcessor*> (p);

    if (fx == nullptr || !allEffects.contains (fx))
        return;

    {
        auto* mc = chain.getModuleHost();
        ScopedModuleListLock listLock (mc);

        // The effect stays in the chain, and alive, when the locks were refused.
        if (listLock.mustStop())
            return;

        fx->setAudioActiveRecursive (false);
        allEffects.removeAllInstancesOf (fx);

        if (auto* v = dynamic_cast<VoiceEffectProcessor*> (fx))
        {
            // The custom order holds the same pointers and must lose them too, or the audio thread
            // would render a deleted effect.
            customVoiceOrder.removeAllInstancesOf (v);
            voiceEffects.removeAllInstancesOf (v);
        }
        else if (auto* m = dynamic_cast<MasterEffectProcessor*> (fx))
        {
            customMasterOrder.removeAllInstancesOf (m);
            masterEffects.removeAllInstancesOf (m);
        }
        else if (auto* mono = dynamic_cast<MonophonicEffectProcessor*> (fx))
        {
            monoEffects.removeAllInstancesOf (mono);
        }
    }

    // Deletion waits until the lock is released and no list refers to the effect. With
    // deleteProcessor false, ownership passes to the caller.
    if (deleteProcessor)
        delete fx;
}

Processor* EffectProcessorChain::EffectChainHandler::getProcessor (int index)
{
    return const_cast<Processor*> (static_cast<const EffectChainHandler*> (this)->getProcessor (index));
}

// Children are numbered by kind: voice effects, then mono, then master, which differs from the
// order in allEffects. With two voice, one mono and three master effects, index 4 becomes 2, then
// 1, the second master effect.
const Processor* EffectProcessorChain::EffectChainHandler::getProcessor (int index) const
{
    if (index < 0)
        return nullptr;

    if (index < voiceEffects.size())
        return voiceEffects[index];

    index -= voiceEffects.size();

    if (index < monoEffects.size())
        return monoEffects[index];

    index -= monoEffects.size();
    // Array's index operator returns null past the end, so an index that is too large needs no
    // test.
    return masterEffects[index];
}

// Moves master effects alone and ignores other kinds. The effect changes places with the one delta
// positions away; those in between stay put.
void EffectProcessorChain::EffectChainHandler::moveProcessor (Processor* p, int delta)
{
    auto* m = dynamic_cast<MasterEffectProcessor*> (p);

    if (m == nullptr)
        return;

    const int masterIndex = masterEffects.indexOf (m);
    const int allIndex = allEffects.indexOf (m);

    if (masterIndex == -1)
        return;

    const int newMasterIndex = juce::jlimit (0, masterEffects.size(), masterIndex + delta);
    const int newAllIndex = juce::jlimit (0, allEffects.size(), allIndex + delta);

    // Moving the first effect further up is clamped to its own position and ends here, without
    // taking the lock.
    if (newMasterIndex == masterIndex)
        return;

    LockHelper audioLock (chain.getModuleHost(), LockHelpers::Type::AudioLock);

    if (audioLock.mustStop())
        return;

    if (juce::isPositiveAndBelow (newMasterIndex, masterEffects.size()))
        masterEffects.swap (masterIndex, newMasterIndex);

    if (allIndex != -1 && juce::isPositiveAndBelow (newAllIndex, allEffects.size()))
        allEffects.swap (allIndex, newAllIndex);
}

void EffectProcessorChain::EffectChainHandler::clear()
{
    notifyListeners (Cleared, nullptr);

    juce::Array<EffectProcessor*> toDelete;

    {
        auto* mc = chain.getModuleHost();
        ScopedModuleListLock listLock (mc, chain.isAudioActive());

        if (listLock.mustStop())
            return;

        // The pointers are copied before the lists are emptied, as the effects are deleted after
        // the lock is released. If the locks are refused, the chain keeps everything.
        toDelete.addArray (allEffects);
        voiceEffects.clear();
        monoEffects.clear();
        masterEffects.clear();
        customMasterOrder.clear();
        customVoiceOrder.clear();
        allEffects.clear();
    }

    for (auto* e : toDelete)
        delete e;
}

} // namespace vezu
