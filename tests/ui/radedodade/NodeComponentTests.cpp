// Node boxes and their icons: shared and combined icon shapes, the header's colours and error
// display, and what a header drag and double click do.

#include "engine/fonts/EmbeddedTypefaces.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/PropertyIds.h"
#include "support/MessageLoop.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/NodeIcons.h"
#include "ui/widgets/ZoomableViewport.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

// Compares the serialised bytes, so two paths count as the same only when their winding flag,
// elements and coordinates all agree; outlines that merely look alike count as different.
bool sameShape (const juce::Path& a, const juce::Path& b)
{
    juce::MemoryOutputStream ma, mb;
    a.writePathToStream (ma);
    b.writePathToStream (mb);
    return ma.getMemoryBlock() == mb.getMemoryBlock();
}

TEST (NodeComponentFactory, EveryNameHasAShapeSharedOnlyWhereNamed)
{
    NodeComponentFactory f;
    const char* names[] = { "on",        "fold",      "close",     "delete",       "move",         "soft_bypass",
                            "goto",      "parameter", "split",     "freeze",       "chain",        "branch",
                            "multi",     "modchain",  "midichain", "oversample2x", "oversample4x", "oversample8x",
                            "clipboard", "newnode",   "oldnode",   "clone",        "local",        "drag",
                            "next",      "workspace" };
    // The names inside one set must draw the same shape. A pair that is not together in one set
    // must differ, so a new icon that reuses a shape has to be entered here.
    const std::set<std::set<juce::String>> shared = { { "on", "soft_bypass", "branch" }, { "goto", "drag" } };

    for (auto* a : names)
    {
        SCOPED_TRACE (a);
        EXPECT_FALSE (f.createPath (a).isEmpty());

        for (auto* b : names)
        {
            // A name compared with itself would give equal shapes while shouldShare stays false
            // for a name such as "fold", which is in no set.
            if (juce::String (a) == b)
                continue;

            // Becomes true only if one set holds both names: "on" and "branch" share, while "on"
            // and "goto" are each in a set but not in the same one.
            bool shouldShare = false;

            for (auto& group : shared)
                shouldShare |= group.count (a) > 0 && group.count (b) > 0;

            EXPECT_EQ (sameShape (f.createPath (a), f.createPath (b)), shouldShare) << b;
        }
    }

    // Requests are recorded, except for the names that are only matched.
    for (auto* hidden : { "clone", "clipboard", "newnode", "drag" })
        EXPECT_FALSE (f.getIdList().contains (hidden)) << hidden;

    // Depends on the loop above, which has already asked the factory for "workspace".
    EXPECT_TRUE (f.getIdList().contains ("workspace"));
    EXPECT_TRUE (f.createPath ("unknown").isEmpty());

    // Marks for fixed-block and frame containers come on top of the kind's shape.
    EXPECT_FALSE (f.createPath ("fix32_block").isEmpty());
    EXPECT_FALSE (f.createPath ("frame2_block").isEmpty());
    auto chainFrame = f.createPath ("chain");
    // The plain "chain" path comes from the same factory, so the mark added for the frame is what
    // makes the two differ.
    EXPECT_FALSE (sameShape (f.createPath ("chainframe"), chainFrame));
    EXPECT_EQ (f.getDescriptionList().size(), 17);
    EXPECT_EQ (f.getId(), "Radedodade");
}

TEST (DspNetworkPathFactory, ListsThirtyOneIdsAndDrawsEach)
{
    DspNetworkPathFactory f;
    const auto list = f.getDescriptionList();
    // Stops here on a shorter list, because entries 24 and 29 are read by index below.
    ASSERT_EQ (list.size(), 31);
    // Two entries carry the same url, so a url does not identify one entry; createPath gives both
    // the same drawing.
    EXPECT_EQ (list[24].url, "export");
    EXPECT_EQ (list[29].url, "export");

    for (auto& d : list)
        EXPECT_FALSE (f.createPath (d.url).isEmpty()) << d.url;

    for (auto* extra : { "lock", "comment" })
        EXPECT_FALSE (f.createPath (extra).isEmpty()) << extra;

    EXPECT_TRUE (f.createPath ("nothing").isEmpty());
    EXPECT_EQ (f.getId(), "Radedodade Toolbar");
}

