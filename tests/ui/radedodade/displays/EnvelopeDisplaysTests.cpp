// The envelope nodes' displays: each node type builds its own with the "CV" and "GT" handles of
// its two outputs, the layouts at their sizes and squeezed, the slot button corner of the AHDSR
// graphs, the attack-release curve's marker, a cable pulled from the gate handle onto a knob,
// and a graph of the three envelopes (one on an external buffer, framed and numbered) against a
// kept picture.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/WrapperNode.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/ParameterSlider.h"
#include "ui/radedodade/displays/EnvelopeDisplays.h"

#include <gtest/gtest.h>

namespace radedodade::envelope::dynamic
{
namespace
{

using DataType = diza::ExternalData::DataType;

/** A module stand-in with one external display buffer. */
struct EnvelopeHost final : public DspNetwork::Holder, public diza::ExternalDataHolder
{
    // The array shares ownership of this one buffer, which sits at index 0. That is the index
    // setSlotIndex() writes to move a node from its own buffer to the host's.
    explicit EnvelopeHost (vezu::MainController& c) : mc (c) { buffers.add (new vezu::SimpleRingBuffer()); }

    vezu::MainController* getHolderMainController() override { return &mc; }

    // Reports one display buffer and none of the other data types, which matches the null getters
    // below.
    int getNumDataObjects (DataType t) const override { return t == DataType::DisplayBuffer ? buffers.size() : 0; }
    vezu::Table* getTable (int) override { return nullptr; }
    vezu::SliderPackData* getSliderPack (int) override { return nullptr; }
    vezu::MultiChannelAudioBuffer* getAudioFile (int) override { return nullptr; }
    vezu::FilterDataObject* getFilterData (int) override { return nullptr; }
    // The array's index operator gives a null pointer for an index out of range, so an index such
    // as -1 or 1 yields nullptr here rather than a bad access.
    vezu::SimpleRingBuffer* getDisplayBuffer (int i) override { return buffers[i].get(); }

    vezu::MainController& mc;
    juce::ReferenceCountedArray<vezu::SimpleRingBuffer> buffers;
};

// Fixture with one network on a host that offers a single external display buffer. Nodes are added
// through addNode() and live in that one network, so their ids have to differ within a test.
struct EnvelopeDisplays : public ::testing::Test
{
    // The body runs after the members are built, so the network already exists here. The displays
    // still get registered in time, because nodes are added later, by the tests.
    EnvelopeDisplays() { registerEnvelopeDisplays(); }

    // Adds the node by editing the network's value tree, then looks it up by id straight away,
    // without running the message loop. A caller that passes an id already in use could get the
    // earlier node back.
    NodeBase* addNode (const juce::String& id, const juce::String& path)
    {
        network->getRootNode()
            ->getValueTree()
            .getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
            .appendChild (testing::makeNode (id, path), nullptr);
        return network->getNodeWithId (id);
    }

    // Takes over ownership of the component that the wrapper node creates. The node must outlive
    // the display in the tests, as the display is bound to the node's envelope.
    static std::unique_ptr<juce::Component> displayOf (NodeBase* n)
    {
        // The cast also accepts a null node, so a failed addNode() ends as a null display, which
        // the callers' assertions report.
        auto* w = dynamic_cast<WrapperNode*> (n);
        return std::unique_ptr<juce::Component> (w != nullptr ? w->createExtraComponent() : nullptr);
    }

    // Writes the value into the parameter's tree, the way a stored or edited value arrives,
    // instead of calling the parameter. For the attack-release node, the tests use index 0 for
    // attack, 1 for release, 2 for the gate and 3 for the curve.
    static void setParameter (NodeBase* n, int index, double v)
    {
        n->getParameterFromIndex (index)->getTreeData().setProperty (PropertyIds::Value, v, nullptr);
    }

    /** Linear ramps of 232 display samples each way: every level has samples within 0.01 of it. */
    static void makeArCurveLinear (NodeBase* ar)
    {
        setParameter (ar, 0, 500.0); // attack
        setParameter (ar, 1, 500.0); // release
        setParameter (ar, 3, 0.5);   // curve
    }

