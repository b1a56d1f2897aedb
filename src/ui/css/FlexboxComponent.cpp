#include "ui/css/FlexboxComponent.h"
#include "engine/fonts/EmbeddedTypefaces.h"

#include "runtime/text/TextReaders.h"
#include "ui/css/ComponentMatching.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/ExpressionParser.h"
#include "ui/css/Renderer.h"

#include <algorithm>

namespace vezu::simple_css
{

namespace
{
/** A length of the inline style in pixels: "24px" or "24", "100%" of the full size; else -1. */
int parseLength (const juce::String& v, int full)
{
    if (v.endsWithChar ('%'))
        return juce::roundToInt (readDoubleValue (v.dropLastCharacters (1)) * 0.01 * full);

    if (v.isNotEmpty() && (juce::CharacterFunctions::isDigit (v[0]) || v[0] == '.'))
        return juce::roundToInt (readDoubleValue (v));

    return -1;
}

bool isDisplayNone (const juce::Component* c)
{
    return getInlineStyleValue (c, "display") == "none";
}

juce::Font getTextFont()
{
    return EmbeddedTypefaces::getUIFont (true, 13.0f);
}

bool isAbsolute (const StyleSheet::Ptr& sheet)
{
    if (sheet == nullptr)
        return false;

    const auto p = sheet->getPositionType (0);
    return p == 2 || p == 3;
}

/** The "gap" in pixels (percentages of the area's width); 0 without one. */
float getGap (const StyleSheet::Ptr& sheet, juce::Rectangle<float> area)
{
    if (sheet == nullptr)
        return 0.0f;

    const auto v = sheet->getPropertyValueString ({ "gap", 0 });

    if (v.isEmpty())
        return 0.0f;

    ExpressionParser::Context ctx;
    ctx.useWidth = true;
    ctx.fullArea = area;
    ctx.fontSize = 16.0f;
    return ExpressionParser::evaluate (v, ctx);
}

/** The nearest root among the ancestors, not the component itself. */
CSSRootComponent* findRootAbove (juce::Component* c)
{
    return CSSRootComponent::findRootComponent (c->getParentComponent());
}

bool isColumn (juce::FlexBox::Direction d)
{
    return d == juce::FlexBox::Direction::column || d == juce::FlexBox::Direction::columnReverse;
}

/** The item's width (or height) kept within its limits; a limit of 0 or less is none. */
float withinLimits (const juce::FlexItem& item, bool horizontal)
{
    auto size = horizontal ? item.width : item.height;
    const auto lower = horizontal ? item.minWidth : item.minHeight;
    const auto upper = horizontal ? item.maxWidth : item.maxHeight;

    if (lower > 0.0f && lower > size)
        size = lower;

    if (upper > 0.0f && upper < size)
        size = upper;

    return size;
}
} // namespace

bool callRecursive (juce::Component* c, const std::function<bool (FlexboxContainer*)>& f)
{
    if (auto* fc = dynamic_cast<FlexboxContainer*> (c); fc != nullptr && f (fc))
        return true;

    for (auto* child : c->getChildren())
        if (callRecursive (child, f))
            return true;

    return false;
}

juce::String getInlineStyleValue (const juce::Component* c, const juce::String& property)
{
    juce::String result;

    for (const auto& d : juce::StringArray::fromTokens (getInlineStyle (c), ";", "'\""))
        if (d.upToFirstOccurrenceOf (":", false, false).trim() == property)
            result = d.fromFirstOccurrenceOf (":", false, false).trim();

    return result;
}

// Text displays ---------------------------------------------------------------------------------

FlexboxComponent::SimpleTextDisplay::SimpleTextDisplay (ElementType type) : elementType (type) {}

void FlexboxComponent::SimpleTextDisplay::setText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;

    // The text's size is the display's flex size: the whole root lays out again. The boxes on
    // the way keep their sizes, so they would not lay out their children again unasked.
    if (auto* root = dynamic_cast<juce::Component*> (findRootAbove (this)))
    {
        for (auto* p = getParentComponent(); p != nullptr && p != root; p = p->getParentComponent())
            if (auto* fc = dynamic_cast<FlexboxContainer*> (p))
                fc->childLayoutPending = true;

        root->resized();
    }

    repaint();
}