// Shows a box for gain1 in a graph, but the test owns the box. It is made directly and not by the
// graph, so it starts as a direct child of the graph and outside any container until a test moves
// it.
struct NodeBox : public ::testing::Test
{
    void SetUp() override
    {
        network =
            new DspNetwork (makeNetwork ("net", { makeNode ("gain1", "core.gain"), makeNode ("gain2", "core.gain") }));
        // The fold test calls undo() on the network, so its changes have to be recorded.
        network->setUndoEnabled (true);
        graph = std::make_unique<DspNetworkGraph> (network.get());
        box = createNodeComponent (network->getNodeWithId ("gain1"));
        graph->addAndMakeVisible (*box);
        box->setBounds (10, 10, 220, 110);
    }

    // Goes from the user to the used: the box leaves its parent graph first, then the graph goes,
    // which was given a plain pointer to the network, and the network reference is dropped last.
    void TearDown() override
    {
        box = nullptr;
        graph = nullptr;
        network = nullptr;
    }

    // Broadcasters without an updater of their own deliver at the shared updater's ticks.
    static void runLoop (int ms = 30)
    {
        // Queued messages are delivered first, then the shared ticks are pumped by hand, so
        // changes that arrive by either way have reached the box when this returns.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
        EXPECT_TRUE (vezu::test::pumpSharedTicks());
    }

    // Builds an event without a real mouse. Both p and down are relative to c, and their distance
    // is what makes a drag here: the final false leaves the event's own moved flag off.
    juce::MouseEvent event (juce::Component& c, juce::Point<float> p, juce::Point<float> down,
                            juce::ModifierKeys mods = {}, int clicks = 1)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), clicks,
                                 false);
    }

    // Declared first so that JUCE is running before the other members are made and shuts down
    // after they are destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network;
    std::unique_ptr<DspNetworkGraph> graph;
    std::unique_ptr<NodeComponent> box;
};

TEST_F (NodeBox, HeaderColourFollowsErrorsColourAndDrag)
{
    auto* node = box->getNode();
    // The colour of a node that has neither an error nor a colour of its own.
    EXPECT_EQ (box->getHeaderColour(), juce::Colour (0xFF555555));

    // The alpha byte of this value is zero, and such a colour counts as none: the header keeps its
    // default grey.
    node->getValueTree().setProperty (PropertyIds::NodeColour, (juce::int64) 0x00123456, nullptr);
    EXPECT_EQ (box->getHeaderColour(), juce::Colour (0xFF555555));
    // A hex string is taken as well as a number; with alpha 0xFF it replaces the grey.
    node->getValueTree().setProperty (PropertyIds::NodeColour, "0xFF3366CC", nullptr);
    EXPECT_EQ (box->getHeaderColour(), juce::Colour (0xFF3366CC));

    // An error turns it red; only errors one click can fix show "Auto Fix".
    struct Case
    {
        int code;
        bool autoFix;
    };

    for (auto c : { Case{ Error::ChannelMismatch, false }, Case{ Error::NoMatchingParent, true },
                    Case{ Error::CompilationRequired, true } })
    {
        SCOPED_TRACE (c.code);
        // The box hears about errors through messages, so the loop has to run before its colour
        // and button are checked.
        network->getExceptionHandler().addError (node, Error{ c.code, 0, 0 });
        runLoop();
        EXPECT_EQ (box->getHeaderColour(), juce::Colour (0xFFFF0000));
        EXPECT_EQ (box->getHeader().autoFixButton.isVisible(), c.autoFix);
        EXPECT_TRUE (box->getErrorMessage().startsWith ("gain1 - "));
        // Taken away again before the next case, so that a red header left from this code cannot
        // pass for the next one.
        network->getExceptionHandler().removeError (node);
        runLoop();
    }

    EXPECT_FALSE (box->getHeader().autoFixButton.isVisible());
    // The red only covered the node's colour: with the errors gone the blue set above is back.
    EXPECT_EQ (box->getHeaderColour(), juce::Colour (0xFF3366CC));
}

