// The displays of the analyser effect: a goniometer, an oscilloscope and a spectrum of the
// effect's ring buffer, repainted every 30 ms, coloured by the panel that shows them.
#pragma once

#include "processors/core/Processor.h"
#include "ui/complexdata/AnalyserDisplayBases.h"

namespace vezu
{

class AnalyserEffect;

/** Message thread only. */
class AudioAnalyserComponent : public juce::Component, private juce::Timer
{
public:
    /** The "AudioAnalyser" floating-tile panel (in the floating tiles). */
    class Panel;

    explicit AudioAnalyserComponent (Processor* analyser);
    ~AudioAnalyserComponent() override;

    /** The module when it (still) is an analyser effect. */
    AnalyserEffect* getAnalyser() const;

    /** Inside a panel: its first three colours for 12, 13 and 14 (transparent for others).
        Alone: this component's colour for 12 and grey for 13 and 14. */
    juce::Colour getColourForAnalyserBase (int colourId);

private:
    void timerCallback() override { repaint(); }

    juce::WeakReference<Processor> analyser;
};

class Goniometer : public AudioAnalyserComponent, public GoniometerBase
{
public:
    explicit Goniometer (Processor* analyser);

    juce::Colour getColourForAnalyserBase (int colourId) override
    {
        return AudioAnalyserComponent::getColourForAnalyserBase (colourId);
    }

    void paint (juce::Graphics& g) override;
};

class Oscilloscope : public AudioAnalyserComponent, public OscilloscopeBase
{
public:
    explicit Oscilloscope (Processor* analyser);

    juce::Colour getColourForAnalyserBase (int colourId) override
    {
        return AudioAnalyserComponent::getColourForAnalyserBase (colourId);
    }

    void paint (juce::Graphics& g) override { drawWaveform (g); }
};

class FFTDisplay : public AudioAnalyserComponent, public FFTDisplayBase
{
public:
    explicit FFTDisplay (Processor* analyser);

    juce::Colour getColourForAnalyserBase (int colourId) override
    {
        return AudioAnalyserComponent::getColourForAnalyserBase (colourId);
    }

    /** The module's rate (44100 before it is prepared). */
    double getSamplerate() const override;

    void paint (juce::Graphics& g) override { drawSpectrum (g); }
};

} // namespace vezu