juce::String FlexboxComponent::SimpleTextDisplay::getDisplayText() const
{
    const auto content = getInlineStyleValue (this, "content");

    if (content.length() >= 2 && (content.startsWithChar ('\'') || content.startsWithChar ('"')))
        return content.substring (1, content.length() - 1);

    return text;
}

void FlexboxComponent::SimpleTextDisplay::paint (juce::Graphics& g)
{
    auto* root = findRootAbove (this);

    if (root == nullptr)
    {
        // Outside any style-sheet root (the matrix editors' fixed look): plain text. Under a
        // root the sheet decides, also when its collection is empty.
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.setFont (getTextFont());
        g.drawText (getDisplayText(), getLocalBounds().reduced (2, 0), juce::Justification::centredLeft, true);
        return;
    }

    auto sheet = root->css.getForComponent (this);

    if (sheet == nullptr)
        return;

    Renderer r (this, root->stateTracker);
    root->stateTracker.checkChanges (CurrentComponentInfo (this), sheet, 0);

    const auto area = getLocalBounds().toFloat();
    r.drawBackground (g, area, sheet, PseudoElementType::None);

    const juce::Rectangle<float> textArea (2.0f, 0.0f, juce::jmax (0.0f, area.getWidth() - 4.0f), area.getHeight());
    r.renderText (g, textArea, text, sheet, PseudoElementType::None, 0, true);
}

// Flex box --------------------------------------------------------------------------------------

FlexboxComponent::FlexboxComponent (const Selector& s) : selector (s)
{
    setOpaque (false);

    // A type selector is read from the box itself; the others are what it declares.
    if (selector.type != SelectorType::Type)
        setSelectorsOfComponent (this, { selector.toString() });

    // Hover and active styles show.
    setRepaintsOnMouseActivity (true);
}

FlexboxComponent::~FlexboxComponent() = default;

FlexboxComponent::SimpleTextDisplay* FlexboxComponent::addTextElement (const juce::StringArray& selectors,
                                                                       const juce::String& text)
{
    auto* t = new SimpleTextDisplay (textElementType);
    addFlexItem (*t);
    textElements.add (t);
    simple_css::setDefaultInlineStyle (t, "background:transparent;");

    if (!selectors.isEmpty())
        setSelectorsOfComponent (t, selectors);

    // The item was resolved before it had its selectors and style.
    refreshChildSheet (*t);
    t->setText (text);
    return t;
}

juce::Component* FlexboxComponent::addSpacer()
{
    auto* s = new juce::Component();
    setSelectorsOfComponent (s, { ".spacer" });
    simple_css::setDefaultInlineStyle (s, "flex-grow: 1;");
    addFlexItem (*s);
    spacers.add (s);
    return s;
}

void FlexboxComponent::makeInvisibleWrapper()
{
    if (isInvisibleWrapper)
        return;

    isInvisibleWrapper = true;

    juce::StringArray selectors;
    selectors.add (getIdSelectorOfComponent (this).toString());

    for (const auto& s : getClassSelectorsOfComponent (this))
        selectors.add (s.toString());

    selector = Selector (ElementType::Div);

    if (getNumChildComponents() > 0)
        setSelectorsOfComponent (getChildComponent (0), selectors);

    getProperties().remove ("id");
    setSelectorsOfComponent (this, {});
    setInlineStyle (this, "display: flex; gap: 0px; width: auto; height: auto;");
}

void FlexboxComponent::changeClass (const Selector& s, bool add)
{
    juce::Component* target = this;

    if (isInvisibleWrapper)
    {
        if (getNumChildComponents() == 0)
            return;

        target = getChildComponent (0);
    }

    auto classes = getClassSelectorsOfComponent (target);

    if (add)
    {
        if (std::find (classes.begin(), classes.end(), s) == classes.end())
            classes.push_back (s);
    }
    else
    {
        classes.erase (std::remove (classes.begin(), classes.end(), s), classes.end());
    }

    setClassesOfComponent (target, classes, false);

    if (auto* root = findRootAbove (this))
    {
        if (auto sheet = root->css.getForComponent (this); sheet != styleSheet)
        {
            styleSheet = sheet;
            updateVisibilityUpwards();
        }
    }
}

void FlexboxComponent::updateVisibilityUpwards()
{
    updateVisibility();

    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* fc = dynamic_cast<FlexboxContainer*> (p))
            fc->updateVisibility();
}