// The graph keeps its boxes over a rename, so the tooltip follows the node's name and id.
TEST_F (NodeBox, TheHeaderTooltipNamesTheNodeAsItIsNamedNow)
{
    // A ValueTree copy refers to the same shared data, so writing to this one changes the node
    // itself.
    auto tree = box->getNode()->getValueTree();
    EXPECT_EQ (box->getHeader().getTooltip(), "gain1, Type: core.gain");

    tree.setProperty (PropertyIds::Name, "Volume", nullptr);
    // The id is added once the name differs from it, since the name alone no longer tells which
    // node this is.
    EXPECT_EQ (box->getHeader().getTooltip(), "Volume, ID: gain1, Type: core.gain");
    // With id and name equal again the id part drops out. The loop is not run in between, so the
    // tooltip has to be right straight after the write.
    tree.setProperty (PropertyIds::ID, "Volume", nullptr);
    EXPECT_EQ (box->getHeader().getTooltip(), "Volume, Type: core.gain");
}

TEST_F (NodeBox, TheSelectionOutlineLiesOnWholeDevicePixels)
{
    network->addToSelection (box->getNode(), {});
    ASSERT_TRUE (network->isSelected (box->getNode()));

    // At 1.5 device pixels per unit the outline is one device pixel, not one and a half.
    juce::Image img (juce::Image::ARGB, juce::roundToInt (box->getWidth() * 1.5f) + 2,
                     juce::roundToInt (box->getHeight() * 1.5f) + 2, true);
    {
        // The inner scope ends the drawing before the pixels are read.
        juce::Graphics g (img);
        g.addTransform (juce::AffineTransform::scale (1.5f));
        box->paintOverChildren (g);
    }

    // Half way down the left edge, away from the corners: the image is 110 * 1.5 + 2 = 167 pixels
    // high, so this is row 83.
    const int y = img.getHeight() / 2;
    EXPECT_EQ (img.getPixelAt (0, y).getAlpha(), 0xff);
    // A line one and a half pixels wide would leave some alpha in this second column; zero shows
    // that the outline ends on the pixel edge.
    EXPECT_EQ (img.getPixelAt (1, y).getAlpha(), 0);
}

TEST_F (NodeBox, ItsDocumentationIsThePageOfItsFactoryPath)
{
    const vezu::ComponentWithDocumentation& documented = *box;
    // The dot in "core.gain" becomes a slash, so the factory and the node name are two levels of
    // the page path.
    EXPECT_EQ (box->getDocumentationLink(), "radedodade/list/core/gain/");
    EXPECT_EQ (documented.getLink(), vezu::MarkdownLink::createWithoutRoot ("radedodade/list/core/gain/"));
}

TEST_F (NodeBox, ShortDragsSelectAndDoubleClicksFold)
{
    auto& h = box->getHeader();
    auto* node = box->getNode();
    const juce::Point<float> start (100.0f, 12.0f);

    // 25 pixels is no drag: releasing selects the node.
    h.mouseDrag (event (h, start + juce::Point<float> (25.0f, 0.0f), start));
    EXPECT_FALSE (h.isDragging());
    // The release comes at the same 25 pixel distance, so it still counts as a click.
    h.mouseUp (event (h, start + juce::Point<float> (25.0f, 0.0f), start));
    EXPECT_TRUE (network->isSelected (node));

    // A double click on the title folds, with undo.
    h.mouseDoubleClick (event (h, start, start, {}, 2));
    EXPECT_TRUE ((bool) node->getValueTree()[PropertyIds::Folded]);
    network->undo();
    EXPECT_FALSE ((bool) node->getValueTree()[PropertyIds::Folded]);

    // 26 pixels starts it (from inside a container); with Alt the drop is a copy and the box
    // shows the copy mark.
    graph->getRootComponent()->addAndMakeVisible (*box);
    // The box was moved into the root container first because the graph refuses to drag a box that
    // is its own direct child. 26 pixels is the first whole distance above the limit of 25.
    h.mouseDrag (event (h, start + juce::Point<float> (26.0f, 0.0f), start, juce::ModifierKeys::altModifier));
    EXPECT_TRUE (h.isDragging());
    EXPECT_EQ (graph->getDraggedComponent(), box.get());
    EXPECT_TRUE (box->isDraggedAsCopy());
    // The translucent grey takes the place of the usual header colour while the copy is dragged.
    EXPECT_EQ (box->getHeaderColour(), juce::Colour (0x88444444));

    // The graph took the box; the drop rebuilds the graph and deletes it.
    box.release();
    // The box was released beforehand, since TearDown would otherwise delete it a second time.
    // Once the loop has run, h refers into a deleted box and must not be used.
    h.mouseUp (event (h, start, start));
    runLoop();
    EXPECT_EQ (graph->getDraggedComponent(), nullptr);
}

