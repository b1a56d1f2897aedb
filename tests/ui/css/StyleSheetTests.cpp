// Style sheet lookups with state fallback, variables, merging, property classes and the
// component properties that styling reads.

#include "ui/css/CSSRootComponent.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;

// Builds a property without going through a sheet, so tests control its contents exactly. Entries
// are stored in the order given, which matters because the lookup depends on it, and all of them
// share the one important flag.
Property makeProperty (const juce::String& name, const std::vector<std::pair<int, const char*>>& entries,
                       bool important = false)
{
    Property p (name);

    // The value type is derived from the property name, so a "color" entry and a "width" entry are
    // classed as they would be by getPropertyType.
    for (const auto& [state, text] : entries)
        p.values.push_back ({ state, PropertyValue (getPropertyType (name), text, important) });

    return p;
}

juce::String valueFor (const Property& p, int state)
{
    // Reads the stored text as it is; variables are not resolved on this path.
    return p.getValueForState (state).valueAsString;
}

TEST (CssStyleSheet, ValuesFallBackFromStatesToThePlainValue)
{
    struct Case
    {
        // State flags with their text, in storage order. State 0 is the plain value.
        std::vector<std::pair<int, const char*>> stored;
        int state;
        const char* expected;
    };

    // An entry applies when all its flags are in the requested state: a Hover entry serves Hover |
    // Active, but a Hover | Active entry does not serve Active alone. State 0 has no flags, so it
    // applies to every request. When several entries apply, the one stored last wins, which is why
    // the two Hover and Disabled cases give different answers for the same request. With no
    // applying entry the result is empty.
    const Case cases[] = {
        { { { 0, "plain" }, { Hover, "hover" } }, 0, "plain" },
        { { { 0, "plain" }, { Hover, "hover" } }, Hover, "hover" },
        { { { 0, "plain" }, { Hover, "hover" } }, Hover | Active, "hover" },
        { { { 0, "plain" }, { Hover, "hover" } }, Active, "plain" },
        { { { 0, "plain" }, { Hover | Active, "both" } }, Hover | Active, "both" },
        { { { 0, "plain" }, { Hover | Active, "both" } }, Hover, "plain" },
        { { { Hover | Active, "both" } }, Active, "" },
        { { { Hover, "hover" } }, 0, "" },
        { { { Hover, "hover" }, { Disabled, "disabled" } }, Hover | Disabled, "disabled" },
        { { { Disabled, "disabled" }, { Hover, "hover" } }, Hover | Disabled, "hover" },
        { {}, 0, "" },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (valueFor (makeProperty ("color", cases[i].stored), cases[i].state), cases[i].expected)
            << "case " << i;
}

TEST (CssStyleSheet, TheSheetAnswersTheFirstPropertyOfANamePerSlot)
{
    StyleSheet s ("button");
    // An assertion that ends the test, because the next line dereferences the first selector.
    ASSERT_EQ (s.selectors.size(), 1);
    EXPECT_EQ (s.selectors[0]->toString(), "button");
    EXPECT_EQ (s.defaultFontSize, 16.0f);
    EXPECT_EQ (s.animator, nullptr);

    // Pushing straight into the list skips merging, so two separate "color" properties exist side
    // by side for the same slot.
    s.getProperties (PseudoElementType::None).push_back (makeProperty ("color", { { 0, "red" } }));
    s.getProperties (PseudoElementType::None).push_back (makeProperty ("color", { { Hover, "blue" } }));
    s.getProperties (PseudoElementType::Before).push_back (makeProperty ("color", { { 0, "green" } }));

    // The first "color" has no Hover value and falls back to its own plain "red"; the search does
    // not go on to the second property, which has one.
    EXPECT_EQ (s.getPropertyValueString ({ "color", Hover }), "red") << "only the first property counts";
    EXPECT_EQ (s.getPropertyValueString ({ "color", 0, PseudoElementType::Before }), "green");
    EXPECT_EQ (s.getPropertyValueString ({ "color", 0, PseudoElementType::After }), "");
    // Property names are case-sensitive.
    EXPECT_EQ (s.getPropertyValueString ({ "Color", 0 }), "");

    // Merged into an empty sheet, the two properties become one.
    StyleSheet::Ptr merged = new StyleSheet ("button");

    for (const auto& p : s.getProperties (PseudoElementType::None))
        merged->mergeProperty (PseudoElementType::None, p, {});

    // Merging appends new states at the end, and lookup prefers later entries, so values need
    // sorting by state before they are read. Here 0 and Hover are already in order.
    merged->sortValuesByState();
    EXPECT_EQ (merged->getPropertyValueString ({ "color", Hover }), "blue");
    EXPECT_EQ (merged->getPropertyValueString ({ "color", 0 }), "red");

    // State and element share one 64-bit number, with the element in the upper 32 bits. Hover |
    // Active is 24 and After2 is 4, giving (4 << 32) | 24. The cast to int64_t must come before
    // the shift, as a 32-bit int cannot be shifted by 32.
    const PropertyKey key ("color", makeStateAndElement (Hover | Active, PseudoElementType::After2));
    EXPECT_EQ (key.state, Hover | Active);
    EXPECT_EQ (key.element, PseudoElementType::After2);
    EXPECT_EQ (key.getStateAndElement(), ((int64_t) 4 << 32) | 24);
}

TEST (CssStyleSheet, MergingKeepsImportantValuesAndAppendsNewStates)
{
    StyleSheet::Ptr s = new StyleSheet ("div");
    s->mergeProperty (PseudoElementType::None, makeProperty ("color", { { 0, "red" } }, true), {});
    // One merge can be partly refused, since importance is weighed per state: "blue" meets an
    // important value for state 0 and is dropped, while Hover has no value yet and is added.
    s->mergeProperty (PseudoElementType::None, makeProperty ("color", { { 0, "blue" }, { Hover, "green" } }), {});
    EXPECT_EQ (s->getPropertyValueString ({ "color", 0 }), "red") << "a plain value never replaces an important one";
    EXPECT_EQ (s->getPropertyValueString ({ "color", Hover }), "green");

    // An important value does replace an earlier important one.
    s->mergeProperty (PseudoElementType::None, makeProperty ("color", { { 0, "white" } }, true), {});
    EXPECT_EQ (s->getPropertyValueString ({ "color", 0 }), "white");

    // Disabled is merged before Hover on purpose. Unsorted, the later Hover entry would win and
    // give "20px"; sorting moves the higher Disabled flag to the end.
    s->mergeProperty (PseudoElementType::None, makeProperty ("width", { { Disabled, "10px" } }), {});
    s->mergeProperty (PseudoElementType::None, makeProperty ("width", { { Hover, "20px" } }), {});
    s->sortValuesByState();
    EXPECT_EQ (s->getPropertyValueString ({ "width", Hover | Disabled }), "10px") << "the higher flag wins";

    // The last argument names the properties that may be merged. "height" is not among them, so
    // nothing is stored. An empty set, as in the other calls, lets everything through.
    s->mergeProperty (PseudoElementType::None, makeProperty ("height", { { 0, "5px" } }), { "width" });
    EXPECT_FALSE (s->getPropertyValue ({ "height", 0 }).isSet()) << "filtered out";

    // "all" reaches properties already in the sheet. The lookups use Hover and Disabled, which
    // held "green" and "10px", to show that old state values do not survive behind the new one.
    s->mergeProperty (PseudoElementType::None, makeProperty ("all", { { 0, "initial" } }), {});
    EXPECT_EQ (s->getPropertyValueString ({ "color", Hover }), "initial");
    EXPECT_EQ (s->getPropertyValueString ({ "width", Disabled }), "initial");
}

TEST (CssStyleSheet, VariablesResolveInValues)
{
    StyleSheet::Ptr s = new StyleSheet ("div");

    // The sheet is captured by reference and its variables are read on each call, so variables set
    // further down are seen by later calls.
    const auto resolve = [&s] (const char* text)
    { return PropertyValue (PropertyType::Other, text).getValue (s->varProperties); };

    EXPECT_EQ (resolve ("var(--accent)"), "") << "no variables yet";
    // Without any variables the whole value becomes empty, not just the reference. Once variables
    // exist, a missing one removes only its own var(), as the "1px  solid" case shows.
    EXPECT_EQ (resolve ("1px solid var(--accent)"), "");
    EXPECT_EQ (resolve ("1px solid red"), "1px solid red");

    s->setPropertyVariable ("accent", "red");
    s->setPropertyVariable ("self", "x var(--self)");

    struct Case
    {
        const char* text;
        const char* expected;
    };

    // The two spaces in "1px  solid" are those around the removed reference. An unclosed var( runs
    // to the end of the text, and inside calc() only the inner bracket is consumed.
    for (const auto& c :
         { Case{ "var(--accent)", "red" }, Case{ "var(--missing)", "" },
           Case{ "var(--accent) 1px var(--accent)", "red 1px red" }, Case{ "1px var(--missing) solid", "1px  solid" },
           Case{ "1px var(--accent", "1px red" }, Case{ "calc(var(--accent))", "calc(red)" } })
        EXPECT_EQ (resolve (c.text), c.expected) << c.text;

    // Each pass turns var(--self) into "x var(--self)", so the text goes from "a x var(--self)" to
    // "a x x var(--self)" and would never settle without a limit.
    EXPECT_TRUE (resolve ("a var(--self)").startsWith ("a x x ")) << "ends although the variable refers to itself";

    // Twice: the text doubled with every pass, to 2^64 copies.
    s->setPropertyVariable ("twice", "var(--twice)var(--twice)");
    // The bound is 262144 characters. Limiting passes alone does not keep doubling text small: 18
    // passes already make 2^18 copies.
    EXPECT_LT (resolve ("a var(--twice)").length(), 1 << 18);

    StyleSheet::Ptr other = new StyleSheet ("p");
    other->copyVariablesFrom (s);
    s->setPropertyVariable ("accent", "blue");
    EXPECT_EQ (other->varProperties->getProperty ("accent").toString(), "red") << "a deep copy";

    StyleSheet::Ptr third = new StyleSheet ("p");
    third->setPropertyVariable ("accent", "green");
    third->setPropertyVariable ("kept", "1");
    // Copying into a sheet that has variables merges by name: "accent" is overwritten, while
    // "kept", which the source lacks, stays.
    third->copyVariablesFrom (s);
    EXPECT_EQ (third->varProperties->getProperty ("accent").toString(), "blue");
    EXPECT_EQ (third->varProperties->getProperty ("kept").toString(), "1");
}

TEST (CssStyleSheet, DefaultAndEmptyValuesAreUnset)
{
    // The keyword "default" counts as no value, just like an empty one.
    EXPECT_FALSE (PropertyValue (PropertyType::Other, "default").isSet());
    EXPECT_FALSE (PropertyValue().isSet());
    EXPECT_TRUE (PropertyValue (PropertyType::Other, "0").isSet());

    StyleSheet::Ptr s = new StyleSheet ("div");
    s->getProperties (PseudoElementType::None)
        .push_back (makeProperty ("cursor", { { 0, "pointer" }, { Hover, "default" } }));
    s->getProperties (PseudoElementType::None).push_back (makeProperty ("box-sizing", { { 0, "border-box" } }));
    s->getProperties (PseudoElementType::None).push_back (makeProperty ("flex-wrap", { { 0, "sideways" } }));

    EXPECT_EQ (s->getKeywordIndex ({ "cursor", 0 }, 5), 1);
    // The Hover entry is found but unset, so the caller's fallback 5 is returned; the lookup does
    // not go back to the plain "pointer", which would give 1.
    EXPECT_EQ (s->getKeywordIndex ({ "cursor", Hover }, 5), 5);
    EXPECT_EQ (s->getKeywordIndex ({ "box-sizing", 0 }), 2);
    EXPECT_EQ (s->getKeywordIndex ({ "flex-wrap", 0 }, 1), 1) << "not in the list";
    // Neither the property nor a fallback is given, so the index is 0.
    EXPECT_EQ (s->getKeywordIndex ({ "flex-direction", 0 }), 0);
}

TEST (CssStyleSheet, PropertyNamesHaveTheirClasses)
{
    struct Case
    {
        const char* name;
        PropertyType type;
    };

    // Longer names must not be caught by a shared prefix: "border-top-left-radius" is a radius
    // although "border-color" is a plain border property.
    for (const auto& c :
         { Case{ "border-top-left-radius", PropertyType::BorderRadius }, Case{ "border-color", PropertyType::Border },
           Case{ "margin-top", PropertyType::Layout }, Case{ "padding", PropertyType::Layout },
           Case{ "box-shadow", PropertyType::Shadow }, Case{ "text-shadow", PropertyType::Shadow },
           Case{ "letter-spacing", PropertyType::Font }, Case{ "line-height", PropertyType::Font },
           Case{ "--accent", PropertyType::Variable }, Case{ "color", PropertyType::Other },
           Case{ "opacity", PropertyType::Positioning }, Case{ "transform", PropertyType::Transform },
           Case{ "transition-delay", PropertyType::TransitionType },
           Case{ "background-image", PropertyType::Background } })
        EXPECT_EQ (getPropertyType (c.name), c.type) << c.name;

    EXPECT_EQ (PropertyKey ("margin", 0).withSuffix ("left").name, "margin-left");
    // A suffix already present is not added twice.
    EXPECT_EQ (PropertyKey ("margin-left", 0).withSuffix ("left").name, "margin-left");
    EXPECT_EQ (getColourSuffix ("border-color"), "");
    EXPECT_EQ (getColourSuffix ("border"), "-color");

    EXPECT_TRUE (PropertyKey::matchesTransitionTarget ("all", "width"));
    // A shorthand and its longhand match in either direction.
    EXPECT_TRUE (PropertyKey::matchesTransitionTarget ("border", "border-color"));
    EXPECT_TRUE (PropertyKey::matchesTransitionTarget ("border-color", "border"));
    EXPECT_FALSE (PropertyKey::matchesTransitionTarget ("width", "height"));
}

// Needs no overrides, so it also exercises the defaults of CSSRootComponent.
struct RootComponent : juce::Component, CSSRootComponent
{
};

TEST (CssRootComponent, TheNearestRootUpTheParentsIsFound)
{
    // Children are declared after their parents and so are destroyed first. addChildComponent
    // takes no ownership, which lets all four live on the stack.
    RootComponent outer, inner;
    juce::Component child, loose;
    outer.addChildComponent (inner);
    inner.addChildComponent (child);

    EXPECT_EQ (CSSRootComponent::findRootComponent (&child), &inner);
    // The search starts at the component itself, not at its parent.
    EXPECT_EQ (CSSRootComponent::findRootComponent (&outer), &outer);
    EXPECT_EQ (CSSRootComponent::findRootComponent (&loose), nullptr);
    EXPECT_EQ (CSSRootComponent::findRootComponent (nullptr), nullptr);
    EXPECT_EQ (outer.createDataProvider(), nullptr);

    setCustomTypeSelector (&child, "div");
    setInlineStyle (&child, "width: 10px;");
    // Only the non-zero width is written; a height of 0 leaves "defaultHeight" absent.
    writeDefaultSize (&child, { 0, 0, 30, 0 });
    setManualPseudoState (&child, Empty);
    markAsInvisibleParent (&child);
    setDefaultInlineStyle (&child, "a: 1;");
    // Ignored, because a default style is already set; only appending extends it. The result is
    // "a: 1;c: 3;", and the text under "inline-style" is left alone.
    setDefaultInlineStyle (&child, "b: 2;");
    appendDefaultInlineStyle (&child, "c: 3;");

    const auto& p = child.getProperties();
    EXPECT_EQ (p["custom-type"].toString(), "div");
    EXPECT_EQ (p["inline-style"].toString(), "width: 10px;");
    EXPECT_EQ ((int) p["defaultWidth"], 30);
    EXPECT_FALSE (p.contains ("defaultHeight"));
    EXPECT_EQ (getManualPseudoState (&child), (int) Empty);
    EXPECT_TRUE ((bool) p["invisibleParent"]);
    EXPECT_EQ (getInlineStyle (&child), "a: 1;c: 3;");
}

} // namespace
} // namespace vezu::test