void FlexboxComponent::addStyledFlexItem (juce::Component& c)
{
    addFlexItem (c);

    if (auto* root = CSSRootComponent::findRootComponent (this))
        if (auto* box = dynamic_cast<FlexboxComponent*> (&c))
            box->setCSS (root->css);
}

void FlexboxComponent::setShapeButtonColours (juce::ShapeButton& b)
{
    auto sheet = childSheets[&b];

    if (sheet == nullptr)
        return;

    const auto colour = [&] (int state)
    {
        auto area = b.getLocalBounds().toFloat();
        return sheet->getColourOrGradient (area, { "background", state }, juce::Colours::transparentBlack).colour;
    };

    b.setColours (colour (0), colour (Hover), colour (Checked));
}

void FlexboxComponent::refreshChildSheet (juce::Component& c)
{
    if (childSheets.find (&c) == childSheets.end())
        return;

    if (auto* root = CSSRootComponent::findRootComponent (this))
        childSheets[&c] = root->css.getForComponent (&c);
}

void FlexboxComponent::addFlexItem (juce::Component& c)
{
    items.add (&c);
    flags.add ({});
    addAndMakeVisible (c);

    if (auto* root = CSSRootComponent::findRootComponent (this))
        childSheets[&c] = root->css.getForComponent (&c);
}

void FlexboxComponent::setDefaultInlineStyle (const juce::String& css)
{
    simple_css::setDefaultInlineStyle (this, css);
}

juce::Component* FlexboxComponent::removeFlexItem (juce::Component& c)
{
    for (int i = items.size(); --i >= 0;)
    {
        if (items[i].getComponent() == &c)
        {
            items.remove (i);
            flags.remove (i);
        }
    }

    childSheets.erase (&c);

    if (const auto index = getIndexOfChildComponent (&c); index >= 0)
        return removeChildComponent (index);

    return nullptr;
}

void FlexboxComponent::setFlexChildVisibility (int childIndex, bool forcedVisible, bool hidden)
{
    if (juce::isPositiveAndBelow (childIndex, flags.size()))
        flags.getReference (childIndex) = { forcedVisible, hidden };
}

void FlexboxComponent::updateVisibility()
{
    const auto styled = isStyled();

    if (styled)
    {
        // Only children with a sheet follow its "display"; the item flags still override it.
        for (auto* c : getChildren())
        {
            if (auto sheet = getChildSheet (c))
            {
                auto visible = sheet->getPropertyValueString ({ "display", 0 }) != "none";

                for (int i = 0; i < items.size(); ++i)
                    if (items[i].getComponent() == c)
                        visible = (flags[i].forcedVisible || visible) && !flags[i].hidden;

                c->setVisible (visible);
            }
        }
    }
    else
    {
        for (int i = 0; i < items.size(); ++i)
            if (auto* c = items[i].getComponent())
                c->setVisible ((flags[i].forcedVisible || !isDisplayNone (c)) && !flags[i].hidden);
    }

    callRecursive (this,
                   [] (FlexboxContainer* fc)
                   {
                       if (auto* comp = dynamic_cast<juce::Component*> (fc); comp != nullptr && comp->isVisible())
                           fc->childLayoutPending = true;

                       return false;
                   });

    if (styled && styleSheet != nullptr && getWidth() > 0 && getHeight() > 0)
        resized();
}

void FlexboxComponent::setCSS (const StyleSheet::Collection& collection)
{
    css = collection;
    childSheets.clear();
    styleSheet = css.getForComponent (this);

    for (auto* c : getChildren())
    {
        if (auto sheet = css.getForComponent (c))
        {
            childSheets[c] = sheet;
            c->setMouseCursor (sheet->getMouseCursor());
        }

        if (auto* fc = dynamic_cast<FlexboxContainer*> (c))
            fc->setCSS (collection);
    }

    updateVisibility();
    repaint();
}

bool FlexboxComponent::isStyled() const
{
    auto* root = CSSRootComponent::findRootComponent (const_cast<FlexboxComponent*> (this));
    return root != nullptr && !root->css.isEmpty();
}

StyleSheet::Ptr FlexboxComponent::getChildSheet (juce::Component* c) const
{
    const auto it = childSheets.find (c);
    return it != childSheets.end() ? it->second : nullptr;
}

int FlexboxComponent::getAutoHeightForWidth (int width)
{
    if (isStyled())
        return juce::roundToInt (getStyledHeightForWidth ((float) width));

    return layout (width, 0, false);
}

