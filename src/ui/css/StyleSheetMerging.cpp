// The sheet operations the collection matches and merges with.

#include "ui/css/ComponentMatching.h"
#include "ui/css/StyleSheet.h"

namespace vezu::simple_css
{

// Non-empty only for a sheet with exactly one selector whose own part is a lone at-rule; a
// selector list or a compound part gives an empty string.
juce::String StyleSheet::getAtRuleName() const
{
    if (selectors.size() == 1)
    {
        const auto& own = selectors.getFirst()->ownPart;

        if (own.size() == 1 && own.front().selector.type == SelectorType::AtRule)
            return own.front().selector.name;
    }

    return {};
}

// One passing selector settles it. A selector with a parent part passes only if that part also
// matches, and it is tested against an empty list.
bool StyleSheet::matchesOwnSelectors (const std::vector<Selector>& list) const
{
    for (const auto& s : selectors)
        if (matchesPart (s->ownPart, list) && (s->parentPart.empty() || matchesPart (s->parentPart, {})))
            return true;

    return false;
}

// Order is ignored, so "a, b" equals "b, a". The sizes are compared first because the loop only
// looks up this sheet's selectors and would not notice extra ones in the other list.
bool StyleSheet::hasSameSelectors (const ComplexSelector::List& other) const
{
    if (selectors.size() != other.size())
        return false;

    for (const auto& s : selectors)
        if (!std::any_of (other.begin(), other.end(), [&] (const ComplexSelector::Ptr& o) { return *o == *s; }))
            return false;

    return true;
}

// The callback receives the stored property itself and may edit it in place; returning true ends
// the walk and becomes the result.
bool StyleSheet::forEachProperty (const std::function<bool (PseudoElementType, Property&)>& f)
{
    for (size_t slot = 0; slot < properties.size(); ++slot)
        for (auto& p : properties[slot])
            if (f (static_cast<PseudoElementType> (slot), p))
                return true;

    return false;
}

void StyleSheet::copyPropertiesFrom (const Ptr& other, const juce::StringArray& filter)
{
    // Merging a sheet into itself would change the very lists the loop below walks.
    if (other == nullptr || other.get() == this)
        return;

    // The filter is not applied here, so inheritFrom passes on variables as well as the inherited
    // properties.
    copyVariablesFrom (other);

    for (size_t slot = 0; slot < other->properties.size(); ++slot)
        for (const auto& p : other->properties[slot])
            mergeProperty (static_cast<PseudoElementType> (slot), p, filter);

    // Has to follow the merges, so that values taken from the other sheet are put in state order
    // too.
    sortValuesByState();
}

void StyleSheet::inheritFrom (const Ptr& other)
{
    if (other != nullptr)
        copyPropertiesFrom (other, keywords->inheritedProperties);
}

} // namespace vezu::simple_css

namespace vezu::simple_css
{

namespace
{
juce::String propertyToText (const Property& p)
{
    // A property whose single value is "default" is left out of the text, except for "all".
    if (p.name != "all" && p.values.size() == 1 && p.values.front().value.toString() == "default")
        return {};

    const auto start = "  " + p.name;
    // Further states line up under the first: "  color" is 7 characters, so the next line starts
    // with 7 spaces.
    const auto indent = juce::String::repeatedString (" ", start.length());
    auto text = start;

    for (size_t i = 0; i < p.values.size(); ++i)
    {
        if (i > 0)
            text << indent;

        text << "[" << getPseudoClassText (p.values[i].state) << "]: " << p.values[i].value.toString() << "\n";
    }

    return text;
}
} // namespace

juce::String StyleSheet::toString() const
{
    juce::StringArray headers;

    for (const auto& s : selectors)
        headers.add (s->toString());

    const auto header = headers.joinIntoString (", ");
    auto text = header;

    // Indexed by the same slot number as properties, so the order must follow PseudoElementType
    // and a new slot needs a name here.
    static const char* const slotNames[] = { "", "before", "after", "before2", "after2" };

    for (size_t slot = 0; slot < properties.size(); ++slot)
    {
        if (properties[slot].empty())
            continue;

        if (slot > 0)
        {
            // The header already stands at the start of the text. It is repeated only once a block
            // has been written, so a sheet with nothing but "before" properties prints its
            // selectors once.
            if (text != header)
                text << header;

            text << "::" << slotNames[slot];
        }

        text << " {\n";

        for (const auto& p : properties[slot])
            text << propertyToText (p);

        text << "}\n";
    }

    return text;
}

} // namespace vezu::simple_css
