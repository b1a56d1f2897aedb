/*
 * Stacks the elements of a parsed document from top to bottom and answers questions about that
 * stack: its height, what to paint, which link lies under a point, which source line belongs to a
 * y. The methods walk the elements in order and add top margin and height, so the sums must agree
 * from method to method. A parse invalidates the layout, getHeightForWidth rebuilds it, and the
 * methods that read getLastHeight rely on that having happened. Followed links run through an undo
 * history, while scroll requests reach the listeners later through the message thread.
 */
#include "ui/markdown/MarkdownRenderer.h"

namespace vezu
{

// Adding a listener twice has no effect, so it is called once per change.
void ViewportWithScrollCallback::addListener (Listener* l)
{
    for (const auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add (l);
}

void ViewportWithScrollCallback::removeListener (Listener* l)
{
    listeners.removeAllInstancesOf (l);
}

void ViewportWithScrollCallback::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    lastVisibleArea = newVisibleArea;

    for (auto& l : listeners)
        if (auto* listener = l.get())
            listener->scrolled (newVisibleArea);
}

//==============================================================================
struct MarkdownRenderer::NavigationAction : public juce::UndoableAction
{
    // Scroll position and current link are captured here, so the action must be built before the
    // new link is followed; undo returns to exactly this state.
    NavigationAction (MarkdownRenderer& r, const MarkdownLink& target)
        : lastY (r.lastScrollY), lastLink (r.getLastLink()), newLink (target), renderer (&r)
    {
    }

    bool perform() override
    {
        if (auto* r = renderer.get())
        {
            // The qualified call skips the override in MarkdownRenderer, which would put another
            // action into the history from inside this one.
            r->MarkdownParser::gotoLink (newLink);
            return true;
        }

        return false;
    }

    bool undo() override
    {
        if (auto* r = renderer.get())
        {
            r->MarkdownParser::gotoLink (lastLink);
            // The scroll comes after the link, so the saved position replaces any position set
            // while the link was being followed.
            r->scrollToY (lastY);
            return true;
        }

        return false;
    }

    float lastY;
    MarkdownLink lastLink, newLink;
    juce::WeakReference<MarkdownRenderer> renderer;
};

//==============================================================================
MarkdownRenderer::MarkdownRenderer (const juce::String& text, StringWidthFunction widthFunction, LayoutCache* cache)
    : MarkdownParser (text, std::move (widthFunction)), layoutCache (cache)
{
}

MarkdownRenderer::~MarkdownRenderer()
{
    // Must run in this destructor, while the base class still holds the elements that are asked
    // for their components.
    setTargetComponent (nullptr);
    listeners.clear();
    navigationHistory.clearUndoHistory();
    // Scroll messages still waiting in the queue hold weak references; from here on they find null
    // and do nothing.
    masterReference.clear();
}

void MarkdownRenderer::sendParsed()
{
    const auto result = getParseResult();

    for (auto& l : listeners)
        if (auto* listener = l.get())
            listener->markdownWasParsed (result);
}

void MarkdownRenderer::parse()
{
    // No real width equals -1, so the next height request lays out again, and jumpToCurrentAnchor
    // does nothing until that has happened.
    lastWidth = -1.0f;
    fullRepaintPending = true;
    MarkdownParser::parse();
    sendParsed();
}

float MarkdownRenderer::elementHeight (Element& e, float width, bool force)
{
    return e.getHeightForWidthCached (width, force);
}

// Besides the height, this stores each headline's y for the anchor jumps. A headline with margin
// 10 and height 30 followed by a paragraph with margin 5 and height 20 gives a headline position
// of 0, above its margin, and a total of 65.
float MarkdownRenderer::getHeightForWidth (float width, bool forceUpdate)
{
    // A width of 0 keeps the last positive height and the stored width, even when an update is
    // forced.
    if (width == 0.0f && cachedHeight > 0.0f)
        return cachedHeight;

    if (width == lastWidth && !forceUpdate)
        return cachedHeight;

    float y = 0.0f;

    for (auto* e : elements)
    {
        if (auto* h = dynamic_cast<Headline*> (e))
            h->yPosition = y;

        y += e->getTopMargin() + elementHeight (*e, width, forceUpdate);
    }

    lastWidth = width;
    cachedHeight = y;
    fullRepaintPending = true;
    return y;
}

void MarkdownRenderer::draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<int> clip)
{
    float y = area.getY();
    float remaining = area.getHeight();
    // An empty clip, which is the default argument, asks for everything, as does the first draw
    // after a layout.
    const bool drawEverything = fullRepaintPending || clip.getWidth() == 0 || clip.getHeight() == 0;
    // Even a draw of everything leaves out what the context cannot show: JUCE's edge tables hold
    // coordinates in 24.8 fixed point, which overflows for an element millions of pixels away in a
    // long document.
    const auto paintable = g.getClipBounds().toFloat();

    for (auto* e : elements)
    {
        const auto h = elementHeight (*e, area.getWidth());
        // Margins and heights are cut to what is left of the area. With a height of 100 and
        // elements of margin 10 and height 60, the first gets 60, the second 20 and the third 0.
        const auto m = juce::jmin (remaining, e->getTopMargin());
        remaining -= m;
        const auto d = juce::jmin (remaining, h);
        remaining -= d;

        const juce::Rectangle<float> elementArea (area.getX(), y + m, area.getWidth(), d);
        y += m + d;

        const auto whole = elementArea.toNearestInt();
        const bool visible = whole.intersects (clip) && whole.getWidth() >= 1 && whole.getHeight() >= 1 &&
                             clip.getWidth() >= 1 && clip.getHeight() >= 1;

        // An empty rectangle intersects nothing, so the height is raised to 1 for this test; an
        // element cut to zero height still gets its draw call in a full draw.
        if ((drawEverything || visible) && elementArea.withHeight (juce::jmax (d, 1.0f)).intersects (paintable))
            e->draw (g, elementArea);
    }

    fullRepaintPending = false;
}

