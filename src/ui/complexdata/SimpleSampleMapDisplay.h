// A read-only picture of the XYZ set of an audio-file slot: one rounded rectangle per sample on
// a grid of 128 keys (growing right) by 128 velocities (growing up).
#pragma once

#include "runtime/containers/MultiChannelAudioBuffer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

/** Message thread, except onComplexDataEvent, which may come on the loading thread: it copies
    the items under the slot's lock and posts the repaint. */
class SimpleSampleMapDisplay : public ComplexDataUIBase::EditorBase,
                               public ComplexDataUIUpdaterBase::EventListener,
                               public juce::Component
{
public:
    SimpleSampleMapDisplay() = default;
    ~SimpleSampleMapDisplay() override;

    /** Listens to the slot from now on; does not rebuild by itself. */
    void setComplexDataUIBase (ComplexDataUIBase* newData) override;
    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

    /** Clears the slot (its reference becomes empty). */
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void rebuildMap();

    juce::Rectangle<float> getArea() const;
    juce::Path getMapPath() const;

private:
    MultiChannelAudioBuffer* getBuffer() const;

    juce::Rectangle<float> area;
    mutable juce::CriticalSection pathLock; // the rebuild may run on the loading thread
    juce::Path mapPath;
    juce::WeakReference<ComplexDataUIBase> buffer;
};

} // namespace vezu
