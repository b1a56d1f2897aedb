/*
 * Computes the outputs of the multi-input control nodes. Each logic lists its inputs in
 * getInputs(), and a position in that list is the index its set() expects. set() stores the value
 * and decides through the dirty flag whether an output is due, and getValue() later works the
 * output out from the stored fields alone. The arithmetic logics call for an output on every
 * write, while the others hold it back until a condition is met. delay_cable also needs advance()
 * to be called with the samples that have passed.
 */
#include "radedodade/nodes/control/MultiLogic.h"

#include <cmath>

namespace radedodade::control::multilogic
{

namespace
{
/** Exact comparison in which a NaN differs from everything. */
bool differs (double a, double b) noexcept
{
    return !(a == b);
}
} // namespace

std::vector<InputInfo> bipolar::getInputs()
{
    return { { "Value", 0.0, 1.0, 0.0, 0.0 }, { "Scale", -1.0, 1.0, 0.0, 0.0 }, { "Gamma", 0.5, 2.0, 0.0, 1.0, 1.0 } };
}

void bipolar::set (int index, double x) noexcept
{
    (index == 0 ? value : index == 1 ? scale : gamma) = x;
    dirty = true;
}

// Shapes the distance from the centre 0.5 and puts the result back around it. Value 0.75 with
// scale 1 and gamma 2: d is 0.25, doubled 0.5, squared 0.25, halved 0.125, so the output is 0.625.
double bipolar::getValue() const noexcept
{
    const double d = value - 0.5;

    if (gamma == 1.0)
        return 0.5 + scale * d;

    // The sign is taken off before pow and multiplied back in, because a negative base with a
    // fractional exponent gives NaN.
    const double s = d >= 0.0 ? 1.0 : -1.0;
    return 0.5 + scale * s * 0.5 * std::pow (std::abs (2.0 * d), (double) gamma);
}

std::vector<InputInfo> blend::getInputs()
{
    return { { "Alpha", 0.0, 1.0, 0.0, 0.0 }, { "Value1", 0.0, 1.0, 0.0, 0.0 }, { "Value2", 0.0, 1.0, 0.0, 0.0 } };
}

void blend::set (int index, double x) noexcept
{
    (index == 0 ? alpha : index == 1 ? value1 : value2) = x;
    dirty = true;
}

std::vector<InputInfo> intensity::getInputs()
{
    return { { "Value", 0.0, 1.0, 0.0, 0.0 }, { "Intensity", 0.0, 1.0, 0.0, 1.0 } };
}

void intensity::set (int index, double x) noexcept
{
    // Only the intensity is limited; the value is stored as it comes, so an output outside 0 to 1
    // is possible when the value lies outside.
    if (index == 0)
        value = x;
    else
        intensityValue = juce::jlimit (0.0, 1.0, x);

    dirty = true;
}

template <bool Normalised> std::vector<InputInfo> pma_base<Normalised>::getInputs()
{
    return { { "Value", 0.0, 1.0, 0.0, 0.0 }, { "Multiply", -1.0, 1.0, 0.0, 1.0 }, { "Add", -1.0, 1.0, 0.0, 0.0 } };
}

template <bool Normalised> void pma_base<Normalised>::set (int index, double x) noexcept
{
    (index == 0 ? value : index == 1 ? mulValue : addValue) = x;
    this->dirty = true;
}

// The member definitions are in this source file, so both bases that pma and pma_unscaled derive
// from are instantiated here.
template struct pma_base<true>;
template struct pma_base<false>;

std::vector<InputInfo> minmax::getInputs()
{
    return { { "Value", 0.0, 1.0, 0.0, 0.0 },   { "Minimum", 0.0, 1.0, 0.0, 0.0 },
             { "Maximum", 0.0, 1.0, 0.0, 1.0 }, { "Skew", 0.1, 10.0, 0.0, 1.0, 1.0 },
             { "Step", 0.0, 1.0, 0.0, 0.0 },    { "Polarity", 0.0, 1.0, 1.0, 0.0, 0.0, { "Normal", "Inverted" } } };
}

void minmax::set (int index, double x) noexcept
{
    switch (index)
    {
    case 0:
        value = x;
        break;
    case 1:
        minimum = x;
        break;
    case 2:
        maximum = x;
        break;
    case 3:
        skew = juce::jlimit (0.1, 10.0, x);
        break;
    case 4:
        step = x;
        break;
    default:
        inverted = x > 0.5;
        break;
    }

    dirty = true;
}

ParameterRange minmax::getRange() const
{
    // Built anew from the fields on each call, so a change to a single input needs no cached range
    // to be updated.
    ParameterRange r (minimum, maximum, step, skew, inverted);
    r.updateIdentity();
    return r;
}

double minmax::getValue() const noexcept
{
    const double lo = minimum, hi = maximum, s = step;
    double y = getRange().convertFrom0to1 (value, true);

    // Steps are counted from the minimum, not from zero: with lo 0.1, step 0.25 and y 0.5 the
    // nearest step is the second, which gives 0.6.
    if (s > 0.0)
        y = lo + s * std::floor ((y - lo) / s + 0.5);

    // Rounding to a step can pass the maximum: 0 to 1 with step 0.6 turns 1 into 1.2, which is
    // limited to 1. An empty or reversed range gives the minimum, so jlimit gets no crossed
    // limits.
    return hi > lo ? juce::jlimit (lo, hi, y) : lo;
}

std::vector<InputInfo> logic_op::getInputs()
{
    return { { "Left", 0.0, 1.0, 0.0, 0.0 },
             { "Right", 0.0, 1.0, 0.0, 0.0 },
             { "Operator", 0.0, 2.0, 1.0, 0.0, 0.0, { "AND", "OR", "XOR" } } };
}

// An input makes an output due only when its state flips and the other input has arrived. After a
// reset, left 0.8 is stored as On and waits; right 0.2 then makes a send due; left 0.9 is still On
// and changes nothing.
void logic_op::set (int index, double x) noexcept
{
    if (index == 2)
    {
        op = juce::jlimit (0, 2, (int) x);
        dirty = true;
        return;
    }

    auto& mine = index == 0 ? left : right;
    const auto& other = index == 0 ? right : left;
    const int next = x > 0.5 ? On : Off;

    if (next != mine.get() && other.get() != Unset)
        dirty = true;

    // Stored after the comparison above, which needs the previous state.
    mine = next;
}

double logic_op::getValue() const noexcept
{
    // An unset input counts as off, which matters when an operator change asks for an output
    // before both inputs have arrived.
    const bool l = left == On, r = right == On;

    switch (op.get())
    {
    case 0:
        return l && r ? 1.0 : 0.0;
    case 1:
        return l || r ? 1.0 : 0.0;
    case 2:
        return l != r ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

void logic_op::reset() noexcept
{
    left = Unset;
    right = Unset;
    // Drops an output that was due but not yet sent.
    dirty = false;
}

std::vector<InputInfo> compare::getInputs()
{
    return { { "Left", 0.0, 1.0, 0.0, 0.0 },
             { "Right", 0.0, 1.0, 0.0, 0.0 },
             { "Comparator", 0.0, 7.0, 1.0, 0.0, 0.0, { "EQ", "NEQ", "GT", "LT", "GTE", "LTE", "MIN", "MAX" } } };
}

void compare::set (int index, double x) noexcept
{
    if (index == 2)
    {
        comparator = juce::jlimit (0, 7, (int) x);
        dirty = true;
        return;
    }

    auto& field = index == 0 ? left : right;

    // The flag is only raised here, so repeating a value does not withdraw an output that is still
    // due. Unlike logic_op, no wait for the other input is needed.
    if (differs (x, field))
        dirty = true;

    field = x;
}

double compare::getValue() const noexcept
{
    const double l = left, r = right;

    switch (comparator.get())
    {
    case 0:
        return l == r ? 1.0 : 0.0;
    case 1:
        return l != r ? 1.0 : 0.0;
    case 2:
        return l > r ? 1.0 : 0.0;
    case 3:
        return l < r ? 1.0 : 0.0;
    case 4:
        return l >= r ? 1.0 : 0.0;
    case 5:
        return l <= r ? 1.0 : 0.0;
    // The last two comparators pass on one of the inputs instead of a 0 or 1 result.
    case 6:
        return juce::jmin (r, l);
    case 7:
        return juce::jmax (r, l);
    default:
        return 0.0;
    }
}

std::vector<InputInfo> bang::getInputs()
{
    return { { "Value", 0.0, 1.0, 0.0, 0.0 }, { "Bang", 0.0, 1.0, 1.0, 0.0 } };
}

// A new value is stored silently. A bang above 0.5 makes it due, again for each such write, and
// one at or below 0.5 lowers the flag.
void bang::set (int index, double x) noexcept
{
    if (index == 0)
        value = x;
    else
        dirty = x > 0.5;
}

std::vector<InputInfo> change::getInputs()
{
    return { { "Value", 0.0, 1.0, 0.0, 0.0 } };
}

void change::set (int, double x) noexcept
{
    // Compared before the field is overwritten. The field starts at 0, so a first value of 0
    // counts as a repetition.
    dirty = differs (x, value);
    value = x;
}

std::vector<InputInfo> delay_cable::getInputs()
{
    return { { "Value", 0.0, 1.0, 0.0, 0.0 }, { "DelayTimeSamples", 0.0, 44100.0, 0.0, 0.0 } };
}

void delay_cable::set (int index, double x) noexcept
{
    if (index == 0)
    {
        // A new value restarts the count and withdraws one that was due, so only the latest value
        // goes out.
        value = x;
        elapsed = 0.0;
        counting = true;
        dirty = false;
    }
    else
        delay = x;
}

void delay_cable::advance (int numSamples) noexcept
{
    if (!counting)
        return;

    // Time moves in whole processing calls: with a delay of 1000 and calls of 512 samples, the
    // count reaches 512, then 1024, and the value is due in the second call. A delay of 0 is due
    // at the next call.
    elapsed = elapsed + (double) numSamples;

    if (elapsed >= delay)
    {
        counting = false;
        dirty = true;
        elapsed = 0.0;
    }
}

} // namespace radedodade::control::multilogic
