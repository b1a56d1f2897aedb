#include "ui/css/Property.h"

namespace vezu::simple_css
{

namespace
{
bool hasSingleFlag (int state) noexcept
{
    return state != 0 && (state & (state - 1)) == 0;
}

juce::String lookUp (const juce::DynamicObject::Ptr& variables, const juce::String& name)
{
    return variables->getProperty (juce::Identifier (name)).toString();
}

bool isValidIdentifier (const juce::String& name)
{
    return name.isNotEmpty();
}
} // namespace

PropertyType getPropertyType (const juce::String& name)
{
    static const juce::StringArray positioning{ "x",         "y",          "left",    "right",     "top",
                                                "bottom",    "width",      "height",  "min-width", "min-height",
                                                "max-width", "max-height", "opacity", "gap" };

    if (name.startsWith ("--") || name.startsWith ("var(--"))
        return PropertyType::Variable;

    if (name == "transform")
        return PropertyType::Transform;

    if (name.startsWith ("border"))
        return name.endsWith ("radius") ? PropertyType::BorderRadius : PropertyType::Border;

    if (name.startsWith ("padding"))
        return PropertyType::Layout;

    if (positioning.contains (name))
        return PropertyType::Positioning;

    if (name.startsWith ("margin") || name.startsWith ("layout"))
        return PropertyType::Layout;

    if (name.startsWith ("background"))
        return PropertyType::Background;

    if (name.startsWith ("transition"))
        return PropertyType::TransitionType;

    if (name.endsWith ("-shadow"))
        return PropertyType::Shadow;

    if (name.startsWith ("font") || name.startsWith ("letter") || name.startsWith ("line"))
        return PropertyType::Font;

    return PropertyType::Other;
}

juce::String getColourSuffix (const juce::String& name)
{
    return name.endsWith ("-color") ? juce::String() : juce::String ("-color");
}

void PropertyKey::appendSuffix (const juce::String& suffix)
{
    if (!name.endsWith (suffix))
        name << "-" << suffix;
}

PropertyKey PropertyKey::withSuffix (const juce::String& suffix) const
{
    auto copy = *this;
    copy.appendSuffix (suffix);
    return copy;
}

bool PropertyKey::matchesTransitionTarget (const juce::String& transitionTarget, const juce::String& propertyName)
{
    return transitionTarget == "all" || transitionTarget == propertyName ||
           transitionTarget.startsWith (propertyName) || propertyName.startsWith (transitionTarget);
}

juce::String PropertyValue::getValue (const juce::DynamicObject::Ptr& variables) const
{
    // A whole-value reference; one followed by more text ("var(--w) solid red") is resolved
    // like a reference inside a text, not read as one odd name.
    if (valueAsString.startsWith ("var(") && valueAsString.indexOfChar (')') == valueAsString.length() - 1)
    {
        if (variables == nullptr)
            return {};

        const auto name = valueAsString.substring (6, valueAsString.length() - 1);
        return isValidIdentifier (name) ? lookUp (variables, name) : juce::String();
    }

    if (!valueAsString.contains ("var("))
        return valueAsString;

    if (variables == nullptr)
        return {};

    // Each pass removes the first reference; a bound keeps a value that refers to itself (or a
    // reference that never closes) from looping, while any sane value needs far fewer passes.
    // A value that refers to itself twice doubles with every pass, so the length is bounded too.
    constexpr int maxPasses = 64;
    constexpr int maxLength = 1 << 16;
    auto text = valueAsString;

    for (int pass = 0; pass < maxPasses && text.length() <= maxLength && text.contains ("var(--"); ++pass)
    {
        const auto start = text.indexOf ("var(--");
        const auto nameStart = start + 6;
        const auto close = text.indexOfChar (nameStart, ')');
        const auto name = close < 0 ? text.substring (nameStart) : text.substring (nameStart, close);
        const auto reference = "var(--" + name + (close < 0 ? juce::String() : juce::String (")"));
        const auto value = isValidIdentifier (name) ? lookUp (variables, name) : juce::String();

        juce::String replaced;
        int from = 0;

        for (int i = text.indexOf (reference); i >= 0; i = text.indexOf (from, reference))
        {
            replaced << text.substring (from, i) << value;
            from = i + reference.length();
        }

        text = replaced + text.substring (from);
    }

    return text;
}

juce::String PropertyValue::toString() const
{
    const auto quoted = valueAsString.isEmpty() || valueAsString.containsAnyOf (" \t\n");
    return (quoted ? "'" + valueAsString + "'" : valueAsString) + transition.toString();
}

// An entry for a single flag applies to every state that has the flag, an entry for a
// combination only to exactly that state; the plain entry is the fallback. The scan runs from
// the last entry, so among matches the last stored (in sorted sheets the highest flag) wins.
PropertyValue Property::getValueForState (int state) const
{
    const auto plain = [this]
    {
        for (const auto& e : values)
            if (e.state == 0)
                return e.value;

        return PropertyValue();
    };

    if (state == 0)
        return plain();

    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if ((it->state & state) != 0 && (hasSingleFlag (it->state) || it->state == state))
            return it->value;

    return plain();
}

void Property::setValue (int state, const PropertyValue& value)
{
    for (auto& e : values)
    {
        if (e.state == state)
        {
            e.value = value;
            return;
        }
    }

    values.push_back ({ state, value });
}

} // namespace vezu::simple_css
