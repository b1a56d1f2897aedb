#include "modules/sampler/SampleMap.h"

namespace vezu
{

SampleMap::~SampleMap()
{
    masterReference.clear();
}

void SampleMap::addListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeIf ([] (const juce::WeakReference<Listener>& w) { return w.get() == nullptr; });

    if (l != nullptr && !listeners.contains (l))
        listeners.add (l);
}

void SampleMap::removeListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeIf ([l] (const juce::WeakReference<Listener>& w) { return w.get() == nullptr || w.get() == l; });
}

juce::Array<SampleMap::Listener*> SampleMap::getListeners() const
{
    const juce::ScopedLock sl (listenerLock);
    juce::Array<Listener*> live;

    for (const auto& w : listeners)
        if (auto* l = w.get())
            live.add (l);

    return live;
}

} // namespace vezu
