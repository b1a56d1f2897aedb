/*
 * Lays out child components by their style sheets, with a JUCE FlexBox doing the placing. Sheets
 * arrive either all at once through setCSS or one by one as items are added under a root, and are
 * kept per child in childSheets. Visibility is settled from them first, then resized builds a
 * fresh layout with createFlexLayout, places the flow and puts the absolute children on top. A
 * child container whose size does not change is laid out again only when childLayoutPending is set
 * on its parent. The auto size methods reuse the same sheets, and some of their paths move the
 * children while measuring.
 */
#include "ui/css/FlexboxComponent.h"

#include "runtime/gui/ComponentTreeSearch.h"
#include "ui/css/ComponentMatching.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/ExpressionParser.h"
#include "ui/css/Renderer.h"

#include <algorithm>

namespace vezu::simple_css
{

namespace
{
// Position types 2 and 3 take a child out of the flow: it gets bounds from its own sheet and does
// not count as first or last child. A child without a sheet stays in the flow.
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
    // With this set, a gap of "5%" in an area 200 wide is 10 pixels, for columns too.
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

    // Tested after the lower limit, so the upper one wins when they cross: size 50 with limits 80
    // and 60 gives 60.
    if (upper > 0.0f && upper < size)
        size = upper;

    return size;
}
} // namespace

bool callRecursive (juce::Component* c, const std::function<bool (FlexboxContainer*)>& f)
{
    return vezu::callRecursive<FlexboxContainer> (c, f);
}

juce::String getInlineStyleValue (const juce::Component* c, const juce::String& property)
{
    juce::String result;

    // The quote characters keep a semicolon inside a quoted value from splitting it. The loop does
    // not stop at a match, so the last declaration of a property wins, and only the first colon
    // separates name and value.
    for (const auto& d : juce::StringArray::fromTokens (getInlineStyle (c), ";", "'\""))
        if (d.upToFirstOccurrenceOf (":", false, false).trim() == property)
            result = d.fromFirstOccurrenceOf (":", false, false).trim();

    return result;
}

// Text displays ---------------------------------------------------------------------------------

FlexboxComponent::SimpleTextDisplay::SimpleTextDisplay (ElementType type) : elementType (type) {}

void FlexboxComponent::SimpleTextDisplay::setText (const juce::String& newText)
{
    // An unchanged text must not cost a layout of the whole root.
    if (newText == text)
        return;

    text = newText;

    // The text's size is the display's flex size: the whole root lays out again. The boxes on
    // the way keep their sizes, so they would not lay out their children again unasked.
    if (auto* root = dynamic_cast<juce::Component*> (findRootAbove (this)))
    {
        // Each marked box passes the layout on to its container children when its own resized
        // runs, so a gap in the chain would leave the display at its old size. The root needs no
        // mark, as it is called directly.
        for (auto* p = getParentComponent(); p != nullptr && p != root; p = p->getParentComponent())
            if (auto* fc = dynamic_cast<FlexboxContainer*> (p))
                fc->childLayoutPending = true;

        root->resized();
    }

    repaint();
}

juce::String FlexboxComponent::SimpleTextDisplay::getDisplayText() const
{
    // A quoted "content" in the inline style replaces the text, without its quotes: 'Hi' gives Hi.
    // An unquoted value or a lone quote character leaves the text in use.
    const auto content = getInlineStyleValue (this, "content");

    if (content.length() >= 2 && (content.startsWithChar ('\'') || content.startsWithChar ('"')))
        return content.substring (1, content.length() - 1);

    return text;
}

void FlexboxComponent::SimpleTextDisplay::paint (juce::Graphics& g)
{
    // Outside any root nothing is drawn; under one the sheet decides, also when its collection
    // is empty.
    auto* root = findRootAbove (this);

    if (root == nullptr)
        return;

    auto sheet = root->css.getForComponent (this);

    if (sheet == nullptr)
        return;

    Renderer r (this, root->stateTracker);
    // Recorded before anything is drawn, so the transitions a change starts exist by then. The
    // state is 0 whatever the mouse does.
    root->stateTracker.checkChanges (CurrentComponentInfo (this), sheet, 0);

    const auto area = getLocalBounds().toFloat();
    r.drawBackground (g, area, sheet, PseudoElementType::None);

    // Two pixels stay free on each side; a display narrower than 4 pixels gets a text width of 0,
    // not a negative one.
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
    // Comes last because a new text lays out the root, which should find the sheet that fits the
    // selectors and the style.
    t->setText (text);
    return t;
}

