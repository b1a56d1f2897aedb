#include "modules/effects/SlotFX.h"

#include "control/CompilableScript.h"
#include "control/ModuleHost.h"
#include "modules/effects/EmptyFX.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/state/ModuleStateTree.h"

namespace vezu
{

SlotFX::SlotFX (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id)
{
    completeModulationChains();
    createEffectList();

    // Nobody renders the slot yet: the first empty effect goes in without the locks, so that
    // the slot hosts an effect whatever locks the constructing thread holds.
    auto first = std::make_unique<EmptyFX> (mc, "Empty");
    first->setParentProcessor (this);
    first->setId (getId() + "_" + first->getId());
    wrapped = std::move (first);
}

void SlotFX::createEffectList()
{
    EffectProcessorChainFactoryType factory (getVoiceAmount(), this);
    factory.setConstrainer (new Constrainer());

    for (const auto& e : factory.getAllowedTypes())
        effectList.add (e.type.toString());
}

SlotFX::~SlotFX() = default;

void SlotFX::prepareToPlay (double sampleRate, int blockSize)
{
    LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock);

    if (audioLock.mustStop())
        return;

    MasterEffectProcessor::prepareToPlay (sampleRate, blockSize);
    wrapped->prepareToPlay (sampleRate, blockSize);
    wrapped->setSharedBuffers (getDryBuffer(), getEventBuffer());
}

void SlotFX::clearAudioState() noexcept
{
    wrapped->clearAudioState();
}

bool SlotFX::hasTail() const
{
    return wrapped->hasTail();
}

void SlotFX::receiveEvent (const VezuEvent& e)
{
    if (!empty.load() && wrapped->getSoftBypassState() != Bypassed)
        wrapped->receiveEvent (e);
}

void SlotFX::startMonophonicVoice (const VezuEvent& e)
{
    if (!empty.load() && wrapped->getSoftBypassState() != Bypassed)
        wrapped->startMonophonicVoice (e);
}

void SlotFX::stopMonophonicVoice()
{
    if (!empty.load() && wrapped->getSoftBypassState() != Bypassed)
        wrapped->stopMonophonicVoice();
}

void SlotFX::resetMonophonicVoice()
{
    if (!empty.load() && wrapped->getSoftBypassState() != Bypassed)
        wrapped->resetMonophonicVoice();
}

bool SlotFX::isFadingOut() const
{
    return wrapped->isFadingOut();
}

void SlotFX::updateSoftBypass()
{
    // Passing the call on would let the hosted effect (never bypassed itself) sound again
    // once a tail ended while the slot is bypassed.
    const bool off = isBypassed() || wrapped->isBypassed();
    setSoftBypass (off, !off);
}

void SlotFX::setSoftBypass (bool shouldBeSoftBypassed, bool useFade)
{
    if (!empty.load())
        wrapped->setSoftBypass (shouldBeSoftBypassed, useFade);
}

void SlotFX::renderMasterBlock (juce::AudioSampleBuffer& chainBuffer)
{
    auto* fx = wrapped.get();

    if (empty.load() || fx->getSoftBypassState() == Bypassed)
        return;

    // The chain hands its shared buffers to the slot after it prepared it.
    fx->setSharedBuffers (getDryBuffer(), getEventBuffer());

    const int numSamples = chainBuffer.getNumSamples();
    const int numChannels = chainBuffer.getNumChannels();
    fx->calculateModulationValues (0, numSamples);

    const int left = getLeftSourceChannel();
    const int right = getRightSourceChannel();

    if (numChannels <= 2 || (left == 0 && right == 1))
    {
        fx->renderMasterBlock (chainBuffer);
        return;
    }

    // The slot's own pair (or channel) of a wider buffer.
    if (!juce::isPositiveAndBelow (left, numChannels))
        return;

    const bool hasRight = juce::isPositiveAndBelow (right, numChannels);
    float* channels[2] = { chainBuffer.getWritePointer (left),
                           hasRight ? chainBuffer.getWritePointer (right) : nullptr };
    juce::AudioSampleBuffer view (channels, hasRight ? 2 : 1, numSamples);
    fx->renderMasterBlock (view);
}

void SlotFX::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);

    const auto child = v.getChildWithName (ModuleStateTree::Ids::ChildProcessors).getChild (0);
    setEffect (child.getProperty (ModuleStateTree::Ids::Type).toString(), true);

    if (child.isValid())
        wrapped->restoreFromValueTree (child);
}

// Exchange -------------------------------------------------------------------------------------

