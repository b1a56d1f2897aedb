// Export and restore of an effect's attributes as floating-point properties after the
// module tree, in attribute order.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace vezu
{

class Processor;

struct EffectAttributeState
{
    /** Writes one property per listed attribute, named by its identifier, valued by
        Processor::getAttribute. */
    static void exportAttributes (const Processor& p, juce::ValueTree& v, const juce::Array<int>& indexes);

    /** Applies each listed attribute without notification, in list order. A missing property
        (or one that holds no number) takes the module's own default, Processor::getDefaultValue,
        not 0: a preset stored before a module had an attribute would otherwise lose its sound
        on loading (a width of 0 makes a stereo stage mono, a wet amount of 0 a dry-only
        saturator, a low-pass at 0 clamps to 20 Hz, a dry gain of 0 dB adds the dry signal to a
        wet-only reverb). */
    static void restoreAttributes (Processor& p, const juce::ValueTree& v, const juce::Array<int>& indexes);

    /** The same with the module's own fallback per attribute, for a module whose default answers
        are not values to restore a working stage with. */
    static void restoreAttributes (Processor& p, const juce::ValueTree& v, const juce::Array<int>& indexes,
                                   const std::function<float (int)>& fallback);

    /** The property as a finite number, or the fallback when it is missing, holds text that is
        not a number, or is not finite. */
    static float readNumber (const juce::var& property, float fallback);
};

} // namespace vezu
