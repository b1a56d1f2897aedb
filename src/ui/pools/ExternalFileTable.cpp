/*
 * Connects a table list box to a shared pool that can be replaced or vanish while the panel lives.
 * bindToPool() picks the pool and registers the panel as its listener; the pool's notifications
 * then lead to refreshContent(), which makes the table ask for rows again. The pool and its
 * entries are held by weak references, so the methods that use them test for null first. Rows are
 * plain indices: drawing, menu actions and dragging ask the pool for the text or reference at that
 * index when they run.
 */
#include "ui/pools/ExternalFileTable.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/expansions/Expansion.h"
#include "engine/files/FrontendHandler.h"
#include "runtime/threading/DesktopOpener.h"
#include "ui/floatingtiles/FloatingTile.h"

namespace vezu
{

namespace
{
// Shared by the call-out preview and the drag image.
constexpr int previewWidth = 256;
const juce::Colour oddRowColour = juce::Colours::white.withAlpha (juce::uint8 (0x0d));
const juce::Colour selectedRowColour (0x44000000);
const juce::Colour cellTextColour = juce::Colours::white.withAlpha (juce::uint8 (0xcc));
const juce::Colour summaryTextColour = juce::Colours::white.withAlpha (juce::uint8 (0xb2));
} // namespace

// Preview ---------------------------------------------------------------------------------------

template <typename DataType>
juce::Image ExternalFileTableBase<DataType>::PreviewComponent::TypedImageProvider::getImage (const MarkdownLink&,
                                                                                             float width)
{
    if (auto* e = entry.get())
        return PoolTableHelpers::createPreview (&e->data, width);

    return {};
}

template <typename DataType>
MarkdownParser::ImageProvider*
ExternalFileTableBase<DataType>::PreviewComponent::TypedImageProvider::clone (MarkdownParser* newParent) const
{
    // If the entry is already gone, the copy starts with a null entry and answers with null images
    // too.
    return new TypedImageProvider (newParent, entry.get());
}

template <typename DataType>
juce::Identifier ExternalFileTableBase<DataType>::PreviewComponent::TypedImageProvider::getId() const
{
    static const juce::Identifier id ("PoolPreviewImageProvider");
    return id;
}

template <typename DataType>
ExternalFileTableBase<DataType>::PreviewComponent::PreviewComponent (Entry* e)
    : entry (e), renderer (buildMarkdownText())
{
    // The text was built in the initialiser list, where buildMarkdownText() reads entry. That
    // works because entry is declared before renderer, an order that must be kept.
    auto style = renderer.getStyleData();
    style.fontSize = 14.0f;
    style.textColour = juce::Colours::white;
    renderer.setStyleData (style);
    renderer.setImageProvider (new TypedImageProvider (&renderer, e));
    renderer.parse();

    // The 20 extra pixels are the 10-pixel margins that paint() leaves above and below the text.
    setSize (previewWidth, int (renderer.getHeightForWidth (float (previewWidth))) + 20);
}

template <typename DataType> void ExternalFileTableBase<DataType>::PreviewComponent::paint (juce::Graphics& g)
{
    renderer.draw (
        g, juce::Rectangle<int> (10, 10, juce::jmax (getWidth() - 20, 0), juce::jmax (getHeight() - 20, 0)).toFloat());
}

template <typename DataType> juce::String ExternalFileTableBase<DataType>::PreviewComponent::buildMarkdownText() const
{
    auto* e = entry.get();

    if (e == nullptr)
        return {};

    juce::String s;
    // Two spaces before the newline are Markdown's hard line break; with a bare newline the fields
    // would run together into one paragraph.
    const juce::String nl ("  \n");

    s << "### File" << nl;
    s << "**File:** " << (e->ref.isEmbeddedReference() ? juce::String ("Embedded") : e->ref.getFile().getFullPathName())
      << nl;
    s << "**Reference:** `" << e->ref.getReferenceString() << "`" << nl;
    s << "**Hashcode:** " << juce::String (e->ref.getHashCode()) << nl;

    // Null when the additional data is not an object; the metadata section is then left out
    // altogether.
    if (auto* object = e->additionalData.getDynamicObject())
    {
        s << "### Metadata" << nl;

        for (const auto& p : object->getProperties())
            s << "**" << p.name.toString() << "**: " << p.value.toString() << nl;
    }

    s << "### Preview" << nl;
    // The path is a mere placeholder: TypedImageProvider ignores the link and draws its own entry.
    s << "![preview](/images/preview)" << nl;
    return s;
}

// Table list box --------------------------------------------------------------------------------

template <typename DataType>
juce::ScaledImage
ExternalFileTableBase<DataType>::CustomSnapshotTableListBox::createSnapshotOfRows (const juce::SparseSet<int>& rows,
                                                                                   int& x, int& y)
{
    x = 256;
    y = 128;
    return juce::ScaledImage (parent->createDragImage (rows), 1.0);
}

// Panel -----------------------------------------------------------------------------------------

template <typename DataType>
ExternalFileTableBase<DataType>::ExternalFileTableBase (FloatingTile* parent)
    : FloatingTileContent (parent), previewButton ("Preview", this, iconFactory)
{
    addAndMakeVisible (previewButton);

    // The handler must be stored before bindToPool() runs, since that is where the current
    // expansion is looked up. Without a host or a handler the pointer stays null and no expansion
    // is considered.
    if (auto* host = getModuleHost())
        if ((expansionHandler = host->getExpansionHandler()) != nullptr)
            expansionHandler->addListener (this);

    addAndMakeVisible (table);
    // The table may ask for its row count from here on, although no pool is bound yet;
    // getNumRows() answers 0 until then.
    table.setModel (this);

    headerLookAndFeel = std::make_unique<TableHeaderLookAndFeel>();
    table.getHeader().setLookAndFeel (headerLookAndFeel.get());
    table.getHeader().setSize (getWidth(), 22);

    table.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff808080));
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff3d3d3d));
    table.setOutlineThickness (0);
    table.getViewport()->setScrollBarsShown (true, false, true, false);

    auto& header = table.getHeader();
    // The column ids start at 1, because juce reserves 0. paintCell() takes id - 1 as the index
    // into the entry's texts and resized() sets widths by the same ids, so the three places must
    // change together. The last argument, -1, sets no maximum width.
    header.addColumn ("File Name", 1, 60, 30, -1);
    header.addColumn ("Size", 2, 50, 30, -1);
    header.addColumn ("References", 3, 50, 30, -1);

    bindToPool();
}

