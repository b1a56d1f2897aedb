/*
 * Maps values between a parameter's own range and 0 to 1, and moves ranges between trees, script
 * objects and text. Four sets of property names are supported, and getRangePropertyIds gives each
 * in the same order, so one reader and one writer serve them all. Trees of set 0 express inversion
 * by a start above the end; reading swaps the ends and sets the flag, and writing swaps them back.
 * Fields may be set freely, but the conversions trust the identity flag, so updateIdentity belongs
 * after such changes.
 */
#include "radedodade/core/ParameterRange.h"

#include "radedodade/core/PropertyIds.h"
#include "runtime/math/RangeSkew.h"

#include <cmath>
#include <cstdio>

namespace radedodade
{

namespace
{

// The limit also catches negative counts: a step of 10 leads to -1 decimals, which becomes 0. Very
// long numbers are cut to the buffer by snprintf, which still terminates the text.
juce::String formatWithDecimals (double value, int decimals)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.*f", juce::jlimit (0, 15, decimals), value);
    return buffer;
}

// Truncates to the step toward zero, but a value on a step stays there: 6 with a step of 0.1
// would otherwise lose a whole step to the binary remainder of fmod.
double snapTowardZero (double v, double interval) noexcept
{
    // The interval must not be 0; both callers test that first. With a step of 0.1, 0.37 is 3.7
    // steps and becomes 0.3, and -0.37 becomes -0.3.
    const auto steps = v / interval;
    const auto nearest = std::round (steps);

    // The tolerance grows with the number of steps, because the rounding error of the division
    // does too.
    if (std::abs (steps - nearest) <= 1.0e-9 * juce::jmax (1.0, std::abs (steps)))
        return nearest * interval;

    return std::trunc (steps) * interval;
}

} // namespace

// Nothing is checked or reordered, and the identity flag is not worked out here.
ParameterRange::ParameterRange (double start, double end, double interval, double skew, bool isInverted)
    : inverted (isInverted)
{
    // The fields are set directly: a range whose start is above its end is legal here (id sets
    // 1 to 3 do not swap), which the checked constructor would refuse.
    range.start = start;
    range.end = end;
    range.interval = interval;
    range.skew = skew;
}

// A skew other than 1 takes precedence over the step, which is then not applied. For 0 to 100 with
// a skew of 0.5, 25 gives 0.25 to the power of 0.5, which is 0.5. For 0 to 10 with a step of 1,
// 3.7 snaps to 3 and gives 0.3, or 0.7 when inverted. The result is not limited, so a value above
// the end gives more than 1 in a plain range.
double ParameterRange::convertTo0to1 (double v, bool applyInversion) const noexcept
{
    if (identity)
        return v;

    const auto length = range.end - range.start;
    double p;

    if (range.skew != 1.0)
        p = std::pow ((v - range.start) / length, range.skew);
    else if (range.interval != 0.0)
        p = (snapTowardZero (v, range.interval) - range.start) / length;
    else
        p = (v - range.start) / length;

    return applyInversion && inverted ? 1.0 - p : p;
}

// Undoes convertTo0to1 in reverse order, so the inversion comes off first.
double ParameterRange::convertFrom0to1 (double x, bool applyInversion) const noexcept
{
    if (identity)
        return x;

    if (applyInversion && inverted)
        x = 1.0 - x;

    const auto length = range.end - range.start;

    // This is x to the power of 1 / skew: with a skew of 0.5, an x of 0.5 becomes 0.25, or 25 in a
    // range of 0 to 100. An x of 0 still works, since log gives minus infinity and exp turns that
    // into 0.
    if (range.skew != 1.0)
        return std::exp (std::log (x) / range.skew) * length + range.start;

    const auto v = range.start + length * x;
    return range.interval != 0.0 ? snapTowardZero (v, range.interval) : v;
}

// The step does not count: 0 to 1 with a step of 0.1 qualifies too.
bool ParameterRange::checkIdentity() const noexcept
{
    return range.start == 0.0 && range.end == 1.0 && range.skew == 1.0 && !inverted;
}

void ParameterRange::setSkewForCentre (double centre)
{
    // A centre without a valid skew keeps the skew the range already has.
    if (vezu::RangeSkew::hasSkewForMiddle (range.start, range.end, centre))
        range.skew = vezu::RangeSkew::fromMiddle (range.start, range.end, centre);
}

ParameterRange rangeWithCentre (double start, double end, double interval, double centre)
{
    ParameterRange r (start, end, interval);
    r.setSkewForCentre (centre);
    return r;
}

bool ParameterRange::equals (const ParameterRange& o) const noexcept
{
    return range.start == o.range.start && range.end == o.range.end && range.skew == o.range.skew &&
           range.interval == o.range.interval && inverted == o.inverted;
}

