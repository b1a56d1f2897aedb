#include "processors/modulators/ModulatorChain.h"

#include "control/ModuleHost.h"
#include "processors/factory/FactoryTypes.h"
#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

ModulatorChain::ModulatorChain (ModuleHost* mc, const juce::String& id, int numVoices, int m, Processor* parent)
    : Processor (mc, id, numVoices), mode (m),
      factoryType (std::make_unique<ModulatorChainFactoryType> (numVoices, m, this))
{
    if (parent != nullptr)
        setParentProcessor (parent);
}

ModulatorChain::~ModulatorChain()
{
    handler.clearAsync (this);
}

void ModulatorChain::setFactoryType (FactoryType* newFactoryType)
{
    if (newFactoryType != factoryType.get())
        factoryType.reset (newFactoryType);
}

float ModulatorChain::getInitialValue() const noexcept
{
    if (hasExplicitInitialValue)
        return explicitInitialValue;

    return (mode == OffsetMode || mode == AdditiveMode) ? 0.0f : 1.0f;
}

void ModulatorChain::fillRamp (float* buffer, int count, float b, float c) noexcept
{
    if (std::abs (b - c) <= 0.01f)
    {
        juce::FloatVectorOperations::fill (buffer, b, count);
        return;
    }

    const float step = (b - c) / (float) count;

    for (int i = 0; i < count; ++i)
        buffer[i] = c + step * (float) i;
}

void ModulatorChain::ModulatorChainHandler::add (Processor* p, Processor* sibling)
{
    p->setParentProcessor (&chain);

    auto* mc = chain.getModuleHost();
    LockHelper itLock (mc, LockHelpers::Type::IteratorLock, chain.isAudioActive());
    LockHelper audioLock (mc, LockHelpers::Type::AudioLock, chain.isAudioActive());

    // Without the locks the list the audio thread reads stays as it is (the guard reported it).
    if (itLock.mustStop() || audioLock.mustStop())
    {
        delete p;
        return;
    }

    p->setAudioActiveRecursive (chain.isAudioActive());
    modulators.insert (modulators.indexOf (sibling), p);
    notifyListeners (ProcessorAdded, p);
}

void ModulatorChain::ModulatorChainHandler::remove (Processor* p, bool deleteProcessor)
{
    notifyListeners (ProcessorDeleted, p);

    if (!modulators.contains (p))
        return;

    {
        auto* mc = chain.getModuleHost();
        LockHelper itLock (mc, LockHelpers::Type::IteratorLock, chain.isAudioActive());
        LockHelper audioLock (mc, LockHelpers::Type::AudioLock, chain.isAudioActive());

        // The modulator stays in the chain, and alive, when the locks were refused.
        if (itLock.mustStop() || audioLock.mustStop())
            return;

        p->setAudioActiveRecursive (false);
        modulators.removeObject (p, false);
    }

    if (deleteProcessor)
        delete p;
}

void ModulatorChain::ModulatorChainHandler::clear()
{
    notifyListeners (Cleared, nullptr);
    modulators.clear();
}

} // namespace vezu