bool SlotFX::setEffect (const juce::String& name, bool)
{
    const int index = effectList.indexOf (name);

    if (index == -1)
    {
        clearEffect();
        return false;
    }

    if (index == currentIndex.load())
        return true;

    EffectProcessorChainFactoryType factory (getVoiceAmount(), this);
    factory.setConstrainer (new Constrainer());

    std::unique_ptr<Processor> created (factory.createProcessor (factory.getProcessorTypeIndex (name), name));

    // A type without a creator, or one that is no master effect (a voice effect the constrainer
    // lets through), is refused like a name outside the list: the slot is left empty, and a
    // load that made no effect is never reported as a success.
    if (dynamic_cast<MasterEffectProcessor*> (created.get()) == nullptr)
    {
        created.reset();
        clearEffect();
        return false;
    }

    std::unique_ptr<MasterEffectProcessor> fx (static_cast<MasterEffectProcessor*> (created.release()));

    if (!install (std::move (fx), index))
        return false;

    if (auto* script = dynamic_cast<CompilableScript*> (wrapped.get()))
    {
        scriptLoaded = true;
        script->compileScriptAgain();
    }

    return true;
}

void SlotFX::clearEffect()
{
    install (std::make_unique<EmptyFX> (getModuleHost(), "Empty"), -1);
}

bool SlotFX::install (std::unique_ptr<MasterEffectProcessor> incoming, int newIndex)
{
    incoming->setParentProcessor (this);

    if (getSampleRate() > 0.0)
        incoming->prepareToPlay (getSampleRate(), getLargestBlockSize());

    incoming->setId (getId() + "_" + incoming->getId());

    // A bypassed slot keeps what it loads silent.
    if (isBypassed())
        incoming->setSoftBypass (true, false);

    const bool isEmptyEffect = dynamic_cast<EmptyFX*> (incoming.get()) != nullptr;

    {
        auto* mc = getModuleHost();
        LockHelper itLock (mc, LockHelpers::Type::IteratorLock);
        LockHelper audioLock (mc, LockHelpers::Type::AudioLock);

        // The audio thread may be rendering the hosted effect: it stays (the guard reported
        // the refusal), and the new one goes.
        if (itLock.mustStop() || audioLock.mustStop())
            return false;

        wrapped->setAudioActiveRecursive (false);
        incoming->setAudioActiveRecursive (isAudioActive());
        incoming->setSharedBuffers (getDryBuffer(), getEventBuffer());
        std::swap (wrapped, incoming);
        currentIndex.store (newIndex);
        empty.store (isEmptyEffect);
    }

    retire (std::move (incoming));
    return true;
}

void SlotFX::retire (std::unique_ptr<MasterEffectProcessor> old)
{
    if (old == nullptr)
        return;

    // Deleted on the message thread, after the locks: the audio thread no longer reaches it.
    if (auto* mc = getModuleHost())
        mc->deferModuleOperation (old.release(), ModuleHost::DeleteModule);
}

bool SlotFX::swap (HotswappableProcessor* other)
{
    auto* o = dynamic_cast<SlotFX*> (other);

    // Another instance's audio thread is not held by this instance's locks.
    if (o == nullptr || o->getModuleHost() != getModuleHost())
        return false;

    if (o == this)
        return true;

    {
        auto* mc = getModuleHost();
        LockHelper itLock (mc, LockHelpers::Type::IteratorLock);
        LockHelper audioLock (mc, LockHelpers::Type::AudioLock);

        if (itLock.mustStop() || audioLock.mustStop())
            return false;

        std::swap (wrapped, o->wrapped);

        const int index = currentIndex.load();
        currentIndex.store (o->currentIndex.load());
        o->currentIndex.store (index);

        const bool wasEmpty = empty.load();
        empty.store (o->empty.load());
        o->empty.store (wasEmpty);

        for (auto* slot : { this, o })
        {
            slot->wrapped->setParentProcessor (slot);
            slot->wrapped->setAudioActiveRecursive (slot->isAudioActive());
            slot->wrapped->setSharedBuffers (slot->getDryBuffer(), slot->getEventBuffer());
        }
    }

    for (auto* slot : { this, o })
    {
        slot->wrapped->postDeferredUpdate();

        if (auto* s = slot->getDispatcher().getSlotSender (dispatch::library::Processor::NameAndColour))
            s->sendChange (0, dispatch::sendNotificationAsync);
    }

    return true;
}

juce::String SlotFX::getCurrentEffectId() const
{
    const int index = currentIndex.load();
    return juce::isPositiveAndBelow (index, effectList.size()) ? effectList[index] : juce::String ("No Effect");
}

} // namespace vezu