    // Counts the separate strokes of a path. The attack-release curve is one stroke and its marker
    // a second, so a count of 2 means that the marker is drawn.
    static int countSubPaths (const juce::Path& p)
    {
        int n = 0;

        for (juce::Path::Iterator it (p); it.next();)
            n += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;

        return n;
    }

    // Points the node's first display buffer slot at one of the host's buffers. The assertion
    // inside returns from this helper alone; the calling test runs on, though it is marked as
    // failed.
    static void setSlotIndex (NodeBase* n, int index)
    {
        // Looking up a child in an invalid tree gives another invalid tree, so a missing level
        // anywhere in this chain is caught by the single check that follows.
        auto slot = n->getValueTree()
                        .getChildWithName (PropertyIds::ComplexData)
                        .getChildWithName ("DisplayBuffers")
                        .getChild (0);
        ASSERT_TRUE (slot.isValid());
        slot.setProperty (PropertyIds::Index, index, nullptr);
    }

    // The members depend on this order. JUCE's message manager has to exist before the rest and go
    // last, the host needs the controller of mc, and the network comes from the host. Destruction
    // runs the other way round.
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;
    EnvelopeHost host{ *mc.controller() };
    DspNetwork* network = host.getOrCreate ("envelopes");
};

using Rect = juce::Rectangle<int>;

// Builds each display at its default size and checks its layout, its binding and its two handles.
// The three cases share one network.
TEST_F (EnvelopeDisplays, EachEnvelopeBuildsItsDisplayWithLabelledHandles)
{
    struct Case
    {
        const char* path;
        int width, height;
        Rect graph, cv, gate;
    };

    // Ten pixels at the bottom stay free, and ten lie between graph and handles. For 200 x 100 the
    // content is 90 high: the handles take 100 on the right, the graph keeps 200 - 100 - 10 = 90,
    // and the lower handle starts at 90 - 32 = 58. The attack-release display has a handle column
    // of 90, so its graph is 300 - 90 - 10 = 200 wide.
    const Case cases[] = {
        { "envelope.ahdsr", 200, 100, { 0, 0, 90, 90 }, { 100, 0, 100, 32 }, { 100, 58, 100, 32 } },
        { "envelope.flex_ahdsr", 200, 180, { 0, 0, 90, 170 }, { 100, 0, 100, 32 }, { 100, 138, 100, 32 } },
        { "envelope.simple_ar", 300, 84, { 0, 0, 200, 74 }, { 210, 0, 90, 32 }, { 210, 42, 90, 32 } },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // The counter gives env1, env2 and env3, so the lookup by id in addNode() cannot return
        // the node of an earlier case.
        auto* node = addNode ("env" + juce::String (++n), c.path);
        ASSERT_NE (node, nullptr);

        auto display = displayOf (node);
        auto* d = dynamic_cast<envelope_display_base*> (display.get());
        ASSERT_NE (d, nullptr);
        EXPECT_NE (d->getObject(), nullptr) << "bound to the node's envelope";
        EXPECT_EQ (d->getWidth(), c.width);
        EXPECT_EQ (d->getHeight(), c.height);

        juce::Component* graph = nullptr;

        // The base class is used for the handles, but the graph is reached through a different
        // accessor in the subclasses. If no cast matches, the pointer stays null and the assertion
        // below stops the test.
        if (auto* a = dynamic_cast<ahdsr_display*> (d))
            graph = &a->getGraph();
        else if (auto* f = dynamic_cast<flex_ahdsr_display*> (d))
            graph = &f->getGraph();
        else if (auto* e = dynamic_cast<env_display*> (d))
            graph = &e->getCurve();

        ASSERT_NE (graph, nullptr);
        EXPECT_EQ (graph->getBounds(), c.graph);
        EXPECT_EQ (d->getCvHandle().getBounds(), c.cv);
        EXPECT_EQ (d->getGateHandle().getBounds(), c.gate);

        // The handles stand for the envelope's two outputs, value and gate.
        for (auto* h : { &d->getCvHandle(), &d->getGateHandle() })
        {
            EXPECT_TRUE (h->isVisible());
            // The handles have to be direct children, since the bounds compared above are relative
            // to the parent.
            EXPECT_EQ (h->getParentComponent(), d);
            EXPECT_EQ (h->getNumOutputs(), 2);
        }

        EXPECT_EQ (d->getCvHandle().getOutputIndex(), 0);
        EXPECT_EQ (d->getGateHandle().getOutputIndex(), 1);
        // The label is asked for with the handle's own index, so this checks the index and the
        // text function together: output 0 reads "CV" and output 1 reads "GT".
        EXPECT_EQ (d->getCvHandle().textFunction (d->getCvHandle().index), "CV");
        EXPECT_EQ (d->getGateHandle().textFunction (d->getGateHandle().index), "GT");
    }
}

// Shrinks two displays below the room their handles need and checks that sizes stop at zero. The
// expected numbers also fix which part gives way first.
TEST_F (EnvelopeDisplays, SqueezedLayoutsNeverGoNegative)
{
    struct Layout
    {
        Rect graph, cv, gate;
    };

    struct Case
    {
        // Worked through for 150 x 60: the content is 50 high. In the AHDSR layout the graph gets
        // 150 - 100 - 10 = 40, the first handle its full 32 and the second the remaining 18. In
        // the attack-release layout a gap of 10 follows the first handle, which leaves 50 - 32 -
        // 10 = 8. At 5 x 8 the height less 10 would be -2 and has to come out as 0.
        int width, height;
        Layout ahdsr, ar;
    };

    // A column of 100 at most, 10 at the bottom left free; the handles lose height first.
    // clang-format off
    const Case cases[] = {
        { 150, 60, { { 0, 0, 40, 50 }, { 50, 0, 100, 32 }, { 50, 32, 100, 18 } },
                   { { 0, 0, 50, 50 }, { 60, 0, 90, 32 }, { 60, 42, 90, 8 } } },
        { 60, 30,  { { 0, 0, 0, 20 }, { 0, 0, 60, 20 }, { 0, 20, 60, 0 } },
                   { { 0, 0, 0, 20 }, { 10, 0, 50, 20 }, { 10, 20, 50, 0 } } },
        { 5, 8,    { { 0, 0, 0, 0 }, { 0, 0, 5, 0 }, { 0, 0, 5, 0 } },
                   { { 0, 0, 0, 0 }, { 5, 0, 0, 0 }, { 5, 0, 0, 0 } } },
    };
    // clang-format on

    ahdsr_display ahdsr (nullptr, nullptr, nullptr);
    // Built from null pointers, so the layout may not rely on a node or an envelope. The checks
    // after the loop use this same display.
    env_display ar (nullptr, nullptr, nullptr);

    // The same two components are resized from case to case, so a layout must depend on the
    // current size and not on what an earlier one left behind. setSize() lays out at once, which
    // is why the bounds can be read on the next line.
    for (const auto& c : cases)
    {
        const auto where = juce::String (c.width) + " x " + juce::String (c.height);
        ahdsr.setSize (c.width, c.height);
        EXPECT_EQ (ahdsr.getGraph().getBounds(), c.ahdsr.graph) << where;
        EXPECT_EQ (ahdsr.getCvHandle().getBounds(), c.ahdsr.cv) << where;
        EXPECT_EQ (ahdsr.getGateHandle().getBounds(), c.ahdsr.gate) << where;

        ar.setSize (c.width, c.height);
        EXPECT_EQ (ar.getCurve().getBounds(), c.ar.graph) << where;
        EXPECT_EQ (ar.getCvHandle().getBounds(), c.ar.cv) << where;
        EXPECT_EQ (ar.getGateHandle().getBounds(), c.ar.gate) << where;
    }

    // Without an envelope the handles have no outputs and the curve nothing to draw.
    EXPECT_EQ (ar.getCvHandle().getNumOutputs(), 0);
    juce::Path p;
    // The path goes in empty and must stay so: with no envelope there is no buffer to draw from.
    ar.getCurve().rebuildPath (p);
    EXPECT_TRUE (p.isEmpty());
}

// Checks the slot button, the editor beside it and the frame for both AHDSR displays, which reach
// the same slot editor base through their graphs.
TEST_F (EnvelopeDisplays, TheAhdsrGraphsKeepTheSlotButtonInTheCorner)
{
    auto* node = addNode ("ahdsr", "envelope.ahdsr");
    auto* flex = addNode ("flex", "envelope.flex_ahdsr");

    for (auto* n : { node, flex })
    {
        SCOPED_TRACE (n->getId());
        auto display = displayOf (n);
        ASSERT_NE (display, nullptr);

        data::ui::pimpl::slot_editor* graph = nullptr;

        if (auto* a = dynamic_cast<ahdsr_display*> (display.get()))
            graph = &a->getGraph();
        else if (auto* f = dynamic_cast<flex_ahdsr_display*> (display.get()))
            graph = &f->getGraph();

        ASSERT_NE (graph, nullptr);
        ASSERT_NE (graph->getEditorComponent(), nullptr);
        // The editor inside the slot has to be a ring buffer component, because that is what can
        // show the display buffer the slot holds.
        EXPECT_NE (dynamic_cast<vezu::RingBufferComponentBase*> (graph->getEditorComponent()), nullptr);
        EXPECT_EQ (graph->getSlotButton().getName(), "DisplayBuffer");

        struct Case
        {
            int width, height;
            Rect button, editor;
        };

        // The button is at most 22 square and keeps 3 pixels to the edges: 90 - 22 - 3 = 65. The
        // editor ends 3 pixels before it, at 62. At 20 x 10 the button shrinks to 20 - 6 = 14 by
        // 10 - 6 = 4, and the editor's width, 20 - 28, is held at 0.
        const Case cases[] = { { 90, 90, { 65, 65, 22, 22 }, { 0, 0, 62, 90 } },
                               { 20, 10, { 3, 3, 14, 4 }, { 0, 0, 0, 10 } },
                               { 0, 0, { 3, 3, 0, 0 }, { 0, 0, 0, 0 } } };

        for (const auto& c : cases)
        {
            graph->setSize (c.width, c.height);
            EXPECT_EQ (graph->getSlotButton().getBounds(), c.button) << c.width;
            EXPECT_EQ (graph->getEditorComponent()->getBounds(), c.editor) << c.width;
        }

        // The dashed frame follows the graph's new bounds.
        graph->setSize (90, 90);
        // The last case left the graph at 0 x 0, so this also shows that the outline is rebuilt
        // when the graph grows again. It surrounds the editor, whose right edge is 62, and not the
        // whole 90 of the graph.
        const auto frame = graph->getFrameOutline().getBounds();
        EXPECT_NEAR (frame.getRight(), 62.0f, 1.0f);
        EXPECT_NEAR (frame.getBottom(), 90.0f, 1.0f);
    }
}

/** The marker of the attack-release curve: its x and top, or nothing. */
std::optional<juce::Point<float>> arMarkerOf (const juce::Path& p)
{
    // Walks the path and overwrites start and end as it goes, so what remains belongs to the last
    // stroke. This relies on the curve being added first and the marker after it.
    juce::Path::Iterator it (p);
    int numSubPaths = 0;
    std::optional<juce::Point<float>> start, end;

    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
        {
            ++numSubPaths;
            start = juce::Point<float> (it.x1, it.y1);
        }
        else if (it.elementType == juce::Path::Iterator::lineTo)
            end = juce::Point<float> (it.x1, it.y1);
    }

