/*
 * Turns a processor's attributes into tree properties and back, using the processor's own
 * identifiers as property names in both directions. Restoring passes each property through
 * readNumber, so setAttribute gets the stored number or the fallback.
 */
#include "modules/effects/EffectAttributeState.h"
#include "runtime/text/TextReaders.h"

#include "processors/core/Processor.h"

#include <cmath>

namespace vezu
{

void EffectAttributeState::exportAttributes (const Processor& p, juce::ValueTree& v, const juce::Array<int>& indexes)
{
    for (const int i : indexes)
        v.setProperty (p.getIdentifierForParameterIndex (i), (double) p.getAttribute (i), nullptr);
}

void EffectAttributeState::restoreAttributes (Processor& p, const juce::ValueTree& v, const juce::Array<int>& indexes)
{
    restoreAttributes (p, v, indexes, [&p] (int i) { return p.getDefaultValue (i); });
}

// The fallback is asked for every index, even when the property exists, so it should be cheap and
// free of side effects.
void EffectAttributeState::restoreAttributes (Processor& p, const juce::ValueTree& v, const juce::Array<int>& indexes,
                                              const std::function<float (int)>& fallback)
{
    for (const int i : indexes)
        p.setAttribute (i, readNumber (v.getProperty (p.getIdentifierForParameterIndex (i)), fallback (i)),
                        juce::dontSendNotification);
}

// A missing property is a void var, matches neither branch and leaves the fallback in place. Text
// is trimmed before the character test: " 12.5 " is read as a number, while "3 dB" falls back
// because of its letters.
float EffectAttributeState::readNumber (const juce::var& property, float fallback)
{
    float value = fallback;

    // Text that is not a number, and values that are not finite, fall back as well.
    if (property.isInt() || property.isInt64() || property.isDouble() || property.isBool())
        value = (float) property;
    else if (property.isString() && property.toString().trim().containsOnly ("0123456789.-+eE") &&
             property.toString().trim().isNotEmpty())
        value = (float) readDoubleValue (property.toString());

    return std::isfinite (value) ? value : fallback;
}

} // namespace vezu
