/*
 * Turns an intensity into text and typed text back into an intensity. Mode 0 is a plain
 * percentage; the other modes measure a distance within the target's range, which needs a living
 * target. The Follower ties the text to the target attribute by calling attributeChanged, which
 * redraws the owner.
 */
#include "processors/synth/IntensityTextConverter.h"
#include "runtime/text/TextReaders.h"

namespace vezu::MatrixIds::Helpers
{

// The listener base removes its registration whenever one was made, so a converter whose
// slider died first still leaves the target's listeners.
struct IntensityTextConverter::Follower final : public Processor::AttributeListener
{
    Follower (IntensityTextConverter& c, Processor& target)
        : Processor::AttributeListener (target.getDispatcher().getManager().getRootObject()), converter (c)
    {
    }

    void attributeChanged (Processor*, int) override { converter.attributeChanged(); }

    IntensityTextConverter& converter;
};

IntensityTextConverter::IntensityTextConverter (const ConstructData& d)
    : data (d), valueConverter (ValueToTextConverter::createForMode (d.textConverter))
{
    auto* target = data.target.get();

    // The dispatcher takes 16-bit indices, so a larger one would be cut to a wrong attribute by
    // the cast below.
    if (target != nullptr && data.owner != nullptr && juce::isPositiveAndBelow (data.parameterIndex, 65536))
    {
        follower = std::make_unique<Follower> (*this, *target);
        follower->registerAt (target, { (juce::uint16) data.parameterIndex });
    }
}

IntensityTextConverter::~IntensityTextConverter() = default;

juce::String IntensityTextConverter::getText (double x) const
{
    if (x == 0.0 && inactive)
        return "Inactive";

    if (data.intensityMode == 0)
        return juce::String (juce::roundToInt (x * 100.0)) + "%";

    auto* target = data.target.get();

    if (target == nullptr)
        return "disconnected";

    // Works on a copy without steps, so small distances are not rounded to the parameter's
    // interval.
    auto r = data.targetRange.range;
    r.interval = 0.0;

    double d;

    if (r.skew == 1.0)
    {
        // Counts from the middle of the range: with -12..12 an intensity of 0.5 gives position
        // 0.75, shown as 6.
        d = r.convertFrom0to1 (juce::jlimit (0.0, 1.0, 0.5 + 0.5 * x));
    }
    else
    {
        // Counts from the current value: with 0..100, skew 0.5 and a value of 25, p is 0.5; an
        // intensity of 0.25 leads to position 0.75, or 56.25, so the distance is 31.25.
        const auto a = (double) target->getAttribute (data.parameterIndex);
        const auto p = r.convertTo0to1 (juce::jlimit (r.start, r.end, a));
        d = r.convertFrom0to1 (juce::jlimit (0.0, 1.0, p + x)) - a;
    }

    if (data.intensityMode == 1)
        return valueConverter.getTextForValue (d);

    // The prefix covers both directions, so the number's own sign is dropped.
    return "+-" + valueConverter.getTextForValue (d).removeCharacters ("+-");
}

double IntensityTextConverter::getValue (const juce::String& text) const
{
    if (data.intensityMode == 0)
        return readDoubleValue (text) * 0.01;

    if (data.target == nullptr)
        return 0.0;

    auto v = valueConverter.getValueForText (text);

    // NaN, infinity and denormal results count as 0.
    if (!std::isnormal (v))
        v = 0.0;

    auto r = data.targetRange.range;
    r.interval = 0.0;
    // Reverses the linear case of getText: 6 in -12..12 is position 0.75 and gives 0.5.
    const auto q = r.convertTo0to1 (juce::jlimit (r.start, r.end, v));
    return (q - 0.5) * 2.0;
}

void IntensityTextConverter::attributeChanged()
{
    if (auto* owner = data.owner.get())
    {
        if (auto* s = dynamic_cast<juce::Slider*> (owner))
            s->updateText();

        owner->repaint();
    }
}

} // namespace vezu::MatrixIds::Helpers