    // One stroke is the bare curve and none is an empty path; neither has a marker.
    if (numSubPaths < 2)
        return std::nullopt;

    // Path coordinates grow downwards, with the base line at y = 1 and a value v at 1 - v. These
    // are EXPECT checks because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_FLOAT_EQ (end->y, 1.0f) << "the marker reaches down to the base line";
    EXPECT_FLOAT_EQ (end->x, start->x);
    return start;
}

// A level below the peak occurs twice on the curve, once going up and once coming down. The test
// checks that the gate decides which of the two places carries the marker.
TEST_F (EnvelopeDisplays, TheArCurveMarksTheValueOnTheAttackWhileTheGateIsOpenElseOnTheRelease)
{
    auto* node = addNode ("ar", "envelope.simple_ar");
    auto display = displayOf (node);
    auto* ar = dynamic_cast<env_display*> (display.get());
    ASSERT_NE (ar, nullptr);
    auto* rb = ar->getRingBuffer();
    ASSERT_NE (rb, nullptr);

    makeArCurveLinear (node);

    // The buffer's copy holds the rendered curve once the updater has delivered the change.
    ASSERT_TRUE (vezu::test::pumpUntil (
        [rb]
        {
            // The lock is held while the buffer is read. The channel and length checks come before
            // getSample(), so index 100 is not touched in a buffer that is still too short. With a
            // rise over 232 samples, sample 100 is about 100 / 232 = 0.43, hence the window from
            // 0.4 to 0.5.
            const juce::ScopedLock sl (rb->getReadBufferLock());
            const auto& b = rb->getReadBuffer();
            return b.getNumChannels() > 0 && b.getNumSamples() > 200 && b.getSample (0, 100) > 0.4f &&
                   b.getSample (0, 100) < 0.5f;
        }));

    // A private copy lets the checks below compare against the samples without holding the lock
    // again.
    juce::AudioSampleBuffer curve;
    {
        const juce::ScopedLock sl (rb->getReadBufferLock());
        curve.makeCopyOf (rb->getReadBuffer());
    }
    const auto* s = curve.getReadPointer (0);
    // If several samples share the maximum, this is the first of them.
    const int peak = (int) (std::max_element (s, s + curve.getNumSamples()) - s);
    // The peak may not be the first or last sample, or there would be no attack or no release side
    // to tell apart.
    ASSERT_GT (peak, 0);
    ASSERT_LT (peak, curve.getNumSamples() - 1);

    struct Case
    {
        double value;
        bool gate;
        int where; // -1 before the peak, 0 at it, 1 after it, 2 no marker
    };

    // 0.5 is tried with the gate open and closed and has to land on opposite sides. At 1.0 both
    // sides meet, so the gate makes no difference, and 0.0 with an open gate draws no marker.
    const Case cases[] = { { 0.0, true, 2 },  { 0.5, true, -1 }, { 0.5, false, 1 },
                           { 0.2, false, 1 }, { 1.0, true, 0 },  { 1.0, false, 0 } };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.value) + (c.gate ? " open" : " closed");
        // Both inputs of the marker are set before the path is rebuilt: the value goes out through
        // output 0, and the gate is parameter 2.
        ar->getObject()->getOutputs().call (0, c.value);
        setParameter (node, 2, c.gate ? 1.0 : 0.0);

