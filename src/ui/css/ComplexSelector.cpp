/*
 * Cuts a selector group into a parent and an own part, then compares and prints groups part by
 * part. The splitting constructor fixes both parts, and the other methods only read them.
 */
#include "ui/css/ComplexSelector.h"

namespace vezu::simple_css
{

ComplexSelector::ComplexSelector (const std::vector<Item>& groupItems)
{
    std::vector<Item> pending;
    bool split = false;

    // For ".a .b .c" the first blank moves .a into parentPart and empties pending; the second is
    // dropped, so ownPart ends up with both .b and .c, which the component itself must match.
    for (size_t i = 0; i < groupItems.size(); ++i)
    {
        const auto& item = groupItems[i];

        if (item.selector.type != SelectorType::Descendant)
            pending.push_back (item);
        else if (!split && i + 1 < groupItems.size())
        {
            split = true;
            parentPart = std::exchange (pending, {});
        }
    }

    ownPart = std::move (pending);
}

ComplexSelector::ComplexSelector (const Selector& s, const PseudoState& state) : ownPart{ Item (s, state) } {}

ComplexSelector::~ComplexSelector() = default;

bool ComplexSelector::operator== (const ComplexSelector& other) const
{
    const auto same = [] (const std::vector<Item>& a, const std::vector<Item>& b)
    {
        if (a.size() != b.size())
            return false;

        // Order counts: ".a.b" and ".b.a" are unequal although they select the same components.
        for (size_t i = 0; i < a.size(); ++i)
            if (!a[i].selector.isSameAs (b[i].selector) || a[i].state.element != b[i].state.element)
                return false;

        return true;
    };

    return same (parentPart, other.parentPart) && same (ownPart, other.ownPart);
}

juce::String ComplexSelector::toString() const
{
    juce::String s;

    for (const auto& item : parentPart)
        s << item.selector.toString();

    if (!parentPart.empty())
        s << " ";

    for (const auto& item : ownPart)
        s << item.selector.toString();

    return s;
}

} // namespace vezu::simple_css
