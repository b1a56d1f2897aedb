// A style-sheet root whose whole area is a "body" flex column holding a "#header", a
// "#content" area (scrolling or not) and a "#footer". Installing a style sheet collection
// gives the root a style-sheet look-and-feel and the CSS variables it holds.
//
// Threads: message thread.
#pragma once

#include "ui/css/CSSImage.h"
#include "ui/css/FlexboxViewport.h"

#include <functional>
#include <memory>

namespace vezu::simple_css
{

class StyleSheetLookAndFeel;

class HeaderContentFooter : public juce::Component, public CSSRootComponent
{
public:
    /** With useViewport the content scrolls (a FlexboxViewport), else it is a flex box. */
    explicit HeaderContentFooter (bool useViewport);
    ~HeaderContentFooter() override;

    /** The body fills the component and lays out again, even at the same size. */
    void resized() override;

    /** Runs after a new collection was installed. */
    virtual void styleSheetCollectionChanged() {}

    /** Every property becomes a CSS variable of every sheet, now and in each collection
        installed later; null clears the stored variables. The root's own description names it
        so; the dialogs' summary calls it setDefaultCSSProperties. */
    void setStyleVariables (juce::DynamicObject::Ptr variables);

    /** Installs the collection (unless it has the same rules), with the variables, the
        animator and a new look-and-feel, and styles the whole tree with it. */
    void setStyleSheetCollection (const StyleSheet::Collection& collection);

    /** A callback that installs a collection on the component later, when it still exists and
        is a HeaderContentFooter; otherwise it does nothing. */
    static std::function<void (const StyleSheet::Collection&)> makeDeferredCollectionSetter (juce::Component* c);

    FlexboxComponent& getBody() noexcept { return body; }
    FlexboxComponent& getHeader() noexcept { return header; }
    FlexboxComponent& getFooter() noexcept { return footer; }
    FlexboxContainer& getContent() noexcept { return *content; }

    /** The content as a component (the viewport or the flex box). */
    juce::Component& getContentComponent() noexcept;

    StyleSheetLookAndFeel* getStyleSheetLookAndFeel() const noexcept { return lookAndFeel.get(); }

private:
    void applyStyleVariables();

    std::unique_ptr<StyleSheetLookAndFeel> lookAndFeel;
    FlexboxComponent body{ Selector (ElementType::Body) };
    FlexboxComponent header{ Selector ("#header") };
    std::unique_ptr<FlexboxContainer> content;
    FlexboxComponent footer{ Selector ("#footer") };
    juce::DynamicObject::Ptr styleVariables;

    // Images stay cached while the root lives, even with no image component.
    UrlImageCache::Ptr imageCache;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HeaderContentFooter)
    JUCE_DECLARE_NON_COPYABLE (HeaderContentFooter)
};

} // namespace vezu::simple_css
