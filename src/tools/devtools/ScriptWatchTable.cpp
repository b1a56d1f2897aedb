/*
 * Shows the values of a script engine as a filterable table with a search bar, and lets the user
 * expand, pin, log, inspect and select entries. Rebuild notices, the refresh button and the timer
 * lead to rebuildRows(), while the timer also calls updateValues() between rebuilds; painting and
 * mouse code read the resulting rows by index and treat a null row as absent. Toggles go into
 * viewSettings, and applyFilter() then brings the visible rows in line with them. Rows change on
 * the message thread, so notices from other threads are posted there first. Callbacks that can run
 * later, from menus, file dialogs or posted messages, hold a weak reference and do nothing once
 * the table is gone.
 */
#include "tools/devtools/ScriptWatchTable.h"
#include "runtime/text/JSONReader.h"
#include "tools/devtools/BufferViewer.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/fonts/EmbeddedTypefaces.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/scripting/ScriptComponentEditBroadcaster.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "ui/floatingtiles/JSONEditor.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"
#include "runtime/gui/PathFactory.h"

namespace vezu
{

namespace
{

// paintCell() draws with this font and mouseMove() measures with it, both at 0.7 of the row
// height. The two have to stay alike, or the tooltip decision no longer matches the text on
// screen.
juce::Font watchCodeFont (float height)
{
    return juce::Font ("Consolas", height, juce::Font::plain);
}

// Takes the path by value, so turning it leaves the caller's path alone. An empty path, which
// createPath() returns for a name it has no shape for, draws nothing.
void watchFillIcon (juce::Graphics& g, juce::Path p, juce::Rectangle<float> area, float angle = 0.0f)
{
    if (p.isEmpty())
        return;

    // The turn comes before the scaling, so it is the turned outline that is fitted to the area.
    // Rotating afterwards about the origin would swing the icon out of its cell.
    if (angle != 0.0f)
        p.applyTransform (juce::AffineTransform::rotation (angle));

    if (PathFactory::scalePathToArea (p, area))
        g.fillPath (p);
}

// Periods in milliseconds that also serve as menu ids. They must be multiples of 10 and at least
// 50, because handleSettingsMenuResult() tells list periods from value periods by the last digit
// and ignores unknown ids below 50.
constexpr int watchListPeriods[] = { 50, 100, 500, 1000, 2000, 10000 };
constexpr int watchValuePeriods[] = { 50, 100, 500, 1000, 2000 };

juce::String watchPeriodText (int ms)
{
    return ms == 10000 ? juce::String ("10 seconds") : juce::String (ms) + " ms";
}

} // namespace

using Info = ScriptWatchTable::Info;

// Icons ---------------------------------------------------------------------------------------

juce::Path ScriptWatchTable::Icons::createPath (const juce::String& name) const
{
    // Shapes are drawn in whatever small coordinates suit them, such as 1 by 5 for the menu dots,
    // since watchFillIcon() scales the result to its target. A key without a branch leaves the
    // path empty.
    const auto key = getIconKey (name);
    registerId (key);
    juce::Path p;

    if (key == "expand")
    {
        auto arrow = PathFactory::polyline ({ { 0.0f, 0.0f }, { 1.0f, 0.5f }, { 0.0f, 1.0f } });
        juce::PathStrokeType (0.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (p, arrow);
    }
    else if (key == "menu")
    {
        for (float y : { 0.0f, 2.0f, 4.0f })
            p.addRectangle (0.0f, y, 1.0f, 1.0f);
    }
    else if (key == "search")
    {
        // A lens with its handle pointing up-left; the table draws it turned by half a turn.
        p.addEllipse (0.35f, 0.35f, 0.65f, 0.65f);
        juce::Path inner;
        inner.addEllipse (0.47f, 0.47f, 0.41f, 0.41f);
        // Even-odd filling turns the inner ellipse into a hole, which leaves a ring 0.12 thick
        // (0.47 - 0.35). With non-zero winding the lens would be a solid disc.
        p.setUsingNonZeroWinding (false);
        p.addPath (inner);
        juce::Path handle;
        handle.startNewSubPath (0.05f, 0.05f);
        handle.lineTo (0.42f, 0.42f);
        auto stroked = PathFactory::stroked (handle, 0.13f, true);
        p.addPath (stroked);
    }
    else if (key == "pinned")
    {
        // A pin: round head, a short neck and the needle.
        p.addEllipse (0.2f, 0.0f, 0.6f, 0.45f);
        p.addRectangle (0.35f, 0.4f, 0.3f, 0.2f);
        p.addTriangle (0.1f, 0.6f, 0.9f, 0.6f, 0.5f, 0.72f);
        p.addRectangle (0.46f, 0.7f, 0.08f, 0.3f);
    }
    else if (key == "refresh")
    {
        // Three quarters of a ring with an arrow head at its open end.
        juce::Path arc;
        // Angles run clockwise from the top, so the arc ends at 2 pi, back at the top, where y is
        // 0.5 - 0.38 = 0.12. The arrow head's base runs from -0.05 to 0.29, and its middle is that
        // same 0.12.
        arc.addCentredArc (0.5f, 0.5f, 0.38f, 0.38f, 0.0f, 0.5f, juce::MathConstants<float>::twoPi, true);
        juce::PathStrokeType (0.14f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (p, arc);
        // Has to follow the stroking, because createStrokedPath() clears its destination before
        // writing to it.
        p.addTriangle (0.5f, -0.05f, 0.5f, 0.29f, 0.78f, 0.12f);
    }

    return p;
}

// Tooltip -------------------------------------------------------------------------------------

ScriptWatchTable::TooltipInfo::TooltipInfo (ScriptWatchTable& t, const juce::String& s, int c, int r,
                                            juce::Rectangle<int> a)
    : table (&t), text (s), column (c), row (r), area (a)
{
    // The text stays hidden until the pointer has rested on the cell for 800 ms. Moving to another
    // cell destroys this object and its timer with it, so a quick sweep across the table shows
    // nothing.
    startTimer (800);
}

// Fires once: it reveals the text, asks for a repaint so that paintOverChildren() draws it, and
// stops itself.
void ScriptWatchTable::TooltipInfo::timerCallback()
{
    visible = true;
    table->repaint();
    stopTimer();
}

// Construction --------------------------------------------------------------------------------

ScriptWatchTable::ScriptWatchTable (ApiProviderBase::Holder* h) : ApiComponentBase (h), viewSettings (*this)
{
    juce::Array<ViewSettings::DataTypeRecord> types;

    // Type numbers without a text are skipped, so the position of a record in this array need not
    // equal its type number. The number is stored in the record for that reason.
    for (int i = 0; i <= 8; ++i)
        if (auto n = DebugInformation::getTextForTypeNumber (i); n.isNotEmpty())
            types.add ({ i, n, true });

    // Assigned directly and not through setDataTypes(), which would also run applyFilter() while
    // the list box does not exist yet.
    viewSettings.dataTypes = types;

    searchBox = std::make_unique<juce::TextEditor>();
    searchBox->addListener (this);
    searchBox->setTextToShowWhenEmpty ("Watch Script Variable", juce::Colours::white.withAlpha (0.4f));
    searchBox->setFont (EmbeddedTypefaces::getUIFont (false, 14.0f));
    searchBox->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchBox->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchBox->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    searchBox->setColour (juce::TextEditor::textColourId, juce::Colours::white.withAlpha (0.8f));
    searchBox->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    searchBox->setSelectAllWhenFocused (true);
    addAndMakeVisible (*searchBox);

    listBox = std::make_unique<juce::TableListBox> ("Watch", this);
    listBox->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox->setRowHeight (26);
    listBox->setMultipleSelectionEnabled (true);
    // The header keeps a pointer to this look and feel, which is a member of the table, so the
    // destructor detaches it before the members go.
    listBox->getHeader().setLookAndFeel (&headerLookAndFeel);
    listBox->getViewport()->setScrollBarThickness (10);

    auto& header = listBox->getHeader();
    const auto fixed = juce::TableHeaderComponent::visible;
    // The width of 30 is tied to mouseDown(), which takes list positions with x up to 29 as clicks
    // on this column. Equal minimum and maximum widths keep the user from changing it.
    header.addColumn ({}, Expand, 30, 30, 30, fixed);
    header.addColumn ("Type", Type, 40, 40, 40, fixed);
    header.addColumn ("Data Type", DataType, 100, 60, 200, juce::TableHeaderComponent::defaultFlags);
    // A maximum of -1 means no upper limit, so this column and the value column can take up the
    // space that stretching hands out.
    header.addColumn ("Name", Name, 160, 60, -1, juce::TableHeaderComponent::defaultFlags);
    header.addColumn ("Value", Value, 180, 60, -1, juce::TableHeaderComponent::defaultFlags);
    header.setStretchToFitActive (true);
    addAndMakeVisible (*listBox);
    // Passing true also delivers events from components nested in the list. Their positions are
    // relative to the component that was hit, so the mouse handlers convert them first.
    listBox->addMouseListener (this, true);

    refreshButton = std::make_unique<VezuShapeButton> ("refresh", this, iconFactory);
    refreshButton->setTooltip ("Rebuild all list items");
    menuButton = std::make_unique<VezuShapeButton> ("menu", this, iconFactory);
    expandAllButton = std::make_unique<VezuShapeButton> ("expand", this, iconFactory);
    expandAllButton->setTooltip ("Expand all values");
    onlyPinnedButton = std::make_unique<VezuShapeButton> ("pinned", this, iconFactory);
    onlyPinnedButton->setTooltip ("Show only pinned values");
    onlyPinnedButton->enableToggleMode();

    for (auto* b : { refreshButton.get(), menuButton.get(), expandAllButton.get(), onlyPinnedButton.get() })
        addAndMakeVisible (b);

    // The weak-reference master exists before another thread asks for it.
    const juce::WeakReference<ScriptWatchTable> makeMaster (this);

    // Calls resized() at once, and that method uses the list box, the search box and the four
    // buttons without null checks. They must therefore exist before this line.
    setSize (500, 400);
    startRefreshTimer();
    rebuildRows();
}

// Runs in a deliberate order: the timer stops first so that no tick meets half-destroyed state,
// and the header lets go of its look and feel while both still exist. Clearing the weak-reference
// master turns the references held by pending callbacks null.
ScriptWatchTable::~ScriptWatchTable()
{
    stopTimer();
    rows.clear();
    allRoots.clear();
    listBox->getHeader().setLookAndFeel (nullptr);
    listBox = nullptr;
    masterReference.clear();
    refreshButton = nullptr;
    menuButton = nullptr;
    expandAllButton = nullptr;
    onlyPinnedButton = nullptr;
    searchBox = nullptr;
    tooltip = nullptr;
}

// Must be called after a change of valueRefreshInterval for it to take effect. Resetting the
// counter starts the list period afresh, so a rebuild is a full listRefreshTicks away.
void ScriptWatchTable::startRefreshTimer()
{
    startTimer (valueRefreshInterval);
    tickCounter = 0;
}

void ScriptWatchTable::setDataTypes (const juce::Array<ViewSettings::DataTypeRecord>& types)
{
    viewSettings.dataTypes = types;
    applyFilter();
}

// The first matching reason wins. With the pinned filter on and no data at all, the text speaks of
// pinned values, because the filter is tested first.
juce::String ScriptWatchTable::getEmptyText() const
{
    if (viewSettings.onlyPinned)
        return "No pinned values";

    if (allRoots.isEmpty())
        return "No data values";

    if (searchBox->getText().isNotEmpty())
        return "No matching search results";

    return "No data";
}

// Notifications and the timer -----------------------------------------------------------------

void ScriptWatchTable::timerCallback()
{
    // Catches up on a rebuild that was left pending, before the values are refreshed, so
    // updateValues() works on the new rows.
    if (rebuildPending)
        rebuildRows();

    // Values are refreshed only while the table is on screen. The rebuilds above and below do not
    // depend on that, so a hidden table still keeps its list current.
    if (listBox != nullptr && isShowing())
        updateValues();

    // The list period is counted in value ticks: at 100 ms per tick and 5 ticks, the rows are
    // rebuilt every 500 ms. Zero ticks switches the periodic rebuild off.
    if (listRefreshTicks != 0 && ++tickCounter >= listRefreshTicks)
    {
        tickCounter = 0;
        rebuildRows();
    }
}

// Returns false on the message thread, where the caller should go on with its work. On another
// thread it posts a call to the same method and returns true, so the caller must leave at once;
// the posted call then arrives on the message thread and gets false here.
bool ScriptWatchTable::deferToMessageThread (void (ScriptWatchTable::*f)())
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        return false;

    // The holder compiles on another thread: the rows change on the message thread only.
    juce::WeakReference<ScriptWatchTable> weakThis (this);
    juce::MessageManager::callAsync (
        [weakThis, f]
        {
            if (auto* t = weakThis.get())
                (t->*f)();
        });
    return true;
}

void ScriptWatchTable::providerWasRebuilt()
{
    if (!deferToMessageThread (&ScriptWatchTable::providerWasRebuilt))
        rebuildRows();
}

// Drops the rows right away, so nothing keeps hold of entries of the cleared provider.
void ScriptWatchTable::providerWasCleared()
{
    if (deferToMessageThread (&ScriptWatchTable::providerWasCleared))
        return;

    allRoots.clear();
    rows.clear();

    // The list box learns of the empty list in a later message. Until then it may still ask for
    // old row numbers, which is why the paint methods test the row pointer.
    juce::WeakReference<ScriptWatchTable> weakThis (this);
    juce::MessageManager::callAsync (
        [weakThis]
        {
            if (auto* t = weakThis.get())
            {
                t->listBox->updateContent();
                t->repaint();
            }
        });
}

// Layout and painting -------------------------------------------------------------------------

void ScriptWatchTable::resized()
{
    auto& header = listBox->getHeader();

    if (header.isStretchToFitActive())
        header.resizeAllColumnsToFit (getWidth());

    listBox->setBounds (0, 24, getWidth(), juce::jmax (0, getHeight() - 24));

    // The bar gives way when the table is tiny: its height is capped by the component and the
    // widths below are clamped at zero, so no child gets a negative size.
    const int barHeight = juce::jmin (getHeight(), 23);
    int left = juce::jmin (24, getWidth());
    int right = getWidth();

    // Fills the bar from the right edge inwards, menu button first. At width 500 each button takes
    // a 24-pixel slot, right ends at 404, and the search box gets 404 - 24 = 380 pixels. At width
    // 60 the second slot shrinks to 12 and the last two to 0.
    for (auto* b : { menuButton.get(), expandAllButton.get(), onlyPinnedButton.get(), refreshButton.get() })
    {
        const int slot = juce::jmin (24, right - left);
        right -= slot;
        b->setBounds (right + 3, 3, juce::jmax (0, slot - 6), juce::jmax (0, barHeight - 6));
    }

    searchBox->setBounds (24, 0, juce::jmax (0, right - left), barHeight);
}

void ScriptWatchTable::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff353535));
    g.fillRect (0, 0, getWidth(), 25);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x80), 0.0f, 25.0f,
                                             juce::Colours::transparentBlack, 0.0f, 30.0f, false));
    g.fillRect (0, 25, getWidth(), 25);
    g.setColour (backgroundColour);
    g.fillRect (0, 25, getWidth(), getHeight());

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    watchFillIcon (g, iconFactory.createPath ("search"), { 4.0f, 4.0f, 16.0f, 16.0f }, juce::MathConstants<float>::pi);

    // Drawn by the table itself, beneath the list box. It shows through because the list's
    // background colour is transparent.
    if (rows.isEmpty())
    {
        g.setFont (EmbeddedTypefaces::getUIFont (false, 13.0f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
        auto area = listBox->getBounds();
        g.drawText (getEmptyText(), area.withSizeKeepingCentre (area.getWidth(), juce::jmin (80, area.getHeight())),
                    juce::Justification::centred, true);
    }
}

void ScriptWatchTable::paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool selected)
{
    // The tints are nearly transparent and painted on top of each other, so a pinned, odd and
    // selected row shows a blend of the three.
    if (auto* r = rows[rowNumber].get(); r != nullptr && viewSettings.isInList (*r, ViewSettings::PinnedRows))
        g.fillAll (juce::Colour (0x0d90ffb1));

    if (rowNumber % 2 == 1)
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 3));

    if (selected)
    {
        g.fillAll (juce::Colour (0x1a90ffb1));
        g.setColour (juce::Colour (0xff90ffb1));
        g.drawRect (0, 0, width - 1, height - 1, 1);
    }
}

