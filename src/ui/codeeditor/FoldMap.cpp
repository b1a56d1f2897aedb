/*
 * Keeps a tree of row components in step with the document's fold ranges and paints it. Fold
 * callbacks lead to rebuild(), which discards the rows and constructs new ones recursively, while
 * selection and scroll callbacks only push flags down the existing tree. Heights are summed from
 * the leaves upwards and widths are handed from the map downwards, so a change in height has to
 * travel up through the ancestors before the map lays out its root rows. Rows hold weak references
 * to their ranges and cope with a range that has disappeared.
 */
#include "ui/codeeditor/FoldMap.h"

#include "ui/codeeditor/FullEditor.h"

namespace mcl
{

namespace
{
constexpr juce::uint32 foldMapFillArgb = 0xe3212121;

// Shared by measuring and painting, so that the computed widths match the text drawn.
juce::Font foldMapItemFont (bool bold)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, bold ? juce::Font::bold : juce::Font::plain);
}

// The name changes only on a match, so callers can try one keyword after another on the same
// string.
bool removeFoldMapPrefix (juce::String& name, const char* prefix)
{
    if (!name.startsWith (prefix))
        return false;

    name = name.substring ((int) strlen (prefix)).trim();
    return true;
}
} // namespace

juce::Colour FoldMap::getTypeColour (int type)
{
    switch (type)
    {
    case classType:
        return juce::Colour (0xff5b617b);
    case namespaceType:
        return juce::Colour (0xffa0916c);
    case enumType:
        return juce::Colour (0xff849667);
    case otherType:
        return juce::Colour (0xff8c6175);
    default:
        return juce::Colours::transparentBlack;
    }
}

int FoldMap::classify (juce::String& name)
{
    // Trimmed before every test: the untrimmed line of a nested "    class Foo" would miss the
    // keyword and be listed as "other", blanks and keyword included.
    name = name.trim();

    for (auto* s : { "for", "if", "else", "while", "switch", "/*", "```", "---" })
        if (name.startsWith (s))
            return notListed;

    // Drops the parameter list first: "template <typename T> class Foo" becomes "class Foo", which
    // the next test turns into "Foo" with classType.
    if (name.startsWith ("template"))
        name = name.fromFirstOccurrenceOf (">", false, false).trim();

    if (removeFoldMapPrefix (name, "class") || removeFoldMapPrefix (name, "struct"))
        return classType;

    if (removeFoldMapPrefix (name, "namespace"))
        return namespaceType;

    if (removeFoldMapPrefix (name, "enum"))
        return enumType;

    // One pass in this order, each match shortening the name for the next: "static inline int f()"
    // loses three words and is shown as "f()".
    for (auto* s : { "static", "inline", "function", "void", "int", "float", "double" })
        removeFoldMapPrefix (name, s);

    return otherType;
}

// Items ------------------------------------------------------------------------------------------

FoldMap::Item::Item (FoldableLineRange::WeakPtr r, FoldMap& owner) : range (r), map (owner)
{
    // If the range is already gone, the item keeps type notListed, and whoever is building the
    // tree drops it.
    auto* fr = r.get();

    if (fr == nullptr)
        return;

    name = map.document.getCodeDocument().getLine (fr->start.getLineNumber()).trimCharactersAtEnd ("\r\n");

    // The lookup starts at the map because this item has no parent component yet. Without a
    // FullEditor or language manager the raw line is used.
    if (auto* fe = map.findParentComponentOfClass<FullEditor>())
        if (auto* lm = fe->editor.getLanguageManager())
            lm->processFoldLabel (name);

    // classify() also shortens the name, so it has to run after the language manager's change and
    // before the width is measured.
    type = classify (name);

    // Measured in bold, the font of active and selected rows, so that a row does not outgrow its
    // width when it becomes active. The row's own width is capped at 600, but each level of
    // children can add 10 on top.
    const auto textWidth = (int) std::ceil (foldMapItemFont (true).getStringWidthFloat (name));
    preferredWidth = juce::jmin (600, textWidth + juce::roundToInt (5.0f * (float) getDepth()));

    auto height = itemHeight;

    for (auto* c : fr->children)
    {
        auto child = std::make_unique<Item> (FoldableLineRange::WeakPtr (c), map);

        // Skipping a child drops its whole subtree: a class inside an "if" block gets no row
        // either.
        if (child->type == notListed)
            continue;

        addAndMakeVisible (*child);
        height += child->getHeight();
        preferredWidth = juce::jmax (preferredWidth, child->preferredWidth + 10);
        children.add (child.release());
    }

    setWantsKeyboardFocus (true);
    // The width is a placeholder until the parent lays this row out. The height counts all
    // children: a row with two leaves is 72 high.
    setSize (1, height);
}

juce::Range<int> FoldMap::Item::getLines() const
{
    if (auto* r = range.get())
        return r->getLineRange();

    return {};
}

// A root range has depth 1 and its child 2. The count follows the ranges, not the components, so
// it already works in the constructor.
int FoldMap::Item::getDepth() const
{
    int depth = 0;

    for (auto* r = range.get(); r != nullptr; r = r->getParent().get())
        ++depth;

    return depth;
}

