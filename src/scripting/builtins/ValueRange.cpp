/*
 * Builds a range from a script value and maps numbers between that range and 0 to 1. fromVar is
 * the general entry: it hands fixed-layout objects to fromFixedLayout, which interprets raw floats
 * by a layout hash, and reads dynamic objects by property name. Both take the values as they are,
 * without ordering or limiting them. The conversions then work on these fields alone, and a skew
 * other than 1 takes precedence over the interval.
 */
#include "scripting/builtins/ValueRange.h"
#include "runtime/math/RangeSkew.h"

namespace vezu::builtins
{

double ValueRange::skewForMiddle (double start, double end, double middle) noexcept
{
    return RangeSkew::fromMiddle (start, end, middle);
}

ValueRange ValueRange::fromFixedLayout (const FixedLayoutData& data)
{
    // Each name lists the floats that follow start and end, in memory order; "middle" is a value
    // to derive the skew from.
    enum class Layout
    {
        skewIntervalInverted,
        middleIntervalInverted,
        skew,
        middle,
        interval
    };

    static const std::pair<juce::uint32, Layout> layouts[] = { { 0x47F98D7Fu, Layout::skewIntervalInverted },
                                                               { 0xD35F0993u, Layout::skewIntervalInverted },
                                                               { 0xAB6A7484u, Layout::middleIntervalInverted },
                                                               { 0x7F7B7A55u, Layout::skew },
                                                               { 0xDDB21FBBu, Layout::skew },
                                                               { 0x578D4868u, Layout::middle },
                                                               { 0x5FF76414u, Layout::interval },
                                                               { 0xA2903FC5u, Layout::interval },
                                                               { 0xBCDEF417u, Layout::interval } };

    const auto hash = data.getLayoutHash();
    const auto* match =
        std::find_if (std::begin (layouts), std::end (layouts), [hash] (const auto& l) { return l.first == hash; });
    // Zero marks an unknown hash, and testing for the end first keeps match from being
    // dereferenced there.
    const auto numFloats =
        match == std::end (layouts)                                                                          ? 0
        : (match->second == Layout::skewIntervalInverted || match->second == Layout::middleIntervalInverted) ? 5
                                                                                                             : 3;

    // Must precede the switch, which dereferences match. Five floats need 20 bytes and three need
    // 12; longer data is accepted and its rest ignored.
    if (numFloats == 0 || data.getLayoutDataSize() < sizeof (float) * (size_t) numFloats)
        throw juce::String ("unknown type layout ") + data.toJSONText();

    float f[5] = {};
    std::memcpy (f, data.getLayoutData(), sizeof (float) * (size_t) numFloats);

    ValueRange r;
    r.start = f[0];
    r.end = f[1];

    switch (match->second)
    {
    case Layout::skewIntervalInverted:
        r.skew = f[2];
        r.interval = f[3];
        r.inverted = f[4] > 0.5f;
        break;
    case Layout::middleIntervalInverted:
        // Needs start and end already set. On a range of 0 to 100 a middle of 25 calls for 0.25 ^
        // skew = 0.5, that is a skew of 0.5.
        r.skew = skewForMiddle (r.start, r.end, f[2]);
        r.interval = f[3];
        r.inverted = f[4] > 0.5f;
        break;
    case Layout::skew:
        r.skew = f[2];
        break;
    case Layout::middle:
        r.skew = skewForMiddle (r.start, r.end, f[2]);
        break;
    case Layout::interval:
        r.interval = f[2];
        break;
    }

    return r;
}

ValueRange ValueRange::fromVar (const juce::var& v)
{
    ValueRange r;
    auto* object = v.getDynamicObject();

    // Tested before the null check, since a fixed-layout object need not be a DynamicObject and
    // would otherwise end up as the default range.
    if (auto* fixed = dynamic_cast<const FixedLayoutData*> (v.getObject()))
        return fromFixedLayout (*fixed);

    if (object == nullptr)
        return r;

    const auto get = [object] (const char* name, double fallback)
    {
        const auto& value = object->getProperty (name);
        return value.isVoid() ? fallback : (double) value;
    };

    r.inverted = (bool) object->getProperty ("Inverted");

    // The first key property found picks the whole set, so an object with both "MaxValue" and
    // "max" is read by the first set only. With none of the three keys the range stays 0 to 1, but
    // "Inverted" still applies.
    if (object->hasProperty ("MaxValue"))
    {
        r.start = get ("MinValue", 0.0);
        r.end = get ("MaxValue", 1.0);
        r.interval = get ("StepSize", 0.0);
        r.skew = get ("SkewFactor", 1.0);
    }
    else if (object->hasProperty ("max"))
    {
        r.start = get ("min", 0.0);
        r.end = get ("max", 1.0);
        r.interval = get ("stepSize", 0.0);

        if (object->hasProperty ("middlePosition"))
            r.skew = skewForMiddle (r.start, r.end, get ("middlePosition", 0.0));
    }
    else if (object->hasProperty ("Start"))
    {
        r.start = get ("Start", 0.0);
        r.end = get ("End", 1.0);
        r.interval = get ("StepSize", 0.0);
        r.skew = get ("Skew", 1.0);
    }

    return r;
}

double ValueRange::convertFrom0to1 (double x) const noexcept
{
    if (inverted)
        x = 1.0 - x;

    if (!(skew == 1.0))
        return start + (end - start) * std::exp (std::log (x) / skew);

    const auto y = start + (end - start) * x;
    // Steps are counted from 0, not from start, and cut toward zero: with 0 to 10 and an interval
    // of 3, x = 0.8 gives 8 - 2 = 6.
    return interval != 0.0 ? y - std::fmod (y, interval) : y;
}

// Inverts last, where convertFrom0to1 inverts first, so that the two mirror each other. Nothing is
// clamped: 15 in a plain range of 0 to 10 gives 1.5.
double ValueRange::convertTo0to1 (double x) const noexcept
{
    double c;

    if (!(skew == 1.0))
        c = std::pow ((x - start) / (end - start), skew);
    else if (interval != 0.0)
        c = (x - std::fmod (x, interval) - start) / (end - start);
    else
        c = (x - start) / (end - start);

    return inverted ? 1.0 - c : c;
}

} // namespace vezu::builtins
