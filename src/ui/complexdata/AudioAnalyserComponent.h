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

protected:
    /** Gives the display the module's ring buffer (none while the module is no analyser). */
    void showBufferIn (RingBufferComponentBase& display);

private:
    void timerCallback() override { repaint(); }

    juce::WeakReference<Processor> analyser;
};

/** One of the module's displays: drawn by the display base, in the component's colours. */
template <class DisplayBase> class AnalyserDisplay : public AudioAnalyserComponent, public DisplayBase
{
public:
    explicit AnalyserDisplay (Processor* module) : AudioAnalyserComponent (module) { showBufferIn (*this); }

    juce::Colour getColourForAnalyserBase (int colourId) override
    {
        return AudioAnalyserComponent::getColourForAnalyserBase (colourId);
    }
};

class Goniometer : public AnalyserDisplay<GoniometerBase>
{
public:
    using AnalyserDisplay<GoniometerBase>::AnalyserDisplay;

    /** Grid and dots only: the analyser's goniometer has no background of its own. */
    void paint (juce::Graphics& g) override { paintGonioMeter (g); }
};

class Oscilloscope : public AnalyserDisplay<OscilloscopeBase>
{
public:
    using AnalyserDisplay<OscilloscopeBase>::AnalyserDisplay;

    void paint (juce::Graphics& g) override { drawWaveform (g); }
};

class FFTDisplay : public AnalyserDisplay<FFTDisplayBase>
{
public:
    using AnalyserDisplay<FFTDisplayBase>::AnalyserDisplay;

    /** The module's rate (44100 before it is prepared). */
    double getSamplerate() const override;

    void paint (juce::Graphics& g) override { drawSpectrum (g); }
};

} // namespace vezu
