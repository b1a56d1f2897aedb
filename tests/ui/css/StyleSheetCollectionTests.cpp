// Which style applies to a component: matching, specificity, inheritance, inline styles, the
// cache, combined sheets, at-rules and scoped rules.

#include "ui/css/CSSRootComponent.h"
#include "ui/css/ComponentMatching.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/FlexboxComponent.h"
#include "ui/css/Parser.h"
#include "ui/markdown/MarkdownStyleData.h"

#include <gtest/gtest.h>

namespace vezu::simple_css
{

namespace
{
// The result of parse() is not looked at here, so a syntax error in a test's CSS is not reported
// at this point. What comes back is whatever the parser had collected, and the caller's
// expectations have to tell the rest.
StyleSheet::Collection styleSheetCollectionParseCss (const juce::String& css)
{
    Parser p (css);
    p.parse();
    return p.getCSSValues();
}

// Reads one property in one pseudo-state, where state 0 is the plain rule. A null sheet gives
// "<null>" and a sheet without the property gives "", so an expectation can tell "no sheet" from
// "sheet without this value". Colours come back as upper-case ARGB text: "color: red" reads
// "0xFFFF0000".
juce::String value (const StyleSheet::Ptr& s, const juce::String& name, int state = 0)
{
    return s != nullptr ? s->getPropertyValueString ({ name, state }) : juce::String ("<null>");
}

// Class names are passed with their leading dot, as in ".a". The Selector constructor used further
// down takes the bare name "a" together with SelectorType::Class.
void setClasses (juce::Component& c, const juce::StringArray& classes)
{
    setClassesOfComponent (&c, classes, false);
}

// div > (button, label)
struct Tree
{
    Tree()
    {
        parent.addAndMakeVisible (button);
        parent.addAndMakeVisible (label);
    }

    // Declared before its children, so it is destroyed after them and each child can still take
    // itself out of its parent.
    juce::Component parent;
    juce::TextButton button;
    juce::Label label;
};

// Serves files from memory and records font requests in place of loading fonts. A URL that was not
// put into "files" yields a void var and so an empty string, which is how the tests stand for a
// missing import.
struct Provider : StyleSheet::Collection::DataProvider
{
    juce::Font loadFont (const juce::String& name, const juce::String& url) override
    {
        // Each entry reads "family@url", in call order, so one joined string checks the names, the
        // URLs and the sequence together.
        requests.add (name + "@" + url);
        return juce::Font (12.0f);
    }

    juce::String importStyleSheet (const juce::String& url) override { return files[url].toString(); }
    juce::Image loadImage (const juce::String&) override { return {}; }