TEST_F (NodeBox, ErrorIsDrawnOverTheBody)
{
    network->getExceptionHandler().addError (box->getNode(), Error{ Error::ChannelMismatch, 0, 0 });
    runLoop();
    box->setSize (300, 200);
    const auto img = box->createComponentSnapshot (box->getLocalBounds());
    // The limits are loose on purpose: the pixel in the header has to be clearly red, not one
    // exact shade.
    EXPECT_GT (img.getPixelAt (60, 4).getRed(), 0xC0);
    EXPECT_LT (img.getPixelAt (60, 4).getGreen(), 0x20);

    // The middle of the 300 x 200 box lies in the body; anything but the plain body colour there
    // means that something was drawn over it.
    EXPECT_NE (img.getPixelAt (150, 100), juce::Colour (0xFF353535));
}

// A node editor's popup opens as the modal window of the viewport around it, over the area of
// the component it came from, also inside a zoomed graph; without a viewport nothing opens.
TEST (NodeComponent, ShowModalInViewportOpensOverTheAnchorInTheViewport)
{
    juce::ScopedJuceInitialiser_GUI gui;

    // Sets the caller's flag when it is destroyed, which lets the test see who deletes it and
    // when. The flag must outlive the probe, since only a reference is kept.
    struct Probe final : juce::Component
    {
        explicit Probe (bool& d) : deleted (d) { setSize (120, 60); }
        ~Probe() override { deleted = true; }
        bool& deleted;
    };

    // The viewport deletes only its content: the test owns the anchor inside it.
    juce::Component anchor;
    auto* content = new juce::Component();
    content->setSize (600, 400);
    content->addAndMakeVisible (anchor);
    anchor.setBounds (40, 30, 50, 20);
    vezu::ZoomableViewport viewport (content);
    viewport.setSize (900, 700);
    viewport.applyZoom (2.0f);

    bool deleted = false;
    auto probe = std::make_unique<Probe> (deleted);
    // Kept for comparison, because the unique_ptr is empty after the move.
    auto* shown = probe.get();

    ASSERT_TRUE (showModalInViewport (&anchor, std::move (probe)));
    ASSERT_NE (viewport.getOverlayPopup(), nullptr);
    EXPECT_EQ (viewport.getOverlayPopup()->getContent(), shown);

    // Maps the anchor into viewport coordinates: 50 units wide at a zoom of 2 gives 100.
    const auto area = viewport.getLocalArea (&anchor, anchor.getLocalBounds());
    EXPECT_EQ (area.getWidth(), 100) << "the zoom is followed";
    EXPECT_EQ (viewport.getDarkLayer().getSourceArea(), area.toFloat());
    // Showing nothing closes the popup and deletes its content at once, without a turn of the
    // message loop.
    viewport.showInOverlay (nullptr, {});
    EXPECT_TRUE (deleted);

    // Has no viewport among its parents. The call then returns false, and the component handed
    // over is destroyed instead of being leaked.
    juce::Component outside;
    bool outsideDeleted = false;
    EXPECT_FALSE (showModalInViewport (&outside, std::make_unique<Probe> (outsideDeleted)));
    EXPECT_TRUE (outsideDeleted);
    content->removeChildComponent (&anchor);
}

} // namespace
} // namespace radedodade

