/*
 * Turns the stored list into a tree of "Item" nodes and shows one list column per level of that
 * tree. fromDynamicObject() rebuilds tree and columns; after that a selected row goes through
 * Column::selectedRowsChanged() to entrySelected(), which hands the chosen node to the next column
 * and queues a scripting job with its ID. The columns refer to nodes of one shared tree, since
 * copying a ValueTree does not copy its data. Outside a script interface browsing still works, but
 * no job is queued.
 */
#include "ui/floatingtiles/SampleMapBrowser.h"

#include "processors/core/Processor.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"

namespace vezu
{

SampleMapBrowser::SampleMapBrowser (FloatingTile* parent) : FloatingTileContent (parent)
{
    addPanelProperties (SamplerId,
                        { { "SamplerId", juce::String() }, { "SampleList", juce::var (juce::Array<juce::var>()) } });

    // The script interface is looked for above the parent tile, as this component has no parent of
    // its own yet during construction. The processor is held weakly, so it reads as null once it
    // is deleted.
    if (parent != nullptr)
        if (auto* content = parent->findParentComponentOfClass<ScriptContentComponent>())
            scriptProcessor = content->getProcessor();

    getColourHolder().setColoursAndDefaults (
        { { ColourHolder::bgColour, 0xf7000000 }, { ColourHolder::itemColour1, 0xff90ffb1 } });
}

SampleMapBrowser::~SampleMapBrowser() = default;

Processor* SampleMapBrowser::getScriptProcessor() const
{
    return scriptProcessor.get();
}

void SampleMapBrowser::addColumn (juce::Component* c)
{
    addAndMakeVisible (columns.add (c));
    resized();
}

juce::var SampleMapBrowser::toDynamicObject() const
{
    auto obj = FloatingTileContent::toDynamicObject();
    storePropertyUnlessDefault (obj, SamplerId, samplerId, getDefaultProperty (SamplerId));

    if (!sampleList.isEmpty())
        storePropertyUnlessDefault (obj, SampleList, juce::var (sampleList));
    return obj;
}

void SampleMapBrowser::fromDynamicObject (const juce::var& object)
{
    FloatingTileContent::fromDynamicObject (object);
    samplerId = getPropertyWithDefault (object, SamplerId).toString();

    // Emptied first, so an object without a "SampleList" leaves the panel without columns instead
    // of with the previous ones.
    sampleList.clear();

    // Kept in a local: the array lives only as long as the var that holds it.
    const auto listVar = getPropertyWithDefault (object, SampleList);

    if (const auto* list = listVar.getArray())
        sampleList.addArray (*list);

    rebuildColumns();
}

namespace
{
// Appends one item per usable entry and recurses into "Children". A name falls back to the ID and
// the ID to the name: { "ID": "a" } gives "a" for both, and so does the plain text "a". Void and
// undefined entries are skipped, and something that is not an array adds nothing.
void addEntries (juce::ValueTree& parent, const juce::var& entries, int depth)
{
    // Nesting this deep is a broken description, not a browser.
    if (depth > 16)
        return;

    const auto* list = entries.getArray();

    if (list == nullptr)
        return;

    for (const auto& e : *list)
    {
        juce::ValueTree item ("Item");

        if (e.isObject())
        {
            const auto name = e.getProperty ("Name", e.getProperty ("ID", "")).toString();
            item.setProperty ("Name", name, nullptr);
            item.setProperty ("ID", e.getProperty ("ID", name).toString(), nullptr);
            addEntries (item, e.getProperty ("Children", juce::var()), depth + 1);
        }
        else if (!e.isVoid() && !e.isUndefined())
        {
            item.setProperty ("Name", e.toString(), nullptr);
            item.setProperty ("ID", e.toString(), nullptr);
        }
        else
            continue;

        parent.appendChild (item, nullptr);
    }
}

// Counts the levels below the node, which is the number of columns needed: 0 for an empty root, 1
// for a flat list, 2 as soon as one entry has children.
int depthOf (const juce::ValueTree& t)
{
    int d = 0;

    for (const auto& c : t)
        d = juce::jmax (d, depthOf (c));

    return t.getNumChildren() > 0 ? d + 1 : 0;
}
} // namespace

juce::ValueTree SampleMapBrowser::createEntryTree (const juce::Array<juce::var>& list)
{
    juce::ValueTree root ("SampleList");
    addEntries (root, juce::var (list), 0);
    return root;
}

void SampleMapBrowser::rebuildColumns()
{
    columns.clear();
    const auto root = createEntryTree (sampleList);
    const int n = depthOf (root);

    for (int i = 0; i < n; ++i)
        addColumn (new Column (*this, i));

    // The first column alone is filled here; the others stay empty until a selection to their left
    // gives them a root. For an empty list there is no column, and getColumn (0) is null.
    if (auto* first = getColumn (0))
        first->setRoot (root);
}

void SampleMapBrowser::entrySelected (int columnIndex, const juce::ValueTree& entry)
{
    // The columns to the right show what lies below the new choice, nothing further.
    for (int i = columnIndex + 1; i < columns.size(); ++i)
        if (auto* c = getColumn (i))
            c->setRoot (i == columnIndex + 1 ? entry : juce::ValueTree());

    // The columns are already updated at this point, so leaving early affects the script side
    // alone.
    auto* content = findParentComponentOfClass<ScriptContentComponent>();

    if (scriptProcessor == nullptr || content == nullptr || !entry.isValid())
        return;

    // The script component is the one whose widget holds the panel.
    for (auto* c = static_cast<juce::Component*> (this); c != nullptr && c != content; c = c->getParentComponent())
    {
        if (auto* sc = content->getScriptComponentFor (c))
        {
            // The script runs on its own thread, under its lock.
            auto* jp = dynamic_cast<JavascriptProcessor*> (scriptProcessor.get());
            auto* mc = jp != nullptr ? jp->getScriptMainController() : nullptr;

            if (mc == nullptr)
                return;

            // The job runs later on another thread, so it captures the component pointer and the
            // ID as a plain string, and touches neither this panel nor the entry tree.
            ScriptingApi::Content::ScriptComponent::Ptr component (sc);
            const juce::var id (entry.getProperty ("ID").toString());
            hostOf (mc)->getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::HighPriorityCallback, jp,
                                                           [component, id] (JavascriptProcessor* p)
                                                           {
                                                               if (auto* h =
                                                                       dynamic_cast<ProcessorWithScriptingContent*> (p))
                                                               {
                                                                   // The value is set before the callback runs, so a
                                                                   // script that reads the component there finds the
                                                                   // new ID.
                                                                   component->setValue (id);
                                                                   h->controlCallback (component.get(), id);
                                                               }

                                                               return juce::Result::ok();
                                                           });
            return;
        }
    }
}