void MarkdownRenderer::setTargetComponent (juce::Component* c)
{
    if (targetComponent.getComponent() == c)
        return;

    if (auto* old = targetComponent.getComponent())
    {
        // The children are found by asking each element again, with the width chosen as in
        // updateCreatedComponents. They are only detached here; the new target stays empty until
        // updateCreatedComponents runs.
        for (auto* e : elements)
            if (auto* child = e->createComponent (componentWidth > 0 ? componentWidth : old->getWidth()))
                old->removeChildComponent (child);
    }

    targetComponent = c;
}

void MarkdownRenderer::updateCreatedComponents()
{
    auto* target = targetComponent.getComponent();

    if (target == nullptr || target->getWidth() == 0)
        return;

    const int width = componentWidth > 0 ? componentWidth : target->getWidth();
    float y = componentY;

    for (auto* e : elements)
    {
        y += e->getTopMargin();

        if (auto* child = e->createComponent (width))
        {
            // Only a component without a parent is added, so repeated calls just move the existing
            // children.
            if (child->getParentComponent() == nullptr)
            {
                child->setVisible (true);
                target->addChildComponent (child);
            }

            // The fraction is cut off: with an offset of 20, a first element of margin 10 and
            // height 30.5 and a second margin of 5, the second child lands at 65, not 65.5.
            child->setTopLeftPosition (componentX, (int) y);
        }

        y += e->getLastHeight();
    }
}

MarkdownParser::HyperLink MarkdownRenderer::getHyperLinkAt (const juce::MouseEvent& e, juce::Rectangle<float> area)
{
    return getHyperLinkAt (e.getPosition(), area);
}

// The y of the position counts from the top of the document; of the area only the left edge and
// width matter. Link areas are compared relative to the element's top, margin included.
MarkdownParser::HyperLink MarkdownRenderer::getHyperLinkAt (juce::Point<int> position, juce::Rectangle<float> area)
{
    if (!hasLinks())
        return {};

    const auto px = (float) position.x, py = (float) position.y;
    float y = 0.0f;

    for (auto* e : elements)
    {
        const auto bottom = y + e->getTopMargin() + elementHeight (*e, area.getWidth());

        if (px >= area.getX() && px < area.getRight() && py >= y && py < bottom)
        {
            const juce::Point<float> local (px - area.getX(), py - y);
            const HyperLink* best = nullptr;

            for (const auto& link : e->hyperLinks)
            {
                const auto& a = link.area;
                const bool inside =
                    local.x >= a.getX() && local.x < a.getRight() && local.y >= a.getY() && local.y < a.getBottom();

                // Where link areas overlap the smallest wins: 40 by 20 beats 100 by 20. On equal
                // sizes the earlier link stays.
                if (inside &&
                    (best == nullptr || a.getWidth() * a.getHeight() < best->area.getWidth() * best->area.getHeight()))
                    best = &link;
            }

            if (best != nullptr)
                return *best;
        }

        y = bottom;
    }

    return {};
}