void ScriptWatchTable::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x1a));
    g.fillRect (0, 0, width, 1);

    auto* provider = getProvider();
    auto* r = rows[rowNumber].get();

    // The separator line above is drawn even when there is no row. From here on both the provider
    // and the row are needed.
    if (provider == nullptr || r == nullptr)
        return;

    const auto w = (float) width, h = (float) height;

    if (columnId == Expand)
    {
        // The symbol depends first on whether the row has children: a parent shows R when it is
        // the root and otherwise an arrow. A pinned parent therefore shows no pin here and is
        // marked by its background tint alone.
        if (!r->children.isEmpty())
        {
            if (viewSettings.isRoot (*r))
            {
                g.setFont (EmbeddedTypefaces::getUIFont (true, 14.0f));
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
                g.drawText ("R", 0, 0, width, height, juce::Justification::centred);
            }
            else
            {
                // Expand-all overrides the row's own flag for display without changing it, so the
                // individual state returns when expand-all is switched off.
                const bool open = r->expanded || viewSettings.expandAll;
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (open ? 0xcc : 0x66)));
                watchFillIcon (g, iconFactory.createPath ("expand"),
                               { 7.0f, 7.0f, juce::jmax (0.0f, w - 14.0f), juce::jmax (0.0f, h - 14.0f) },
                               open ? juce::MathConstants<float>::halfPi : 0.0f);
            }
        }
        else if (viewSettings.isInList (*r, ViewSettings::PinnedRows))
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
            watchFillIcon (g, iconFactory.createPath ("pinned"),
                           { 3.0f, 3.0f, juce::jmax (0.0f, w - 6.0f), juce::jmax (0.0f, h - 6.0f) });
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
            g.fillEllipse (juce::Rectangle<float> (3.0f, 3.0f).withCentre ({ w * 0.5f, h * 0.5f }));
        }

        return;
    }

    if (columnId == Type)
    {
        auto colour = juce::Colours::white;
        char letter = 'U';
        provider->getTypeBadge (r->type, colour, letter);

        const auto badge = juce::Rectangle<float> (18.0f, 18.0f).withCentre ({ w * 0.5f, h * 0.5f });
        g.setColour (colour.withSaturation (colour.getSaturation() * 0.5f));
        g.fillRoundedRectangle (badge, 5.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
        g.drawRoundedRectangle (badge, 5.0f, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (EmbeddedTypefaces::getUIFont (true, 14.0f));
        // The detour through an unsigned byte matters where char is signed: a code of 228 is
        // stored as -28 and would otherwise widen to a huge character number.
        g.drawText (juce::String::charToString ((juce::juce_wchar) (juce::uint8) letter), badge,
                    juce::Justification::centred);
        return;
    }

    g.setFont (watchCodeFont (h * 0.7f));
    // changedRows is indexed by visible row number, so its bits are meaningful only for the
    // current order of rows.
    const bool changed = columnId == Value && changedRows[rowNumber];
    g.setColour (changed ? juce::Colour (0xffffffdd) : juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.drawText (getCellText (columnId, *r, false), 5, 0, width - 10, height, juce::Justification::centredLeft, true);
}

// Runs after the children have painted, so the tooltip lies on top of the list box. It darkens the
// cell it belongs to and then draws the box beside it.
void ScriptWatchTable::paintOverChildren (juce::Graphics& g)
{
    if (tooltip == nullptr || !tooltip->visible)
        return;

    const auto area = tooltip->area;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
    g.fillRect (area);

    // The 6 added here matches the extra height in getTooltipBox(). A cell 26 high gives a box of
    // 32 and a font of 22.4.
    const auto font = EmbeddedTypefaces::getUIFont (true, (float) (area.getHeight() + 6) * 0.7f);
    const auto box = getTooltipBox (area, font.getStringWidth (tooltip->text), getWidth(), getHeight()).toFloat();
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);
    g.setFont (font);
    g.drawText (tooltip->text, box, juce::Justification::centred, true);
}

juce::Rectangle<int> ScriptWatchTable::getTooltipBox (juce::Rectangle<int> cell, int textWidth, int tableWidth,
                                                      int tableHeight)
{
    const int h = cell.getHeight() + 6;
    // Cells in the lower half get the box above them, the others below, with a gap of 3. In a
    // table 400 high, a cell at y 300 with height 26 gives 300 - 32 - 3 = 265, while one at y 50
    // gives 76 + 3 = 79.
    const int y = cell.getY() > tableHeight / 2 ? cell.getY() - h - 3 : cell.getBottom() + 3;
    const int w = textWidth + 10;

    int x = cell.expanded (3, 0).getCentreX() - w / 2;

    // The right edge is corrected first and the left edge last, so the start of the text wins when
    // both cannot fit. For a box 710 wide in a table of 500, x becomes -212 and then 2, and the
    // end runs past the right side.
    if (x + w > tableWidth)
        x = tableWidth - 2 - w;

    if (x < 0)
        x = 2;

    return { x, y, w, h };
}

// Serves the list box's own tooltips and is the counterpart of mouseMove(): the flag
// useNativeTooltips lets one of the two work and silences the other.
juce::String ScriptWatchTable::getCellTooltip (int rowNumber, int columnId)
{
    if (!useNativeTooltips)
        return {};

    if (auto* r = rows[rowNumber].get())
        return getCellText (columnId, *r, true);

    return {};
}

// Mouse and keys ------------------------------------------------------------------------------

std::pair<int, int> ScriptWatchTable::findCell (juce::Point<int> listPosition) const
{
    const int row = listBox->getRowContainingPosition (listPosition.x, listPosition.y);

    for (int c = 0; c <= Value; ++c)
        if (listBox->getCellPosition (c, row, true).contains (listPosition))
            return { row, c };

    return { row, -1 };
}

void ScriptWatchTable::mouseMove (const juce::MouseEvent& e)
{
    if (useNativeTooltips)
        return;

    const auto [row, column] = findCell (e.getEventRelativeTo (listBox.get()).getPosition());

    if (column < 0)
        return;

    if (tooltip != nullptr)
    {
        // Movement within the same cell must leave the object alone, because recreating it would
        // restart the 800 ms wait each time.
        if (tooltip->row == row && tooltip->column == column)
            return;

        tooltip = nullptr;
        repaint();
    }

    auto* r = rows[row].get();

    if (r == nullptr)
        return;

    const auto text = getCellText (column, *r, true);
    const auto cell = listBox->getCellPosition (column, row, true);
    const auto textWidth =
        (int) std::ceil (watchCodeFont ((float) listBox->getRowHeight() * 0.7f).getStringWidthFloat (text));

    // Text that fits gets no tooltip. The margin of 30 is larger than the 10 pixels paintCell()
    // leaves free, so in a cell 100 wide the tooltip is offered from just over 70 pixels of text,
    // a little before it is cut off at 90.
    if (textWidth > cell.getWidth() - 30)
        tooltip = std::make_unique<TooltipInfo> (*this, text, column, row, getLocalArea (listBox.get(), cell));

    repaint();
}

void ScriptWatchTable::mouseExit (const juce::MouseEvent& e)
{
    // Leaving one nested component for another also arrives here, so the tooltip is dropped only
    // when the pointer is really outside the table.
    if (!getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
    {
        tooltip = nullptr;
        repaint();
    }
}

void ScriptWatchTable::mouseDown (const juce::MouseEvent& e)
{
    // The listener also hears clicks on the header, which must not count as clicks on a row.
    if (e.eventComponent == &listBox->getHeader() || listBox->getHeader().isParentOf (e.eventComponent))
        return;

    const auto listPosition = e.getEventRelativeTo (listBox.get()).getPosition();
    const auto [row, column] = findCell (listPosition);
    juce::ignoreUnused (column);
    auto* r = rows[row].get();

    if (listPosition.x <= 29)
    {
        if (r != nullptr)
        {
            // The row's flag and the list in viewSettings hold the same fact and are flipped
            // together. Both are done before applyFilter(), so the filter sees them agree.
            r->expanded = !r->expanded;
            viewSettings.toggleInList (*r, ViewSettings::ExpandedRows);
            applyFilter();
        }

        repaint();
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        juce::Component* popup = nullptr;

        // The popup is built before the menu opens, because the menu item for it is enabled only
        // if there is something to show.
        if (r != nullptr && r->source != nullptr)
            popup = createPopupForEntry (*r->source, e);

        auto m = createRowMenu (popup != nullptr);
        m.setLookAndFeel (&headerLookAndFeel);

        const int mouseY = e.getEventRelativeTo (this).y;
        juce::WeakReference<ScriptWatchTable> weakThis (this);
        // Deleted with the menu's callback unless the popup callback takes it.
        auto ownedPopup = std::make_shared<std::unique_ptr<juce::Component>> (popup);

        // The callback shares the popup through a shared pointer because a std::function must be
        // copyable, which a lambda holding a unique_ptr is not. Ownership is released only when
        // handleRowMenuResult() reports that the popup was handed on.
        m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                         [weakThis, ownedPopup, mouseY] (int result)
                         {
                             if (auto* t = weakThis.get())
                                 if (t->handleRowMenuResult (result, ownedPopup->get(), mouseY))
                                     ownedPopup->release();
                         });
        return;
    }

    if (r == nullptr)
        listBox->deselectAllRows();
}

void ScriptWatchTable::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* r = getSelectedInfos().getFirst(); r != nullptr && r->source != nullptr)
    {
        // The entry's own action first (a script file reveals its file), then the selection
        // of an interface component for editing.
        DebugInformationBase::Ptr entry (r->source);
        // The entry is held by a counted reference, so it outlives both calls even if the first
        // one causes the rows to be replaced.
        entry->doubleClicked (e, this);
        doubleClickEntry (*entry);
    }
}

