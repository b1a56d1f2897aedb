// Selector texts, complex selector groups, pseudo-class texts and the keyword vocabulary.

#include "ui/css/ComplexSelector.h"
#include "ui/css/KeywordDatabase.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;

// Pins the text rules that style-sheet matching rests on by building small selectors, groups and
// keyword lookups in memory and comparing their parts and printed texts. Single selectors are
// checked first, then the groups that item() helps to build, then equality, which is looser
// between lone selectors than between whole groups. Several tests are tables run in a loop, so a
// new rule there is a new row. The order of the tests does not matter, since none depends on
// values another has built.
TEST (CssSelectors, SelectorTextsGiveTheirKindAndName)
{
    struct Case
    {
        const char* text;
        SelectorType type;
        const char* name;
        // What toString() must print, which need not be the input: ". spaced " comes back as
        // ".spaced", and the descendant step " " as two spaces.
        const char* text2;
    };

    // The first character decides the kind. White space is trimmed after the "." marker but kept
    // in front of a type name, so "\tbutton" is a type whose name still holds the tab. "*" read
    // from text is a plain type, not the universal selector.
    const Case cases[] = {
        { " ", SelectorType::Descendant, " ", "  " },
        { "#preset", SelectorType::ID, "preset", "#preset" },
        { ".column", SelectorType::Class, "column", ".column" },
        { ". spaced ", SelectorType::Class, "spaced", ".spaced" },
        { "@import", SelectorType::AtRule, "import", "@import" },
        { "button", SelectorType::Type, "button", "button" },
        { "*", SelectorType::Type, "*", "*" },
        { "", SelectorType::Type, "", "" },
        { "\tbutton", SelectorType::Type, "\tbutton", "\tbutton" },
        { "\nbutton", SelectorType::Type, "\nbutton", "\nbutton" },
    };

    for (const auto& c : cases)
    {
        const Selector s{ juce::String (c.text) };
        EXPECT_EQ (s.type, c.type) << c.text;
        EXPECT_EQ (s.name, c.name) << c.text;
        EXPECT_EQ (s.toString(), c.text2) << c.text;
    }

    // With the kind given, a marker in the name is still taken off: ".notes" prints with one dot,
    // and "#bank" is named "bank".
    EXPECT_EQ (Selector (SelectorType::Class, ".notes").toString(), ".notes");
    EXPECT_EQ (Selector (SelectorType::ID, "#bank").name, "bank");
    EXPECT_EQ (Selector (SelectorType::Element, "1a2b").toString(), "element(1a2b)");
    EXPECT_EQ (Selector (SelectorType::AtRule, "font-face").toString(), "@font-face");
    EXPECT_EQ (Selector (SelectorType::Universal, "*").toString(), "*");
}

TEST (CssSelectors, ElementTypesAreTypeSelectorsNamedByTheirText)
{
    EXPECT_EQ (Selector (ElementType::Paragraph).toString(), "p");
    EXPECT_EQ (Selector (ElementType::Ruler).name, "hr");
    EXPECT_EQ (Selector (ElementType::TableCell).name, "td");
    EXPECT_EQ (Selector (ElementType::Scrollbar).name, "scrollbar");
    EXPECT_EQ (Selector (ElementType::Body).type, SelectorType::Type);
    // 19 has no element text, and the conversion must answer with an empty name.
    EXPECT_EQ (Selector ((ElementType) 19).name, "");
}

TEST (CssSelectors, PseudoClassFlagsAndTextsConvertBothWays)
{
    EXPECT_EQ (getPseudoClassText (0), "");
    EXPECT_EQ (getPseudoClassText (Hover | Active), ":hover:active");
    // The printed order is fixed by the converter: Empty is named first here but printed last.
    EXPECT_EQ (getPseudoClassText (Empty | FirstChild | Disabled), ":first-child:disabled:empty");

    // The type name in front of the first colon is skipped, and the remaining names are combined
    // into one set of flags.
    EXPECT_EQ (getPseudoClassFlags ("button:hover:checked"), Hover | Checked);
    EXPECT_EQ (getPseudoClassFlags (":first-child:last-child:root:focus:disabled:hidden"),
               FirstChild | LastChild | Root | Focus | Disabled | Hidden);
    EXPECT_EQ (getPseudoClassFlags (":empty"), 0) << "set by the owner, never read from a selector";

    // One name as a style sheet writes it after the colon; the owner's ":empty" is a name too.
    EXPECT_EQ (getPseudoClassFlag ("first-child"), FirstChild);
    EXPECT_EQ (getPseudoClassFlag ("checked"), Checked);
    EXPECT_EQ (getPseudoClassFlag ("empty"), Empty);
    // The single-name lookup wants the whole name without its colon, so neither ":hover" nor the
    // longer "hovered" may match.
    EXPECT_EQ (getPseudoClassFlag (":hover"), 0);
    EXPECT_EQ (getPseudoClassFlag ("hovered"), 0);
    EXPECT_EQ (getPseudoClassFlag (""), 0);
}

// Makes one entry of a group from its text, without pseudo-classes; " " becomes the descendant
// step that splits the group.
ComplexSelector::Item item (const char* text)
{
    return ComplexSelector::Item (Selector (juce::String (text)));
}