    juce::NamedValueSet files;
    juce::StringArray requests;
};
} // namespace

TEST (StyleSheetCollection, ComponentsDeclareTypeClassIdAndInstanceSelectors)
{
    Tree t;
    setClasses (t.button, { ".a", ".b" });
    // The property holds the bare id; the "#" appears only in the selector made from it.
    t.button.getProperties().set ("id", "ok");

    juce::StringArray texts;

    for (const auto& s : getSelectorsOfComponent (&t.button))
        texts.add (s.toString());

    // The list runs from the type over the classes, in the order they were set, to the id.
    EXPECT_EQ (texts.joinIntoString (" "), "button .a .b #ok");
    EXPECT_EQ (getTypeSelectorOfComponent (&t.label).toString(), "label");
    EXPECT_EQ (getTypeSelectorOfComponent (&t.parent).toString(), "div");
    EXPECT_EQ (getIdSelectorOfComponent (&t.parent).type, SelectorType::None);

    // The text is taken over as it stands and replaces the type derived from the component's
    // class: what was "div" is now ".panel", dot included.
    t.parent.getProperties().set ("custom-type", ".panel");
    EXPECT_EQ (getTypeSelectorOfComponent (&t.parent).toString(), ".panel");

    // The element selector is built from the component's address, so it names this one instance
    // and is worth nothing once the label is gone.
    EXPECT_EQ (getElementSelectorOfComponent (&t.label).toString(),
               "element(" + juce::String::toHexString ((juce::pointer_sized_int) &t.label) + ")");

    // A transparent wrapper hands its style to its first child.
    t.parent.getProperties().set ("invisibleParent", true);
    // The button is the first child because Tree adds it before the label. Without a child to hand
    // over to, as with the empty component below, the result is null.
    EXPECT_EQ (resolveInvisibleParent (&t.parent), &t.button);
    juce::Component empty;
    empty.getProperties().set ("invisibleParent", true);
    EXPECT_EQ (resolveInvisibleParent (&empty), nullptr);

    t.label.getProperties().set ("defaultWidth", 40);
    t.label.getProperties().set ("defaultHeight", 20);
    EXPECT_EQ (getDefaultBounds (&t.label), juce::Rectangle<int> (0, 0, 40, 20));
}

TEST (StyleSheetCollection, SpecificityRanksMatchedRules)
{
    struct Case
    {
        const char* css;
        const char* expectedColour; // of a button with class a and id ok inside a div
    };

    // Rows one and two hold the same rules in swapped order and both give blue, so a class beats a
    // type wherever it stands. In the fourth row "div .a" wins over "#ok.a" because a parent part
    // is ranked before ids and classes are compared. In the last, "button.a" beats the later ".a"
    // because it has one part more.
    const Case cases[] = {
        { "button { color: red; } .a { color: blue; }", "0xFF0000FF" },
        { ".a { color: blue; } button { color: red; }", "0xFF0000FF" },
        { ".a { color: blue; } .a { color: red; }", "0xFFFF0000" },             // text order
        { "div .a { color: blue; } #ok.a { color: red; }", "0xFF0000FF" },      // a parent part first
        { ".a { color: blue !important; } #ok { color: red; }", "0xFF0000FF" }, // importance
        { "#ok { color: red; } .a.b { color: blue; }", "0xFFFF0000" },
        { "span .a { color: blue; } button { color: red; }", "0xFFFF0000" }, // the parent must match
        { "button.a { color: blue; } .a { color: red; }", "0xFF0000FF" },
    };

    for (const auto& c : cases)
    {
        // A new tree and a new collection for each row keep a sheet cached for one case from
        // answering the next.
        Tree t;
        setClasses (t.button, { ".a", ".b" });
        t.button.getProperties().set ("id", "ok");
        auto css = styleSheetCollectionParseCss (c.css);
        EXPECT_EQ (value (css.getForComponent (&t.button), "color"), juce::String (c.expectedColour)) << c.css;
    }
}

TEST (StyleSheetCollection, ARuleWithAParentPartOutranksIdAndClassInsideAFlexBox)
{
    struct Case
    {
        const char* flexSelector;
        const char* css;
        const char* expectedColour;
    };

    // A flex box is matched by its own type selector, or as "div" when it has a class or id.
    const Case cases[] = {
        { "div", "div .a { color: blue; } #ok.a { color: red; }", "0xFF0000FF" },
        { ".panel", "div .a { color: blue; } #ok.a { color: red; }", "0xFF0000FF" },
        { "#box", "div #ok { color: blue; } #ok.a.b { color: red; }", "0xFF0000FF" },
        { "div", "span .a { color: blue; } #ok.a { color: red; }", "0xFFFF0000" },
    };

    for (const auto& c : cases)
    {
        // The selector text is the varying part: "div" leaves the box without a class or id,
        // ".panel" gives it a class and "#box" an id. The first three rows must still match the
        // "div" parent part, while "span" in the fourth must not, which leaves red from "#ok.a".
        FlexboxComponent flex (c.flexSelector);
        juce::TextButton button;
        flex.addAndMakeVisible (button);
        setClasses (button, { ".a", ".b" });
        button.getProperties().set ("id", "ok");

        auto css = styleSheetCollectionParseCss (c.css);
        EXPECT_EQ (value (css.getForComponent (&button), "color"), juce::String (c.expectedColour))
            << c.flexSelector << ": " << c.css;
    }
}

TEST (StyleSheetCollection, ASingleMatchIsTheRuleItselfAndNothingMatchingIsNull)
{
    Tree t;
    auto css = styleSheetCollectionParseCss ("label { color: red; }");
    EXPECT_EQ (css.getForComponent (&t.button), nullptr);
    EXPECT_EQ (css.getForComponent (nullptr), nullptr);
    // Compared by pointer, not by content: with one matching rule, no inheritance and no inline
    // style, the collection returns the rule object itself. Changing such a sheet therefore
    // changes the rule.
    EXPECT_EQ (css.getForComponent (&t.label), css.getRules().getFirst());
    EXPECT_EQ (css.getForComponent (&t.label), css.getRules().getFirst());
    EXPECT_FALSE (css.clearCache (&t.label)); // nothing was cached
}

TEST (StyleSheetCollection, InheritanceAndInlineStylesMergeInTheirOrder)
{
    Tree t;
    setClasses (t.parent, { ".p" });
    // The parent sets four properties so that the test can separate what passes down from what
    // does not. The colour, the font size and the "--gap" variable reach the button, while the
    // background stays with the parent.
    auto css = styleSheetCollectionParseCss (".p { color: red; background-color: blue; --gap: 3px; font-size: 20px; }"
                                             "label { font-size: 10px; }");

    // The two properties stand at opposite ends of the order. "style" is a default that yields to
    // inherited values, whereas "inline-style" overrides both inheritance and matching rules.
    t.button.getProperties().set ("style", "color: green");
    t.label.getProperties().set ("inline-style", "color: white; font-size: 30px");

    const auto b = css.getForComponent (&t.button);
    EXPECT_EQ (value (b, "color"), "0xFFFF0000"); // the parent's colour beats the default style
    EXPECT_EQ (value (b, "background-color"), "");
    EXPECT_EQ (value (b, "font-size"), "20px");
    // An assertion rather than an expectation, since the next line dereferences the pointer.
    // Variables are stored without their dashes, so "--gap" is found as "gap".
    ASSERT_NE (b->varProperties, nullptr);
    EXPECT_EQ (b->varProperties->getProperty ("gap").toString(), "3px");

    const auto l = css.getForComponent (&t.label);
    EXPECT_EQ (value (l, "color"), "0xFFFFFFFF"); // the inline style wins
    // Three sources compete here: 20px inherited from ".p", 10px from the label's own rule and
    // 30px inline. The inline value is the one left.
    EXPECT_EQ (value (l, "font-size"), "30px");

    // The default style reaches what nothing else sets; with or without its ";".
    for (const auto* style : { "width: 5px", "width: 5px;" })
    {
        juce::Component c;
        c.getProperties().set ("style", style);
        // There is no rule at all in this collection, so the sheet that comes back exists solely
        // because of the component's default style.
        auto plain = styleSheetCollectionParseCss ("");
        EXPECT_EQ (value (plain.getForComponent (&c), "width"), "5px") << style;
    }

    t.label.setName ("title");
    // The lookups above stored a sheet for the label. Without dropping it, the new name would not
    // reach the "name" variable, which is filled in when the sheet is built.
    css.clearCache (&t.label);
    EXPECT_EQ (css.getForComponent (&t.label)->varProperties->getProperty ("name").toString(), "title");
}

TEST (StyleSheetCollection, ATransparentWrapperPassesItsStyleToItsChild)
{
    Tree t;
    juce::Component wrapper;
    t.parent.addAndMakeVisible (wrapper);
    juce::Label inner;
    wrapper.addAndMakeVisible (inner);
    wrapper.getProperties().set ("invisibleParent", true);
    setClasses (t.parent, { ".p" });
    // The inline width gives the inner label a merged sheet of its own, so the pointer comparison
    // at the end shows that the wrapper gets its child's sheet and not just an equal one.
    inner.getProperties().set ("inline-style", "width: 2px");

    auto css = styleSheetCollectionParseCss (".p { color: red; }");
    const auto s = css.getForComponent (&inner); // its wrapper is no parent of its own
    EXPECT_EQ (value (s, "color"), "0xFFFF0000");
    EXPECT_EQ (css.getForComponent (&wrapper), s);
}

TEST (StyleSheetCollection, ACachedSheetStaysUntilItsEntryIsDropped)
{
    Tree t;
    setClasses (t.parent, { ".p" });
    auto css = styleSheetCollectionParseCss (".p { color: red; } .q { color: blue; }");

    t.parent.getProperties().set ("inline-style", "width: 1px"); // so that it is cached too
    // No rule matches the button; its sheet is built from the parent's inherited colour. A built
    // sheet is cached, so the second lookup must return the same pointer.
    const auto first = css.getForComponent (&t.button);
    EXPECT_EQ (css.getForComponent (&t.button), first);

    setClasses (t.parent, { ".q" });
    // True means an entry was dropped. Clearing works on the named component alone, so after a
    // class change the descendants that inherit from it have to be cleared too.
    EXPECT_TRUE (css.clearCache (&t.parent));
    EXPECT_EQ (value (css.getForComponent (&t.button), "color"), "0xFFFF0000"); // the child keeps its entry

    EXPECT_TRUE (css.clearCache (&t.button));
    EXPECT_EQ (value (css.getForComponent (&t.button), "color"), "0xFF0000FF");
    // Without an argument the whole cache goes. The lookup one line above has just stored the
    // button's sheet again, so there is something to drop.
    EXPECT_TRUE (css.clearCache());
}

TEST (StyleSheetCollection, CombinedStatesMergeRulesOfExactlyOneSelector)
{
    // Only ".a" and ".a:hover" consist of exactly the requested selector. "div .a" has a parent
    // part and "button.a" a second part, so their width and height must be absent from the
    // combined sheet.
    auto css = styleSheetCollectionParseCss (
        ".a { color: red; } div .a { width: 1px; } button.a { height: 2px; } .a:hover { color: blue; }"
        "* { opacity: 0.5; color: red; } * { opacity: 0.7; }");

    const auto s = css.getCombinedStates (nullptr, Selector (SelectorType::Class, "a"));
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (value (s, "color"), "0xFFFF0000");
    // The hover colour sits in the same sheet under its own state and leaves the plain red
    // readable beside it.
    EXPECT_EQ (value (s, "color", 8), "0xFF0000FF");
    EXPECT_EQ (value (s, "width"), "");
    EXPECT_EQ (value (s, "height"), "");
    // The same pointer again: a combined sheet is built once and then reused. A selector without a
    // rule gives null instead of an empty sheet.
    EXPECT_EQ (css.getCombinedStates (nullptr, Selector (SelectorType::Class, "a")), s);
    EXPECT_EQ (css.getCombinedStates (nullptr, Selector (SelectorType::Class, "none")), nullptr);

    // Universal rules fill one sheet, whose later values win.
    Tree t;
    EXPECT_EQ (value (css.getForComponent (&t.label), "opacity"), "0.7");
    EXPECT_EQ (value (css.getForComponent (&t.label), "color"), "0xFFFF0000"); // both fill one sheet
}

TEST (StyleSheetCollection, FindRuleForSelectorPrefersARuleOfItsOwn)
{
    // "h2" finds its own rule although "*" comes first. "h1" has none and falls back to "*". "h3"
    // occurs only below a "div", which does not count as a rule of its own, so it falls back as
    // well.
    auto css = styleSheetCollectionParseCss ("* { color: red; } h2 { color: blue; } div h3 { color: green; }");
    EXPECT_EQ (css.findRuleForSelector (Selector ("h2")), css.getRules()[1]);
    EXPECT_EQ (css.findRuleForSelector (Selector ("h1")), css.getRules()[0]);
    EXPECT_EQ (css.findRuleForSelector (Selector ("h3")), css.getRules()[0]);
    EXPECT_EQ (styleSheetCollectionParseCss ("h2 { x: 1; }").findRuleForSelector (Selector ("h1")), nullptr);
}

TEST (StyleSheetCollection, AtRulesLoadFontsAndReplaceImports)
{
    Provider provider;
    provider.files.set ("base.css", "label { color: red; } @font-face { font-family: Mono; src: url('mono.ttf'); }");
    // The colon is missing. In this text "color" fills columns 5 to 9 and "red" starts at column
    // 11, the position the error message below has to name.
    provider.files.set ("broken.css", "a { color red; }");
    provider.files.set ("self.css", "@import 'self.css'; p { color: blue; }");

    {
        auto css = styleSheetCollectionParseCss (
            "@font-face { font-family: Lato; src: url(\"lato.ttf\"); } @import 'base.css'; div { x: 1; }");
        EXPECT_TRUE (css.performAtRules (&provider).wasOk());
        EXPECT_EQ (provider.requests.joinIntoString (","), "Lato@lato.ttf,Mono@mono.ttf");

        juce::StringArray order;

        for (auto* r : css.getRules())
            order.add (r->selectors.getFirst()->toString());

        // The imported rules take the exact place of the @import rule: "label" and the second
        // "@font-face" stand between the first "@font-face" and "div". Position matters because
        // text order decides between rules of equal rank.
        EXPECT_EQ (order.joinIntoString (","), "@font-face,label,@font-face,div");
        // Fonts are handed to rules that did not load them: the plain "div" rule knows both the
        // font of the main sheet and the imported one.
        EXPECT_EQ (css.getRules().getLast()->customFonts.size(), 2);

        juce::Label l;
        EXPECT_EQ (value (css.getForComponent (&l), "color"), "0xFFFF0000");
    }

    {
        // Two kinds of failure. Text that does not parse is reported with its file name and its
        // @import rule disappears; an empty text adds nothing to the message and its rule stays.
        auto css = styleSheetCollectionParseCss ("@import 'broken.css'; @import 'missing.css';");
        const auto r = css.performAtRules (&provider);
        EXPECT_EQ (r.getErrorMessage(), "Error at importing broken.css: Line 1, column 11: Expected token: :");
        ASSERT_EQ (css.getRules().size(), 1); // the missing import stays where it was
        EXPECT_EQ (css.getRules()[0]->getAtRuleName(), "import");
    }

    {
        auto css = styleSheetCollectionParseCss ("@import 'self.css';");
        EXPECT_TRUE (css.performAtRules (&provider).wasOk()); // a cycle ends
        juce::Component p;
        // A plain component is a "div", so the type has to be set for the "p" rule to match. Its
        // colour shows that the rules of the self-importing file still arrive once.
        p.getProperties().set ("custom-type", "p");
        EXPECT_EQ (value (css.getForComponent (&p), "color"), "0xFF0000FF");
    }
}

TEST (StyleSheetCollection, ScopedRulesApplyOnlyUnderTheirComponent)
{
    struct Root : juce::Component, CSSRootComponent
    {
    };

    Root root;
    Tree t;
    juce::Label outside;
    root.addAndMakeVisible (t.parent);

    StyleSheet::Collection css;
    // The scope is given twice, as source text and as the parsed collection, and both have to
    // describe the same rules.
    css.setComponentStyleSheet (&t.parent, "label { color: red; }",
                                styleSheetCollectionParseCss ("label { color: red; }"));

    EXPECT_EQ (value (css.getForComponent (&t.label), "color"), "0xFFFF0000");
    EXPECT_EQ (css.getForComponent (&outside), nullptr);
    // The component passed first decides which scoped rules are visible: the same selector finds a
    // sheet from inside the scope and null from outside.
    EXPECT_NE (css.getCombinedStates (&t.label, Selector ("label")), nullptr);
    EXPECT_EQ (css.getCombinedStates (&outside, Selector ("label")), nullptr);
}

TEST (StyleSheetCollection, AttachedRulesReachDescendantsInNormalMode)
{
    Tree t;
    auto css = styleSheetCollectionParseCss ("");
    // The "div" rule is there for the last check: it would match the parent itself, but attached
    // rules start at the parent's descendants, so the parent ends up without a sheet.
    css.addComponentRules (&t.parent, styleSheetCollectionParseCss ("label { color: red; } div { color: blue; }"));
    EXPECT_EQ (value (css.getForComponent (&t.label), "color"), "0xFFFF0000");
    EXPECT_EQ (css.getForComponent (&t.parent), nullptr); // not the component itself
}

TEST (StyleSheetCollection, SheetsDumpTheirBlocksPerSlot)
{
    auto css = styleSheetCollectionParseCss (
        "button { color: red; width: 2px; } button:hover { color: blue; } button::before { width: 4px; }");
    // The dump has one block per slot. Further states of a property follow on lines of their own
    // without repeating its name, "[]" being the plain state. "::before" belongs to the same
    // combined sheet but is printed as a separate block.
    EXPECT_EQ (css.getCombinedStates (nullptr, Selector ("button"))->toString(),
               "button {\n  color[]: 0xFFFF0000\n       [:hover]: 0xFF0000FF\n  width[]: 2px\n}\n"
               "button::before {\n  width[]: 4px\n}\n");

    // Transitions and texts with blanks show in the value's text form.
    auto timed = styleSheetCollectionParseCss ("a { content: 'two words'; transition: all 1s; }");
    const auto text = timed.toString();
    EXPECT_TRUE (text.contains ("content[]: 'two words';")) << text;
    EXPECT_TRUE (text.contains ("transition: ")) << text;

    auto onlyBefore = styleSheetCollectionParseCss ("button::before { width: 4px; }");
    // A slot without properties is left out: there is no empty "button { }" block ahead of the
    // "::before" one.
    EXPECT_EQ (onlyBefore.toString(), "button::before {\n  width[]: 4px\n}\n");
}

TEST (StyleSheetCollection, VariablesAndTheAnimatorReachEverySheet)
{
    Tree t;
    auto css = styleSheetCollectionParseCss ("label { color: red; } .x { color: blue; }");
    setClasses (t.label, { ".x" });
    // Called for its side effect: the label matches both rules, so this stores a merged sheet, the
    // third one the variable has to reach.
    css.getForComponent (&t.label);

    auto calls = 0;
    css.setPropertyVariable ("accent", [&] { return juce::String (++calls); });
    EXPECT_EQ (calls, 3); // two rules and one cached sheet

    auto drawable = css.getForComponent (&t.label);
    EXPECT_FALSE (drawable->drawableSlots[0]); // colour alone draws no box
    auto boxed = styleSheetCollectionParseCss ("label { border: 1px solid red; } label { margin: 1px; }");
    // Two rules match, so this is a merged sheet. The box flag set by the border must survive the
    // merge with a rule that only has a margin.
    EXPECT_TRUE (boxed.getForComponent (&t.label)->drawableSlots[0]);
}

TEST (StyleSheetCollection, MarkdownStylesComeFromTheComponentAndHeadingRulesOnly)
{
    juce::Component c;
    const MarkdownStyleData defaults;

    {
        auto css = styleSheetCollectionParseCss ("h1 { font-size: 10px; }");
        // The heading rule matches nothing the component is, so there is no base sheet and the
        // result keeps the default background and the ordinary bold font.
        const auto md = css.getMarkdownStyleData (&c); // no sheet for a div
        EXPECT_EQ (md.bgColour, defaults.bgColour);
        EXPECT_FALSE (md.useSpecialBoldFont);
    }

    auto css = styleSheetCollectionParseCss ("div { color: red; background-color: #112233; font-size: 20px; }"
                                             "h1 { color: lime; font-size: 40px; margin-top: 3px; }"
                                             "h3 { margin-bottom: 7px; }"
                                             "code { color: blue; } a { color: yellow; }");
    const auto md = css.getMarkdownStyleData (&c);
    EXPECT_EQ (md.textColour, juce::Colour (0xffff0000));
    // Code and links keep their own colours: neither the text's nor "code" and "a" rules.
    EXPECT_EQ (md.codeColour, defaults.codeColour);
    EXPECT_EQ (md.linkColour, defaults.linkColour);
    EXPECT_EQ (md.bgColour, juce::Colour (0xff112233));
    EXPECT_EQ (md.headlineColour, juce::Colour (0xff00ff00));
    EXPECT_FLOAT_EQ (md.fontSize, 20.0f);
    EXPECT_TRUE (md.useSpecialBoldFont);
    // Heading sizes are stored relative to the text: 40px for "h1" over 20px for the component
    // gives 2.0. "h2" has no rule, so its factor remains the default.
    EXPECT_FLOAT_EQ (md.headlineFontSizeFactors[0], 2.0f);
    EXPECT_FLOAT_EQ (md.headlineFontSizeFactors[1], defaults.headlineFontSizeFactors[1]);

    // h2 is missing: h1 and h3 fill the first two margin entries.
    EXPECT_EQ (md.marginOverrides[0].elementId, (int) ElementType::Headline1);
    EXPECT_FLOAT_EQ (md.marginOverrides[0].marginTop, 3.0f);
    // "h1" sets no bottom margin and "h3" no top margin. The unset side is filled with a fallback,
    // 10.1 below and 19.1 above, and not with zero.
    EXPECT_FLOAT_EQ (md.marginOverrides[0].marginBottom, 10.1f);
    EXPECT_EQ (md.marginOverrides[1].elementId, (int) ElementType::Headline3);
    EXPECT_FLOAT_EQ (md.marginOverrides[1].marginTop, 19.1f);
    EXPECT_FLOAT_EQ (md.marginOverrides[1].marginBottom, 7.0f);
    // An element id of 0 marks an entry that is not in use.
    EXPECT_EQ (md.marginOverrides[2].elementId, 0);
}

} // namespace vezu::simple_css
