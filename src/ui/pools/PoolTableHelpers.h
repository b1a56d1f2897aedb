// What the pool browser tables draw: the icons of their header and the preview image of a pooled
// item of each kind (scaled picture, waveform, key and velocity zones, notes).
//
// Threads: message thread. The preview functions make a new image on every call.
#pragma once

#include "pools/pools/PoolCollection.h"
#include "runtime/gui/PathFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::PoolTableHelpers
{

class Factory : public PathFactory
{
public:
    juce::String getId() const override { return "Pool Table Icons"; }

    /** "preview" and "reload"; a name is cleaned like a link name first ("Preview" finds
        "preview"). Every call registers both. */
    juce::Path createPath (const juce::String& name) const override;
};

/** Each takes the pooled item (null: the missing-image placeholder of width x 150) and the
    width in pixels. An image without pixels gives a null image. */
juce::Image createImagePreview (const juce::Image* image, float width);
juce::Image createAudioFilePreview (const juce::AudioBuffer<float>* buffer, float width);
juce::Image createSampleMapPreview (const juce::ValueTree* sampleMap, float width);
juce::Image createMidiFilePreview (const SharedFileReference<juce::MidiFile>* midi, float width);

inline juce::Image createPreview (const juce::Image* d, float w)
{
    return createImagePreview (d, w);
}
inline juce::Image createPreview (const juce::AudioBuffer<float>* d, float w)
{
    return createAudioFilePreview (d, w);
}
inline juce::Image createPreview (const juce::ValueTree* d, float w)
{
    return createSampleMapPreview (d, w);
}
inline juce::Image createPreview (const SharedFileReference<juce::MidiFile>* d, float w)
{
    return createMidiFilePreview (d, w);
}

/** The zone of a sample's key and velocity range in an image of the width and 128 rows. */
juce::Rectangle<int> getSampleZone (const juce::ValueTree& sample, int width);

} // namespace vezu::PoolTableHelpers