TEST (CssSelectors, AGroupKeepsOneDescendantStep)
{
    // The first step moves "a" into the parent part. The second step is dropped without a new
    // split, so "b" and "c" both land in the own part and print unseparated as "bc".
    const ComplexSelector abc ({ item ("a"), item (" "), item ("b"), item (" "), item ("c") });
    ASSERT_EQ (abc.parentPart.size(), 1u);
    EXPECT_EQ (abc.parentPart[0].selector.name, "a");
    ASSERT_EQ (abc.ownPart.size(), 2u);
    EXPECT_EQ (abc.ownPart[0].selector.name, "b");
    EXPECT_EQ (abc.ownPart[1].selector.name, "c");
    EXPECT_EQ (abc.toString(), "a bc");

    // A step with nothing after it must not leave the own part empty, so "a" stays there and no
    // parent is made.
    const ComplexSelector trailing ({ item ("a"), item (" ") });
    EXPECT_TRUE (trailing.parentPart.empty());
    ASSERT_EQ (trailing.ownPart.size(), 1u);
    EXPECT_EQ (trailing.toString(), "a");

    const ComplexSelector classes ({ item ("#preset"), item (" "), item (".column"), item ("button") });
    EXPECT_EQ (classes.toString(), "#preset .columnbutton");
}

TEST (CssSelectors, EqualityIgnoresPseudoClassesButNotPseudoElements)
{
    const Selector button ("button");
    const ComplexSelector plain (button);
    const ComplexSelector hover (button, PseudoState (Hover));
    const ComplexSelector before (button, PseudoState (0, PseudoElementType::Before));
    const ComplexSelector cls (Selector (".button"));

    EXPECT_TRUE (plain == hover);
    EXPECT_FALSE (plain == before);
    EXPECT_FALSE (plain == cls);
    // The parent part counts in the comparison too: "div button" and "button" share their own part
    // and still differ.
    EXPECT_FALSE (plain == ComplexSelector ({ item ("div"), item (" "), item ("button") }));

    // A rule for "*" is not a rule for "button", though the universal selector equals any.
    EXPECT_FALSE (plain == ComplexSelector (Selector (SelectorType::Universal, "*")));
}

TEST (CssSelectors, TheUniversalSelectorEqualsEverySelectorInAList)
{
    // "*" stands for the universal selector here; a selector text would make it a type.
    const auto selector = [] (const juce::String& text)
    { return text == "*" ? Selector (SelectorType::Universal, "*") : Selector (text); };

    // Matching goes both ways. A "*" in the list answers for "#x" and is itself the entry removed,
    // while asking for "*" removes both entries. An empty list contains nothing, even for "*", and
    // "#a" does not match ".a", as the kind counts along with the name.
    const struct
    {
        std::initializer_list<const char*> list;
        const char* asked;
        bool contained;
        int removed;
        const char* left;
    } cases[] = {
        { { ".toggle-button", "#content", ".toggle-button" }, ".toggle-button", true, 2, "#content" },
        { { ".a", "*" }, "#x", true, 1, ".a" },
        { { ".a", "#b" }, "*", true, 2, "" },
        { {}, "*", false, 0, "" },
        { { ".a", "button" }, "#a", false, 0, ".a button" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        juce::Array<Selector> list;

        for (const auto* text : c.list)
            list.add (selector (text));

        EXPECT_EQ (list.contains (selector (c.asked)), c.contained);
        // Runs after contains(), because it changes the list whose remainder is compared below.
        EXPECT_EQ (list.removeAllInstancesOf (selector (c.asked)), c.removed);

        juce::StringArray left;

        for (const auto& s : list)
            left.add (s.toString());

        EXPECT_EQ (left.joinIntoString (" "), c.left);
    }
}

TEST (CssKeywords, TheVocabularyAnswersCategoriesAndValueLists)
{
    KeywordDatabase::Ptr db;

    // These sizes change with the vocabulary, so adding or removing a keyword means updating the
    // number here.
    EXPECT_EQ (db->getKeywords (KeywordCategory::Type).size(), 19);
    EXPECT_EQ (db->getKeywords (KeywordCategory::Property).size(), 68);
    EXPECT_EQ (db->getKeywords (KeywordCategory::PseudoClass).size(), 11);
    EXPECT_EQ (db->inheritedProperties.size(), 12);

    struct Case
    {
        const char* word;
        KeywordCategory category;
    };

    // Words must match exactly: "Hover" fails on its capital, and "@import" is looked up with its
    // "@". "empty" is undefined here although getPseudoClassFlag knows it.
    for (const auto& c : { Case{ "hover", KeywordCategory::PseudoClass }, Case{ "@import", KeywordCategory::AtRule },
                           Case{ "empty", KeywordCategory::Undefined }, Case{ "td", KeywordCategory::Type },
                           Case{ "box-shadow", KeywordCategory::Property },
                           Case{ "clamp", KeywordCategory::Expression }, Case{ "Hover", KeywordCategory::Undefined } })
        EXPECT_EQ (db->getCategory (c.word), c.category) << c.word;

    EXPECT_EQ (db->getValuesForProperty ("flex-direction"),
               juce::StringArray ({ "row", "row-reverse", "column", "column-reverse" }));
    EXPECT_EQ (db->getValuesForProperty ("transform").size(), 17);
    // Values are checked by position as well, so reordering a list breaks this test even when its
    // words stay the same.
    EXPECT_EQ (db->getValuesForProperty ("transform")[16], "skewY");
    EXPECT_EQ (db->getValuesForProperty ("color")[3], "linear-gradient");
    EXPECT_EQ (db->getValuesForProperty ("font-weight").indexOf ("bold"), 4);
    EXPECT_TRUE (db->getValuesForProperty ("font-style").isEmpty()) << "not a listed property";
    EXPECT_TRUE (db->getValuesForProperty ("width").isEmpty());

    EXPECT_EQ (getKeywordCategoryName ((int) KeywordCategory::PseudoClass), "pseudo-class");
    // 7 is still a category with a name; 8 lies beyond them and gives an empty text.
    EXPECT_EQ (getKeywordCategoryName (7), "undefined");
    EXPECT_EQ (getKeywordCategoryName (8), "");
}

} // namespace
} // namespace vezu::test
