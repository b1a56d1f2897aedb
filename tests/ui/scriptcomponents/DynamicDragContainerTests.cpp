// A dynamic container's drag container on screen: its children stacked in one column, reordered
// by mouse drags delivered through a desktop window (the order value written on release reaching
// the module's effect chain), the bounds a dragged child keeps to, order values written
// elsewhere, and the editors of module tables and slider packs.

#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/SlotFX.h"
#include "processors/effects/EffectProcessorChain.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "ui/scriptcomponents/DynamicComponents.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using dyncomp::DragContainer;

// Three panels of 100 pixels in a column of 310 (margin 3), driving slots 1 to 3 of S0 ... S4.
const char* slotColumn = R"([{ "id": "row", "type": "DragContainer", "processorId": "Master Chain",
  "min": 1, "max": 4, "x": 10, "y": 10, "width": 200, "height": 310, "animationSpeed": 0,
  "childComponents": [
    { "id": "a", "type": "Panel", "text": "SimpleGain", "height": 100 },
    { "id": "b", "type": "Panel", "text": "Delay", "height": 100 },
    { "id": "c", "type": "Panel", "text": "Saturator", "height": 100 } ] }])";

struct DragContainerOnScreen : ::testing::Test
{
    DragContainerOnScreen()
    {
        registerEffectModuleTypes();
        dyncomp::registerComponentTypes();

        for (int i = 0; i < 5; ++i)
        {
            auto* s = new SlotFX (mc.host(), "S" + juce::String (i));
            mc.root().getEffectChain()->getHandler()->add (s, nullptr);
        }
    }

    ~DragContainerOnScreen() override
    {
        root = nullptr;
        data = nullptr;
    }

    void show (const juce::String& json, int numChildren)
    {
        data = new dyncomp::Data (mc.controller(), juce::JSON::parse (json), { 0, 0, 300, 400 });
        data->valueCallback = [this] (const juce::Identifier& id, const juce::var& v)
        { callbacks.add (id + "=" + juce::JSON::toString (v, true)); };

        root = std::make_unique<dyncomp::Root> (*data);
        root->setBounds (0, 0, 300, 400);
        root->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        root->setVisible (true);

        ASSERT_TRUE (pumpUntil ([this, numChildren]
                                { return container() != nullptr && container()->getNumDraggers() == numChildren; }));
        settle();
    }

    static void settle()
    {
        pumpUntil ([] { return false; }, 60);
    }

    DragContainer* container() const
    {
        return root != nullptr && root->getNumDynamicChildren() > 0
                   ? dynamic_cast<DragContainer*> (root->getDynamicChild (0))
                   : nullptr;
    }

    juce::Component& child (int i) const { return *container()->getDynamicChild (i); }

    // The children's ids from top to bottom, as they are on screen.
    juce::String onScreen() const
    {
        juce::Array<dyncomp::Base*> list;

        for (int i = 0; i < container()->getNumDynamicChildren(); ++i)
            list.add (container()->getDynamicChild (i));

        std::sort (list.begin(), list.end(), [] (auto* x, auto* y) { return x->getY() < y->getY(); });

        juce::StringArray s;

        for (auto* c : list)
            s.add (c->getId().toString());

        return s.joinIntoString (" ");
    }

    juce::String rendered()
    {
        juce::StringArray s;

        for (auto* fx : mc.root().getEffectChain()->getRenderedMasterEffects())
            s.add (fx->getId());

        return s.joinIntoString (" ");
    }

    juce::String value() const { return juce::JSON::toString (data->getTree (true)["row"], true); }