// Parents come before their children, the top-to-bottom order of the rows that keyPressed() steps
// through.
void FoldMap::Item::collectDepthFirst (juce::Array<Item*>& list)
{
    list.add (this);

    for (auto* c : children)
        c->collectDepthFirst (list);
}

void FoldMap::Item::setActive (int line, bool recursive)
{
    const auto lines = getLines();
    // Ancestors of the innermost range around the line become active too. A vanished range has the
    // lines [0, 0), which contain no line.
    active = lines.getStart() <= line && line < lines.getEnd();

    if (recursive)
        for (auto* c : children)
            c->setActive (line, true);

    repaint();
}

void FoldMap::Item::setDisplayedRange (juce::Range<int> r, bool recursive)
{
    const auto lines = getLines();
    const auto a = lines.getStart(), b = lines.getEnd();
    fullyVisible = r.getStart() <= a && b <= r.getEnd();
    visible = r.getStart() < b && a < r.getEnd() && !(r.getStart() >= a && b >= r.getEnd());

    if (recursive)
        for (auto* c : children)
            c->setDisplayedRange (r, true);

    repaint();
}

void FoldMap::Item::select (bool shouldBeSelected, bool moveFocus)
{
    selected = shouldBeSelected;

    if (selected && range.get() != nullptr)
    {
        const auto lines = getLines();
        map.document.setVisibleLines (lines);
        map.document.scrollToLine (lines.getStart() + 1, false);

        // The arrow keys pass false so that the map keeps the keyboard for the next press; a
        // double click hands it to the editor.
        if (moveFocus)
            if (auto* fe = map.findParentComponentOfClass<FullEditor>())
                fe->editor.activate();
    }

    repaint();
}

void FoldMap::Item::updateHeight()
{
    auto height = itemHeight;

    if (!collapsed)
        for (auto* c : children)
            height += c->getHeight();

    setSize (getWidth(), height);
}

void FoldMap::Item::mouseDown (const juce::MouseEvent&)
{
    collapsed = !collapsed;

    // Goes from this row outwards, because each height is the sum of child heights that must
    // already be up to date. The walk ends at the content component, the first parent that is not
    // an Item, and map.resized() then restacks the roots.
    for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
    {
        if (auto* item = dynamic_cast<Item*> (c))
            item->updateHeight();
        else
            break;
    }

    map.resized();
}

// Both presses of a double click have gone through mouseDown() by now, so the row is collapsed or
// open as it was before.
void FoldMap::Item::mouseDoubleClick (const juce::MouseEvent&)
{
    select (true, true);
}

void FoldMap::Item::resized()
{
    for (auto* c : children)
        c->setVisible (!collapsed);

    // Hidden children keep their old bounds; they are placed again when the row opens.
    if (collapsed)
        return;

    auto y = itemHeight;

    for (auto* c : children)
    {
        c->setBounds (0, y, getWidth(), c->getHeight());
        y += c->getHeight();
    }
}

TooltipWithArea::Data FoldMap::Item::getTooltip (juce::Point<float>)
{
    const auto textWidth = juce::Font (14.0f).getStringWidthFloat (name);
    // Only a name wider than the row gets a tooltip. A 200 wide name in a 150 wide row gives the
    // anchor (-50, 24), below the row and to the left of its edge.
    const auto difference = (float) getWidth() - textWidth;

    if (difference >= 0.0f)
        return {};

    TooltipWithArea::Data d;
    d.id = name;
    d.text = name;
    d.anchor = { difference, (float) itemHeight };
    return d;
}

void FoldMap::Item::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    // The component also covers its children, so painting is confined to the top itemHeight
    // pixels.
    const auto hh = (float) juce::jmin (getHeight(), itemHeight);
    const juce::Rectangle<float> row (0.0f, 0.0f, w, hh);

    g.setFont (foldMapItemFont (selected || active));

    if (visible)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 8));
        g.fillRect (row);

        // A second fill over the first makes fully visible rows stand out more than partly visible
        // ones.
        if (fullyVisible)
            g.fillRect (row);
    }

    if (isMouseOver())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 13));
        g.fillRect (row);
        g.drawRect (row, 1.0f);
    }

    const auto e = juce::jmin (w, hh);
    // The clamps keep sizes from going negative in very narrow rows, such as the initial width of
    // 1. A normal 24 high row gets a 14 by 14 triangle or a 10 by 10 dot.
    const auto f = juce::jmax (e - 10.0f, 0.0f), gh = juce::jmax (hh - 10.0f, 0.0f);
    const auto outline = juce::Colours::white.withAlpha ((juce::uint8) 0x80);
    g.setColour (getTypeColour (type));

    if (!children.isEmpty())
    {
        juce::Path p;
        // Points down when open; the quarter turn makes it point right when collapsed. Turning
        // about the origin is fine, as the path is fitted to its area afterwards.
        p.addTriangle ({ 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f });

        if (collapsed)
            p.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi));

        vezu::PathFactory::scalePathToArea (p, { 5.0f, 5.0f, f, gh });
        g.fillPath (p);

        if (active)
        {
            g.setColour (outline);
            g.strokePath (p, juce::PathStrokeType (1.0f));
        }
    }
    else
    {
        const juce::Rectangle<float> dot (7.0f, 7.0f, juce::jmax (f - 4.0f, 0.0f), juce::jmax (gh - 4.0f, 0.0f));
        g.fillEllipse (dot);

        if (active)
        {
            g.setColour (outline);
            g.drawEllipse (dot, 1.0f);
        }
    }

    // Limiting the indent to the space left keeps the text width from going below zero. A root
    // name in a 24 high row starts at x = 29.
    const auto indent = juce::jmin (w - e, 5.0f * (float) getDepth());
    g.setColour (juce::Colours::white.withAlpha (active ? 1.0f : 0.6f));
    g.drawText (name, juce::Rectangle<float> (e + indent, 0.0f, w - e - indent, hh), juce::Justification::centredLeft,
                true);
}