void ScriptWatchTable::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!e.mods.isCtrlDown())
        return;

    const int step = wheel.deltaY > 0.0f ? 1 : -1;
    // One pixel per wheel event, kept between 24 and 60. The cell font follows by itself, as
    // paintCell() derives it from the cell height.
    listBox->setRowHeight (juce::jlimit (24, 60, listBox->getRowHeight() + step));
}

bool ScriptWatchTable::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !key.getModifiers().isAnyModifierKeyDown())
        listBox->deselectAllRows();

    // Reports the key as unused even after Escape has cleared the selection, so parent components
    // still get to see it.
    return false;
}

// Menus ---------------------------------------------------------------------------------------

namespace
{
// What the JSON viewer shows of a value: buffers as their text, other script objects as their
// name and value, objects and arrays member by member.
juce::var displayCopy (const juce::var& v)
{
    if (auto* buffer = VariantBuffer::fromVar (v))
        return buffer->getDebugDescription();

    if (auto* o = v.getDynamicObject())
    {
        // The var built from this pointer takes a counted reference, so the copy is freed together
        // with the last var that holds it.
        auto* copy = new juce::DynamicObject();

        for (const auto& p : o->getProperties())
            copy->setProperty (p.name, displayCopy (p.value));

        return juce::var (copy);
    }

    if (auto* a = v.getArray())
    {
        juce::Array<juce::var> copy;

        for (const auto& element : *a)
            copy.add (displayCopy (element));

        return copy;
    }

    // For a plain number or string getObject() is null, the cast stays null and the value is
    // returned unchanged below.
    if (auto* d = dynamic_cast<DebugableObjectBase*> (v.getObject()))
        return d->getDebugName() + ": " + d->getDebugValue();

    return v;
}
} // namespace

