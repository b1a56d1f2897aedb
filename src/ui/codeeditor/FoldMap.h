// The side panel of the full editor that lists the document's fold ranges as a tree of named
// rows (classes, namespaces, enums and other blocks), tints the rows around the caret and the
// shown lines, and moves the editor to a range on a double click or the arrow keys. Collapsing a
// row is a state of the map only: the document's folding is untouched. Message thread only.
#pragma once

#include "ui/codeeditor/TextDocument.h"
#include "ui/codeeditor/TooltipWithArea.h"

namespace mcl
{

class FoldMap : public juce::Component, public FoldableLineRange::Listener, public Selection::Listener
{
public:
    enum Type
    {
        notListed = 0,
        classType,
        namespaceType,
        enumType,
        otherType
    };

    static constexpr int itemHeight = 24;

    static juce::Colour getTypeColour (int type);

    /** Shortens a range's first line to the name the map shows and gives its type (notListed
        for control flow, comments and markdown fences, which are not listed). */
    static int classify (juce::String& name);

    class Item : public juce::Component, public TooltipWithArea::Client
    {
    public:
        Item (FoldableLineRange::WeakPtr r, FoldMap& owner);

        void setActive (int line, bool recursive);
        void setDisplayedRange (juce::Range<int> r, bool recursive);

        /** Shows the range in the editor with the caret on its first line. */
        void select (bool shouldBeSelected, bool moveFocus);

        /** Lines [start, end + 1) of the range; empty once the range is gone. */
        juce::Range<int> getLines() const;

        /** The range and its ancestors. */
        int getDepth() const;

        /** This item followed by all of its descendants. */
        void collectDepthFirst (juce::Array<Item*>& list);

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseMove (const juce::MouseEvent&) override { tooltips.mouseMoved(); }
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override { repaint(); }
        void resized() override;
        void paint (juce::Graphics& g) override;
        TooltipWithArea::Data getTooltip (juce::Point<float> position) override;

        bool collapsed = false;
        bool active = false;
        bool fullyVisible = false;
        bool visible = false;
        juce::String name;
        int type = notListed;
        FoldableLineRange::WeakPtr range;
        juce::OwnedArray<Item> children;
        bool selected = false;
        int preferredWidth = 0;

    private:
        void updateHeight();

        FoldMap& map;
        TooltipWithArea tooltips{ *this, *this };
    };

    explicit FoldMap (TextDocument& doc);
    ~FoldMap() override;

    /** New items for the document's root ranges; they take over the caret and shown lines. */
    void rebuild();
    void updateItemBounds();

    int getBestWidth() const;

    void foldStateChanged (FoldableLineRange::WeakPtr) override { rebuild(); }
    void rangesRebuilt (FoldableLineRange::WeakPtr) override { rebuild(); }
    void selectionChanged() override;
    void visibleLinesChanged (juce::Range<int> lines) override;

    /** Up and Down move to the item before or after the last one around the caret. */
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    TextDocument& getDocument() noexcept { return document; }
    const juce::OwnedArray<Item>& getItems() const noexcept { return items; }

    /** Every item, each followed by its descendants (collapsed or not). */
    juce::Array<Item*> getAllItems() const;

private:
    juce::Viewport viewport;
    juce::Component content;
    juce::OwnedArray<Item> items;
    juce::Range<int> displayedRange;
    TextDocument& document;

    JUCE_DECLARE_NON_COPYABLE (FoldMap)
};

} // namespace mcl
