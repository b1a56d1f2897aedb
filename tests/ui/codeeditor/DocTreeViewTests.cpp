// The document outline: a builder that makes one node per heading ("#" a section, "##" a
// subsection), the new tree after an edit, the view that hides the root, opens items by default
// and makes sub-items only for open items, and the nodes' unique names.
#include "ui/codeeditor/DocTreeView.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

using Node = mcl::DocTreeBuilder::Node;

// Rebuilds the outline from the document's text each time and counts the builds, so a test can
// tell that an edit caused a new one.
struct HeadingOutline : mcl::DocTreeBuilder
{
    using DocTreeBuilder::DocTreeBuilder;

    Node::Ptr buildRoot() override
    {
        ++builds;
        Node::Ptr root (new Node ("doc"));
        Node::Ptr section;

        for (int i = 0; i < document->getNumLines(); ++i)
        {
            const auto line = document->getLine (i).trim();

            // A subsection needs a section to hang on. One that comes before the first section
            // fails this test and the next as well, since "## " does not begin with "# ", and is
            // left out.
            if (line.startsWith ("## ") && section != nullptr)
                section->addChild (new Node (line.substring (3)));
            else if (line.startsWith ("# "))
                root->addChild (section = new Node (line.substring (2)));
        }

        return root;
    }

    int builds = 0;
};

// Keeps a counted reference to the last root, so it can still be compared after the call has
// returned.
struct OutlineRootCounter : mcl::DocTreeBuilder::Listener
{
    void onNewRoot (Node::Ptr r) override
    {
        ++calls;
        last = r;
    }

    int calls = 0;
    Node::Ptr last;
};

// Lists the rows on display from top to bottom and adds " +" to those that may have sub-items, so
// one comparison covers order, visibility and expandability.
juce::StringArray outlineRows (juce::TreeView& tree)
{
    juce::StringArray rows;

    for (int i = 0; i < tree.getNumRowsInTree(); ++i)
        if (auto* item = dynamic_cast<mcl::DocTreeView::DocTreeViewItem*> (tree.getItemOnRow (i)))
            rows.add (item->node->name + (item->mightContainSubItems() ? " +" : ""));

    return rows;
}

TEST (DocTreeView, TheRootIsHiddenAndItemsOpenByDefaultWithSubItemsOnlyWhileOpen)
{
    juce::CodeDocument code;
    code.replaceAllContent ("# Filter\n## Cutoff\n## Resonance\n# Delay\n");
    auto builder = std::make_unique<HeadingOutline> (code);
    // The view takes over the builder, so this pointer may be used only while the view exists.
    auto* outline = builder.get();
    mcl::DocTreeView view (std::move (builder));
    view.setSize (300, 400);
    auto& tree = view.getTreeView();

    EXPECT_EQ (tree.getBounds(), view.getLocalBounds());
    EXPECT_EQ (outlineRows (tree), juce::StringArray ({ "Filter +", "Cutoff", "Resonance", "Delay" }))
        << "the sections at the top, open, with their subsections below them";

    auto* filter = tree.getItemOnRow (0);
    EXPECT_EQ (filter->getNumSubItems(), 2);
    filter->setOpen (false);
    // Closing deletes the sub-items, yet the row keeps its " +" below because that answer does not
    // depend on the items that exist.
    EXPECT_EQ (filter->getNumSubItems(), 0);
    EXPECT_EQ (outlineRows (tree), juce::StringArray ({ "Filter +", "Delay" }));

    // An edit brings a new tree, open again; reopening builds the items from the node's current
    // children.
    code.insertText (code.getAllContent().length(), "# Reverb\n");
    // At least one build for the first tree and one for the edit; how often an edit rebuilds is
    // left open.
    EXPECT_GE (outline->builds, 2);
    EXPECT_EQ (outlineRows (tree), juce::StringArray ({ "Filter +", "Cutoff", "Resonance", "Delay", "Reverb" }));

    // Looked up again instead of reusing the earlier pointer, which belonged to an item of the
    // previous tree.
    auto* newFilter = tree.getItemOnRow (0);
    EXPECT_EQ (newFilter->getNumSubItems(), 2);
    auto* node = dynamic_cast<mcl::DocTreeView::DocTreeViewItem*> (newFilter)->node.get();
    // Adding a child to the node creates no item by itself; closing and reopening does, which
    // takes the count from 2 to 3.
    node->addChild (new Node ("Drive"));
    newFilter->setOpen (false);
    EXPECT_EQ (newFilter->getNumSubItems(), 0);
    newFilter->setOpen (true);
    EXPECT_EQ (newFilter->getNumSubItems(), 3);
}

TEST (DocTreeView, NodesAreNamedByTheirPathAndListenersHearEachNewRoot)
{
    Node::Ptr a (new Node ("a"));
    Node::Ptr b (new Node ("b"));
    Node::Ptr c (new Node ("c"));
    a->addChild (b);
    b->addChild (c);

    EXPECT_EQ (c->fullName(), "a::b::c");
    EXPECT_EQ (a->fullName(), "a");
    EXPECT_EQ (mcl::DocTreeView::DocTreeViewItem (c).getUniqueName(), "a::b::c");

    juce::CodeDocument code;
    HeadingOutline outline (code);
    OutlineRootCounter first, second;
    outline.addListener (&first);

    {
        // Goes out of scope while still registered. The next notification must pass over it
        // without touching the destroyed object.
        OutlineRootCounter gone;
        outline.addListener (&gone);
    }

    outline.addListener (&second);
    code.replaceAllContent ("# One\n");
    EXPECT_GE (first.calls, 1);
    // Replacing the content may cause more than one rebuild, so the two counts are compared with
    // each other and not with a number.
    EXPECT_EQ (first.calls, second.calls);
    EXPECT_EQ (first.last, outline.getRoot());
    ASSERT_EQ (outline.getRoot()->children.size(), 1);
    EXPECT_EQ (outline.getRoot()->children[0]->name, "One");

    outline.removeListener (&first);
    code.insertText (0, "# Zero\n");
    // The removed listener's count is frozen, and a single insertion brings exactly one more call
    // to the other.
    EXPECT_EQ (second.calls, first.calls + 1);
}

} // namespace
} // namespace vezu::test
