/*
 * Works out which selectors a component answers to, from its C++ type and its properties, and
 * tests and ranks complex selectors against that list. getSelectorsOfComponent joins the type,
 * class and id selectors; matchesPart, matchesComponent and Specificity then work on such lists
 * without touching the component. Nothing is cached here, so each call reads the component's
 * current properties.
 */
#include "ui/css/ComponentMatching.h"

#include "ui/css/CSSRootComponent.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/FlexboxComponent.h"
#include "ui/css/FlexboxViewport.h"

namespace vezu::simple_css
{

namespace
{
bool contains (const std::vector<Selector>& list, const Selector& s)
{
    return std::find (list.begin(), list.end(), s) != list.end();
}

bool isUniversal (const Selector& s)
{
    return s.type == SelectorType::Universal;
}
} // namespace

// Counts only selectors that the component really has. For ids and types just the first one in the
// own part is considered, and the parent part adds no counts, only the hasParentSelector flag.
Specificity::Specificity (const ComplexSelector& s, const std::vector<Selector>& componentSelectors)
    : hasParentSelector (!s.parentPart.empty())
{
    auto firstOfType = [&] (SelectorType t) -> const Selector*
    {
        for (const auto& item : s.ownPart)
            if (item.selector.type == t)
                return &item.selector;

        return nullptr;
    };

    const auto* firstId = firstOfType (SelectorType::ID);
    const auto* firstType = firstOfType (SelectorType::Type);

    for (const auto& e : componentSelectors)
    {
        if (e.type == SelectorType::ID && firstId != nullptr && firstId->name == e.name)
            ++ids;
        else if (e.type == SelectorType::Type && firstType != nullptr && firstType->name == e.name)
            ++types;
        else if (e.type == SelectorType::Class)
        {
            for (const auto& item : s.ownPart)
            {
                if (item.selector.type == SelectorType::Class && item.selector.name == e.name)
                {
                    ++classes;
                    // Stops at the first hit, so a class repeated in the own part, as in ".a.a",
                    // still adds one for this entry of the component.
                    break;
                }
            }
        }
    }
}

// The first rank that differs decides, so lower ranks never add up to beat a higher one: ".a.b"
// (classes 2, types 0) beats "button.a" (classes 1, types 1) because classes are compared before
// types.
int Specificity::compareElements (const Specificity& other) const noexcept
{
    auto cmp = [] (int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); };

    if (const auto r = cmp (hasParentSelector ? 1 : 0, other.hasParentSelector ? 1 : 0))
        return r;

    if (const auto r = cmp (ids, other.ids))
        return r;

    if (const auto r = cmp (classes, other.classes))
        return r;

    return cmp (types, other.types);
}

bool matchesPart (const std::vector<ComplexSelector::Item>& part, const std::vector<Selector>& list)
{
    // An empty part sets no condition and so matches even an empty list.
    if (part.empty())
        return true;

    if (part.size() == 1)
        return isUniversal (part.front().selector) || contains (list, part.front().selector);

    if (list.empty())
        return false;

    const auto listHasUniversal = std::any_of (list.begin(), list.end(), isUniversal);

    for (const auto& item : part)
        if (!isUniversal (item.selector) && !listHasUniversal && !contains (list, item.selector))
            return false;

    return true;
}

bool matchesComponent (const ComplexSelector& s, const std::vector<Selector>& own,
                       const std::vector<Selector>& ancestors)
{
    return matchesPart (s.ownPart, own) && (s.parentPart.empty() || matchesPart (s.parentPart, ancestors));
}

juce::Component* resolveInvisibleParent (juce::Component* c)
{
    // Wrappers may be nested, and each step goes to the first child only; further children of a
    // wrapper are not looked at. A component without the property reads as false and ends the
    // loop.
    while (c != nullptr && static_cast<bool> (c->getProperties()["invisibleParent"]))
        c = c->getNumChildComponents() > 0 ? c->getChildComponent (0) : nullptr;

    return c;
}