void FlexboxComponent::paint (juce::Graphics& g)
{
    if (styleSheet == nullptr)
        return;

    auto* root = CSSRootComponent::findRootComponent (this);

    if (root == nullptr)
        return;

    Renderer r (this, root->stateTracker);
    r.applyMargin = applyMargin;
    const auto state = r.getPseudoClassState();
    root->stateTracker.checkChanges (CurrentComponentInfo (this), styleSheet, state);
    r.drawBackground (g, getLocalBounds().toFloat(), styleSheet, PseudoElementType::None);
}

namespace
{
/** One laid-out child's place in the display order; order -1 means none set. */
struct ChildOrderEntry
{
    juce::Component* component;
    int index, order;
};

/** -1 when first comes before second, +1 when second comes before first, else 0. */
int compareChildOrder (const ChildOrderEntry& first, const ChildOrderEntry& second)
{
    const auto before = [] (const ChildOrderEntry& a, const ChildOrderEntry& b)
    { return a.order == -1 && b.order == -1 ? a.index < b.index : a.order < b.order; };

    return before (first, second) ? -1 : (before (second, first) ? 1 : 0);
}

struct ChildOrderComparator
{
    static int compareElements (const ChildOrderEntry& a, const ChildOrderEntry& b) { return compareChildOrder (a, b); }
};
} // namespace

std::pair<juce::Component*, juce::Component*> FlexboxComponent::getFirstAndLastChild()
{
    juce::Array<ChildOrderEntry> entries;

    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        auto* c = getChildComponent (i);

        if (!c->isVisible())
            continue;

        const auto sheet = getChildSheet (c);

        if (isAbsolute (sheet))
            continue;

        auto order = -1;

        if (sheet != nullptr)
            if (const auto o = sheet->getPropertyValueString ({ "order", 0 }); o.isNotEmpty())
                order = o.getIntValue();

        entries.add ({ c, i, order });
    }

    if (entries.isEmpty())
        return { nullptr, nullptr };

    ChildOrderComparator comparator;
    entries.sort (comparator);

    return { entries.getFirst().component, entries.getLast().component };
}

FlexboxComponent::FlexLayout FlexboxComponent::createFlexLayout()
{
    FlexLayout l;
    l.contentArea = getLocalBounds().toFloat();

    if (styleSheet == nullptr)
        return l;

    if (applyMargin)
        l.contentArea = styleSheet->getArea (l.contentArea, { "margin", 0 });

    l.contentArea = styleSheet->getArea (l.contentArea, { "padding", 0 });
    l.flexBox = styleSheet->getFlexBox();

    const auto halfGap = getGap (styleSheet, l.contentArea) * 0.5f;
    const auto column = isColumn (l.flexBox.flexDirection);
    const auto [first, last] = getFirstAndLastChild();

    for (auto* c : getChildren())
    {
        if (!c->isVisible())
            continue;

        c->getProperties().set ("first-child", c == first);
        c->getProperties().set ("last-child", c == last);

        juce::FlexItem::Margin m (halfGap);

        if (c == first)
            (column ? m.top : m.left) = 0.0f;

        if (c == last)
            (column ? m.bottom : m.right) = 0.0f;

        auto sheet = childSheets[c];

        if (isAbsolute (sheet))
        {
            l.absoluteChildren.emplace_back (c, sheet->getBounds (l.contentArea, 0).toNearestInt());
            continue;
        }

        juce::FlexItem item;

        if (sheet != nullptr)
        {
            item = sheet->getFlexItem (c, l.contentArea);
        }
        else
        {
            item.associatedComponent = c;
            const auto d = getDefaultBounds (c);

            if (d.getWidth() > 0)
                item.width = (float) d.getWidth();

            if (d.getHeight() > 0)
                item.height = (float) d.getHeight();
        }

        item.margin = m;
        l.flexBox.items.add (item);
    }

    return l;
}

juce::FlexItem FlexboxComponent::getWrapperFlexItem (juce::Rectangle<float> fullArea)
{
    auto* child = getNumChildComponents() > 0 ? getChildComponent (0) : nullptr;
    auto sheet = getChildSheet (child);

    if (sheet == nullptr && child != nullptr)
    {
        if (auto* root = CSSRootComponent::findRootComponent (this))
        {
            sheet = root->css.getForComponent (child);
            childSheets[child] = sheet;
        }
    }

    if (sheet != nullptr)
        return sheet->getFlexItem (child, fullArea);

    return {};
}

