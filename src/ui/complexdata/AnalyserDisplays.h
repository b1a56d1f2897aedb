// The inline displays of the analyser nodes (spectrum, oscilloscope, goniometer) with their
// sizes and colours.
#pragma once

#include "ui/complexdata/AnalyserDisplayBases.h"

namespace radedodade::analyse::ui
{

/** 12 dark grey, 13 white at 0xb2, 14 white, other ids transparent. */
juce::Colour getAnalyserDisplayColour (int colourId);

class simple_osc_display : public vezu::OscilloscopeBase, public juce::Component, public vezu::ComponentWithDefinedSize
{
public:
    juce::Rectangle<int> getFixedBounds() const override { return { 0, 0, 512, 200 }; }
    juce::Colour getColourForAnalyserBase (int colourId) override { return getAnalyserDisplayColour (colourId); }
    void paint (juce::Graphics& g) override { drawWaveform (g); }
};

class simple_fft_display : public vezu::FFTDisplayBase, public juce::Component, public vezu::ComponentWithDefinedSize
{
public:
    juce::Rectangle<int> getFixedBounds() const override { return { 0, 0, 512, 256 }; }
    juce::Colour getColourForAnalyserBase (int colourId) override { return getAnalyserDisplayColour (colourId); }

    /** The buffer's rate, 44100 without a buffer. */
    double getSamplerate() const override;

    /** The spectrum, then its outline (drawn last, so the background does not hide it). */
    void paint (juce::Graphics& g) override;
};

class simple_gon_display : public vezu::GoniometerBase, public juce::Component, public vezu::ComponentWithDefinedSize
{
public:
    juce::Rectangle<int> getFixedBounds() const override { return { 0, 0, 256, 256 }; }

    /** The component's own colour for the id when asked to use them, else the table. */
    juce::Colour getColourForAnalyserBase (int colourId) override;

    void paint (juce::Graphics& g) override { drawGoniometer (g); }

    void setUseOwnColours (bool shouldUse) noexcept { useOwnColours = shouldUse; }

private:
    bool useOwnColours = false;
};

} // namespace radedodade::analyse::ui
