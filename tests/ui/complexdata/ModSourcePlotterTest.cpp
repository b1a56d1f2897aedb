// The modulation source nodes with the plotter's property object: the length they ask of it and
// the display transform of the pitch node, attached directly and built by a network.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/WrapperNode.h"
#include "radedodade/nodes/core/ModSourceDataNodes.h"
#include "radedodade/nodes/core/ModSourceNodes.h"
#include "support/radedodade/TestNodes.h"
#include "ui/complexdata/ModPlotter.h"

#include <gtest/gtest.h>

#include <memory>

namespace vezu
{
namespace
{
using namespace radedodade;
using namespace radedodade::core;

/** The ring buffer a node built by a network displays through. */
template <class T> SimpleRingBuffer* ringOf (NodeBase& n)
{
    auto* w = dynamic_cast<WrapperNode*> (&n);
    return w != nullptr ? static_cast<ModSourceDataNode<T>*> (w->getWrappedObject())->slot.getOwnObject() : nullptr;
}

/** A node of the type given a ring buffer directly; the node is its writer while it lives. */
struct Attachment
{
    virtual ~Attachment() = default;
    SimpleRingBuffer::Ptr rb{ new SimpleRingBuffer() };
};

template <class T> struct AttachedTo : Attachment
{
    AttachedTo()
    {
        // As a slot hands over its buffer: the property object follows the writer's type after.
        node.setExternalData (diza::ExternalData (rb.get()), 0);
        rb->refreshPropertyObject();
    }

    T node;
};

template <class T> std::unique_ptr<Attachment> attachDirectly()
{
    return std::make_unique<AttachedTo<T>>();
}

/** The first channel of the read copy after the display transform, for the values given. */
juce::String shown (SimpleRingBuffer& rb, std::initializer_list<float> values)
{
    juce::AudioSampleBuffer b (1, (int) values.size());
    int i = 0;

    for (auto v : values)
        b.setSample (0, i++, v);

    rb.getPropertyObject()->transformReadBuffer (b);
    juce::StringArray s;

    for (int j = 0; j < b.getNumSamples(); ++j)
    {
        // Three decimals without trailing zeros: 0.5, 1, 1.5.
        auto t = juce::String (b.getSample (0, j), 3);

        while (t.containsChar ('.') && (t.endsWithChar ('0') || t.endsWithChar ('.')))
            t = t.dropLastCharacters (1);

        s.add (t);
    }

    return s.joinIntoString (" ");
}

TEST (ModSourcePlotter, SourcesAskForShortPlotsAndThePitchNodeShowsRatiosOnALogScale)
{
    ModPlotter::registerPropertyObjectType();
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };

    struct Case
    {
        const char* path;
        SimpleRingBuffer* (*built) (NodeBase&);
        std::unique_ptr<Attachment> (*direct)();
        int length;         // asked for 2048: the plotter's range starts at 4096
        const char* ratios; // 0.5, 1 and 2 as shown
    };

    const Case cases[] = {
        { "core.global_mod", ringOf<global_mod<1>>, attachDirectly<global_mod<1>>, 4096, "0.5 1 2" },
        { "core.pitch_mod", ringOf<pitch_mod<1>>, attachDirectly<pitch_mod<1>>, 4096, "0 0.5 1" },
        { "core.extra_mod", ringOf<extra_mod<1>>, attachDirectly<extra_mod<1>>, 4096, "0.5 1 2" },
        { "core.matrix_mod", ringOf<matrix_mod<1>>, attachDirectly<matrix_mod<1>>, 65536, "0.5 1 2" },
    };

    int counter = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        auto tree = radedodade::testing::makeNodeTree ("n" + juce::String (++counter), c.path);
        network.getValueTree().appendChild (tree, nullptr);
        auto* node = network.buildNodeFromTree (false, tree, true);
        ASSERT_NE (node, nullptr);

        auto* built = c.built (*node);
        auto direct = c.direct();

        for (auto* rb : { built, direct->rb.get() })
        {
            ASSERT_NE (rb, nullptr);
            ASSERT_NE (dynamic_cast<ModPlotter::ModPlotterPropertyObject*> (rb->getPropertyObject().get()), nullptr);
            EXPECT_EQ (rb->getNumSamples(), c.length);
            EXPECT_EQ (shown (*rb, { 0.5f, 1.0f, 2.0f }), c.ratios);
        }
    }

    // A ratio of 0 has no pitch: it plots at the bottom instead of below it.
    auto pitch = attachDirectly<pitch_mod<1>>();
    EXPECT_EQ (shown (*pitch->rb, { 0.0f, -1.0f, 4.0f }), "0 0 1.5");
}

} // namespace
} // namespace vezu