MarkdownLink MarkdownRenderer::getLinkForMouseEvent (const juce::MouseEvent& e, juce::Rectangle<float> area)
{
    return getHyperLinkAt (e, area).url;
}

bool MarkdownRenderer::navigateFromMouseDown (const juce::MouseEvent& e, juce::Rectangle<float> area,
                                              const juce::File& root)
{
    return navigateFromPosition (e.getPosition(), area, root);
}

bool MarkdownRenderer::navigateFromPosition (juce::Point<int> position, juce::Rectangle<float> area,
                                             const juce::File& root)
{
    const auto link = getHyperLinkAt (position, area);

    if (link.url.getType() == MarkdownLink::invalid)
        return false;

    // The link is rebuilt with the caller's root, then takes the same path as any other link, so a
    // click can be undone.
    return gotoLink (MarkdownLink (root, link.url.toString (MarkdownLink::Everything)));
}

bool MarkdownRenderer::navigateFromXButtons (const juce::MouseEvent& e)
{
    // The flags later JUCE versions give the mouse's back and forward buttons. JUCE 7.0.5 has no
    // such flags and its X11 peer drops buttons 8 and 9 without an event, so on Linux these
    // presses never arrive here; a host or peer that sets the flags is served.
    const auto flags = e.mods.getRawFlags();

    if ((flags & (128 | 256)) == 0)
        return false;

    // Back wins if both flags are set. The press counts as handled even when the history has
    // nowhere to go.
    navigate ((flags & 128) != 0);
    return true;
}

bool MarkdownRenderer::navigate (bool back)
{
    return back ? navigationHistory.undo() : navigationHistory.redo();
}

bool MarkdownRenderer::canNavigate (bool back) const
{
    return back ? navigationHistory.canUndo() : navigationHistory.canRedo();
}

bool MarkdownRenderer::gotoLink (const MarkdownLink& link)
{
    // A transaction of its own makes each followed link one step back. The undo manager takes
    // ownership of the action.
    navigationHistory.beginNewTransaction ("New Link");
    return navigationHistory.perform (new NavigationAction (*this, link));
}

void MarkdownRenderer::jumpToCurrentAnchor()
{
    if (lastWidth == -1.0f)
        return;

    const auto anchor = getLastLink().toString (MarkdownLink::AnchorWithHashtag);

    if (anchor.isEmpty())
    {
        scrollToY (0.0f);
        return;
    }

    // The forced layout refreshes the headline positions that the loop below reads.
    getHeightForWidth (lastWidth, true);

    for (auto* e : elements)
        if (auto* h = dynamic_cast<Headline*> (e); h != nullptr && h->getAnchorURL() == anchor)
            scrollToY (h->yPosition);
}

void MarkdownRenderer::scrollToY (float y)
{
    if (suppressScrollNotifications)
        return;

    // The position is stored at once, but listeners hear of it only after the current call has
    // returned to the message loop. The weak reference covers a renderer deleted in between.
    lastScrollY = y;
    juce::WeakReference<MarkdownRenderer> safeThis (this);

    juce::MessageManager::callAsync (
        [safeThis, y]
        {
            if (auto* r = safeThis.get())
                for (auto& l : r->listeners)
                    if (auto* listener = l.get())
                        listener->scrollToAnchor (y);
        });
}

void MarkdownRenderer::updateHeight()
{
    // Saved first, because a listener reacting to sendParsed may scroll the viewport and so
    // overwrite lastScrollY.
    const auto position = lastScrollY;
    getHeightForWidth (lastWidth, true);
    sendParsed();
    scrollToY (position);
}