template <typename DataType> ExternalFileTableBase<DataType>::~ExternalFileTableBase()
{
    // This is a plain pointer, so the handler has to outlive the panel; the pool below is held
    // weakly and may already be gone.
    if (expansionHandler != nullptr)
        expansionHandler->removeListener (this);

    if (auto* p = pool.get())
        p->removeListener (this);

    // headerLookAndFeel is declared after the table and would be destroyed before it, so the
    // header must let go of it first.
    table.getHeader().setLookAndFeel (nullptr);
    headerLookAndFeel.reset();
}

// The pool calls go by the pools' own names (getEntryDescription, getSizeSummary, getReference,
// getWeakHandle, loadAllFromSubDirectory, createObjectForm of the reference); the pool tables'
// description calls them getRowTexts, getSummaryText, getReferenceAt, findLoadedEntry,
// reloadAllFromFolder and toDragDescription. The pools own them: their names hold.
template <typename DataType> void ExternalFileTableBase<DataType>::bindToPool()
{
    // Leaves the old pool before the pointer is replaced; otherwise that pool would go on
    // notifying this panel, and the destructor, which knows just the current pool, could not undo
    // it.
    if (auto* p = pool.get())
        p->removeListener (this);

    pool = nullptr;
    PoolCollection* collection = nullptr;

    if (auto* host = getModuleHost())
    {
        // A current expansion takes precedence even if it yields no collection: the frontend
        // handler is asked just when there is no current expansion. If neither gives a collection,
        // pool stays null and the table is empty.
        if (auto* e = expansionHandler != nullptr ? expansionHandler->getCurrentExpansion() : nullptr)
            collection = e->getPoolCollection();
        else if (auto* handler = host->getFrontendHandler())
            collection = handler->getPoolCollection();
    }

    if (collection != nullptr)
        pool = collection->template getPool<DataType>();

    if (auto* p = pool.get())
        p->addListener (this);

    // The new pool may have a different number of rows, and the summary text drawn by paint()
    // changes with it.
    table.updateContent();
    repaint();
}