        juce::Path p;
        ar->getCurve().rebuildPath (p);

        // The curve itself: from the base line through every sample.
        ASSERT_FALSE (p.isEmpty()) << what;
        EXPECT_NEAR (p.getBounds().getWidth(), (float) (curve.getNumSamples() - 1), 0.5f) << what;

        const auto marker = arMarkerOf (p);

        if (c.where == 2)
        {
            EXPECT_FALSE (marker.has_value()) << what;
            // The checks below read the marker, so a case that expects none has to end here.
            continue;
        }

        ASSERT_TRUE (marker.has_value()) << what;
        // One unit of x is one sample, so the rounded x of the marker can be used as an index into
        // the copied curve.
        const int m = juce::roundToInt (marker->x);
        EXPECT_NEAR (marker->y, 1.0 - c.value, 1.0e-6) << what;

        if (c.where == 0)
            EXPECT_EQ (m, peak) << what;
        else
        {
            // Neighbouring samples on a ramp differ by about 1 / 232 = 0.004, so the sample
            // nearest to the wanted level lies well within the tolerance of 0.01.
            EXPECT_NEAR (s[m], c.value, 0.01) << what;
            EXPECT_EQ (m < peak ? -1 : 1, c.where) << what << " at " << m << ", peak " << peak;
        }
    }
}