// The tests run from top to bottom and the first hit wins, so a "custom-type" property overrides
// the C++ class. Null and unrecognised components both count as a div, which means that a type
// selector is always returned.
Selector getTypeSelectorOfComponent (juce::Component* c)
{
    if (c == nullptr)
        return Selector (ElementType::Div);

    if (c->getProperties().contains ("custom-type"))
        return Selector (c->getProperties()["custom-type"].toString());

    if (dynamic_cast<juce::Button*> (c) != nullptr)
        return Selector (ElementType::Button);

    if (auto* t = dynamic_cast<FlexboxComponent::SimpleTextDisplay*> (c))
        return Selector (t->getElementType());

    if (dynamic_cast<juce::ComboBox*> (c) != nullptr)
        return Selector (ElementType::Select);

    // To selectors a scrolling box is its content.
    if (auto* v = dynamic_cast<FlexboxViewport*> (c))
        c = &v->getContent();

    // The viewport was swapped for its content only after the tests above, so its "custom-type" is
    // read from the viewport itself, while the element type comes from the content.
    if (auto* fb = dynamic_cast<FlexboxComponent*> (c))
    {
        const auto& own = fb->getSelector();
        // A flexbox component whose own selector is a class or an id has no element type to offer
        // and counts as a div.
        return own.type == SelectorType::Type ? own : Selector (ElementType::Div);
    }

    if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
        return Selector (ElementType::Input);

    if (dynamic_cast<juce::TableListBox*> (c) != nullptr)
        return Selector (ElementType::Table);

    if (dynamic_cast<juce::TableHeaderComponent*> (c) != nullptr)
        return Selector (ElementType::TableHeader);

    if (dynamic_cast<juce::ProgressBar*> (c) != nullptr)
        return Selector (ElementType::Progress);

    if (dynamic_cast<juce::ScrollBar*> (c) != nullptr)
        return Selector (ElementType::Scrollbar);

    if (dynamic_cast<juce::Label*> (c) != nullptr)
        return Selector (ElementType::Label);

    return Selector (ElementType::Div);
}

Selector getIdSelectorOfComponent (juce::Component* c)
{
    if (auto* v = dynamic_cast<FlexboxViewport*> (c))
        c = &v->getContent();

    if (c != nullptr)
    {
        // A missing property converts to an empty string, so an absent id and a blank one are
        // treated alike.
        const auto id = c->getProperties()["id"].toString();

        if (id.isNotEmpty())
            return { SelectorType::ID, id };
    }

    return {};
}

// The list is never empty: even null yields one entry, the div type selector.
std::vector<Selector> getSelectorsOfComponent (juce::Component* c)
{
    std::vector<Selector> list;
    list.push_back (getTypeSelectorOfComponent (c));

    for (const auto& s : getClassSelectorsOfComponent (c))
        list.push_back (s);

    const auto id = getIdSelectorOfComponent (c);

    if (id.type != SelectorType::None)
        list.push_back (id);

    return list;
}

Selector getElementSelectorOfComponent (juce::Component* c)
{
    // The address identifies the component only while it lives, since a later one may be allocated
    // at the same place. A viewport is not swapped for its content here, so the two have different
    // element selectors.
    return { SelectorType::Element, juce::String::toHexString (reinterpret_cast<juce::pointer_sized_int> (c)) };
}

juce::String getInlineStyleOfComponent (juce::Component* c)
{
    return c != nullptr ? c->getProperties()["inline-style"].toString() : juce::String();
}

juce::Rectangle<int> getDefaultBounds (juce::Component* c)
{
    if (c == nullptr)
        return {};

    const auto& p = c->getProperties();
    // Missing properties convert to 0, which gives an empty rectangle.
    return { 0, 0, static_cast<int> (p["defaultWidth"]), static_cast<int> (p["defaultHeight"]) };
}

bool isSelfOrAncestorWithinRoot (juce::Component* candidate, juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
    {
        if (c == candidate)
            return true;

        // Tested after the comparison, so the root itself can still be the candidate but nothing
        // above it can. A null candidate gives false, because the loop compares it with non-null
        // components only.
        if (dynamic_cast<CSSRootComponent*> (c) != nullptr)
            break;
    }

    return false;
}

} // namespace vezu::simple_css