juce::Component* FlexboxComponent::addSpacer()
{
    auto* s = new juce::Component();
    // Selectors and style are set before the item is added, so the sheet resolved on insertion
    // already matches them and no refresh is needed.
    setSelectorsOfComponent (s, { ".spacer" });
    simple_css::setDefaultInlineStyle (s, "flex-grow: 1;");
    addFlexItem (*s);
    spacers.add (s);
    return s;
}

// Hands the box's identity to its first child: the child takes over the id and classes, and the
// box becomes a plain div that only passes its size on. Call it once the child is there, since
// without one the selectors are dropped. A second call does nothing.
void FlexboxComponent::makeInvisibleWrapper()
{
    if (isInvisibleWrapper)
        return;

    isInvisibleWrapper = true;

    juce::StringArray selectors;
    // Read before the id property and the classes are cleared below, otherwise there would be
    // nothing left to hand over.
    selectors.add (getIdSelectorOfComponent (this).toString());

    for (const auto& s : getClassSelectorsOfComponent (this))
        selectors.add (s.toString());

    selector = Selector (ElementType::Div);

    if (getNumChildComponents() > 0)
        setSelectorsOfComponent (getChildComponent (0), selectors);

    // Without this the id would stay on the wrapper as well as on the child.
    getProperties().remove ("id");
    setSelectorsOfComponent (this, {});
    setInlineStyle (this, "display: flex; gap: 0px; width: auto; height: auto;");
}

void FlexboxComponent::changeClass (const Selector& s, bool add)
{
    juce::Component* target = this;

    // A wrapper has given its classes to its first child, so changes go there too; without a child
    // there is nothing to change.
    if (isInvisibleWrapper)
    {
        if (getNumChildComponents() == 0)
            return;

        target = getChildComponent (0);
    }

    auto classes = getClassSelectorsOfComponent (target);

    if (add)
    {
        // Added once at most, while the removal below takes out every equal entry.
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
        // Layout follows only when another sheet results; a class that changes nothing for this
        // box costs one lookup.
        if (auto sheet = root->css.getForComponent (this); sheet != styleSheet)
        {
            styleSheet = sheet;
            updateVisibilityUpwards();
        }
    }
}

// Goes from the inside out, because a box that appears, vanishes or changes size also alters the
// layout of the boxes around it. Ancestors that are not containers are passed over, and the walk
// goes on above them.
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

    // Insertion resolves only the item itself; a box also needs sheets for its own children, which
    // setCSS gives it all the way down.
    if (auto* root = CSSRootComponent::findRootComponent (this))
        if (auto* box = dynamic_cast<FlexboxComponent*> (&c))
            box->setCSS (root->css);
}

void FlexboxComponent::setShapeButtonColours (juce::ShapeButton& b)
{
    // The lookup adds an empty entry for a button that had none, and the button then keeps its
    // colours.
    auto sheet = childSheets[&b];

    if (sheet == nullptr)
        return;

    const auto colour = [&] (int state)
    {
        auto area = b.getLocalBounds().toFloat();
        return sheet->getColourOrGradient (area, { "background", state }, juce::Colours::transparentBlack).colour;
    };

    // JUCE takes the normal, over and down colours in this order; the down colour comes from the
    // Checked state.
    b.setColours (colour (0), colour (Hover), colour (Checked));
}

void FlexboxComponent::refreshChildSheet (juce::Component& c)
{
    // Only children that already have an entry are resolved again, so the item must have been
    // added first.
    if (childSheets.find (&c) == childSheets.end())
        return;

    if (auto* root = CSSRootComponent::findRootComponent (this))
        childSheets[&c] = root->css.getForComponent (&c);
}

void FlexboxComponent::addFlexItem (juce::Component& c)
{
    insertFlexItem (c, nullptr);
}

void FlexboxComponent::insertFlexItem (juce::Component& c, juce::Component* next)
{
    // The layout walks the child components, so the new one goes before next in both lists.
    auto index = -1;

    // With items a, b, c and b as next, the index is 1 and the new item lands between a and b. It
    // stays -1 when next is null or unknown, which appends.
    for (int i = 0; i < items.size() && next != nullptr; ++i)
        if (items[i].getComponent() == next)
            index = i;

    // Both arrays take the same index, because flags are looked up by the item's position. The
    // child index is asked for separately, as a box can have children that are not items.
    items.insert (index, &c);
    flags.insert (index, ItemFlags{});
    addAndMakeVisible (c, index < 0 ? -1 : getIndexOfChildComponent (next));

    if (auto* root = CSSRootComponent::findRootComponent (this))
        childSheets[&c] = root->css.getForComponent (&c);
}

void FlexboxComponent::setDefaultInlineStyle (const juce::String& css)
{
    simple_css::setDefaultInlineStyle (this, css);
}

