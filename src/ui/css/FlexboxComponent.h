// A flex box. Under a style-sheet root it lays its children out by the flexbox rules of its own
// and its children's sheets; without a sheet of its own (no root, or no rule that reaches it) it
// leaves its children where they are and paints nothing.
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

    /** Writes the "style" property unless the component has one already. The containers' own
        description names it so; the dialogs' summary calls it setDefaultStyleSheet. */
    virtual void setDefaultInlineStyle (const juce::String& css) = 0;
    virtual void setCSS (StyleSheet::Collection& collection) = 0;
    virtual void addFlexItem (juce::Component& c) = 0;

    /** Takes the child out; returns it, or null when it was no child. */
    virtual juce::Component* removeFlexItem (juce::Component& c) = 0;
    virtual void updateVisibility() = 0;

    /** The next layout also lays out child containers whose size it does not change. */
    bool childLayoutPending = true;
};

/** Calls f for every container in the tree (a component before its children); stops at the
    first true and returns it. The style sheets' own description names this walk callRecursive;
    the dialog page helpers' list calls it visitFlexContainers. */
bool callRecursive (juce::Component* c, const std::function<bool (FlexboxContainer*)>& f);

/** A flex box. Once a collection gives it a sheet (setCSS), the sheet and the child sheets drive
    a juce::FlexBox in the content area (inside margin and padding): a child without a sheet of
    its own is an item of its "defaultWidth" and "defaultHeight" properties, children with
    "position: absolute" or "fixed" are placed by their sheets, and the box paints itself through
    the renderer. Without a sheet it moves no child and paints nothing; its auto height is then the
    largest "defaultHeight" of its visible children. */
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

    /** A text child whose flex size follows its text. Only addTextElement makes them. */
    class SimpleTextDisplay : public juce::Component, public ComponentWithAutoTextSize
    {
    public:
        /** The type is the display's type selector. */
        explicit SimpleTextDisplay (ElementType type);

        ElementType getElementType() const noexcept { return elementType; }
        const juce::String& getText() const noexcept { return text; }

        /** A new text lays the whole root out again for its size and repaints the display;
            the same text does nothing. */
        void setText (const juce::String& newText);

        /** What the plain (unstyled) look shows: the inline style's quoted "content" or the
            text. */
        juce::String getDisplayText() const;

        juce::String getTextToCalculate() const override { return text; }
        void paint (juce::Graphics& g) override;

        /** The most its flex item takes (at least the sheet's min-width): a longer text is
            elided, so that a long label leaves the fields beside it their room. */
        void setMaxWidth (float w) noexcept { maxWidth = w; }
        float getMaxWidth() const noexcept { return maxWidth; }

    private:
        const ElementType elementType;
        juce::String text;
        float maxWidth = 0.0f;
    };

    /** A type selector only names the box's type; a class or id selector is written to the
        component's "class" or "id". */
    explicit FlexboxComponent (const Selector& s);

    /** The selector parsed from its text ("div", "#header", ".row"). */
    explicit FlexboxComponent (const juce::String& selectorText) : FlexboxComponent (Selector (selectorText)) {}

    ~FlexboxComponent() override;

    const Selector& getSelector() const noexcept { return selector; }

    /** A text child of textElementType with the selectors, the style "background:transparent;"
        and the text, added as item. The flex box's own description names it so; the dialogs'
        summary also calls it addTextChild. */
    SimpleTextDisplay* addTextElement (const juce::StringArray& selectors, const juce::String& text);

    /** A ".spacer" item that grows into the room left ("flex-grow: 1;"). */
    juce::Component* addSpacer();

    /** From now on the box only wraps its first child: the child takes the box's id and class
        selectors, and the box becomes a plain "div" that lends the child's item. One way. The
        flex box's own description names it so; the dialogs' summary calls it
        setIsInvisibleWrapper and makePlainWrapper. */
    void makeInvisibleWrapper();

    /** Adds the class selector (unless present) to, or removes every equal one from, the box,
        or the wrapped child of a wrapper; a sheet change lays the containers above out again.
        The flex box's own description names it so; the dialogs' summary calls it
        addClassSelector, and setClassOfComponent as a free function. */
    void changeClass (const Selector& s, bool add);

    /** updateVisibility here and in every container above, nearest first. */
    void updateVisibilityUpwards();

    /** addFlexItem; a flex box child also takes the root's style sheets. */
    void addStyledFlexItem (juce::Component& c);

    /** The button's normal, over and down colours from the background of its sheet in the plain,
        hover and checked states. The flex box's own description names it so; the dialogs'
        summary calls it updateHelpButtonColours. */
    void setShapeButtonColours (juce::ShapeButton& b);

    void setDefaultInlineStyle (const juce::String& css) override;
    void addFlexItem (juce::Component& c) override;
    juce::Component* removeFlexItem (juce::Component& c) override;

    /** addFlexItem placed just before the item next (appended when next is no item). */
    void insertFlexItem (juce::Component& c, juce::Component* next);

    int getNumFlexItems() const noexcept { return items.size(); }
    juce::Component* getFlexItem (int index) const { return items[index].getComponent(); }

    /** Per-item flags that override the style's visibility: forced visible, or hidden. */
    void setFlexChildVisibility (int childIndex, bool forcedVisible, bool hidden);

    /** A child with a sheet is visible when the sheet does not say "display: none" or, as an
        item, it is forced visible, and it is not flagged hidden; an item without a sheet follows
        its flags alone once it was given some; other children stay. Every container below lays
        out its children again. */
    void updateVisibility() override;

    /** Takes the root's style sheets and applies them, then updates the visibility (and so lays
        the children out again): what the dialogs' summary calls rebuildLayout. */
    void setCSS (StyleSheet::Collection& collection) override;

    /** The styled layout's needs: the width for a height, the height for a width. */
    float getAutoWidthForHeight (float height);
    float getAutoHeightForWidth (float width);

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

    StyleSheet::Ptr getStyleSheet() const { return styleSheet; }
    StyleSheet::Ptr getChildSheet (juce::Component* c) const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The box only wraps its first child, which fills it and lends it its flex item. */
    bool isInvisibleWrapper = false;

    /** The box's own margin shrinks its layout area and its painted box. */
    bool applyMargin = true;

    /** The element type of the text children made from now on. */
    ElementType textElementType = ElementType::Paragraph;

private:
    struct ItemFlags
    {
        bool forcedVisible = false, hidden = false;
        bool given = false; // set through setFlexChildVisibility
    };

    /** The child's sheet again from the root, when the box keeps one for it. */
    void refreshChildSheet (juce::Component& c);

    juce::Array<juce::Component::SafePointer<juce::Component>> items;
    juce::Array<ItemFlags> flags;

    // Text elements go before the spacers, each list from its end.
    juce::OwnedArray<juce::Component> spacers;
    juce::OwnedArray<SimpleTextDisplay> textElements;
    Selector selector;
    StyleSheet::Ptr styleSheet;
    std::map<juce::Component*, StyleSheet::Ptr> childSheets;
};

} // namespace vezu::simple_css
