// A markdown document that can be shown: elements stacked for a width with cached heights,
// painted within the clip, child components placed in a target, link hit tests and clicks,
// back and forward history, anchors and scroll requests, selection, search and the mapping
// between source lines and positions.

#pragma once

#include "ui/markdown/MarkdownElements.h"
#include "ui/markdown/ViewportWithScrollCallback.h"

namespace vezu
{

class MarkdownRenderer : public MarkdownParser, public ViewportWithScrollCallback::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void markdownWasParsed (const juce::Result& r) = 0;
        virtual void scrollToAnchor (float) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    // Shared between renderers; a renderer only keeps a weak reference to it.
    class LayoutCache
    {
    public:
        virtual ~LayoutCache() = default;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (LayoutCache)
    };

    MarkdownRenderer (const juce::String& text, StringWidthFunction widthFunction = {}, LayoutCache* cache = nullptr);
    ~MarkdownRenderer() override;

    void parse() override;
    void jumpToCurrentAnchor() override;
    bool gotoLink (const MarkdownLink& link) override;

    void scrolled (juce::Rectangle<int> visibleArea) override { lastScrollY = (float) visibleArea.getY(); }

    float getHeightForWidth (float width, bool forceUpdate = false);
    void draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<int> clip = {});

    void setTargetComponent (juce::Component* c);
    void updateCreatedComponents();
    void setComponentOffset (int x, int y)
    {
        componentX = x;
        componentY = (float) y;
    }
    void setComponentWidth (int w) { componentWidth = w; }

    // The renderer's own description names these getHyperLinkAt, navigateFromMouseDown,
    // navigateFromXButtons and getSelectedText; the code editor's summary calls them getHyperLink,
    // linkClicked, navigateFromMouseEvent and getSelectionContent.
    HyperLink getHyperLinkAt (const juce::MouseEvent& e, juce::Rectangle<float> area);
    HyperLink getHyperLinkAt (juce::Point<int> position, juce::Rectangle<float> area);
    MarkdownLink getLinkForMouseEvent (const juce::MouseEvent& e, juce::Rectangle<float> area);
    bool navigateFromMouseDown (const juce::MouseEvent& e, juce::Rectangle<float> area, const juce::File& root);
    bool navigateFromPosition (juce::Point<int> position, juce::Rectangle<float> area, const juce::File& root);
    bool navigateFromXButtons (const juce::MouseEvent& e);
    bool navigate (bool back);
    bool canNavigate (bool back) const;

    void updateSelection (juce::Rectangle<float> area);
    juce::String getSelectedText() const;
    juce::RectangleList<float> searchInContent (const juce::String& searchString);

    juce::String getAnchorForY (int y) const;
    // The renderer's own description names these so; the preview syncer's summary calls them
    // getYForLine and getLineForY.
    float getYForLineNumber (int lineNumber) const;
    int getLineNumberForY (float y) const;

    /** The markdown text position shown at a document y, each element's characters spread
        evenly over its height; 0 below the last element. getYForTextPosition is its inverse
        (0 when no element holds the position). */
    int getTextPositionForY (float y) const;
    float getYForTextPosition (int position) const;

    void scrollToY (float y);
    void updateHeight();

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }

    /** The scroll lock: while set, neither scroll requests nor a new text move the preview. */
    void setSuppressScrollRequests (bool shouldSuppress) { suppressScrollNotifications = shouldSuppress; }
    bool isSuppressingScrollRequests() const noexcept { return suppressScrollNotifications; }
    float getLastScrollPosition() const noexcept { return lastScrollY; }

private:
    struct NavigationAction;

    float elementHeight (Element& e, float width, bool force = false);
    void sendParsed();

    // The names of the renderer's fuller description, which the preview's zoom steps use; the
    // renderer's summary beside the parser spells them suppressScrollRequests, lastScrollPosition,
    // requestScrollTo (scrollToY), firstDraw, lastHeight and componentOffset.
    bool suppressScrollNotifications = false;
    float lastScrollY = 0.0f;
    juce::UndoManager navigationHistory{ 30000, 30 };
    juce::WeakReference<LayoutCache> layoutCache;
    juce::Component::SafePointer<juce::Component> targetComponent;
    juce::Array<juce::WeakReference<Listener>> listeners;
    bool fullRepaintPending = true;
    float cachedHeight = -1.0f;
    int componentX = 0;
    float componentY = 0.0f;
    int componentWidth = 0;
    float lastWidth = -1.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MarkdownRenderer)
};

} // namespace vezu