juce::Component* FlexboxComponent::removeFlexItem (juce::Component& c)
{
    // Runs backwards so that a removal does not shift the entries still to be visited.
    for (int i = items.size(); --i >= 0;)
    {
        if (items[i].getComponent() == &c)
        {
            items.remove (i);
            flags.remove (i);
        }
    }

    // The map is keyed by address, so an entry left behind could be found by a later component at
    // the same address.
    childSheets.erase (&c);

    if (const auto index = getIndexOfChildComponent (&c); index >= 0)
        return removeChildComponent (index);

    return nullptr;
}

void FlexboxComponent::setFlexChildVisibility (int childIndex, bool forcedVisible, bool hidden)
{
    // The index counts items in their list order, and one out of range is ignored. Nothing shows
    // until updateVisibility runs; the last field marks the flags as given, which matters for
    // items without a sheet.
    if (juce::isPositiveAndBelow (childIndex, flags.size()))
        flags.getReference (childIndex) = { forcedVisible, hidden, true };
}

void FlexboxComponent::updateVisibility()
{
    // Only children with a sheet follow its "display"; the item flags still override it. An
    // item without a sheet (no root) follows its flags alone once it was given some: the matrix
    // rows outside a root hide the aux source box of an unconnected row and the columns a search
    // leaves out so. Other children without a sheet keep what their owner set.
    for (auto* c : getChildren())
    {
        const auto sheet = getChildSheet (c);
        const ItemFlags* itemFlags = nullptr;

        for (int i = 0; i < items.size(); ++i)
            if (items[i].getComponent() == c)
                itemFlags = &flags.getReference (i);

        if (sheet == nullptr && (itemFlags == nullptr || !itemFlags->given))
            continue;

        auto visible = sheet == nullptr || sheet->getPropertyValueString ({ "display", 0 }) != "none";

        // Hidden beats forced, and forced beats the sheet: an item with "display: none" shows when
        // forced, but not when it is also hidden.
        if (itemFlags != nullptr)
            visible = (itemFlags->forcedVisible || visible) && !itemFlags->hidden;

        c->setVisible (visible);
    }

    // Showing or hiding a child can change a layout while every box keeps its size, so the visible
    // containers are marked to pass the layout on.
    callRecursive (this,
                   [] (FlexboxContainer* fc)
                   {
                       if (auto* comp = dynamic_cast<juce::Component*> (fc); comp != nullptr && comp->isVisible())
                           fc->childLayoutPending = true;

                       return false;
                   });

    // A box without a size or sheet skips this; its layout comes with a later resize or setCSS.
    if (styleSheet != nullptr && getWidth() > 0 && getHeight() > 0)
        resized();
}

void FlexboxComponent::setCSS (StyleSheet::Collection& collection)
{
    // Resolved from the collection itself, so its cache and its clearCache serve these too.
    childSheets.clear();
    styleSheet = collection.getForComponent (this);

    for (auto* c : getChildren())
    {
        // A child for which the collection has no sheet gets no entry and keeps its mouse cursor.
        if (auto sheet = collection.getForComponent (c))
        {
            childSheets[c] = sheet;
            c->setMouseCursor (sheet->getMouseCursor());
        }

        if (auto* fc = dynamic_cast<FlexboxContainer*> (c))
            fc->setCSS (collection);
    }

    // Runs after the containers below have their sheets, since it ends in a layout that walks down
    // into them.
    updateVisibility();
    repaint();
}

// Looks up without adding an entry, and gives null for a null child, which getWrapperFlexItem
// relies on.
StyleSheet::Ptr FlexboxComponent::getChildSheet (juce::Component* c) const
{
    const auto it = childSheets.find (c);
    return it != childSheets.end() ? it->second : nullptr;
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
    // Taken once and recorded before drawing, so transitions into the current state have started
    // when the background is painted.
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
    // Without orders the child index decides. Otherwise the numbers are compared, with -1 standing
    // for none: orders none, 2, none display as the first, third and second child.
    const auto before = [] (const ChildOrderEntry& a, const ChildOrderEntry& b)
    { return a.order == -1 && b.order == -1 ? a.index < b.index : a.order < b.order; };

    return before (first, second) ? -1 : (before (second, first) ? 1 : 0);
}

struct ChildOrderComparator
{
    // The form that juce::Array::sort expects of a comparator.
    static int compareElements (const ChildOrderEntry& a, const ChildOrderEntry& b) { return compareChildOrder (a, b); }
};
} // namespace

// First and last mean display order, not child order, among the visible children in the flow. A
// single child is both; without any, both are null.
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