void MarkdownRenderer::updateSelection (juce::Rectangle<float> area)
{
    float y = 0.0f;

    for (auto* e : elements)
    {
        const auto bottom = y + e->getTopMargin() + e->getLastHeight();
        // Whole elements are selected, and touching edges do not count. With elements at 0 to 50
        // and 50 to 90, a drag from 40 to 60 selects both, one from 50 to 60 only the second. A
        // negative height is treated as zero.
        e->selected = area.getY() < bottom && juce::jmax (area.getBottom(), area.getY()) > y;
        y = bottom;
    }
}

juce::String MarkdownRenderer::getSelectedText() const
{
    juce::MemoryOutputStream s;

    for (auto* e : elements)
        if (e->selected)
            s << e->getTextToCopy() << "\n";

    return s.toUTF8();
}

juce::RectangleList<float> MarkdownRenderer::searchInContent (const juce::String& searchString)
{
    juce::RectangleList<float> results;
    float y = 0.0f;

    for (auto* e : elements)
    {
        e->searchInContent (searchString);

        for (auto r : e->searchResults)
            if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
                results.add (r.translated (0.0f, y + e->getTopMargin()));

        y += e->getTopMargin() + e->getLastHeight();
    }

    return results;
}

juce::String MarkdownRenderer::getAnchorForY (int y) const
{
    int total = 0;
    juce::String anchor;

    for (int i = 0; i < elements.size(); ++i)
    {
        auto* e = elements[i];
        total = (int) ((float) total + e->getTopMargin());
        total += (int) e->getLastHeight();

        if (auto* h = dynamic_cast<Headline*> (e))
            anchor = i == 0 ? juce::String() : h->getAnchorURL();

        if (total >= y)
            break;
    }

    return anchor;
}

float MarkdownRenderer::getYForLineNumber (int line) const
{
    float y = 0.0f;

    for (int i = 0; i < elements.size(); ++i)
    {
        auto* e = elements[i];
        const auto f = e->getLineNumber();
        const auto next = i + 1 < elements.size() ? elements[i + 1]->getLineNumber() : f;
        const auto g = juce::jmax (f, next);
        const auto span = e->getTopMargin() + e->getLastHeight();

        if (f <= line && line < g)
            return y + (float) (line - f) / (float) (g - f) * span;

        y += span;
    }

    return 0.0f;
}

int MarkdownRenderer::getTextPositionForY (float y) const
{
    float top = 0.0f;

    for (int i = 0; i < elements.size(); ++i)
    {
        auto* e = elements[i];
        const auto span = e->getTopMargin() + e->getLastHeight();

        if (y >= top && y < top + span)
        {
            const auto start = e->textPosition;
            // The last element reaches to the end of the text.
            const auto end = i + 1 < elements.size() ? elements[i + 1]->textPosition : getCurrentText().length();
            return start + juce::roundToInt ((y - top) / span * (float) juce::jmax (0, end - start));
        }

        top += span;
    }

    return 0;
}

float MarkdownRenderer::getYForTextPosition (int position) const
{
    float top = 0.0f;

    for (int i = 0; i < elements.size(); ++i)
    {
        auto* e = elements[i];
        const auto span = e->getTopMargin() + e->getLastHeight();
        const auto start = e->textPosition;
        const auto end = i + 1 < elements.size() ? elements[i + 1]->textPosition : getCurrentText().length();

        // An element whose range is empty fails this test, which keeps the divisor above zero.
        if (start <= position && position < end)
            return top + (float) (position - start) / (float) (end - start) * span;

        top += span;
    }

    return 0.0f;
}

int MarkdownRenderer::getLineNumberForY (float y) const
{
    float total = 0.0f;

    for (int i = 0; i < elements.size(); ++i)
    {
        auto* e = elements[i];
        const auto s = e->getTopMargin() + e->getLastHeight();
        total += s;

        if (total > y)
        {
            const auto nextLine = i + 1 < elements.size() ? elements[i + 1]->getLineNumber() : e->getLineNumber();
            const auto fraction = s > 0.0f ? 1.0f - (total - y) / s : 0.0f;
            return e->getLineNumber() + juce::roundToInt (fraction * (float) (nextLine - e->getLineNumber()));
        }
    }

    return 0;
}

} // namespace vezu
