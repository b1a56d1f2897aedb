/*
 * Turns one selector token into a kind and a name, and back into text. The first character alone
 * picks the kind, and nothing is split here, so a text holding several steps must be cut up before
 * it arrives. The other two constructors are told the kind, and the element one takes its name
 * from the same table that callers can read.
 */
#include "ui/css/Selector.h"

namespace vezu::simple_css
{

juce::String getElementTypeText (ElementType type)
{
    // The order must follow the enumerators of ElementType, because the value is the index:
    // Paragraph is 3 and gives "p".
    static const char* const texts[] = { "body", "button", "input", "p",        "select",   "div",   "hr",
                                         "img",  "table",  "th",    "tr",       "td",       "label", "h1",
                                         "h2",   "h3",     "h4",    "progress", "scrollbar" };

    const auto index = (int) type;
    return juce::isPositiveAndBelow (index, (int) std::size (texts)) ? juce::String (texts[index]) : juce::String();
}

Selector::Selector (const juce::String& text)
{
    constexpr int maxNameLength = 999;
    // Reads at most 999 characters after the mark, then trims, so "# a" and "#a" give the same
    // name.
    const auto rest = [&] { return text.substring (1, 1 + maxNameLength).trim(); };

    // Only the blank: a text led by a tab or a line break is a type name like any other.
    if (text.startsWithChar (' '))
    {
        type = SelectorType::Descendant;
        name = " ";
    }
    else if (text.startsWithChar ('#'))
    {
        type = SelectorType::ID;
        name = rest();
    }
    else if (text.startsWithChar ('.'))
    {
        type = SelectorType::Class;
        name = rest();
    }
    else if (text.startsWithChar ('@'))
    {
        type = SelectorType::AtRule;
        name = rest();
    }
    else
    {
        type = SelectorType::Type;
        name = text;
    }
}

Selector::Selector (SelectorType t, const juce::String& n) : type (t), name (n)
{
    // One mark goes, and only the one that fits the kind: a class "..a" becomes ".a", while a
    // class "#a" stays whole.
    if ((type == SelectorType::Class && name.startsWithChar ('.')) ||
        (type == SelectorType::ID && name.startsWithChar ('#')))
        name = name.substring (1);
}

Selector::Selector (ElementType elementType) : type (SelectorType::Type), name (getElementTypeText (elementType)) {}

juce::String Selector::toString() const
{
    switch (type)
    {
    case SelectorType::Class:
        return "." + name;
    case SelectorType::ID:
        return "#" + name;
    case SelectorType::Element:
        return "element(" + name + ")";
    case SelectorType::AtRule:
        return "@" + name;
    case SelectorType::Descendant:
        return " " + name;
    case SelectorType::None:
    case SelectorType::Type:
    case SelectorType::Universal:
        break;
    }

    return name;
}

} // namespace vezu::simple_css