bool ParameterRange::equalsWithError (const ParameterRange& o, double maxError) const noexcept
{
    // The comparisons below are strict, so with an error of 0 even identical ranges would fail
    // them without this exact test.
    if (equals (o))
        return true;

    if (inverted != o.inverted)
        return false;

    const auto limit = std::abs (maxError);
    // The larger end is compared whichever way round the range is given: for a range from 1 down
    // to 0, that is 1.
    const auto upper = juce::jmax (range.end, range.start);
    const auto otherUpper = juce::jmax (o.range.end, o.range.start);

    return std::abs (range.skew - o.range.skew) < limit && std::abs (upper - otherUpper) < limit &&
           std::abs (range.start - o.range.start) < limit && std::abs (range.interval - o.range.interval) < limit;
}

//==============================================================================
juce::Array<juce::Identifier> getRangePropertyIds (bool appendValueId, RangeIdSet set)
{
    // The order is fixed as start, end, step, skew, because readers and writers use the positions
    // 0 to 3. In the script object set the last one is the value at half travel, not a skew
    // factor.
    juce::Array<juce::Identifier> ids;

    switch (set)
    {
    case RangeIdSet::RadedodadeIds:
        ids = { PropertyIds::MinValue, PropertyIds::MaxValue, PropertyIds::StepSize, PropertyIds::SkewFactor };
        break;
    case RangeIdSet::ScriptObject:
        ids = { "min", "max", "stepSize", "middlePosition" };
        break;
    case RangeIdSet::ScriptSlider:
        ids = { "Start", "End", "Interval", "Skew" };
        break;
    case RangeIdSet::FullRange:
        ids = { "FullStart", "FullEnd", "Interval", "Skew" };
        break;
    case RangeIdSet::numIdSets:
    default:
        break;
    }

    if (appendValueId)
        ids.add (PropertyIds::Value);

    return ids;
}

ParameterRange readRangeFromTree (const juce::ValueTree& tree, RangeIdSet set)
{
    ParameterRange r;
    const auto ids = getRangePropertyIds (false, set);

    if (ids.isEmpty())
        return r;

    auto start = (double) tree.getProperty (ids[0], 0.0);
    auto end = (double) tree.getProperty (ids[1], 1.0);

    // Ends that are equal would make the conversions divide by 0, so 5 to 5 is read as 5 to 5.01.
    if (start == end)
        end += 0.01;

    if (set == RangeIdSet::RadedodadeIds)
    {
        // A stored 10 to 0 becomes 0 to 10 with the inverted flag, so start lies below end for
        // this set from here on.
        if (start > end)
        {
            std::swap (start, end);
            r.inverted = true;
        }
    }
    else
    {
        r.inverted = (bool) tree.getProperty (PropertyIds::Inverted, false);
    }

    r.range.start = start;
    r.range.end = end;

    // The step is held within 0 and 1; a missing one keeps the range's own default.
    if (tree.hasProperty (ids[2]))
        r.range.interval = juce::jlimit (0.0, 1.0, (double) tree[ids[2]]);

    if (tree.hasProperty (ids[3]))
    {
        const auto v = (double) tree[ids[3]];

        // This set stores a middle value, which is turned into a skew here. A middle that allows
        // none leaves the default skew.
        if (set == RangeIdSet::ScriptObject)
        {
            if (vezu::RangeSkew::hasSkewForMiddle (start, end, v))
                r.range.skew = vezu::RangeSkew::fromMiddle (start, end, v);
        }
        else
        {
            r.range.skew = juce::jlimit (0.001, 100.0, v);
        }
    }

    // Comes last, since it depends on the ends, the skew and the inversion read above.
    r.updateIdentity();
    return r;
}

namespace
{

// Trees of set 0 store an inverted range as start above end; objects and the other sets name
// the ends plainly and say "Inverted".
template <typename Setter> void writeRange (const ParameterRange& r, RangeIdSet set, bool isObject, Setter&& setValue)
{
    const auto ids = getRangePropertyIds (false, set);

    if (ids.isEmpty())
        return;

    // For 0 to 10 inverted, a tree of set 0 gets 10 as start and 0 as end, while an object gets 0
    // and 10 plus "Inverted".
    const auto swapEnds = set == RangeIdSet::RadedodadeIds && !isObject && r.inverted;

    setValue (ids[0], swapEnds ? r.range.end : r.range.start);
    setValue (ids[1], swapEnds ? r.range.start : r.range.end);

    if (set != RangeIdSet::RadedodadeIds || isObject)
        setValue (PropertyIds::Inverted, r.inverted);

    setValue (ids[2], r.range.interval);

    // The middle is the value at half travel, so 0 to 100 with a skew of 0.5 writes 25, which
    // reads back as the same skew. Inversion is left out because it has its own property.
    if (set != RangeIdSet::ScriptObject)
        setValue (ids[3], r.range.skew);
    else if (r.range.skew != 1.0)
        setValue (ids[3], r.convertFrom0to1 (0.5, false));
}

} // namespace