SampleMapBrowser::Column::Column (SampleMapBrowser& o, int i) : owner (o), index (i)
{
    list.setModel (this);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setRowHeight (28);
    addAndMakeVisible (list);
}

void SampleMapBrowser::Column::setRoot (const juce::ValueTree& newRoot)
{
    // The root has to change before updateContent(), which asks getNumRows() for the new count.
    // Dropping the selection keeps a row number of the old list from marking an unrelated entry in
    // the new one.
    root = newRoot;
    list.deselectAllRows();
    list.updateContent();
    list.repaint();
}

void SampleMapBrowser::Column::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may paint rows past the end of its content; getChild() then returns an invalid
    // tree and nothing is drawn.
    const auto child = root.getChild (row);

    if (!child.isValid())
        return;

    if (selected)
    {
        const juce::Rectangle<float> area (0.0f, 1.0f, (float) width, (float) (height - 2));
        g.setColour (owner.getColourHolder().getColour (ColourHolder::itemColour1).withAlpha (0.3f));
        g.fillRect (area);
        g.setColour (juce::Colours::white.withAlpha (0.4f));
        g.drawRect (area, 1.0f);
    }

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (16.0f));
    g.drawText (child.getProperty ("Name").toString(), juce::Rectangle<int> (width, height).reduced (10, 0),
                juce::Justification::centredLeft, true);
}

void SampleMapBrowser::Column::selectedRowsChanged (int lastRowSelected)
{
    // Deselecting, as setRoot() does, also arrives here, with -1. Ignoring it keeps a column that
    // is being refilled from reporting a choice of its own.
    if (lastRowSelected >= 0)
        owner.entrySelected (index, root.getChild (lastRowSelected));
}

void SampleMapBrowser::resized()
{
    if (columns.isEmpty())
        return;

    // The early return above also prevents a division by zero. A width of 310 with 3 columns gives
    // w = 103, so the columns start at 3, 106 and 209 and are 97 wide; the odd pixel stays free on
    // the right.
    const int w = getWidth() / columns.size();

    for (int i = 0; i < columns.size(); ++i)
        columns[i]->setBounds (3 + i * w, 3, juce::jmax (0, w - 6), juce::jmax (0, getHeight() - 6));
}

} // namespace vezu