namespace radedodade
{
namespace
{

// Stands in for a node container and records what the graph tells it. It takes no ownership of the
// boxes. A marker at (0, 0) means none, so the tests use other positions.
struct FakeContainer : public juce::Component, public NodeDropTarget
{
    void setDropTarget (juce::Point<int> p) override { marker = p; }
    void removeDraggedNode (NodeComponent* c) override { removed = c; }
    void insertDraggedNode (NodeComponent* c, bool copy) override { inserted.push_back ({ c, copy }); }
    void clearDropTarget() override { marker = {}; }

    juce::Point<int> marker;
    NodeComponent* removed = nullptr;
    std::vector<std::pair<NodeComponent*, bool>> inserted;
};

TEST_F (NodeBox, DragsMoveTheMarkerBetweenContainersAndDropIntoTheLastOne)
{
    auto* root = graph->getRootComponent();
    ASSERT_NE (root, nullptr);
    // The two containers split this width: x from 0 to 299 belongs to a, 300 to 599 to b.
    root->setBounds (0, 0, 600, 400);
    FakeContainer a, b;
    root->addAndMakeVisible (a);
    root->addAndMakeVisible (b);
    a.setBounds (0, 0, 300, 400);
    b.setBounds (300, 0, 300, 400);

    // Only a box inside a container can be dragged.
    graph->addAndMakeVisible (*box);
    // The box's parent is the graph, which is not a container to take it out of, so the drag is
    // refused and nothing changes.
    EXPECT_FALSE (graph->startNodeDrag (box.get()));
    EXPECT_EQ (box->getParentComponent(), graph.get());
    EXPECT_EQ (graph->getDraggedComponent(), nullptr);

    // The box starts its drag from inside the first container.
    a.addAndMakeVisible (*box);
    box->setBounds (10, 10, 220, 110);
    auto* dragged = box.release();
    const auto shownAt = graph->getLocalPoint (dragged, juce::Point<int>());
    // A box shown at the origin would pass the position check below even if its coordinates were
    // never converted.
    ASSERT_NE (shownAt, juce::Point<int>());
    ASSERT_TRUE (graph->startNodeDrag (dragged));
    EXPECT_EQ (a.removed, dragged);
    EXPECT_EQ (dragged->getParentComponent(), graph.get());
    EXPECT_EQ (dragged->getPosition(), shownAt) << "where it was shown, under the mouse";

    // updateDragging takes graph coordinates, while the positions here are easier to read in those
    // of the root.
    const auto inRoot = [&] (int x, int y) { return graph->getLocalPoint (root, juce::Point<int> (x, y)); };

    graph->updateDragging (inRoot (100, 50), false);
    EXPECT_EQ (graph->getDropTarget(), &a);
    EXPECT_EQ (a.marker, juce::Point<int> (100, 50));

    // The marker is set in the container's own coordinates: x = 400 in the root is 100 in b, which
    // starts at 300. The copy flag given here also holds for the drop.
    graph->updateDragging (inRoot (400, 60), true);
    EXPECT_EQ (graph->getDropTarget(), &b);
    // Moving on to b cleared the marker of the container that was left.
    EXPECT_EQ (a.marker, juce::Point<int>());
    EXPECT_EQ (b.marker, juce::Point<int> (100, 60));

    // The graph's rebuild replaces the root (and the fake containers with it).
    root->removeChildComponent (&a);
    root->removeChildComponent (&b);
    graph->dropDraggedNode();
    ASSERT_EQ (b.inserted.size(), 1u);
    EXPECT_EQ (b.inserted[0], std::make_pair (dragged, true));
    EXPECT_TRUE (a.inserted.empty());
    EXPECT_EQ (graph->getDraggedComponent(), nullptr);
    EXPECT_EQ (graph->getDropTarget(), nullptr);
}

} // namespace
} // namespace radedodade

