// The pool browser panels ("ImagePool", "AudioFilePool", "SampleMapPool", "MidiFilePool"): the
// entries of one shared pool (of the current expansion, or the project's) as a table of
// reference, size and use count, with a menu per row (properties, reveal, reload, load the whole
// folder), rows dragged as their reference's object form, and the preview of an entry as a small
// markdown document.
//
// Threads: message thread; the pool's notifications arrive there.
#pragma once

#include "engine/expansions/ExpansionHandler.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/look/PopupLookAndFeel.h"
#include "ui/look/TableHeaderLookAndFeel.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/markdown/MarkdownRenderer.h"
#include "ui/pools/PoolTableHelpers.h"

namespace vezu
{

template <typename DataType>
class ExternalFileTableBase : public juce::Component,
                              public FloatingTileContent,
                              public juce::TableListBoxModel,
                              public PoolBase::Listener,
                              public juce::DragAndDropContainer,
                              public juce::Button::Listener,
                              public ExpansionHandler::Listener
{
public:
    using Pool = SharedPoolBase<DataType>;
    using Entry = PoolEntry<DataType>;

    enum MenuIds
    {
        PropertiesId = 1,
        RevealId = 2,
        LoadAllId = 3,
        ReloadId = 4
    };

    /** The table's drag image is the preview of the first dragged row. */
    class CustomSnapshotTableListBox : public juce::TableListBox
    {
    public:
        explicit CustomSnapshotTableListBox (ExternalFileTableBase& owner) : parent (&owner) {}

        juce::ScaledImage createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y) override;

    private:
        ExternalFileTableBase* parent;
    };

    /** The file, reference, hash code, metadata and preview image of an entry, 256 pixels wide.
        Holds the entry weakly: it never keeps an entry alive. */
    class PreviewComponent : public juce::Component
    {
    public:
        /** Answers every image link with the entry's preview at the asked width while the entry
            lives, else with a null image (so the other providers answer). The pool previews'
            description calls the operations getLookupPriority, createImage, cloneFor and
            getProviderId; the markdown parser owns the provider base and names them
            getPriority, getImage, clone and getId, and its names hold. */
        class TypedImageProvider : public MarkdownParser::ImageProvider
        {
        public:
            TypedImageProvider (MarkdownParser* p, Entry* e) : ImageProvider (p), entry (e) {}

            int getPriority() const override { return 2; }
            juce::Image getImage (const MarkdownLink& link, float width) override;
            ImageProvider* clone (MarkdownParser* newParent) const override;
            juce::Identifier getId() const override;

        private:
            juce::WeakReference<Entry> entry;
        };

        explicit PreviewComponent (Entry* e);

        void paint (juce::Graphics& g) override;

        /** Empty without an entry. */
        juce::String buildMarkdownText() const;

        MarkdownRenderer& getRenderer() noexcept { return renderer; }

    private:
        juce::WeakReference<Entry> entry;
        MarkdownRenderer renderer;
    };

    explicit ExternalFileTableBase (FloatingTile* parent);
    ~ExternalFileTableBase() override;

    static juce::Identifier getPanelId() { return getPoolPanelId<DataType>(); }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    /** Binds to the pool of the current expansion, or the project's; called again when the
        current expansion changes. */
    void bindToPool();
    Pool* getPool() const { return pool.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent& e) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    void entryAdded() override { refreshContent(); }
    void entryRemoved() override { refreshContent(); }
    void entryChanged (const PoolEntryReference&) override { refreshContent(); }

    void expansionPackLoaded (Expansion*) override { bindToPool(); }

    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override {}

    /** The right-click menu's items in their order. */
    juce::PopupMenu createMenu();

    /** What choosing the menu item for the row does; properties open the preview in a call-out
        box at the row. */
    void performMenuAction (int menuId, int row);

    /** The preview of the row's entry as it is loaded now (no load), or one without entry. */
    std::unique_ptr<PreviewComponent> createPreviewForRow (int row) const;

    /** The drag image of the rows (their first, or row 0). */
    juce::Image createDragImage (const juce::SparseSet<int>& rows) const;

    juce::TableListBox& getTable() noexcept { return table; }
    juce::Button& getPreviewButton() noexcept { return previewButton; }
    juce::Rectangle<int> getSummaryArea() const;

private:
    void refreshContent();

    juce::WeakReference<Pool> pool;
    PopupLookAndFeel menuLookAndFeel;
    CustomSnapshotTableListBox table{ *this };
    PoolTableHelpers::Factory iconFactory;
    VezuShapeButton previewButton;
    juce::Font cellFont{ 13.0f };
    std::unique_ptr<TableHeaderLookAndFeel> headerLookAndFeel;
    ExpansionHandler* expansionHandler = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ExternalFileTableBase)
};

using ImagePoolTable = ExternalFileTableBase<juce::Image>;
using AudioFilePoolTable = ExternalFileTableBase<juce::AudioBuffer<float>>;
using SampleMapPoolTable = ExternalFileTableBase<juce::ValueTree>;
using MidiFilePoolTable = ExternalFileTableBase<SharedFileReference<juce::MidiFile>>;

extern template class ExternalFileTableBase<juce::Image>;
extern template class ExternalFileTableBase<juce::AudioBuffer<float>>;
extern template class ExternalFileTableBase<juce::ValueTree>;
extern template class ExternalFileTableBase<SharedFileReference<juce::MidiFile>>;

} // namespace vezu
