// The small complex data objects modules and networks share: lookup tables, slider packs,
// filter coefficient sets and display ring buffers. Each is a ComplexDataUIBase, so editors,
// scripts and nodes follow it through the same updater.
#pragma once

#include "runtime/containers/ComplexDataUIBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace vezu
{

/** A lookup table. Its value-to-text converter names a table value in the unit of what the
    owning module controls; the default is a whole percent. */
class Table : public ComplexDataUIBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Table>;
    using ValueTextConverter = std::function<juce::String (float)>;

    /** x·100 rounded to a whole number, then "%". */
    static juce::String getDefaultTextValue (float normalisedValue);

    void setValueTextConverter (ValueTextConverter c) { converter = c ? std::move (c) : getDefaultTextValue; }
    juce::String getValueText (float v) const { return converter (v); }

    /** Message thread: the linear interpolation of the graph at x (0 ... 1). */
    virtual float getInterpolatedValue (float x) const = 0;

private:
    ValueTextConverter converter = getDefaultTextValue;
};

/** A table of points (x, y in 0 ... 1, ascending x) read by linear interpolation. The default
    is the rising line. The text form is base-64 of the points as float triples. */
class SampleLookupTable : public Table
{
public:
    struct Point
    {
        float x = 0.0f, y = 0.0f, curve = 0.5f;
    };

    SampleLookupTable();

    bool fromBase64String (const juce::String& b64) override;
    juce::String toBase64String() const override;

    float getInterpolatedValue (float x) const override;

    /** Message thread. Points are sorted and clamped to 0 ... 1; fewer than two are refused. */
    bool setPoints (juce::Array<Point> newPoints, juce::NotificationType n = juce::sendNotificationAsync);
    juce::Array<Point> getPoints() const;

private:
    mutable juce::CriticalSection lock;
    juce::Array<Point> points;
};

/** A row of values in a range (0 ... 1 by default, 16 sliders of 1). The text form is base-64 of
    the values as floats. */
class SliderPackData : public ComplexDataUIBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SliderPackData>;

    static constexpr int maxNumSliders = 1024;

    SliderPackData();

    bool fromBase64String (const juce::String& b64) override;
    juce::String toBase64String() const override;

    int getNumSliders() const;
    void setNumSliders (int n);

    float getValue (int index) const;

    /** Clamped to the range; an index outside the pack is ignored. */
    void setValue (int index, float value, juce::NotificationType n = juce::sendNotificationAsync);

    juce::Range<float> getRange() const noexcept { return range; }

private:
    mutable juce::CriticalSection lock;
    juce::Array<float> values;
    juce::Range<float> range{ 0.0f, 1.0f };
};

/** A set of filter coefficients shown by filter displays. It keeps no state of its own. */
class FilterDataObject : public ComplexDataUIBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FilterDataObject>;

    bool fromBase64String (const juce::String&) override { return true; }
    juce::String toBase64String() const override { return {}; }

    /** Message thread. */
    void setCoefficients (const juce::Array<juce::IIRCoefficients>& c);
    juce::Array<juce::IIRCoefficients> getCoefficients() const;

private:
    mutable juce::CriticalSection lock;
    juce::Array<juce::IIRCoefficients> coefficients;
};

/** A display buffer the audio thread writes into and a display reads. Sized off the audio
    thread; writing never allocates. */
class SimpleRingBuffer : public ComplexDataUIBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SimpleRingBuffer>;

    static constexpr int defaultSize = 8192;

    SimpleRingBuffer();

    bool fromBase64String (const juce::String&) override { return true; }
    juce::String toBase64String() const override { return {}; }

    /** Not the audio thread. Sizes are clamped to 1 ... 2 channels and 128 ... 65536 samples. */
    void setRingBufferSize (int numChannels, int numSamples);

    /** Audio thread; skips the write while the buffer is being resized. */
    void write (float value, int numSamples) noexcept;

    int getNumChannels() const noexcept { return buffer.getNumChannels(); }
    int getNumSamples() const noexcept { return buffer.getNumSamples(); }

    /** Message thread. */
    juce::AudioBuffer<float> copyBuffer() const;

private:
    mutable juce::SpinLock resizeLock;
    juce::AudioBuffer<float> buffer;
    int writeIndex = 0;
};

} // namespace vezu