template <typename DataType> juce::Rectangle<int> ExternalFileTableBase<DataType>::getSummaryArea() const
{
    const auto area = getParentContentBounds();
    // A content area 300 wide and 200 high at y 20 gives x 4, y 24, width 292 and height 24. For a
    // folded tile the height would be 0 - 8, which is clamped to 0.
    return { 4, area.getY() + 4, juce::jmax (area.getWidth() - 8, 0),
             juce::jmax (juce::jmin (area.getHeight(), 32) - 8, 0) };
}

template <typename DataType> void ExternalFileTableBase<DataType>::paint (juce::Graphics& g)
{
    if (auto* p = pool.get())
    {
        g.setColour (summaryTextColour);
        g.setFont (juce::Font (14.0f));
        g.drawText (p->getSizeSummary(), getSummaryArea(), juce::Justification::centredLeft, true);
    }
}

template <typename DataType> void ExternalFileTableBase<DataType>::resized()
{
    // The tile's area below its title bar: nothing at all while the tile is folded.
    const auto area = getParentContentBounds();
    const auto w = area.getWidth(), h = area.getHeight(), top = area.getY();
    const auto strip = juce::jmin (h, 32);
    const auto inner = juce::jmax (w - 8, 0);
    // The button shrinks with the panel instead of reaching past its left edge. At width 300,
    // inner is 292 and the button is 28 wide at x 268, so it ends at 296 and leaves the same
    // 4-pixel margin as on the left.
    const auto buttonWidth = juce::jmin (inner, 28);

    previewButton.setBounds (inner - buttonWidth + 4, top + 4, buttonWidth, juce::jmax (strip - 8, 0));
    // The table takes what the strip leaves: of a height of 200 it gets 168, and of a height below
    // 32 nothing, never a negative size.
    table.setBounds (0, top + strip, w, h - strip);

    auto& header = table.getHeader();
    // The 100 pixels set aside are the two fixed columns of 50; the floor of 30 matches the
    // column's minimum width.
    header.setColumnWidth (1, juce::jmax (30, getWidth() - 100));
    header.setColumnWidth (2, 50);
    header.setColumnWidth (3, 50);
}

template <typename DataType> int ExternalFileTableBase<DataType>::getNumRows()
{
    auto* p = pool.get();
    return p != nullptr ? p->getNumLoadedFiles() : 0;
}

template <typename DataType>
void ExternalFileTableBase<DataType>::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    if (row % 2 == 1)
        g.fillAll (oddRowColour);

    // Both colours are translucent, so a selected odd row shows the selection over its stripe.
    if (selected)
        g.fillAll (selectedRowColour);
}

template <typename DataType>
void ExternalFileTableBase<DataType>::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    g.setColour (cellTextColour);
    g.setFont (cellFont);

    auto* p = pool.get();
    const auto texts = p != nullptr ? p->getEntryDescription (row) : juce::StringArray();
    // Column 2 reads texts[1]. A missing pool or a description with fewer texts than columns draws
    // an empty cell.
    const auto text = juce::isPositiveAndBelow (columnId - 1, texts.size()) ? texts[columnId - 1] : juce::String();
    g.drawText (text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

template <typename DataType> juce::PopupMenu ExternalFileTableBase<DataType>::createMenu()
{
    juce::PopupMenu m;
    m.setLookAndFeel (&menuLookAndFeel);
    // No item may use the id 0, which the menu returns when it is dismissed without a choice.
    m.addItem (PropertiesId, "Properties");
    m.addItem (RevealId, "Show in Explorer");
    m.addItem (ReloadId, "Reload File");
    m.addItem (LoadAllId, "Load all " + getPanelId().toString() + " into pool");
    return m;
}

template <typename DataType> void ExternalFileTableBase<DataType>::cellClicked (int row, int, const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        return;

    // Not modal: a nested loop inside the host's mouse event lets the host close the editor and
    // delete this table while the menu is open.
    juce::Component::SafePointer<juce::Component> safeThis (this);

    // The lambda keeps the row number, not the entry, so the choice applies to whatever the pool
    // holds at that row once the item is picked.
    createMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                [safeThis, row] (int result)
                                {
                                    // The safe pointer gives null once the table is deleted, and
                                    // the cast passes that null on, so a late answer does nothing.
                                    if (auto* self = dynamic_cast<ExternalFileTableBase*> (safeThis.getComponent()))
                                        self->performMenuAction (result, row);
                                });
}

