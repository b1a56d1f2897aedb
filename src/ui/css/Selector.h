// The words a style sheet is written in: simple selectors, pseudo-class flags (shared with the
// scripted components), pseudo-element slots and the element types that components declare.
#pragma once

#include "runtime/gui/PseudoClassFlags.h"

#include <juce_core/juce_core.h>

namespace vezu::simple_css
{

enum class SelectorType
{
    None = 0,
    Type,
    Class,
    ID,
    Element,
    AtRule,
    Universal,
    Descendant
};

/** The slots a style sheet keeps one property list for. */
enum class PseudoElementType
{
    None = 0,
    Before,
    After,
    Before2,
    After2
};

constexpr int numPseudoElementTypes = 5;

enum class ElementType
{
    Body = 0,
    Button,
    Input,
    Paragraph,
    Select,
    Div,
    Ruler,
    Image,
    Table,
    TableHeader,
    TableRow,
    TableCell,
    Label,
    Headline1,
    Headline2,
    Headline3,
    Headline4,
    Progress,
    Scrollbar
};

/** "body", "button", ... "p" ...; empty for a value outside the list. */
juce::String getElementTypeText (ElementType type);

struct PseudoState
{
    PseudoState() = default;
    PseudoState (int s, PseudoElementType e = PseudoElementType::None) : state (s), element (e) {}

    bool operator== (const PseudoState& other) const noexcept
    {
        return state == other.state && element == other.element;
    }

    int state = 0;
    PseudoElementType element = PseudoElementType::None;
};

struct Selector
{
    Selector() = default;

    /** One selector token: a leading blank is a descendant step, "#", "." and "@" an id, class
        and at-rule; any other text a type selector named by the whole text. */
    explicit Selector (const juce::String& text);

    /** Drops a leading "." of a class and "#" of an id. */
    Selector (SelectorType t, const juce::String& n);

    explicit Selector (ElementType elementType);

    /** The universal selector equals every selector (so a list that holds it contains anything,
        and removing any selector removes it too); others agree in kind and name. */
    bool operator== (const Selector& other) const noexcept
    {
        return type == SelectorType::Universal || other.type == SelectorType::Universal || isSameAs (other);
    }

    bool operator!= (const Selector& other) const noexcept { return !(*this == other); }

    /** The same kind and name: "*" is only the same as "*". */
    bool isSameAs (const Selector& other) const noexcept { return type == other.type && name == other.name; }

    /** "button", ".class", "#id", "element(name)", "@rule", "*", " ". */
    juce::String toString() const;

    SelectorType type = SelectorType::None;
    juce::String name;
};

} // namespace vezu::simple_css
