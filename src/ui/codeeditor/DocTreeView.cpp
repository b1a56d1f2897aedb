/*
 * Replaces the whole outline after each reported document change instead of patching it.
 * codeChanged calls rebuild, which stores the new root and passes it to the listeners' onNewRoot;
 * the view then drops its old root item and makes a new one, and deeper items appear as branches
 * open.
 */
#include "ui/codeeditor/DocTreeView.h"

namespace mcl
{

DocTreeBuilder::Node& DocTreeBuilder::Node::addChild (Ptr child)
{
    child->parent = this;
    children.add (child);
    return *this;
}

juce::String DocTreeBuilder::Node::fullName() const
{
    juce::StringArray names;

    for (auto* n = this; n != nullptr; n = n->parent.get())
        names.insert (0, n->name);

    return names.joinIntoString ("::");
}

DocTreeBuilder::Listener::~Listener() = default;

DocTreeBuilder::DocTreeBuilder (juce::CodeDocument& doc) : CoallescatedCodeDocumentListener (doc) {}

DocTreeBuilder::~DocTreeBuilder() = default;

void DocTreeBuilder::codeChanged (bool, int, int)
{
    rebuild();
}

void DocTreeBuilder::rebuild()
{
    root = buildRoot();

    // Looping over a copy lets a listener add or remove itself inside onNewRoot; deleted listeners
    // are null here and skipped.
    for (auto& l : juce::Array<juce::WeakReference<Listener>> (listeners))
        if (auto* listener = l.get())
            listener->onNewRoot (root);
}

void DocTreeView::DocTreeViewItem::itemOpennessChanged (bool isNowOpen)
{
    // Clearing first, on opening too, keeps sub-items from being added twice.
    clearSubItems();

    if (!isNowOpen)
        return;

    for (auto* child : node->children)
        addSubItem (new DocTreeViewItem (child));
}

void DocTreeView::DocTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 16.0f, juce::Font::plain));
    g.drawText (node->name, 0, 0, width, height, juce::Justification::centredLeft, true);
}

DocTreeView::DocTreeView (std::unique_ptr<DocTreeBuilder> b) : builder (std::move (b))
{
    addAndMakeVisible (tree);
    builder->addListener (this);

    // The view is already registered, so rebuild reaches onNewRoot by itself.
    if (builder->getRoot() != nullptr)
        onNewRoot (builder->getRoot());
    else
        builder->rebuild();
}

DocTreeView::~DocTreeView()
{
    builder->removeListener (this);
    // The tree view does not own its root item, so it must let go of it before the item is
    // deleted.
    tree.setRootItem (nullptr);
    rootItem = nullptr;
}

void DocTreeView::onNewRoot (DocTreeBuilder::Node::Ptr newRoot)
{
    tree.setRootItem (nullptr);
    rootItem = nullptr;

    if (newRoot != nullptr)
    {
        rootItem = std::make_unique<DocTreeViewItem> (newRoot);
        tree.setRootItem (rootItem.get());
    }

    tree.setDefaultOpenness (true);
    tree.setRootItemVisible (false);
    resized();
}

} // namespace mcl
