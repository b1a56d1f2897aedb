// The listener side of a sampler's sample map and the sample property ids: what the script
// broadcaster's sample-map source needs. The map's own content (sounds, loading, the pool) comes
// with the sampler; until then a map is the abstract owner of its listener list.
#pragma once

#include "streaming/monolith/MonolithIds.h"

#include <juce_core/juce_core.h>

namespace vezu
{

class SampleMap
{
public:
    class Listener
    {
    public:
        virtual ~Listener() { masterReference.clear(); }

        /** A new map was loaded; the text of its pool reference (empty for none). */
        virtual void sampleMapWasChanged (const juce::String& referenceText) = 0;
        virtual void samplePropertyWasChanged (const juce::var& /*sound*/, const juce::Identifier& /*id*/,
                                               const juce::var& /*newValue*/)
        {
        }
        virtual void sampleAmountChanged() {}
        virtual void sampleMapCleared() {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    virtual ~SampleMap();

    /** The id of the sampler owning the map, its number of sounds and its pool reference text. */
    virtual juce::String getSamplerId() const = 0;
    virtual int getNumSounds() const = 0;
    virtual juce::String getReferenceText() const = 0;

    /** Any thread; a listener is listed once. */
    void addListener (Listener* l);
    void removeListener (Listener* l);

    /** The listeners, for the map's notifications (live ones only, in the order they came). */
    juce::Array<Listener*> getListeners() const;

private:
    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SampleMap)
};

} // namespace vezu
