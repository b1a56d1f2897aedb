// The "SampleMapBrowser" panel: columns side by side, each listing the entries below the one
// selected in the column before it. The entries come from its "SampleList": texts, or objects with
// a "Name", an "ID" and "Children" (a list of the same). Choosing an entry sets the value of the
// script component that hosts the panel to the entry's ID and runs the interface's control
// callback for it; "SamplerId" is kept for that script.
#pragma once

#include "ui/floatingtiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class Processor;

/** Message thread. */
class SampleMapBrowser : public juce::Component, public FloatingTileContent
{
public:
    enum SpecialPanelIds
    {
        SamplerId = FloatingTileContent::numPropertyIds,
        SampleList,
        numSpecialPanelIds
    };

    explicit SampleMapBrowser (FloatingTile* parent);
    ~SampleMapBrowser() override;

    static juce::Identifier getPanelId() { return "SampleMapBrowser"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;

    /** Reads the base properties, "SamplerId" and "SampleList" back and rebuilds the columns. */
    void fromDynamicObject (const juce::var& object) override;

    void resized() override;

    /** The script module whose interface holds the panel (null outside one). */
    Processor* getScriptProcessor() const;

    /** Takes ownership; the columns are laid out in the order they were added. */
    void addColumn (juce::Component* c);
    int getNumColumns() const noexcept { return columns.size(); }

    /** One list of the children of a value tree (each row shows the child's "Name"). */
    class Column : public juce::Component, public juce::ListBoxModel
    {
    public:
        Column (SampleMapBrowser& owner, int index);

        void setRoot (const juce::ValueTree& newRoot);
        const juce::ValueTree& getRoot() const noexcept { return root; }
        juce::ListBox& getList() noexcept { return list; }

        int getNumRows() override { return root.getNumChildren(); }
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void selectedRowsChanged (int lastRowSelected) override;
        void resized() override { list.setBounds (getLocalBounds()); }

    private:
        SampleMapBrowser& owner;
        const int index;
        juce::ValueTree root;
        juce::ListBox list;
    };

    Column* getColumn (int index) const { return dynamic_cast<Column*> (columns[index]); }

    /** The entry tree built from the list: "Item" children with "Name" and "ID". */
    static juce::ValueTree createEntryTree (const juce::Array<juce::var>& list);

private:
    void rebuildColumns();
    void entrySelected (int columnIndex, const juce::ValueTree& entry);

    juce::String samplerId;
    juce::Array<juce::var> sampleList;
    juce::WeakReference<Processor> scriptProcessor;
    juce::OwnedArray<juce::Component> columns;
};

} // namespace vezu