// Tries the entry's own popup, then a plot, then a JSON view, and returns null when none applies.
// The caller owns the returned component.
juce::Component* ScriptWatchTable::createPopupForEntry (DebugInformationBase& entry, const juce::MouseEvent& e)
{
    if (auto* popup = entry.createPopupComponent (e, this))
        return popup;

    const auto value = entry.getVariantCopy();

    if (BufferViewer::containsPlottableData (value, false))
        return new BufferViewer (&entry, getHolder());

    if (value.isObject() || value.isArray())
    {
        auto* viewer = new JSONEditor (displayCopy (value));
        viewer->setName ((value.isArray() ? "Show Array: " : "Show Object: ") + entry.getTextForName());
        viewer->setSize (500, 500);
        return viewer;
    }

    return nullptr;
}

void ScriptWatchTable::doubleClickEntry (DebugInformationBase& entry)
{
    // A table inside a module's panel shows that module: a double click edits nothing there.
    if (findParentComponentOfClass<PanelWithProcessorConnection>() != nullptr)
        return;

    // This local holds a counted reference to the object, which keeps the component pointer below
    // valid until the method returns.
    const auto value = entry.getVariantCopy();
    auto* component = dynamic_cast<ScriptingApi::Content::ScriptComponent*> (value.getObject());
    auto* owner = component != nullptr ? component->getContent().getScriptProcessor() : nullptr;
    auto* jp = dynamic_cast<JavascriptProcessor*> (owner);
    auto* mc = jp != nullptr ? jp->getScriptMainController() : nullptr;

    // One test covers the whole chain above: a value that is no component, a different kind of
    // processor or a missing controller each end as a null mc.
    if (mc == nullptr)
        return;

    if (auto* edits = hostOf (mc)->getScriptCompileBroadcaster().getScriptComponentEditBroadcaster())
    {
        // Cleared before the type test, so double-clicking a component that cannot be edited
        // leaves an empty selection and not the previous one.
        edits->clearSelection();

        if (auto* editable = dynamic_cast<EditableScriptComponent*> (component))
            edits->setSelection (editable);
    }
}

