// The property objects of the analyser displays (ring-buffer types 3001 spectrum, 3002
// oscilloscope, 3003 goniometer): how each sizes its buffer, what the spectrum makes of the
// newest samples, and the paths the displays fill.
//
// The spectrum object turns the read copy, as the ring buffer refreshes it, into a smoothed
// magnitude spectrum of its "BufferLength" N (the ring holds (1 + "Overlap") N samples, so that
// windows at the overlap step fit) and draws it on a logarithmic frequency axis from 20 Hz to
// 20 kHz. The oscilloscope draws the per-step maxima of each channel (and, over a whole long
// buffer, the minima back as an envelope).
#pragma once

#include "runtime/containers/SimpleRingBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <vector>

namespace radedodade::analyse::Helpers
{

/** Registers 3001, 3002 and 3003 with the ring buffer's property-object registry (any thread;
    once is enough, later calls do nothing). */
void registerPropertyObjectTypes();

/** Type 3001. Threads: properties and transforms on the message thread (the transform under the
    ring buffer's read-copy lock, which the path takes while it copies the spectrum). */
class FFT : public vezu::SimpleRingBuffer::PropertyObject
{
public:
    static constexpr int typeId = 3001;
    static constexpr int defaultSize = 8192, minSize = 1024, maxSize = 32768;

    explicit FFT (vezu::SimpleRingBuffer::WriterBase* writer = nullptr);
    ~FFT() override;

    int getClassIndex() const override { return typeId; }

    /** "BufferLength": the analysis length within 1024 ... 32768 times (1 + overlap);
        "NumChannels": always 1. */
    bool validateInt (const juce::Identifier& id, int& value) const override;

    /** Attaches and sizes the buffer from the stored "BufferLength". */
    void initialiseRingBuffer (vezu::SimpleRingBuffer* b) override;

    juce::var getProperty (const juce::Identifier& id) const override;
    void setProperty (const juce::Identifier& id, const juce::var& value) override;

    /** The first N samples of channel 0 become the smoothed magnitude spectrum. */
    void transformReadBuffer (juce::AudioSampleBuffer& b) override;

    /** The filled spectrum curve in the bounds at the buffer's rate (44100 while it has none)
        on the spectrum's own axis; the ranges and the start value are not used. */
    juce::Path createPath (juce::Range<int> sampleRange, juce::Range<float> valueRange,
                           juce::Rectangle<float> targetBounds, double startValue) const override;

    /** Where a display puts a frequency (Hz) on its x axis. */
    using FrequencyToX = std::function<float (float)>;

    /** The same curve with the bins at sampleRate (44100 when it is not positive) and placed
        by frequencyToX (the spectrum's own axis when it is empty), so that a display can line
        it up with an axis of its own. */
    juce::Path createSpectrumPath (juce::Rectangle<float> targetBounds, double sampleRate,
                                   const FrequencyToX& frequencyToX) const;

    /** The x of a frequency on the spectrum's axis for an area whose right edge is at right
        (20 Hz at 2.5, 20 kHz at right - 2.5). */
    static float getXForFrequency (float frequency, float right) noexcept;

    static const juce::StringArray& getWindowNames();

    int getWindowType() const noexcept { return windowType; }
    float getOverlap() const noexcept { return overlap; }

private:
    void resizeRingBuffer();
    void rebuildWindow();
    void postChange();

    int windowType = 4;
    bool useLogarithmicFreqAxis = true;
    bool useDecibelScale = true;
    float minDb = -100.0f, maxDb = 0.0f;
    float gamma = 1.0f;
    float decay = 0.7f;
    float overlap = 0.0f;
    int fftSize = 0;
    bool usePeakDecay = false;

    // The window in the first half (2N samples), and the spectrum between transforms (N).
    juce::AudioSampleBuffer windowBuffer;
    juce::AudioSampleBuffer memory;
    bool memoryIsZeroed = false;
};

/** Type 3002: one or two channels of 128 ... 65536 samples. */
class Oscilloscope : public vezu::SimpleRingBuffer::PropertyObject
{
public:
    static constexpr int typeId = 3002;

    explicit Oscilloscope (vezu::SimpleRingBuffer::WriterBase* writer = nullptr);

    int getClassIndex() const override { return typeId; }
    bool validateInt (const juce::Identifier& id, int& value) const override;

    /** Attaches, then sizes the buffer as it is (one channel of 8192 samples where it has none). */
    void initialiseRingBuffer (vezu::SimpleRingBuffer* b) override;

    /** Two channels draw in the upper and the lower half, 2 pixels inside the bounds. */
    juce::Path createPath (juce::Range<int> sampleRange, juce::Range<float> valueRange,
                           juce::Rectangle<float> targetBounds, double startValue) const override;

private:
    void addChannel (juce::Path& p, int channel, juce::Rectangle<float> bounds) const;
};

/** Type 3003: always two channels of 512 ... 32768 samples. */
class GonioMeter : public vezu::SimpleRingBuffer::PropertyObject
{
public:
    static constexpr int typeId = 3003;

    using PropertyObject::PropertyObject;

    int getClassIndex() const override { return typeId; }
    bool validateInt (const juce::Identifier& id, int& value) const override;
};

} // namespace radedodade::analyse::Helpers
