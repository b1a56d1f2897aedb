// One comma-separated selector group: what the component itself must match and, when the
// group has a descendant step, what one of its ancestors must match.
#pragma once

#include "ui/css/Selector.h"

#include <vector>

namespace vezu::simple_css
{

class ComplexSelector : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ComplexSelector>;
    using List = juce::Array<Ptr>;

    struct Item
    {
        Item() = default;
        Item (const Selector& s, const PseudoState& st = {}) : selector (s), state (st) {}

        Selector selector;
        PseudoState state;
    };

    /** From the items of a group in text order: the first inner descendant step splits it
        into parent and own part; later steps and a trailing one are dropped. */
    explicit ComplexSelector (const std::vector<Item>& groupItems);

    ComplexSelector (const Selector& s, const PseudoState& state = {});

    ~ComplexSelector() override;

    /** Same kinds, names and pseudo-elements at every position; pseudo-classes are ignored, so
        "button" and "button:hover" fill one sheet. */
    bool operator== (const ComplexSelector& other) const;
    bool operator!= (const ComplexSelector& other) const { return !(*this == other); }

    /** The selector texts of the parent part, a blank, then those of the own part. */
    juce::String toString() const;

    std::vector<Item> parentPart;
    std::vector<Item> ownPart;
};

} // namespace vezu::simple_css
