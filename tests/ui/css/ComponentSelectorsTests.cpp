// Tagging a component with selectors makes its root's collection resolve its sheet again.

#include "ui/css/CSSRootComponent.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Parser.h"

#include <gtest/gtest.h>

namespace vezu::simple_css
{

namespace
{
/** A label in a root whose sheet it caches (an inline style makes it keep one). */
struct LabelInRoot
{
    struct Root : juce::Component, CSSRootComponent
    {
    };

    explicit LabelInRoot (const juce::String& css)
    {
        root.addAndMakeVisible (label);
        Parser p (css);
        p.parse();
        root.css = p.getCSSValues();
        label.getProperties().set ("inline-style", "height: 1px");
    }

    juce::String property (const juce::String& name)
    {
        return root.css.getForComponent (&label)->getPropertyValueString ({ name, 0 });
    }

    Root root;
    juce::Label label;
};
} // namespace

TEST (ComponentSelectors, TaggingDropsTheCachedSheetUnderARoot)
{
    LabelInRoot r ("label { color: red; } .warn { color: blue; } #big { width: 9px; }");
    auto& label = r.label;
    auto colour = [&] { return r.property ("color"); };
    EXPECT_EQ (colour(), "0xFFFF0000");

    setSelectorsOfComponent (&label, { ".warn", "#big" });
    EXPECT_EQ (colour(), "0xFF0000FF");
    EXPECT_EQ (r.property ("width"), "9px");

    setClassesOfComponent (&label, std::vector<Selector>(), false);
    EXPECT_EQ (colour(), "0xFFFF0000");

    setClassesOfComponent (&label, std::vector<Selector>{ Selector (SelectorType::Class, "warn") }, true);
    EXPECT_EQ (colour(), "0xFF0000FF");

    // Outside a root it is tagged all the same.
    juce::Label loose;
    setSelectorsOfComponent (&loose, { ".warn" });
    ASSERT_EQ (getClassSelectorsOfComponent (&loose).size(), 1u);
    EXPECT_EQ (getClassSelectorsOfComponent (&loose).front().toString(), ".warn");
}

TEST (ComponentSelectors, ClearingTheCachedStyleResolvesAChangedClassAgain)
{
    LabelInRoot r ("label { color: red; } .warn { color: blue; }");
    auto& label = r.label;
    auto colour = [&] { return r.property ("color"); };
    EXPECT_EQ (colour(), "0xFFFF0000");

    // Written past the tagging functions: the cached sheet stays until it is dropped.
    label.getProperties().set ("class", juce::Array<juce::var>{ "warn" });
    EXPECT_EQ (colour(), "0xFFFF0000");

    clearCachedStyleOfComponent (&label);
    EXPECT_EQ (colour(), "0xFF0000FF");

    juce::Label loose;
    clearCachedStyleOfComponent (&loose);
    clearCachedStyleOfComponent (nullptr);
}

} // namespace vezu::simple_css