// Ticks and enabled states follow the first selected row, although pinning and logging act on the
// whole selection. The item ids are matched by number in handleRowMenuResult() and must change
// together with it.
juce::PopupMenu ScriptWatchTable::createRowMenu (bool popupMade) const
{
    const auto selected = getSelectedInfos();
    auto* first = selected.getFirst();

    juce::PopupMenu m;
    m.addItem (10000, "View in popup", popupMade);
    m.addItem (10001, "Set as root", first != nullptr, first != nullptr && viewSettings.isRoot (*first));
    m.addSeparator();
    m.addItem (1010, "Pin value", first != nullptr,
               first != nullptr && viewSettings.isInList (*first, ViewSettings::PinnedRows));
    m.addItem (1011, "Clear all pinned values", viewSettings.isListNotEmpty (ViewSettings::PinnedRows));
    m.addSeparator();
    m.addItem (1000, "Log value changes", first != nullptr,
               first != nullptr && viewSettings.isInList (*first, ViewSettings::LoggedRows));
    m.addItem (1001, "Clear all value changes", viewSettings.isListNotEmpty (ViewSettings::LoggedRows));
    return m;
}

// Returns true only when the popup has been passed to popupCallback, which then owns it. With any
// other result the caller deletes the popup. The selection is read again here because the rows may
// have changed while the menu was open.
bool ScriptWatchTable::handleRowMenuResult (int result, juce::Component* popup, int mouseY)
{
    const auto selected = getSelectedInfos();
    auto* first = selected.getFirst();

    auto toggleSelected = [&] (int listIndex)
    {
        // The selected rows were copied before this, so deselecting does not empty the loop below.
        // Each row is toggled on its own: with A pinned and B not, the result is A unpinned and B
        // pinned.
        listBox->deselectAllRows();

        for (auto* s : selected)
            if (s != nullptr)
                viewSettings.toggleInList (*s, listIndex);

        applyFilter();
    };

    switch (result)
    {
    case 10000:
        if (popupCallback && popup != nullptr)
        {
            popupCallback (popup, listBox.get(), { getWidth() / 2, mouseY + 16 });
            return true;
        }
        break;
    case 10001:
        if (first != nullptr)
            viewSettings.setRoot (*first);
        break;
    case 1010:
        toggleSelected (ViewSettings::PinnedRows);
        break;
    case 1011:
        listBox->deselectAllRows();
        viewSettings.clearList (ViewSettings::PinnedRows);
        break;
    case 1000:
        toggleSelected (ViewSettings::LoggedRows);
        break;
    case 1001:
        listBox->deselectAllRows();
        viewSettings.clearList (ViewSettings::LoggedRows);
        break;
    default:
        break;
    }

    return false;
}