float FlexboxComponent::getAutoWidthForHeight (float height)
{
    if (isInvisibleWrapper)
        return withinLimits (getWrapperFlexItem ({ 0.0f, 0.0f, 0.0f, height }), true);

    const auto l = createFlexLayout();
    auto s = 0.0f;

    // The larger side margin only: a neighbour's gap half is counted with the neighbour.
    for (const auto& item : l.flexBox.items)
        s += item.width + juce::jmax (item.margin.left, item.margin.right);

    if (styleSheet != nullptr)
    {
        const juce::Rectangle<float> area (0.0f, 0.0f, s, 0.0f);
        auto extra = styleSheet->getPixelValue (area, { "padding-left", 0 }) +
                     styleSheet->getPixelValue (area, { "padding-right", 0 });

        if (applyMargin)
            extra += styleSheet->getPixelValue (area, { "margin-left", 0 }) +
                     styleSheet->getPixelValue (area, { "margin-right", 0 });

        s += extra;
    }

    return s;
}

float FlexboxComponent::getStyledHeightForWidth (float width)
{
    if (isInvisibleWrapper)
        return withinLimits (getWrapperFlexItem ({ 0.0f, 0.0f, width, 0.0f }), false);

    const auto wrap = styleSheet != nullptr ? styleSheet->getKeywordIndex ({ "flex-wrap", 0 }) : 0;
    const auto column = isColumn (
        (juce::FlexBox::Direction) (styleSheet != nullptr ? styleSheet->getKeywordIndex ({ "flex-direction", 0 }) : 0));

    // The extent of the visible children after a layout pass.
    const auto measureChildren = [this]
    {
        auto top = 0.0f, bottom = 0.0f;

        for (auto* c : getChildren())
        {
            if (c->isVisible())
            {
                top = juce::jmin (top, (float) c->getY());
                bottom = juce::jmax (bottom, (float) c->getBottom());
            }
        }

        return bottom - top;
    };

    auto content = 0.0f;

    if (wrap == 0)
    {
        // The children are measured at the width asked for: at the current one a markdown
        // text narrower now would keep the height of a wider layout and lose its last lines.
        const juce::Rectangle<float> current (width, (float) getHeight());
        const auto gap = getGap (styleSheet, current);
        const auto last = getFirstAndLastChild().second;

        for (auto* c : getChildren())
        {
            if (!c->isVisible())
                continue;

            auto h = 0.0f;

            if (auto sheet = getChildSheet (c))
            {
                const auto item = sheet->getFlexItem (c, current);
                h = item.height;

                if (item.minHeight > 0.0f)
                    h = juce::jmax (h, item.minHeight);

                if (item.maxHeight > 0.0f)
                    h = juce::jmin (h, item.maxHeight);
            }
            else
            {
                h = (float) c->getProperties().getWithDefault ("defaultHeight", 0);
            }

            if (column)
                content += h + (c != last ? gap : 0.0f);
            else
                content = juce::jmax (content, h);
        }
    }
    else if (!column)
    {
        auto l = createFlexLayout();
        l.contentArea.setWidth (width);
        l.flexBox.performLayout (l.contentArea);
        content = measureChildren();
    }
    else
    {
        // A wrapping column needs a height to wrap in; the owner sets the real one later.
        setBounds (getX(), getY(), getWidth(), 1000);
        resized();
        content = measureChildren();
    }

    if (styleSheet != nullptr)
    {
        const juce::Rectangle<float> area (0.0f, 0.0f, 0.0f, content);

        if (applyMargin)
            content += styleSheet->getPixelValue (area, { "margin-top", 0 }) +
                       styleSheet->getPixelValue (area, { "margin-bottom", 0 });

        content += styleSheet->getPixelValue (area, { "padding-top", 0 }) +
                   styleSheet->getPixelValue (area, { "padding-bottom", 0 });
    }

    return content;
}

