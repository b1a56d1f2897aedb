// A flex box. Under a style-sheet root with rules it lays its children out by the flexbox rules
// of its own and its children's sheets; elsewhere it keeps a plain wrapping row made from the
// widths and heights of the inline styles.
//
// Threads: message thread.
#pragma once

#include "ui/css/CSSRootComponent.h"

#include <map>

namespace vezu::simple_css
{

/** The value of one declaration of the inline style ("width" -> "128px"), trimmed; empty when
    the style has none. The last declaration of the name wins. */
juce::String getInlineStyleValue (const juce::Component* c, const juce::String& property);

/** Every style-sheet container that places its children by flexbox rules. */
class FlexboxContainer
{
public:
    virtual ~FlexboxContainer() = default;

    /** Writes the "style" property unless the component has one already. */
    virtual void setDefaultInlineStyle (const juce::String& css) = 0;
    virtual void setCSS (const StyleSheet::Collection& collection) = 0;
    virtual void addFlexItem (juce::Component& c) = 0;

    /** Takes the child out; returns it, or null when it was no child. */
    virtual juce::Component* removeFlexItem (juce::Component& c) = 0;
    virtual void updateVisibility() = 0;

    /** The next layout also lays out child containers whose size it does not change. */
    bool childLayoutPending = true;
};

/** Calls f for every container in the tree (a component before its children); stops at the
    first true and returns it. */
bool callRecursive (juce::Component* c, const std::function<bool (FlexboxContainer*)>& f);

/** A flex box. Under a root whose collection has rules, its sheet's "display: flex" and the
    child sheets drive a juce::FlexBox in the content area (inside margin and padding), children
    with "position: absolute" or "fixed" are placed by their sheets, and the box paints itself
    through the renderer. Without such a root it lays its visible items out from the left, wrapping
    into new lines, each item as wide and high as its inline "width" and "height" (in px, or
    "100%"); "flex-grow" lets an item take what is left of its line, and the box's own "gap"
    separates the items. */
class FlexboxComponent : public juce::Component, public FlexboxContainer
{
public:
    /** An item that can say what text it needs room for ("width: auto"). */
    struct ComponentWithAutoTextSize
    {
        virtual ~ComponentWithAutoTextSize() = default;
        virtual juce::String getTextToCalculate() const = 0;

        /** Room beside the text (an icon). */
        virtual int getExtraWidth() const { return 0; }
    };

    /** A text child: draws its text, or the "content" of its inline style when it has one. */
    class TextElement : public juce::Component, public ComponentWithAutoTextSize
    {
    public:
        explicit TextElement (const juce::String& t) : juce::Component (t), text (t) {}

        const juce::String& getText() const noexcept { return text; }

        /** What is shown: the inline style's quoted "content" or the text. */
        juce::String getDisplayText() const;
        juce::String getTextToCalculate() const override { return getDisplayText(); }

        void paint (juce::Graphics& g) override;

    private:
        juce::String text;
    };

    explicit FlexboxComponent (const juce::String& elementSelector);
    ~FlexboxComponent() override;

    const juce::String& getElementSelector() const noexcept { return elementSelector; }

    /** The element type of the text children made from now on ("td", "label"...). */
    void setTextElementSelector (const juce::String& s) { textElementSelector = s; }

    /** A text child with the selectors and the style "background:transparent;", added as item. */
    TextElement* addTextElement (const juce::StringArray& selectors, const juce::String& text);

    void setDefaultInlineStyle (const juce::String& css) override;
    void addFlexItem (juce::Component& c) override;
    juce::Component* removeFlexItem (juce::Component& c) override;

    int getNumFlexItems() const noexcept { return items.size(); }
    juce::Component* getFlexItem (int index) const { return items[index].getComponent(); }

    /** Per-item flags that override the style's visibility: forced visible, or hidden. */
    void setFlexChildVisibility (int childIndex, bool forcedVisible, bool hidden);

    /** An item is visible when its style does not say "display: none" or it is forced visible,
        and it is not flagged hidden. Every container below lays out its children again. */
    void updateVisibility() override;

    /** Takes the root's style sheets and applies them, then updates the visibility. */
    void setCSS (const StyleSheet::Collection& collection) override;

    /** The height the layout needs for the width. */
    int getAutoHeightForWidth (int width);

    /** The styled layout's needs: the width for a height, the height for a width. */
    float getAutoWidthForHeight (float height);
    float getStyledHeightForWidth (float width);

    /** What one styled layout pass places. */
    struct FlexLayout
    {
        juce::Rectangle<float> contentArea;
        juce::FlexBox flexBox;
        std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> absoluteChildren;
    };

    FlexLayout createFlexLayout();

    /** The first and last visible, not absolutely placed child by "order" (unordered first). */
    std::pair<juce::Component*, juce::Component*> getFirstAndLastChild();

    /** The item of a wrapper: its first child's, from that child's sheet. */
    juce::FlexItem getWrapperFlexItem (juce::Rectangle<float> fullArea);

    /** True under a root whose collection has rules: the sheet layout applies. */
    bool isStyled() const;

    StyleSheet::Ptr getStyleSheet() const { return styleSheet; }
    StyleSheet::Ptr getChildSheet (juce::Component* c) const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The box only wraps its first child, which fills it and lends it its flex item. */
    bool isInvisibleWrapper = false;

    /** The box's own margin shrinks its layout area and its painted box. */
    bool applyMargin = true;

private:
    void resizeStyled();
    struct ItemFlags
    {
        bool forcedVisible = false, hidden = false;
    };

    /** Places the items into the width and returns the height used; places them only with
        apply set. */
    int layout (int width, int height, bool apply);

    juce::String elementSelector, textElementSelector{ "p" };
    juce::Array<juce::Component::SafePointer<juce::Component>> items;
    juce::Array<ItemFlags> flags;
    juce::OwnedArray<TextElement> textElements;
    StyleSheet::Collection css;
    StyleSheet::Ptr styleSheet;
    std::map<juce::Component*, StyleSheet::Ptr> childSheets;
};

} // namespace vezu::simple_css