// Ids share one number space: 1, 2 and 4 for the configuration items, 49 for rebuilding on
// compilation only, the period itself for value rates, and the period plus one for list rates. The
// entries added by viewSettings need ids outside these.
juce::PopupMenu ScriptWatchTable::createSettingsMenu() const
{
    juce::PopupMenu m;
    m.addSectionHeader ("Refresh Rate");

    juce::PopupMenu values;

    for (auto p : watchValuePeriods)
        values.addItem (p, watchPeriodText (p), true, valueRefreshInterval == p);

    m.addSubMenu ("Value Refresh rate", values);

    juce::PopupMenu lists;
    lists.addItem (49, "Only on compilation", true, listRefreshTicks == 0);

    // The added 1 separates the two rates, so 500 sets the value rate and 501 the list rate.
    // Periods shorter than the value interval are disabled, since a rebuild can happen at most
    // once per tick.
    for (auto p : watchListPeriods)
        lists.addItem (p + 1, watchPeriodText (p), valueRefreshInterval <= p,
                       listRefreshTicks > 0 && valueRefreshInterval * listRefreshTicks == p);

    m.addSubMenu ("List refresh rate", lists);

    m.addSeparator();
    m.addSectionHeader ("Displayed Data Types");
    viewSettings.addDataTypeMenuItems (m);

    m.addSeparator();
    m.addSectionHeader ("Load / Save Configuration");
    m.addItem (4, "Reset view settings");
    m.addItem (1, "Export view settings");
    m.addItem (2, "Import view settings");
    return m;
}

