// The inline display of the oscillator node: one cycle of its waveform (ring-buffer type 9000),
// drawn from the path its property object builds, in a narrow area centred in the component.
//
// Threads: message thread.
#pragma once

#include "radedodade/nodes/core/Oscillators.h"
#include "ui/complexdata/RingBufferComponentBase.h"

namespace vezu
{

class OscillatorDisplayProvider::osc_display : public RingBufferComponentBase,
                                               public juce::Component,
                                               public ComponentWithDefinedSize
{
public:
    juce::Rectangle<int> getFixedBounds() const override { return { 0, 0, 300, 60 }; }

    /** 180 pixels wide, centred in the bounds reduced by 10 horizontally and 3 vertically. */
    juce::Rectangle<float> getWaveformArea() const;

    /** Rebuilds the waveform from the property object for that area, then repaints. */
    void refresh() override;

    /** Background (the area grown by 3), the area's outline as grid, then the waveform. */
    void paint (juce::Graphics& g) override;
    void resized() override { refresh(); }

    const juce::Path& getWaveformPath() const noexcept { return waveform; }

private:
    juce::Path waveform;
};

} // namespace vezu