namespace radedodade
{
namespace
{

TEST (NodeComponentHeader, OnlySoftBypassContainersTakeDropsOnThePowerButton)
{
    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network = new DspNetwork (
        makeNetwork ("net", { makeNode ("soft", "container.soft_bypass"), makeNode ("gain", "core.gain") }));
    NodeComponent soft (network->getNodeWithId ("soft")), gain (network->getNodeWithId ("gain"));
    soft.setSize (200, 100);
    juce::Component source;

    // The same description is used for both nodes, so a different answer can only come from the
    // node.
    const auto details = [&] (juce::Point<int> p)
    { return juce::DragAndDropTarget::SourceDetails ("bypass", &source, p); };

    EXPECT_TRUE (soft.getHeader().isInterestedInDragSource (details ({})));
    EXPECT_FALSE (gain.getHeader().isInterestedInDragSource (details ({})));

    // The highlight follows the power button (3 to 21 in the 24-pixel square at the left).
    auto& h = soft.getHeader();
    h.itemDragEnter (details ({ 10, 10 }));
    const auto lit = soft.createComponentSnapshot (soft.getLocalBounds());
    // Column 0 at half the height of the header's square is where the highlight shows; x = 10 is
    // inside the button's 3 to 21, x = 100 below is not.
    EXPECT_EQ (lit.getPixelAt (0, 12), juce::Colour (0xFF90FFB1));
    h.itemDragMove (details ({ 100, 10 }));
    EXPECT_NE (soft.createComponentSnapshot (soft.getLocalBounds()).getPixelAt (0, 12), juce::Colour (0xFF90FFB1));
    h.itemDragExit (details ({ 100, 10 }));

    // The parameter button belongs to unlocked containers only.
    EXPECT_TRUE (soft.getHeader().parameterButton.isVisible());
    EXPECT_FALSE (gain.getHeader().parameterButton.isVisible());
}

TEST (NodeComponentHeader, TheTitleIsWrittenInTheEmbeddedBoldFace)
{
    // Records every font the header's painting hands to the renderer.
    struct FontRecorder : public juce::LowLevelGraphicsSoftwareRenderer
    {
        using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

        // Notes the font and passes it on, so the painting goes on as usual.
        void setFont (const juce::Font& f) override
        {
            fonts.add (f);
            LowLevelGraphicsSoftwareRenderer::setFont (f);
        }

        juce::Array<juce::Font> fonts;
    };

    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network = new DspNetwork (makeNetwork ("net", { makeNode ("gain", "core.gain") }));
    NodeComponent box (network->getNodeWithId ("gain"));
    box.setSize (200, 100);
    auto& header = box.getHeader();
    // An empty header would give an image without pixels and nothing to record.
    ASSERT_GT (header.getHeight(), 0);

    juce::Image image (juce::Image::ARGB, header.getWidth(), header.getHeight(), true);
    FontRecorder recorder (image);
    juce::Graphics g (recorder);
    header.paint (g);

    const auto expected = vezu::EmbeddedTypefaces::getUIBold();
    ASSERT_FALSE (recorder.fonts.isEmpty());

    // Checks each font that was set, so one stray call with another face or size fails the test.
    for (auto& f : recorder.fonts)
    {
        EXPECT_EQ (f.getTypefaceName(), expected->getName());
        EXPECT_EQ (f.getTypefaceStyle(), expected->getStyle());
        EXPECT_FLOAT_EQ (f.getHeight(), 14.0f);
    }
}

TEST (NodeComponent, TheNodeMenuListsItsCommandsThenTwoSections)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The node has no network, and the menu has to be filled without one.
    NodeBase::Ptr n = new testing::TestNode (nullptr, testing::makeNodeTree ("n"));
    NodeComponent box (n.get());

    juce::PopupMenu m;
    box.fillNodeMenu (m);
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
    {
        const auto& item = it.getItem();
        // Writes the id before the text and puts section headers in brackets, so a renumbered
        // command fails here even if its text and place are unchanged.
        items.add (item.isSectionHeader ? "[" + item.text + "]" : juce::String (item.itemID) + " " + item.text);
        EXPECT_TRUE (item.isEnabled) << item.text;
        EXPECT_FALSE (item.isTicked) << item.text;
    }

    EXPECT_EQ (items, juce::StringArray ({ "3 Export as snippet", "4 Export as template", "6 Edit Properties",
                                           "[Wrap into container]", "9 Chain", "10 Split", "11 Multi", "12 Frame",
                                           "18 Oversample(4x)", "[Surround with nodes]", "19 send / receive",
                                           "20 ms_encode / ms_decode" }));
}

} // namespace
} // namespace radedodade