void ScriptWatchTable::handleSettingsMenuResult (int result)
{
    // A menu closed without a choice reports 0.
    if (result <= 0)
        return;

    // The data type entries get the first look at the id, and whatever they claim never reaches
    // the switch.
    if (viewSettings.handleDataTypeMenuResult (result))
        return;

    switch (result)
    {
    case 4:
        viewSettings.reset();
        return;
    case 1:
    {
        auto chooser = std::make_shared<juce::FileChooser> ("Save watch table configuration", juce::File(), "*.json");
        juce::WeakReference<ScriptWatchTable> weakThis (this);
        // The callback captures the chooser itself, which keeps the asynchronous dialog alive
        // until the user has answered. A cancelled dialog yields an empty File, which the callback
        // filters out.
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::warnAboutOverwriting,
                              [weakThis, chooser] (const juce::FileChooser& fc)
                              {
                                  if (auto* t = weakThis.get(); t != nullptr && fc.getResult() != juce::File())
                                      t->exportViewSettings (fc.getResult());
                              });
        return;
    }
    case 2:
    {
        auto chooser = std::make_shared<juce::FileChooser> ("Load watch table configuration", juce::File(), "*.json");
        juce::WeakReference<ScriptWatchTable> weakThis (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [weakThis, chooser] (const juce::FileChooser& fc)
                              {
                                  if (auto* t = weakThis.get(); t != nullptr && fc.getResult().existsAsFile())
                                      t->importViewSettings (fc.getResult());
                              });
        return;
    }
    case 49:
        listRefreshTicks = 0;
        startRefreshTimer();
        return;
    default:
        break;
    }

    if (result < 50)
        return;

    // A last digit other than 0 marks a list rate. The id is one too high, but rounding absorbs
    // it: 501 at 50 ms is 10.02 and gives 10 ticks, 10001 at 2000 ms is 5.0005 and gives 5.
    if (result % 10 != 0)
        listRefreshTicks = juce::roundToInt ((double) result / (double) valueRefreshInterval);
    else
        valueRefreshInterval = result;

    startRefreshTimer();
}

