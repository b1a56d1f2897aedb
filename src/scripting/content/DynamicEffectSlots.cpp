#include "scripting/content/DynamicEffectSlots.h"

#include "control/LockHelpers.h"
#include "control/ModuleHost.h"
#include "processors/core/Processor.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/effects/HotswappableProcessor.h"

namespace vezu::dyncomp
{

namespace
{
// Depth first, a module before its children. What a swappable slot hosts is the slot's content,
// not a position of its own: counting it would move every later slot by one.
template <class T> void collect (Processor* p, bool isChain, juce::Array<juce::WeakReference<Processor>>& list)
{
    if (dynamic_cast<T*> (p) != nullptr)
        list.add (p);

    if (!isChain && dynamic_cast<HotswappableProcessor*> (p) != nullptr)
        return;

    for (int i = 0; i < p->getNumChildProcessors(); ++i)
        if (auto* c = p->getChildProcessor (i))
            collect<T> (c, false, list);
}
} // namespace

template <class T>
void assignEffectSlot (Processor* effectChain, const juce::ValueTree& containerData, juce::ValueTree item,
                       bool useItemText)
{
    if (effectChain == nullptr || !item.isValid())
        return;

    const auto first = (int) containerData["min"];
    const auto effectName = useItemText ? item["text"].toString() : juce::String();
    const auto target = first + (int) item["index"];

    if (target < 0)
        return;

    juce::Array<juce::WeakReference<Processor>> effects;

    {
        LockHelper itLock (effectChain->getModuleHost(), LockHelpers::Type::IteratorLock);
        collect<T> (effectChain, true, effects);
    }

    int position = 0;

    for (auto& e : effects)
    {
        auto* p = dynamic_cast<T*> (e.get());

        if (p == nullptr)
            continue;

        if (position++ != target)
            continue;

        if (!item.hasProperty ("id"))
            item.setProperty ("id", p->getId(), nullptr);

        // An effect that cannot swap leaves the walk running without further effect.
        if (auto* slot = dynamic_cast<HotswappableProcessor*> (p))
        {
            slot->setEffect (effectName, false);
            return;
        }
    }
}

template void assignEffectSlot<MasterEffectProcessor> (Processor*, const juce::ValueTree&, juce::ValueTree, bool);
template void assignEffectSlot<VoiceEffectProcessor> (Processor*, const juce::ValueTree&, juce::ValueTree, bool);

} // namespace vezu::dyncomp
