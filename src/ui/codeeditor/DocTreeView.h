// The outline of a code document: a builder watches the document and makes a new tree of named
// nodes after each change (what the nodes are is up to a concrete builder), and the view shows
// the latest tree in a tree view, creating items only for the branches that are open.
// Message thread only.
#pragma once

#include "runtime/text/CodeDocumentListeners.h"

namespace mcl
{

class DocTreeBuilder : public CoallescatedCodeDocumentListener
{
public:
    struct Node : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Node>;
        using List = juce::ReferenceCountedArray<Node>;

        explicit Node (const juce::String& nodeName = {}) : name (nodeName) {}

        /** Appends a child and makes this node its parent. */
        Node& addChild (Ptr child);

        /** The names from the root down to this node, joined with "::". */
        juce::String fullName() const;

        juce::String name;
        List children;
        juce::WeakReference<Node> parent;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Node)
    };

    struct Listener
    {
        virtual ~Listener();
        virtual void onNewRoot (Node::Ptr newRoot) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    explicit DocTreeBuilder (juce::CodeDocument& doc);
    ~DocTreeBuilder() override;

    /** Builds a new tree and hands it to the listeners. */
    void codeChanged (bool inserted, int startIndex, int endIndex) override;
    void rebuild();

    /** The new root for the current document. */
    virtual Node::Ptr buildRoot() = 0;

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }
    Node::Ptr getRoot() const { return root; }

private:
    juce::Array<juce::WeakReference<Listener>> listeners;
    Node::Ptr root;
};

class DocTreeView : public juce::Component, public DocTreeBuilder::Listener
{
public:
    class DocTreeViewItem : public juce::TreeViewItem
    {
    public:
        explicit DocTreeViewItem (DocTreeBuilder::Node::Ptr n) : node (std::move (n)) {}

        bool mightContainSubItems() override { return !node->children.isEmpty(); }
        juce::String getUniqueName() const override { return node->fullName(); }

        /** Sub-items exist only while the item is open, made from the node's current children. */
        void itemOpennessChanged (bool isNowOpen) override;
        void paintItem (juce::Graphics& g, int width, int height) override;

        DocTreeBuilder::Node::Ptr node;
    };

    /** Shows the builder's tree as it is now, then every new one. */
    explicit DocTreeView (std::unique_ptr<DocTreeBuilder> b);
    ~DocTreeView() override;

    void onNewRoot (DocTreeBuilder::Node::Ptr newRoot) override;
    void resized() override { tree.setBounds (getLocalBounds()); }

    juce::TreeView& getTreeView() noexcept { return tree; }
    DocTreeBuilder& getBuilder() noexcept { return *builder; }

private:
    std::unique_ptr<DocTreeBuilder> builder;
    juce::TreeView tree;
    std::unique_ptr<DocTreeViewItem> rootItem;
};

} // namespace mcl