// Plays through a drag without a mouse: the handle's description is handed to the knob directly,
// and the result is read from the network's tree.
TEST_F (EnvelopeDisplays, TheGateHandleDroppedOnAKnobConnectsTheGateOutput)
{
    auto envelopeBox = createNodeComponent (addNode ("env", "envelope.ahdsr"));
    auto gainBox = createNodeComponent (addNode ("gain", "core.gain"));
    // Runs the message loop briefly so that pending updates of the two boxes are done before their
    // children are searched.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    envelope_display_base* display = nullptr;

    for (auto* c : envelopeBox->getChildren())
        if (auto* d = dynamic_cast<envelope_display_base*> (c))
            display = d;

    ASSERT_NE (display, nullptr);
    auto& gate = display->getGateHandle();
    const auto description = gate.createDragDescription();
    EXPECT_EQ (description[PropertyIds::ID].toString(), "env");

    auto* knobs = dynamic_cast<DefaultParameterNodeComponent*> (gainBox.get());
    ASSERT_NE (knobs, nullptr);
    ParameterSlider* gainKnob = nullptr;

    for (auto* k : knobs->getSliders())
        if (k->getName() == "Gain")
            gainKnob = k;

    ASSERT_NE (gainKnob, nullptr);
    // The details name the gate handle as the source component; the drop position is left at the
    // origin.
    const juce::DragAndDropTarget::SourceDetails details (description, &gate, {});
    EXPECT_TRUE (gainKnob->isInterestedInDragSource (details));
    gainKnob->itemDropped (details);
    // The connection may appear after the drop has returned, so the tree is polled. A timeout is
    // not checked here, because the assertions below would then fail.
    vezu::test::pumpUntil (
        [&]
        {
            const auto targets =
                network->getNodeWithId ("env")->getValueTree().getChildWithName (PropertyIds::SwitchTargets);
            return targets.getChild (1).getChildWithName (PropertyIds::Connections).getNumChildren() > 0;
        });

    const auto outputs = network->getNodeWithId ("env")->getValueTree().getChildWithName (PropertyIds::SwitchTargets);
    // One entry for each output, in output order: the entry for the value has to stay empty while
    // the one for the gate gets the connection.
    ASSERT_EQ (outputs.getNumChildren(), 2);
    EXPECT_EQ (outputs.getChild (0).getChildWithName (PropertyIds::Connections).getNumChildren(), 0);
    const auto connections = outputs.getChild (1).getChildWithName (PropertyIds::Connections);
    ASSERT_EQ (connections.getNumChildren(), 1);
    EXPECT_EQ (connections.getChild (0)[PropertyIds::NodeId].toString(), "gain");
    EXPECT_EQ (connections.getChild (0)[PropertyIds::ParameterId].toString(), "Gain");
}