template <typename DataType>
std::unique_ptr<typename ExternalFileTableBase<DataType>::PreviewComponent>
ExternalFileTableBase<DataType>::createPreviewForRow (int row) const
{
    auto* p = pool.get();
    Entry* e = nullptr;

    // The preview receives a bare pointer but stores it as a weak reference, so an open call-out
    // box does not hold the entry in the pool.
    if (p != nullptr)
        e = p->getWeakHandle (p->getReference (row)).get();

    return std::make_unique<PreviewComponent> (e);
}

template <typename DataType> void ExternalFileTableBase<DataType>::performMenuAction (int menuId, int row)
{
    auto* p = pool.get();

    // 0 means that the menu was closed without a choice.
    if (p == nullptr || menuId == 0)
        return;

    const auto reference = p->getReference (row);

    switch (menuId)
    {
    case PropertiesId:
    {
        auto* viewport = table.getViewport();
        const auto rowHeight = table.getRowHeight();
        // The row's place in the table, corrected by the scroll offset: with rows 22 pixels high,
        // row 10 scrolled by 100 pixels starts 220 - 100 = 120 pixels below the viewport's top.
        // The width is that of the scrolled content, if there is one.
        const juce::Rectangle<int> rowArea (
            viewport->getX(), viewport->getY() + rowHeight * row - viewport->getViewPositionY(),
            viewport->getViewedComponent() != nullptr ? viewport->getViewedComponent()->getWidth()
                                                      : viewport->getWidth(),
            rowHeight);
        // The call-out box takes ownership of the preview and outlives this call. Since its parent
        // is null, it expects the target area in screen coordinates.
        juce::CallOutBox::launchAsynchronously (createPreviewForRow (row), table.localAreaToGlobal (rowArea), nullptr);
        break;
    }
    case RevealId:
        if (const auto r = DesktopOpener::revealFile (reference.getFile()); r.failed())
            juce::Logger::writeToLog (r.getErrorMessage());

        break;
    case ReloadId:
        p->loadEntryFromReference (reference, ReloadWeak);
        break;
    case LoadAllId:
        // A pool without a folder (the frontend's, served from embedded data) would only be
        // emptied by reading its folder: it loads its embedded entries instead.
        if (auto* handler = p->getFileHandler();
            handler != nullptr && handler->getSubDirectory (getPoolSubDirectoryKind<DataType>()).isDirectory())
            p->loadAllFromSubDirectory();
        else
            p->loadAllFromDataProvider();
        break;
    default:
        break;
    }
}

template <typename DataType>
juce::var ExternalFileTableBase<DataType>::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    auto* p = pool.get();

    // An empty var tells juce not to start a drag.
    if (p == nullptr || rows.isEmpty())
        return {};

    // Just the first selected row is described, the same one that createDragImage() draws.
    return p->getReference (rows[0]).createObjectForm();
}

template <typename DataType>
juce::Image ExternalFileTableBase<DataType>::createDragImage (const juce::SparseSet<int>& rows) const
{
    auto* p = pool.get();
    const auto reference = p != nullptr ? p->getReference (rows.isEmpty() ? 0 : rows[0]) : PoolEntryReference();

    // Also covers the case without a pool, where the reference is a default one. The code below
    // uses p unchecked and relies on this return.
    if (!reference.isValid())
        return ImagePool::createMissingImage (previewWidth, 128);

    const auto handle = p->getWeakHandle (reference);
    return PoolTableHelpers::createPreview (handle.getData(), float (previewWidth));
}

template <typename DataType> void ExternalFileTableBase<DataType>::refreshContent()
{
    // Makes the table ask for the row count again; the repaint is for the summary text, which this
    // component draws itself.
    table.updateContent();
    repaint();
}

// The template's bodies live in this file, so a new data type needs an instantiation here and an
// extern declaration in the header, as well as a createPreview() overload for its previews.
template class ExternalFileTableBase<juce::Image>;
template class ExternalFileTableBase<juce::AudioBuffer<float>>;
template class ExternalFileTableBase<juce::ValueTree>;
template class ExternalFileTableBase<SharedFileReference<juce::MidiFile>>;

} // namespace vezu