void FlexboxComponent::resizeStyled()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    if (isInvisibleWrapper)
    {
        if (getNumChildComponents() > 0)
            getChildComponent (0)->setBounds (getLocalBounds());

        return;
    }

    auto l = createFlexLayout();

    // A child container whose size stays gets no resized call from the toolkit.
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> pending;

    if (childLayoutPending)
        for (auto* c : getChildren())
            if (c->isVisible() && dynamic_cast<FlexboxContainer*> (c) != nullptr)
                pending.emplace_back (c, c->getLocalBounds());

    l.flexBox.performLayout (l.contentArea);

    for (auto& [c, bounds] : l.absoluteChildren)
    {
        c->toFront (false);
        c->setBounds (bounds);
    }

    for (auto& [c, bounds] : pending)
        if (c->getLocalBounds() == bounds)
            c->resized();

    childLayoutPending = false;
}

void FlexboxComponent::resized()
{
    if (isStyled())
    {
        resizeStyled();
        return;
    }

    // The renderer reads these marks for the ":first-child" and ":last-child" states.
    juce::Array<juce::Component*> visible;

    for (auto& sp : items)
        if (auto* c = sp.getComponent(); c != nullptr && c->isVisible())
            visible.add (c);

    for (auto* c : visible)
    {
        c->getProperties().set ("first-child", c == visible.getFirst());
        c->getProperties().set ("last-child", c == visible.getLast());
    }

    // A child container whose size stays gets no resized call from the toolkit.
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> pending;

    if (childLayoutPending)
        for (auto* c : visible)
            if (dynamic_cast<FlexboxContainer*> (c) != nullptr)
                pending.emplace_back (c, c->getLocalBounds());

    layout (getWidth(), getHeight(), true);

    for (auto& [c, bounds] : pending)
        if (c->getLocalBounds() == bounds)
            c->resized();

    childLayoutPending = false;
}

int FlexboxComponent::layout (int width, int height, bool apply)
{
    const auto gap = juce::jmax (0, parseLength (getInlineStyleValue (this, "gap"), width));

    struct Line
    {
        juce::Array<juce::Component*> items;
        juce::Array<juce::Rectangle<int>> sizes;
        int width = 0, height = 0;
        juce::Array<int> growing;
    };

    juce::Array<Line> lines;
    lines.add ({});

    for (auto& sp : items)
    {
        auto* c = sp.getComponent();

        if (c == nullptr || !c->isVisible())
            continue;

        auto w = parseLength (getInlineStyleValue (c, "width"), width);
        auto h = parseLength (getInlineStyleValue (c, "height"), juce::jmax (height, 24));

        if (w < 0)
        {
            if (auto* d = dynamic_cast<SimpleTextDisplay*> (c))
                w = getTextFont().getStringWidth (d->getDisplayText()) + 20;
            else if (auto* t = dynamic_cast<ComponentWithAutoTextSize*> (c))
                w = getTextFont().getStringWidth (t->getTextToCalculate()) + 20 + t->getExtraWidth();
            else
                w = c->getWidth() > 0 ? c->getWidth() : 100;
        }

        if (h < 0)
            h = 24;

        w = juce::jmin (w, juce::jmax (0, width));

        auto* line = &lines.getReference (lines.size() - 1);

        if (!line->items.isEmpty() && line->width + gap + w > width)
        {
            lines.add ({});
            line = &lines.getReference (lines.size() - 1);
        }

        if (!line->items.isEmpty())
            line->width += gap;

        if (readDoubleValue (getInlineStyleValue (c, "flex-grow")) > 0.0)
            line->growing.add (line->items.size());

        line->items.add (c);
        line->sizes.add ({ line->width, 0, w, h });
        line->width += w;
        line->height = juce::jmax (line->height, h);
    }

    int y = 0;

    for (auto& line : lines)
    {
        if (line.items.isEmpty())
            continue;

        // What is left of the line goes to the growing items in equal shares.
        const auto extra = line.growing.isEmpty() ? 0 : juce::jmax (0, width - line.width);
        int shift = 0, given = 0;

        for (int i = 0; i < line.items.size(); ++i)
        {
            auto r = line.sizes[i].translated (shift, 0);

            if (const auto g = line.growing.indexOf (i); g >= 0)
            {
                const auto share = (extra * (g + 1)) / line.growing.size() - given;
                given += share;
                shift += share;
                r.setWidth (r.getWidth() + share);
            }

            // Items shorter than their line sit in its middle.
            r.setY (y + (line.height - r.getHeight()) / 2);

            if (apply)
                line.items[i]->setBounds (r);
        }

        y += line.height + gap;
    }

    return juce::jmax (0, y - gap);
}

} // namespace vezu::simple_css