// The map -------------------------------------------------------------------------------------------

FoldMap::FoldMap (TextDocument& doc) : document (doc)
{
    // The viewport must not delete content, which is a member. No rows exist until the first
    // rebuild().
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (10);
    addAndMakeVisible (viewport);
    setWantsKeyboardFocus (true);

    displayedRange = document.getVisibleLines();
    document.addFoldListener (this);
    document.addSelectionListener (this);
}

FoldMap::~FoldMap()
{
    document.removeFoldListener (this);
    document.removeSelectionListener (this);
}

void FoldMap::rebuild()
{
    // Deletes the whole tree, so Item pointers obtained earlier are dangling from here on. The new
    // rows start out expanded.
    items.clear();

    for (auto* r : document.getFoldState().rootRanges)
    {
        auto item = std::make_unique<Item> (FoldableLineRange::WeakPtr (r), *this);

        if (item->type == notListed)
            continue;

        content.addAndMakeVisible (*item);
        items.add (item.release());
    }

    auto height = 0;

    for (auto* i : items)
        height += i->getHeight();

    content.setSize (juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness()), height);
    updateItemBounds();

    // New rows have no caret or visibility flags, so the current state is applied to them again.
    selectionChanged();
    visibleLinesChanged (displayedRange);
}

void FoldMap::updateItemBounds()
{
    auto y = 0;

    for (auto* i : items)
    {
        // Setting the width triggers the row's resized(), which passes it on to its children.
        i->setBounds (0, y, content.getWidth(), i->getHeight());
        y += i->getHeight();
    }

    content.setSize (content.getWidth(), y);
    repaint();
}

int FoldMap::getBestWidth() const
{
    auto best = 0;

    // With a widest row of 120 the result is 165; an empty map asks for 10.
    for (auto* i : items)
        best = juce::jmax (best, i->preferredWidth + 35);

    return best + 10;
}

juce::Array<FoldMap::Item*> FoldMap::getAllItems() const
{
    juce::Array<Item*> list;

    for (auto* i : items)
        i->collectDepthFirst (list);

    return list;
}

void FoldMap::selectionChanged()
{
    // With several carets the rows keep the highlight of the last single selection.
    if (document.getNumSelections() != 1)
        return;

    const auto line = document.getSelection (0).head.x;

    for (auto* i : items)
        i->setActive (line, true);
}

void FoldMap::visibleLinesChanged (juce::Range<int> lines)
{
    // Remembered for rebuild(), which may run without a new scroll callback.
    displayedRange = lines;

    for (auto* i : items)
        i->setDisplayedRange (lines, true);

    repaint();
}

bool FoldMap::keyPressed (const juce::KeyPress& key)
{
    const auto down = key == juce::KeyPress (juce::KeyPress::downKey);
    const auto up = key == juce::KeyPress (juce::KeyPress::upKey);

    if (!down && !up)
        return false;

    const auto all = getAllItems();

    // The search runs from the end because ancestors are active too, and the last active row is
    // the innermost. With rows Foo, a, b and the caret in a, Down selects b and Up selects Foo.
    // Excluding an active last row here keeps i + 1 in range, as i > 0 does for i - 1 below.
    if (down && !all.isEmpty() && !all.getLast()->active)
    {
        for (int i = all.size() - 1; i >= 0; --i)
        {
            if (all[i]->active)
            {
                all[i + 1]->select (true, false);
                return true;
            }
        }
    }

    if (up)
    {
        for (int i = all.size() - 1; i > 0; --i)
        {
            if (all[i]->active)
            {
                all[i - 1]->select (true, false);
                return true;
            }
        }
    }

    repaint();
    return false;
}

void FoldMap::resized()
{
    // Leaves a margin of 10 on the left, or less if the map itself is narrower.
    const auto m = juce::jmin (getWidth(), 10);
    viewport.setBounds (m, 0, getWidth() - m, getHeight());
    // The items are as wide as the viewport shows them: wider, their names were cut at the edge
    // instead of ending in an ellipsis.
    content.setSize (juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness()), content.getHeight());
    updateItemBounds();
}

void FoldMap::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (foldMapFillArgb));
}

} // namespace mcl
