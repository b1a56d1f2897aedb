// The shadow and transform getters of style sheets, with their running transitions.

#include "ui/css/Animator.h"
#include "ui/css/ShadowParser.h"
#include "ui/css/StyleSheet.h"
#include "ui/css/TransformParser.h"

namespace vezu::simple_css
{

std::vector<melatonin::ShadowParameters> StyleSheet::getShadow (juce::Rectangle<float> area, const PropertyKey& key,
                                                                bool inset)
{
    // Shared by the stored value and both ends of a transition, so they are parsed against the
    // same area and the same inset choice.
    const auto read = [area, inset] (const juce::String& stored)
    { return ShadowParser::getParameters (ShadowParser::parseStored (stored, area), inset); };

    if (const auto running = getAnimatedValue (key); running.active)
        return TransitionCalculator<std::vector<melatonin::ShadowParameters>>{
            *this, animator, key.name, running, read, ShadowParser::interpolate, ShadowParser::parametersToString
        }
            .calculate();

    const auto v = getPropertyValue (key);

    if (!v.isSet())
        return {};

    // A value with variables keeps its tokens ("|0px|2px|var(--c)") until they are resolved.
    if (v.valueAsString.startsWithChar ('|'))
    {
        auto tokens = juce::StringArray::fromTokens (v.valueAsString.substring (1), "|", "");

        // Walking backwards keeps the indices still to come valid after a removal. The last token
        // stays even when it is empty.
        for (int i = tokens.size() - 1; i >= 0; --i)
            if (tokens[i].isEmpty() && i < tokens.size() - 1)
                tokens.remove (i);

        for (auto& t : tokens)
        {
            if (t.startsWith ("var(--"))
            {
                // "var(--" has six characters and the end drops the parenthesis: "var(--c)" gives
                // "c". An empty name must not reach juce::Identifier, and an unknown variable
                // becomes an empty token.
                const auto name = t.substring (6, t.length() - 1);
                t = varProperties != nullptr && name.isNotEmpty()
                        ? varProperties->getProperty (juce::Identifier (name)).toString()
                        : juce::String();
            }
        }

        // The resolved tokens go back to text so that they take the same way through read as a
        // stored shadow.
        return read (ShadowParser::toText (ShadowParser::parseTokens (tokens)));
    }

    return read (v.getValue (varProperties));
}

// Just the state and element of the key count; the property is "transform" whatever name came in.
// Transforms turn and scale around the centre of the area.
juce::AffineTransform StyleSheet::getTransform (juce::Rectangle<float> area, const PropertyKey& key)
{
    const PropertyKey transformKey ("transform", key.state, key.element);
    const auto origin = area.getCentre();
    const auto read = [this, area] (const juce::String& text)
    { return TransformParser (keywords, text).parse (area, 16.0f); };

    // The transition blends the lists of operations and builds the matrix afterwards. Blending
    // matrices would lose a full turn, whose start and end matrices are equal.
    if (const auto running = getAnimatedValue (transformKey); running.active)
        return TransformParser::toTransform (
            TransitionCalculator<std::vector<TransformParser::TransformData>>{
                *this, animator, transformKey.name, running, read, TransformParser::interpolate,
                [] (const std::vector<TransformParser::TransformData>& e) { return TransformParser::toString (e); } }
                .calculate(),
            origin);

    if (const auto v = getPropertyValue (transformKey); v.isSet())
        return TransformParser::toTransform (read (v.getValue (varProperties)), origin);

    // The identity, so callers can apply the result without a check.
    return {};
}

} // namespace vezu::simple_css