// Writes indented JSON with up to 15 decimal places and plain line feeds on every platform. The
// result is false when the file could not be written.
bool ScriptWatchTable::exportViewSettings (const juce::File& f) const
{
    const auto text = juce::JSON::toString (viewSettings.toJSON(), false, 15);
    return f.replaceWithText (text, false, false, "\n");
}

void ScriptWatchTable::importViewSettings (const juce::File& f)
{
    juce::var settings;
    JSONReader::parseFile (f, settings); // a file that is refused leaves the settings void
    // The outcome of parsing is not checked first, so fromJSON() is also called with a void value
    // when the file was refused.
    viewSettings.fromJSON (settings);
}

void ScriptWatchTable::buttonClicked (juce::Button* b)
{
    if (b == refreshButton.get())
    {
        rebuildRows();
    }
    else if (b == expandAllButton.get())
    {
        viewSettings.toggleExpandAll();
    }
    else if (b == onlyPinnedButton.get())
    {
        // Takes the state from the button, so the filter matches what the button shows, whereas
        // expand-all above is flipped inside viewSettings.
        viewSettings.setOnlyPinned (b->getToggleState());
    }
    else if (b == menuButton.get())
    {
        auto m = createSettingsMenu();
        m.setLookAndFeel (&headerLookAndFeel);
        juce::WeakReference<ScriptWatchTable> weakThis (this);
        m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (menuButton.get()),
                         [weakThis] (int result)
                         {
                             if (auto* t = weakThis.get())
                                 t->handleSettingsMenuResult (result);
                         });
    }
}

} // namespace vezu