// Computes the layout without placing anything: flow items go into the flex box and absolute
// children into a list with their bounds. The caller performs the layout. Without a sheet the
// result has no items.
FlexboxComponent::FlexLayout FlexboxComponent::createFlexLayout()
{
    FlexLayout l;
    l.contentArea = getLocalBounds().toFloat();

    if (styleSheet == nullptr)
        return l;

    // Margin comes off before padding, so each inset works on what the previous one left.
    if (applyMargin)
        l.contentArea = styleSheet->getArea (l.contentArea, { "margin", 0 });

    l.contentArea = styleSheet->getArea (l.contentArea, { "padding", 0 });
    l.flexBox = styleSheet->getFlexBox();

    // Half the gap goes on each side of an item, so neighbours add up to a whole one: a gap of 10
    // gives 5 + 5. The outer edges of the first and last child are set to 0 below, so the content
    // starts flush.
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
            // Measured against the content area, after margin and padding.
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
            // Without a sheet the component's default bounds give the size; a side of 0 is left
            // unassigned for the flex box to decide.
            const auto d = getDefaultBounds (c);

            if (d.getWidth() > 0)
                item.width = (float) d.getWidth();

            if (d.getHeight() > 0)
                item.height = (float) d.getHeight();
        }

        // Set after the item is built, so the gap margins replace any that the item came with.
        item.margin = m;
        l.flexBox.items.add (item);
    }

    return l;
}

juce::FlexItem FlexboxComponent::getWrapperFlexItem (juce::Rectangle<float> fullArea)
{
    auto* child = getNumChildComponents() > 0 ? getChildComponent (0) : nullptr;
    auto sheet = getChildSheet (child);

    // A wrapper can be measured before its child's sheet was resolved, so it is fetched here and
    // kept.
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

        // Added only when createFlexLayout takes the margin off as well, so that the measured
        // width matches the area used later.
        if (applyMargin)
            extra += styleSheet->getPixelValue (area, { "margin-left", 0 }) +
                     styleSheet->getPixelValue (area, { "margin-right", 0 });

        s += extra;
    }

    return s;
}

// Measures in one of three ways: without wrapping the child heights are summed or compared, a
// wrapping row is laid out at the given width, and a wrapping column is laid out in a tall box.
// The last two set the bounds of the children.
float FlexboxComponent::getAutoHeightForWidth (float width)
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
                // Both ends start at 0, so children from -5 to 40 give 45.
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

                // Applied after the minimum, so the maximum wins when the two cross, as in
                // withinLimits.
                if (item.maxHeight > 0.0f)
                    h = juce::jmin (h, item.maxHeight);
            }
            else
            {
                h = (float) c->getProperties().getWithDefault ("defaultHeight", 0);
            }

            // A column adds the gap after each child but the last in display order: heights 20, 30
            // and 40 with a gap of 5 give 100. A row is as high as its tallest child.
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
        // Sets the bounds of the children, which the measurement then reads; the box itself keeps
        // its size.
        l.flexBox.performLayout (l.contentArea);
        content = measureChildren();
    }
    else
    {
        // A wrapping column needs a height to wrap in; the owner sets the real one later.
        setBounds (getX(), getY(), getWidth(), 1000);
        // Called explicitly because setBounds triggers no resize when the box already has this
        // size.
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

void FlexboxComponent::resized()
{
    // Without a sheet (no root) the layout is empty: the box moves no child.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    if (isInvisibleWrapper)
    {
        // The wrapper's child fills it completely; no flex layout takes place here.
        if (getNumChildComponents() > 0)
            getChildComponent (0)->setBounds (getLocalBounds());

        return;
    }

    auto l = createFlexLayout();

    // A child container whose size stays gets no resized call from the toolkit.
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> pending;

    // The sizes are noted before the layout, so that the comparison further down can tell which
    // containers the toolkit has not called.
    if (childLayoutPending)
        for (auto* c : getChildren())
            if (c->isVisible() && dynamic_cast<FlexboxContainer*> (c) != nullptr)
                pending.emplace_back (c, c->getLocalBounds());

    l.flexBox.performLayout (l.contentArea);

    // Goes through the collected list, because toFront reorders the child components. It also
    // draws these children above the flow, without giving them the focus.
    for (auto& [c, bounds] : l.absoluteChildren)
    {
        c->toFront (false);
        c->setBounds (bounds);
    }

    for (auto& [c, bounds] : pending)
        if (c->getLocalBounds() == bounds)
            c->resized();

    // Cleared only after the pass: a box with no size returns early above and keeps the mark until
    // it has one.
    childLayoutPending = false;
}

} // namespace vezu::simple_css
