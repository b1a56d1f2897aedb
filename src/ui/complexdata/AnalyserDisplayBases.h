// The drawing of the analyser displays: a goniometer (the stereo image as six generations of
// 128 dots), an oscilloscope (the property object's waveform over a three-line grid) and a
// spectrum (the property object's curve over a decade grid). Each base is mixed into a
// component whose paint calls it.
#pragma once

#include "ui/complexdata/RingBufferComponentBase.h"

#include <functional>

namespace vezu
{

/** Paints nothing at all while another thread holds the buffer's lock. */
class GoniometerBase : public RingBufferComponentBase
{
public:
    static constexpr int numShapes = 6, numDots = 128;

    /** The oscilloscope background over the component, then the goniometer. */
    void drawGoniometer (juce::Graphics& g);

    /** The square's diagonals, then the newest dots replacing the oldest, and all six. */
    void paintGonioMeter (juce::Graphics& g);

    /** The square of side min (width, height), centred. */
    static juce::Rectangle<float> getSquare (juce::Rectangle<int> bounds);

    /** 128 two-pixel dots from evenly spaced sample pairs of a two-channel buffer. */
    static juce::RectangleList<float> createShape (juce::Rectangle<float> square, const juce::AudioSampleBuffer& b);

    /** Where a pair lands in a square of the size at the origin: equal channels on the
        vertical centre line (full scale at the top), opposite ones on the horizontal one. */
    static juce::Point<float> getPointForSamplePair (float left, float right, float size);

    int getNewestIndex() const noexcept { return newestIndex; }
    const juce::RectangleList<float>& getShape (int index) const { return shapes[index]; }

private:
    juce::RectangleList<float> shapes[numShapes];
    int newestIndex = 0;
};

/** Paints nothing at all while another thread holds the buffer's lock. */
class OscilloscopeBase : public RingBufferComponentBase
{
public:
    /** Background, the grid of the two channel halves, the waveform. */
    void drawWaveform (juce::Graphics& g);

    /** The property object's path for the whole read copy in the component's bounds. */
    void drawPath (juce::Graphics& g, const juce::AudioSampleBuffer& b);

    /** Lines at half the height and at the middles of the two halves, 2 pixels in. */
    static juce::Path createGrid (float width, float height);
};

class FFTDisplayBase : public RingBufferComponentBase
{
public:
    /** Where a frequency (Hz) lies on the display's x axis, in its local coordinates. */
    using FrequencyToXFunction = std::function<float (float)>;

    /** The rate of the shown data: the spectrum's bins are placed at it. */
    virtual double getSamplerate() const = 0;

    /** Replaces the spectrum's own axis (20 Hz to 20 kHz over the width), for the curve and
        the grid; an empty function brings the own axis back. */
    void setFrequencyToXFunction (FrequencyToXFunction f) { frequencyToX = std::move (f); }
    const FrequencyToXFunction& getFrequencyToXFunction() const noexcept { return frequencyToX; }

    /** Background (also without a buffer), the grid at 100 Hz, 1 kHz and 10 kHz, the curve. */
    void drawSpectrum (juce::Graphics& g);

    /** The curve drawSpectrum fills over the local bounds: a spectrum's at the display's rate on
        the display's axis, any other kind's own path; empty without a buffer. */
    juce::Path createSpectrumPath();

    /** The three lines over the full height of bounds of that size, on the spectrum's own axis
        or, when given, on the function's (a line it puts off the width is left out). */
    static juce::Path createGrid (float width, float height, const FrequencyToXFunction& f = {});

    /** From other threads the repaint is posted to the message thread. */
    void refresh() override;

private:
    FrequencyToXFunction frequencyToX;
};

} // namespace vezu
