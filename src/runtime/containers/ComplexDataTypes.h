// The small complex data objects modules and networks share: lookup tables, slider packs and
// filter coefficient sets (the display ring buffer has its own file). Each is a
// ComplexDataUIBase, so editors, scripts and nodes follow it through the same updater.
#pragma once

#include "runtime/containers/ComplexDataUIBase.h"
#include "runtime/containers/FilterDataObject.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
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

    /** The text of an input position, as editors label the input axis (a percent by default).
        Message thread. */
    void setInputTextConverter (ValueTextConverter c) { inputConverter = c ? std::move (c) : getDefaultTextValue; }
    juce::String getInputText (float x) const { return inputConverter (x); }

    /** Message thread: the linear interpolation of the graph at x (0 ... 1). */
    virtual float getInterpolatedValue (float x) const = 0;

    /** The sampled curve nodes read (under the data lock), and its length. */
    virtual float* getLookupValues() noexcept = 0;
    virtual int getLookupSize() const noexcept = 0;

private:
    ValueTextConverter converter = getDefaultTextValue;
    ValueTextConverter inputConverter = getDefaultTextValue;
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

    float* getLookupValues() noexcept override;
    int getLookupSize() const noexcept override { return lookupSize; }

    /** Audio thread (no lock): the sampled curve at the position, linearly interpolated; a
        position below 0, above 1 or NaN reads the nearest end. Any mode but
        dontSendNotification also posts the position for the editors. */
    float getInterpolatedValue (double position, juce::NotificationType n);

    static constexpr int lookupSize = 512;

    /** Message thread. Points are sorted and clamped to 0 ... 1; fewer than two are refused. */
    bool setPoints (juce::Array<Point> newPoints, juce::NotificationType n = juce::sendNotificationAsync);
    juce::Array<Point> getPoints() const;

    /** Message thread: back to the rising line from (0, 0) to (1, 1). */
    void reset (juce::NotificationType n = juce::sendNotificationAsync);

private:
    void refreshLookup();

    mutable juce::CriticalSection lock;
    juce::Array<Point> points;
    std::array<std::atomic<float>, lookupSize> lookup{};
    double lookupFactor = 1.0;
};

/** A row of values in a range (0 ... 1 by default, 16 sliders of 1). The text form is base-64 of
    the values as floats. A new count or content is exchanged under the data lock and
    announced synchronously (SourceRedirected) before the lock is released, so nodes never keep
    the old values. */
class SliderPackData : public ComplexDataUIBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SliderPackData>;

    static constexpr int maxNumSliders = 1024;

    SliderPackData();

    bool fromBase64String (const juce::String& b64) override;
    juce::String toBase64String() const override;

    int getNumSliders() const;

    /** Counts below 1 and the current count change nothing; more than maxNumSliders is clamped.
        New sliders take the default value. */
    void setNumSliders (int n);

    /** The values nodes read (under the data lock). */
    float* getValues() noexcept { return values.getRawDataPointer(); }

    float getValue (int index) const;

    /** Clamped to the range; an index outside the pack is ignored. */
    void setValue (int index, float value, juce::NotificationType n = juce::sendNotificationAsync);

    juce::Range<float> getRange() const noexcept { return range; }

    /** The range later writes are clamped to; the values already there stay. */
    void setRange (juce::Range<float> newRange) noexcept { range = newRange; }

    /** The value sliders added by setNumSliders take (0 unless set). */
    void setDefaultValue (float v) noexcept { defaultValue = v; }
    float getDefaultValue() const noexcept { return defaultValue; }

    /** The step editors move a slider by. */
    void setStepSize (double newStepSize) noexcept { stepSize = newStepSize; }
    double getStepSize() const noexcept { return stepSize; }

    /** Audio thread: copies up to maxNum values with one attempt at the value lock, never
        waiting. Returns how many were copied, or -1 while another thread holds the lock. */
    int getValuesWithoutWaiting (float* dest, int maxNum) const noexcept;

    /** Audio thread: writes the first num values (clamped to the range, at most the pack's
        count) with one attempt at the value lock, never waiting or allocating. Displays learn
        of a change through one asynchronous ValueChange of the last changed index. False, with
        nothing written, while another thread holds the lock. */
    bool setValuesWithoutWaiting (const float* newValues, int num) noexcept;

private:
    mutable juce::CriticalSection lock;
    juce::Array<float> values;
    juce::Range<float> range{ 0.0f, 1.0f };
    float defaultValue = 0.0f;
    double stepSize = 0.01;
};

} // namespace vezu
