/*
 * Looks up, animates and merges the properties of a sheet. Every lookup goes through one search by
 * slot and name, after which the property picks the value for the state and the sheet's variables
 * resolve it. Running transitions are found through the animator, if one is set, and yield two
 * texts and a progress for the caller to blend. Merging appends values of new states at the end,
 * so the sort has to run again afterwards wherever ascending order matters.
 */
#include "ui/css/StyleSheet.h"

#include "ui/css/Animator.h"

#include <algorithm>

namespace vezu::simple_css
{

StyleSheet::StyleSheet (const ComplexSelector::List& selectorList) : selectors (selectorList) {}

StyleSheet::StyleSheet (const juce::String& selectorText)
{
    selectors.add (new ComplexSelector (Selector (selectorText)));
}

StyleSheet::~StyleSheet() = default;

// The pointer leads into the slot's vector, so it must not be kept across a merge, which may move
// the elements.
const Property* StyleSheet::findProperty (const PropertyKey& key) const
{
    const auto slot = (size_t) key.element;

    if (slot >= properties.size())
        return nullptr;

    for (const auto& p : properties[slot])
        if (p.name == key.name)
            return &p;

    return nullptr;
}

PropertyValue StyleSheet::getPropertyValue (const PropertyKey& key) const
{
    if (auto* p = findProperty (key))
        return p->getValueForState (key.state);

    return {};
}

juce::String StyleSheet::getPropertyValueString (const PropertyKey& key) const
{
    return getPropertyValue (key).getValue (varProperties);
}

int StyleSheet::getKeywordIndex (const PropertyKey& key, int defaultValue) const
{
    const auto v = getPropertyValue (key);

    if (!v.isSet())
        return defaultValue;

    // Reached only for a value that is set, and then the keyword database must have been assigned.
    const auto index = keywords->getValuesForProperty (key.name).indexOf (v.getValue (varProperties));
    return index >= 0 ? index : defaultValue;
}

StyleSheet::AnimatedValue StyleSheet::getAnimatedValue (const PropertyKey& key) const
{
    if (animator == nullptr)
        return {};

    for (auto* item : animator->items)
    {
        // The state is left out of the comparison, so a hover transition is also found by a key of
        // the plain state. The sheet is compared by identity: an equal copy finds nothing.
        if (!item->target.matches (animator->currentComponent) || item->sheet.get() != this ||
            item->startKey.name != key.name || item->startKey.element != key.element)
            continue;

        AnimatedValue v;
        // A start text held by the item takes precedence over the value the sheet has for the
        // start state.
        v.startValue = item->startText.isNotEmpty() ? item->startText : getPropertyValueString (item->startKey);
        v.endValue = getPropertyValueString (item->endKey);

        // Equal ends leave nothing to blend; the search goes on, as a later item may match too.
        if (v.startValue == v.endValue)
            continue;

        v.active = true;

        const auto p = item->progress;
        const auto& f = item->transition.timingFunction;
        const auto a = item->rangeStart, b = item->rangeEnd;

        // Without a curve the progress is linear. A range of length 1 or 0 uses the curve over the
        // whole run, which also keeps the division below from meeting a zero. Reverse mirrors the
        // curve: with f(x) = x * x and p = 0.25 the result is 1 - 0.5625 = 0.4375.
        if (!f)
            v.progress = p;
        else if (b - a == 1.0 || a == b)
            v.progress = item->reverse ? 1.0 - f (1.0 - p) : f (p);
        else
        {
            // Eases within the part from a to b only. With a = 0.5, b = 1, p = 0.75 and f(0.5) =
            // 0.8, t is 0.5 and the result 0.9; in reverse e becomes 0.2 and the result 0.6.
            auto t = juce::jlimit (0.0, 1.0, (p - a) / (b - a));

            if (item->reverse)
                t = 1.0 - t;

            auto e = juce::jlimit (0.0, 1.0, f (t));

            if (item->reverse)
                e = 1.0 - e;

            v.progress = a + (b - a) * e;
        }

        return v;
    }

    return {};
}

void StyleSheet::setPropertyVariable (const juce::Identifier& name, const juce::String& value)
{
    if (varProperties == nullptr)
        varProperties = new juce::DynamicObject();

    varProperties->setProperty (name, value);
}

void StyleSheet::copyVariablesFrom (const Ptr& other)
{
    if (other == nullptr || other->varProperties == nullptr || other.get() == this)
        return;

    if (varProperties == nullptr)
    {
        // A clone, so that variables set here later do not show up in the other sheet.
        varProperties = other->varProperties->clone();
        return;
    }

    for (const auto& nv : other->varProperties->getProperties())
        varProperties->setProperty (nv.name, nv.value);
}

// A property named "all" overwrites every value of the slot. Otherwise a value of a state the
// slot has replaces the stored one unless only the stored one is important; a value of a new
// state is appended.
void StyleSheet::mergeProperty (PseudoElementType element, const Property& source, const juce::StringArray& filter)
{
    auto& slot = properties[(size_t) element];

    // Handled before the filter, so "all" applies whatever the filter names. It replaces important
    // values too, keeps the states and is not stored itself.
    if (source.name == "all")
    {
        if (source.values.empty())
            return;

        const auto& v = source.values.front().value;

        for (auto& p : slot)
            for (auto& e : p.values)
                e.value = v;

        return;
    }

    if (!filter.isEmpty() && !filter.contains (source.name))
        return;

    auto existing = std::find_if (slot.begin(), slot.end(), [&] (const Property& p) { return p.name == source.name; });

    if (existing == slot.end())
    {
        slot.push_back (source);
        return;
    }

    for (const auto& entry : source.values)
    {
        bool found = false;

        for (auto& e : existing->values)
        {
            if (e.state != entry.state)
                continue;

            found = true;

            // A stored important value yields only to another important one; between equals the
            // later merge wins.
            if (!e.value.important || entry.value.important)
                e.value = entry.value;
        }

        if (!found)
            existing->values.push_back (entry);
    }
}

void StyleSheet::sortValuesByState()
{
    // The sort is stable, so entries of the same state keep the order in which they were added.
    for (auto& slot : properties)
        for (auto& p : slot)
            std::stable_sort (p.values.begin(), p.values.end(),
                              [] (const Property::Entry& a, const Property::Entry& b) { return a.state < b.state; });
}

} // namespace vezu::simple_css