// Collects depth first, a parent before its children, so the order follows the order of the boxes
// in the graph. The pointers are not owned and hold only as long as the graph keeps those
// components.
void collectEnvelopeDisplays (juce::Component& c, juce::Array<envelope_display_base*>& found)
{
    for (auto* child : c.getChildren())
    {
        if (auto* e = dynamic_cast<envelope_display_base*> (child))
            found.add (e);

        collectEnvelopeDisplays (*child, found);
    }
}

TEST_F (EnvelopeDisplays, TheGraphShowsTheThreeEnvelopesAsItsReferenceImage)
{
    // The order of these nodes gives the positions used below: displays[0] is the AHDSR on its own
    // buffer, [1] the one on the host's, [2] the flex envelope and [3] the attack-release curve.
    addNode ("ahdsr_own", "envelope.ahdsr");
    auto* shared = addNode ("ahdsr_shared", "envelope.ahdsr");
    addNode ("flex", "envelope.flex_ahdsr");
    makeArCurveLinear (addNode ("ar", "envelope.simple_ar"));
    // Set before the graph is built, so the display is created for a node that already uses the
    // host's buffer.
    setSlotIndex (shared, 0);

    DspNetworkGraph graph (network);
    ASSERT_GT (graph.getWidth(), 0);

    // The boxes are rebuilt through a posted update, and the buffers reach their graphs through
    // the pooled updater (waited for below).
    vezu::test::pumpPosted();

    juce::Array<envelope_display_base*> displays;
    collectEnvelopeDisplays (graph, displays);
    ASSERT_EQ (displays.size(), 4);

    // Sends a value of 0.5 so that the curve has a marker, which the wait below looks for.
    for (auto* d : displays)
        if (auto* ar = dynamic_cast<env_display*> (d))
            ar->getObject()->getOutputs().call (0, 0.5);

    vezu::test::pumpUntil (
        [&]
        {
            // Two strokes mean curve and marker are both there. For the shared display it is the
            // buffer's address that counts, as both AHDSR nodes show the same shape.
            auto* ar = dynamic_cast<env_display*> (displays[3]);
            auto* onShared = dynamic_cast<ahdsr_display*> (displays[1]);
            return ar != nullptr && countSubPaths (ar->getCurve().getMainPath()) == 2 && onShared != nullptr &&
                   onShared->getGraph().getCurrentData() == host.buffers[0].get();
        });

    // Only the display on the host's buffer is framed and numbered.
    auto* own = dynamic_cast<ahdsr_display*> (displays[0]);
    auto* onShared = dynamic_cast<ahdsr_display*> (displays[1]);
    ASSERT_NE (own, nullptr);
    ASSERT_NE (onShared, nullptr);
    EXPECT_FALSE (own->getGraph().getSlotButton().getToggleState());
    EXPECT_TRUE (onShared->getGraph().getSlotButton().getToggleState());
    EXPECT_EQ (onShared->getGraph().getCurrentData(), host.buffers[0].get());

    // Both draw the same default envelope: their pictures differ only by the frame, the number
    // at the top right and the lit slot button.
    {
        auto& a = own->getGraph();
        auto& b = onShared->getGraph();
        // The pictures are compared pixel by pixel, which needs graphs of equal size.
        ASSERT_EQ (a.getBounds(), b.getBounds());
        const auto pictureA = a.createComponentSnapshot (a.getLocalBounds());
        const auto pictureB = b.createComponentSnapshot (b.getLocalBounds());
        const auto editor = b.getEditorComponent()->getBounds();
        // The area where the number is expected. With an editor of 62 x 90 it covers x from 27 to
        // 57 and y from 5 to 25.
        const auto label = editor.reduced (5).removeFromRight (30).removeFromTop (20);
        const auto button = b.getSlotButton().getBounds();
        int inLabel = 0, elsewhere = 0;

        for (int y = 0; y < pictureA.getHeight(); ++y)
            for (int x = 0; x < pictureA.getWidth(); ++x)
            {
                if (pictureA.getPixelAt (x, y) == pictureB.getPixelAt (x, y))
                    continue;

                const juce::Point<int> p (x, y);
                // A band from one pixel outside the editor's edge to two pixels inside it, so that
                // the dashed line and its soft edges count as frame. The label area is inset by 5
                // and does not touch this band.
                const bool onFrame = editor.expanded (1).contains (p) && !editor.reduced (2).contains (p);

                if (label.contains (p))
                    ++inLabel;
                else if (!onFrame && !button.contains (p))
                    ++elsewhere;
            }

        // A differing pixel in the label area is taken as part of the number, and asking for more
        // than 20 of them rules out a few stray ones.
        EXPECT_GT (inLabel, 20) << "\"#1\" at the top right";
        EXPECT_EQ (elsewhere, 0);
    }

    auto img = vezu::test::renderComponent (graph, std::nullopt, juce::Image::RGB);

    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade/displays");
    vezu::test::expectMatchesReference (img, folder, "envelope-displays", 0.02, 24, 1);
}

} // namespace
} // namespace radedodade::envelope::dynamic