    // Through the window, as the windowing system reports them.
    void mouse (juce::Point<int> rootPosition, bool down)
    {
        auto* peer = root->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto mods =
            down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys::noModifiers;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, rootPosition.toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    // Presses on the child's centre, moves the mouse in steps by the offset and releases.
    void drag (int childIndex, juce::Point<int> offset, bool release = true)
    {
        const auto start = root->getLocalPoint (&child (childIndex), child (childIndex).getLocalBounds().getCentre());
        mouse (start, false);
        mouse (start, true);

        for (int step = 1; step <= 5; ++step)
            mouse (start + offset * step / 5, true);

        if (release)
            mouse (start + offset, false);
    }

    RootChainHost mc{ 16 };
    dyncomp::Data::Ptr data;
    std::unique_ptr<dyncomp::Root> root;
    juce::StringArray callbacks;
};

TEST_F (DragContainerOnScreen, StacksItsChildrenAndADropWritesTheNewOnScreenOrder)
{
    show (slotColumn, 3);
    auto* dc = container();

    // One column inside the margin, in the order the data numbered them.
    EXPECT_EQ (child (0).getBounds(), juce::Rectangle<int> (3, 3, 194, 100));
    EXPECT_EQ (child (1).getBounds(), juce::Rectangle<int> (3, 103, 194, 100));
    EXPECT_EQ (child (2).getBounds(), juce::Rectangle<int> (3, 203, 194, 100));
    EXPECT_EQ (value(), "[1, 2, 3]");

    // "c" dragged up between "a" and "b": "b" makes room while the mouse is still down.
    drag (2, { 0, -150 }, false);
    EXPECT_EQ (dc->getDraggedComponent(), &child (2));
    EXPECT_EQ (child (1).getY(), 203);
    EXPECT_TRUE (callbacks.isEmpty());

    mouse (root->getLocalPoint (&child (2), child (2).getLocalBounds().getCentre()), false);
    EXPECT_EQ (dc->getDraggedComponent(), nullptr);
    EXPECT_EQ (onScreen(), "a c b");
    EXPECT_EQ (child (2).getBounds(), juce::Rectangle<int> (3, 103, 194, 100));
    EXPECT_EQ (callbacks.joinIntoString (" "), "row=[1, 3, 2]");
    EXPECT_EQ (value(), "[1, 3, 2]");
    EXPECT_EQ (rendered(), "S0 S1 S3 S2 S4");

    // The slots went into the children's nodes.
    EXPECT_EQ ((int) data->getTree (false).getChild (0).getChild (2)["y"], 103);

    // Dropped back in place: the same value, written again.
    callbacks.clear();
    drag (0, { 0, 20 });
    EXPECT_EQ (onScreen(), "a c b");
    EXPECT_EQ (callbacks.joinIntoString (" "), "row=[1, 3, 2]");
}

TEST_F (DragContainerOnScreen, ADraggedChildMovesAlongTheWholeAxisButStaysInsideTheMarginAcrossIt)
{
    show (slotColumn, 3);

    struct Case
    {
        juce::Point<int> offset;
        juce::Point<int> position;
    };

    // Top-left of "b" while it is dragged (it starts at 3, 103).
    const Case cases[] = {
        { { -80, -300 }, { 3, 0 } },
        { { 80, 500 }, { 3, 210 } },
        { { 0, 40 }, { 3, 143 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.offset.toString());
        drag (1, c.offset, false);
        EXPECT_EQ (child (1).getPosition(), c.position);
        EXPECT_EQ (child (1).getWidth(), 194);
        mouse (root->getLocalPoint (&child (1), child (1).getLocalBounds().getCentre()), false);
        data->setValue ("row", juce::JSON::parse ("[1, 2, 3]"), false);
        settle();
    }
}

TEST_F (DragContainerOnScreen, OrderValuesWrittenElsewhereReorderTheChildrenWhenTheyFit)
{
    show (slotColumn, 3);

    struct Case
    {
        const char* value;
        const char* onScreen;
    };

    const Case cases[] = {
        { "[3, 1, 2]", "c a b" },
        // Another length, or no array: nothing moves.
        { "[2, 1]", "c a b" },
        { "\"2, 1, 3\"", "c a b" },
        { "[2, 1, 3]", "b a c" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        data->setValue ("row", juce::JSON::parse (c.value), false);
        settle();
        EXPECT_EQ (onScreen(), c.onScreen);
    }

    // A child's node sets its bounds as in any container; the layout runs again only on the
    // next order or size.
    const auto before = child (2).getBounds();
    data->getTree (false).getChild (0).getChild (1).setProperty ("height", 200, nullptr);
    settle();
    EXPECT_EQ (child (1).getHeight(), 200);
    EXPECT_EQ (child (2).getBounds(), before);
}

TEST_F (DragContainerOnScreen, WithAnAnimationSpeedTheOthersSlideIntoTheirSlots)
{
    show (juce::String (slotColumn).replace ("\"animationSpeed\": 0", "\"animationSpeed\": 150"), 3);
    auto& animator = juce::Desktop::getInstance().getAnimator();

    drag (2, { 0, -150 }, false);
    EXPECT_TRUE (animator.isAnimating (&child (1)));
    mouse (root->getLocalPoint (&child (2), child (2).getLocalBounds().getCentre()), false);
    EXPECT_TRUE (animator.isAnimating (&child (2)));

    ASSERT_TRUE (pumpUntil ([&] { return !animator.isAnimating (&child (2)) && !animator.isAnimating (&child (1)); }));
    EXPECT_EQ (child (2).getBounds(), juce::Rectangle<int> (3, 103, 194, 100));
    EXPECT_EQ (child (1).getBounds(), juce::Rectangle<int> (3, 203, 194, 100));
}

TEST_F (DragContainerOnScreen, DataEditorsShowTheModulesObjectTheNodeNames)
{
    auto* holder = new JavascriptMasterEffect (mc.controller(), "Holder");
    mc.root().getEffectChain()->getHandler()->add (holder, nullptr);
    holder->getTable (1);
    holder->getSliderPack (0);
    holder->getAudioFile (0);

    show (R"([{ "id": "row", "type": "DragContainer", "width": 300, "height": 400, "childComponents": [
      { "id": "t", "type": "Table", "processorId": "Holder", "index": 1 },
      { "id": "p", "type": "SliderPack", "processorId": "Holder" },
      { "id": "f", "type": "AudioFile", "processorId": "Holder" },
      { "id": "n", "type": "Table", "processorId": "Nobody" } ] }])",
          4);

    using TableNode = dyncomp::ComplexDataEditor<TableEditor>;
    using PackNode = dyncomp::ComplexDataEditor<SliderPack>;

    auto* t = dynamic_cast<TableNode*> (container()->getDynamicChild (0));
    auto* p = dynamic_cast<PackNode*> (container()->getDynamicChild (1));
    auto* n = dynamic_cast<TableNode*> (container()->getDynamicChild (3));
    ASSERT_TRUE (t != nullptr && p != nullptr && n != nullptr);
    EXPECT_NE (
        dynamic_cast<dyncomp::ComplexDataEditor<MultiChannelAudioBufferDisplay>*> (container()->getDynamicChild (2)),
        nullptr);

    EXPECT_EQ (t->getEditor().getEditedTable(), holder->getTable (1));
    EXPECT_EQ (p->getEditor().getData(), holder->getSliderPack (0));
    EXPECT_EQ (n->getEditor().getEditedTable(), nullptr);
    EXPECT_EQ (t->getEditor().getBounds(), t->getLocalBounds());
    EXPECT_EQ (t->getEditor().getProperties()["id"].toString(), "#t");

    // Another index connects the other table; one beyond the count none.
    auto tNode = data->getTree (false).getChild (0).getChild (0);
    tNode.setProperty ("index", 0, nullptr);
    settle();
    EXPECT_EQ (t->getEditor().getEditedTable(), holder->getTable (0));
    tNode.setProperty ("index", 7, nullptr);
    settle();
    EXPECT_EQ (t->getEditor().getEditedTable(), nullptr);
}

} // namespace
} // namespace vezu::test