// The tree is passed by value, but a ValueTree is a shared handle, so the caller's tree is what
// changes.
void writeRangeToTree (juce::ValueTree tree, const ParameterRange& r, juce::UndoManager* um, RangeIdSet set)
{
    writeRange (r, set, false, [&] (const juce::Identifier& id, const juce::var& v) { tree.setProperty (id, v, um); });
}

ParameterRange getRangeFromObject (const juce::var& object, RangeIdSet set)
{
    // The properties pass through a temporary tree so that objects get the same defaults, limits
    // and widening as trees. An object without any of them, or a value that is no object, gives
    // the default range.
    juce::ValueTree copy ("Range");

    if (auto* o = object.getDynamicObject())
        for (const auto& id : getRangePropertyIds (false, set))
            if (o->hasProperty (id))
                copy.setProperty (id, o->getProperty (id), nullptr);

    return readRangeFromTree (copy, set);
}

void writeRangeToObject (juce::var& object, const ParameterRange& r, RangeIdSet set)
{
    // A value that is no object is replaced by a new one. An existing object is changed in place,
    // so its other members stay and everyone sharing it sees the new range.
    if (object.getDynamicObject() == nullptr)
        object = juce::var (new juce::DynamicObject());

    auto* o = object.getDynamicObject();

    writeRange (r, set, true, [o] (const juce::Identifier& id, const juce::var& v) { o->setProperty (id, v); });
}

RangeIdSet detectRangeIdSet (const juce::var& object)
{
    auto* o = object.getDynamicObject();

    if (o == nullptr)
        return RangeIdSet::RadedodadeIds;

    // The first member known to any set decides, so member order matters. "Interval" and "Skew"
    // belong to two sets, and the lower-numbered one wins when such a member comes first.
    for (const auto& member : o->getProperties())
        for (int s = 0; s < (int) RangeIdSet::numIdSets; ++s)
            if (getRangePropertyIds (false, (RangeIdSet) s).contains (member.name))
                return (RangeIdSet) s;

    return RangeIdSet::RadedodadeIds;
}

DefaultValue getDefaultValueFromObject (const juce::var& object)
{
    static const juce::Identifier upper ("DefaultValue"), lower ("defaultValue");

    auto* o = object.getDynamicObject();

    if (o == nullptr || (!o->hasProperty (upper) && !o->hasProperty (lower)))
        return {};

    auto v = (double) o->getProperty (o->hasProperty (upper) ? upper : lower);

    // This must come before the clamping, because NaN compares false with everything and would not
    // be limited reliably.
    if (!std::isfinite (v) || std::fpclassify (v) == FP_SUBNORMAL)
        v = 0.0;

    const auto r = getRangeFromObject (object, detectRangeIdSet (object));
    // A default of 20 in a range of 0 to 10 is returned as 10.
    v = juce::jmax (v, r.range.start);
    v = juce::jmin (v, r.range.end);

    return { true, v };
}

// Shows start, value at half travel and end in the direction of travel. Without a step, 0 to 10
// reads "[0.0 - 5.0 - 10.0]", and inverted it reads "[10.0 - 5.0 - 0.0]".
juce::String rangeToString (const ParameterRange& r)
{
    const auto a = r.inverted ? r.range.end : r.range.start;
    const auto b = r.inverted ? r.range.start : r.range.end;
    const auto middle = r.convertFrom0to1 (0.5, true);

    int decimals;

    // A step of 0.1 asks for one decimal and 0.01 for two. Without a step, ranges longer than 2
    // get one decimal and shorter ones two.
    if (r.range.interval != 0.0)
        decimals = (int) -std::log10 (r.range.interval);
    else
        decimals = juce::jmax (r.range.start, r.range.end) - r.range.start > 2.0 ? 1 : 2;

    return "[" + formatWithDecimals (a, decimals) + " - " + formatWithDecimals (middle, decimals) + " - " +
           formatWithDecimals (b, decimals) + "]";
}

bool isInvertedRange (const juce::ValueTree& tree)
{
    if (!tree.isValid())
        return false;

    // Both fall back to 0, so a tree without range properties is not inverted, and neither is one
    // with equal ends.
    return (double) tree.getProperty (PropertyIds::MaxValue, 0.0) <
           (double) tree.getProperty (PropertyIds::MinValue, 0.0);
}

void removeRangeProperties (juce::ValueTree tree, juce::UndoManager* um)
{
    for (const auto& id : getRangePropertyIds (false, RangeIdSet::RadedodadeIds))
        tree.removeProperty (id, um);

    // "Enabled" is not among the range ids, so it is removed separately; "Value" stays in the
    // tree.
    static const juce::Identifier enabled ("Enabled");
    tree.removeProperty (enabled, um);
}

} // namespace radedodade
