/*
 * Holds the style-sheet vocabulary as plain word lists and answers lookups on it. The constructor
 * fills three kinds of table: words by category, fixed value words by property, and function names
 * by property. getCategory and getKeywords read the first kind, one from word to category and the
 * other from category to words. getValuesForProperty checks the name against the property words
 * first and then looks in the two per-property tables. Lookups compare whole words and respect
 * case.
 */
#include "ui/css/KeywordDatabase.h"

namespace vezu::simple_css
{

// The number is used directly as an index into the names, so their order has to follow the
// numbering of the categories. For example, 1 gives "property" and 7 gives "undefined", while -1
// or 8 is out of range and gives an empty string.
juce::String getKeywordCategoryName (int category)
{
    static const char* const names[] = { "type",     "property",   "pseudo-class", "at-rule",
                                         "keywords", "expression", "numKeywords",  "undefined" };

    return juce::isPositiveAndBelow (category, (int) std::size (names)) ? juce::String (names[category])
                                                                        : juce::String();
}

KeywordDatabase::KeywordDatabase()
{
    // Turns a braced list of literals into a string array, keeping the order in which the words
    // are written.
    const auto list = [] (std::initializer_list<const char*> words)
    {
        juce::StringArray a;

        for (auto* w : words)
            a.add (w);

        return a;
    };

    keywords[(int) KeywordCategory::Type] =
        list ({ "button", "body", "div", "select", "img", "input", "hr", "label", "table", "th", "tr", "td", "p",
                "progress", "scrollbar", "h1", "h2", "h3", "h4" });

    // This list also decides which names getValuesForProperty answers for. A property that gets an
    // entry in valueLists or expressionLists has to be listed here too, spelled the same way, or
    // its values are not returned.
    keywords[(int) KeywordCategory::Property] = list ({ "::selection",
                                                        "align-items",
                                                        "align-content",
                                                        "align-self",
                                                        "background",
                                                        "background-color",
                                                        "background-size",
                                                        "background-position",
                                                        "background-image",
                                                        "border",
                                                        "border-width",
                                                        "border-style",
                                                        "border-color",
                                                        "border-radius",
                                                        "border-top-left-radius",
                                                        "border-top-right-radius",
                                                        "border-bottom-left-radius",
                                                        "border-bottom-right-radius",
                                                        "bottom",
                                                        "box-shadow",
                                                        "box-sizing",
                                                        "color",
                                                        "content",
                                                        "caret-color",
                                                        "cursor",
                                                        "display",
                                                        "flex-wrap",
                                                        "flex-direction",
                                                        "flex-grow",
                                                        "flex-shrink",
                                                        "flex-basis",
                                                        "font-family",
                                                        "font-size",
                                                        "font-weight",
                                                        "font-stretch",
                                                        "gap",
                                                        "height",
                                                        "justify-content",
                                                        "left",
                                                        "letter-spacing",
                                                        "margin",
                                                        "margin-top",
                                                        "margin-left",
                                                        "margin-right",
                                                        "margin-bottom",
                                                        "min-width",
                                                        "max-width",
                                                        "min-height",
                                                        "max-height",
                                                        "opacity",
                                                        "object-fit",
                                                        "order",
                                                        "overflow",
                                                        "padding",
                                                        "padding-top",
                                                        "padding-left",
                                                        "padding-right",
                                                        "padding-bottom",
                                                        "position",
                                                        "right",
                                                        "text-align",
                                                        "text-transform",
                                                        "text-shadow",
                                                        "transition",
                                                        "transform",
                                                        "top",
                                                        "vertical-align",
                                                        "width" });

    // Pseudo-classes are stored without their colon, whereas the at-rules below keep their "@". A
    // caller has to look a word up in the stored form: "hover" is found here, ":hover" is not.
    keywords[(int) KeywordCategory::PseudoClass] = list ({ "hover", "active", "focus", "disabled", "hidden", "before",
                                                           "after", "root", "checked", "first-child", "last-child" });

    keywords[(int) KeywordCategory::AtRule] = list ({ "@font-face", "@import" });
    // Functions that are not tied to one property. Those that belong to a certain property are in
    // expressionLists below.
    keywords[(int) KeywordCategory::Expression] = list ({ "calc", "clamp", "min", "max" });

    // A separate list that getCategory does not search, so adding a name here does not make it a
    // property keyword.
    inheritedProperties = list ({ "color", "cursor", "font-family", "font-size", "font-style", "font-variant",
                                  "font-weight", "font", "letter-spacing", "opacity", "text-align", "text-transform" });

    // Shared by "object-fit" and "background-size", so that both offer the same words.
    const auto fitWords = list ({ "fill", "contain", "cover", "none", "scale-down" });

    // The key is the full property name. The value words go into this table only and not into the
    // category lists, so getCategory does not recognise a word such as "absolute" through them.
    valueLists["position"] = list ({ "initial", "relative", "absolute", "fixed" });
    valueLists["flex-direction"] = list ({ "row", "row-reverse", "column", "column-reverse" });
    valueLists["flex-wrap"] = list ({ "nowrap", "wrap", "wrap-reverse" });
    valueLists["justify-content"] = list ({ "flex-start", "flex-end", "center", "space-between", "space-around" });
    valueLists["align-items"] = list ({ "stretch", "flex-start", "flex-end", "center" });
    valueLists["align-content"] = list ({ "stretch", "flex-start", "flex-end", "center" });
    valueLists["align-self"] = list ({ "auto", "flex-start", "flex-end", "center", "stretch" });
    valueLists["font-weight"] =
        list ({ "default", "normal", "unset", "400", "bold", "bolder", "500", "600", "700", "800", "900" });
    valueLists["font-style"] = list ({ "normal", "italic" });
    valueLists["cursor"] = list ({ "default", "pointer", "wait", "crosshair", "text", "copy", "grabbing" });
    valueLists["box-sizing"] = list ({ "initial", "content-box", "border-box" });
    valueLists["transition"] = list ({ "linear", "ease", "ease-in", "ease-in-out" });
    valueLists["text-transform"] = list ({ "none", "capitalize", "uppercase", "lowercase" });
    valueLists["object-fit"] = fitWords;
    valueLists["background-size"] = fitWords;

    // Function names are stored bare, without brackets or arguments, so "rotate(45deg)" has to be
    // cut down to "rotate" before it can match. "none" is a plain word among them.
    expressionLists["transform"] =
        list ({ "none", "matrix", "translate", "translateX", "translateY", "translateZ", "scale", "scaleX", "scaleY",
                "scaleZ", "rotate", "rotateX", "rotateY", "rotateZ", "skew", "skewX", "skewY" });
    expressionLists["color"] = list ({ "rgba", "rgb", "hsl", "linear-gradient", "color-mix" });
}

// Searches the lists in the numeric order of the categories and returns the first that has the
// word. "width" is not among the types but is among the properties, so the result is Property. A
// word put into two lists would be reported under the lower category only. A word in no list, the
// empty string included, gives Undefined.
KeywordCategory KeywordDatabase::getCategory (const juce::String& word) const
{
    for (int i = 0; i < (int) KeywordCategory::NumKeywords; ++i)
        if (keywords[i].contains (word))
            return (KeywordCategory) i;

    return KeywordCategory::Undefined;
}

const juce::StringArray& KeywordDatabase::getKeywords (KeywordCategory category) const
{
    // The method returns a reference, so the empty result needs an object that outlives the call.
    // In the other case the reference points into this database and is valid only as long as the
    // database exists.
    static const juce::StringArray none;
    const auto index = (int) category;
    return juce::isPositiveAndBelow (index, (int) KeywordCategory::NumKeywords) ? keywords[index] : none;
}

// Returns a copy of the words that can be offered for a property. "position" gives its four words
// from valueLists; "color" has no entry there and gives its five function names from
// expressionLists; "div" is no property and stops at the first check. Were a property in both
// tables, only its valueLists entry would be returned.
juce::StringArray KeywordDatabase::getValuesForProperty (const juce::String& propertyName) const
{
    if (!keywords[(int) KeywordCategory::Property].contains (propertyName))
        return {};

    if (auto it = valueLists.find (propertyName); it != valueLists.end())
        return it->second;

    if (auto it = expressionLists.find (propertyName); it != expressionLists.end())
        return it->second;

    // A known property without a list, such as "width", ends here and looks the same to the caller
    // as an unknown name. getCategory tells the two apart.
    return {};
}

} // namespace vezu::simple_css
