// The small displays of the fx, math.map and up/down compressor nodes: each built as its node's
// inline component, drawn in fixed states against pictures kept under data/radedodade/displays,
// the curves they compute, and the up/down editor's level meter.

#include "support/TestPaths.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/WrapperNode.h"
#include "support/ReferenceImages.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/displays/SimpleVisualisers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace radedodade
{
namespace
{

const juce::File visualiserFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade/displays");

/** The points of a path, in order (sub-path starts included). */
std::vector<juce::Point<float>> pointsOf (const juce::Path& p)
{
    std::vector<juce::Point<float>> points;

    for (juce::Path::Iterator it (p); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });

    return points;
}

struct Visualisers : public ::testing::Test
{
    Visualisers()
    {
        registerSimpleVisualisers();

        using testing::makeNode;
        network = std::make_unique<DspNetwork> (testing::makeNetwork (
            "net", { makeNode ("crush", "fx.bitcrush"), makeNode ("sah", "fx.sampleandhold"),
                     makeNode ("phase", "fx.phase_delay"), makeNode ("verb", "fx.reverb"), makeNode ("map", "math.map"),
                     makeNode ("updown", "dynamics.updown_comp") }));
        network->setNumChannels (2);
        network->prepareToPlay (44100.0, 64);
    }

    /** The node's box and its display, ticked once. */
    template <class Display> Display& show (const juce::String& id)
    {
        auto* node = network->getNodeWithId (id);
        EXPECT_NE (node, nullptr);
        boxes.add (createNodeComponent (node).release());
        auto* box = dynamic_cast<DefaultParameterNodeComponent*> (boxes.getLast());
        EXPECT_NE (box, nullptr);
        auto* d = dynamic_cast<Display*> (box->getExtraComponent());
        EXPECT_NE (d, nullptr);

        // The box lays the display out across its width: back to the display's own size.
        const auto own = dynamic_cast<WrapperNode*> (node)->getExtraComponentBounds();
        d->setSize (own.getWidth(), own.getHeight() - 10);
        d->timerCallback();
        return *d;
    }

    void setParameter (const juce::String& node, int index, double value)
    {
        network->getNodeWithId (node)->getParameterFromIndex (index)->setValueProperty (value);
    }

    static juce::Image render (juce::Component& c)
    {
        return vezu::test::renderComponent (c, std::nullopt, juce::Image::RGB);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    std::unique_ptr<DspNetwork> network;
    juce::OwnedArray<NodeComponent> boxes;
};

TEST_F (Visualisers, EachDisplayMatchesItsPicture)
{
    setParameter ("crush", 0, 8.0);
    setParameter ("crush", 1, 1.0);
    setParameter ("sah", 0, 120.0);
    setParameter ("phase", 0, 500.0);
    setParameter ("verb", 0, 0.3);
    setParameter ("verb", 1, 0.5);
    setParameter ("verb", 2, 0.8);
    setParameter ("map", 0, 0.2);
    setParameter ("map", 1, 0.7);
    setParameter ("map", 2, 0.1);
    setParameter ("map", 3, 0.9);
    network->getNodeWithId ("verb")->getValueTree().setProperty (PropertyIds::NodeColour, (juce::int64) 0xFF5CA0D6,
                                                                 nullptr);

    struct Case
    {
        juce::Component* display;
        const char* name;
        juce::Rectangle<int> size;
    };

    const Case cases[] = {
        { &show<fx::bitcrush_editor> ("crush"), "bitcrush", { 100, 60 } },
        { &show<fx::sampleandhold_editor> ("sah"), "sampleandhold", { 100, 60 } },
        { &show<fx::phase_delay_editor> ("phase"), "phase-delay", { 100, 60 } },
        { &show<fx::reverb_editor> ("verb"), "reverb", { 100, 60 } },
        { &show<math::map_editor> ("map"), "map", { 256, 100 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.display->getLocalBounds(), c.size);
        vezu::test::expectMatchesReference (render (*c.display), visualiserFolder, c.name, 0.01, 24, 1);
    }
}

TEST_F (Visualisers, UpDownEditorDrawsTheStaticCurveAndItsMeter)
{
    setParameter ("updown", 0, -30.0);
    setParameter ("updown", 1, 4.0);
    setParameter ("updown", 2, -6.0);
    setParameter ("updown", 3, 8.0);
    setParameter ("updown", 4, 0.2);

    auto& editor = show<dynamics::updown_editor> ("updown");
    EXPECT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (0, 0, 358, 330));

    // The drag source row at the bottom, the square curve centred above it.
    EXPECT_EQ (editor.getCurve().getBounds(), juce::Rectangle<int> (38, 10, 282, 282));

    auto* rb = dynamic_cast<vezu::SimpleRingBuffer*> (editor.getObject()->getLinkedData());
    ASSERT_NE (rb, nullptr);
    rb->write (0.5, 64);
    editor.getCurve().timerCallback();
    editor.timerCallback();
    EXPECT_FLOAT_EQ (editor.getMeterValue(), 0.5f);

    vezu::test::expectMatchesReference (render (editor), visualiserFolder, "updown-editor", 0.01, 24, 1);
}

TEST_F (Visualisers, UpDownMeterFallsByThreePercentAndWaitsForAResize)
{
    auto& editor = show<dynamics::updown_editor> ("updown");
    auto* rb = dynamic_cast<vezu::SimpleRingBuffer*> (editor.getObject()->getLinkedData());
    ASSERT_NE (rb, nullptr);

    // A buffer shorter than the meter's window is read only up to its end. (A display's own
    // property object keeps its buffers longer; the samples are cut short directly.)
    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (rb->getDataLock());
        rb->getWriteBuffer().setSize (1, 512);
        rb->getWriteBuffer().clear();
    }

    rb->getWriteBuffer().setSample (0, 511, -0.8f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (editor.getMeterValue(), 0.8f);

    rb->clear();
    editor.timerCallback();
    EXPECT_FLOAT_EQ (editor.getMeterValue(), 0.8f * 0.97f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (editor.getMeterValue(), 0.8f * 0.97f * 0.97f);

    // Louder values than the held one are taken at once, but not while the buffer is resized.
    rb->getWriteBuffer().setSample (0, 3, 2.0f);
    const auto held = editor.getMeterValue();
    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (rb->getDataLock());
        editor.timerCallback();
        EXPECT_FLOAT_EQ (editor.getMeterValue(), held);
    }
    editor.timerCallback();
    EXPECT_FLOAT_EQ (editor.getMeterValue(), 1.0f);
}

TEST_F (Visualisers, CurvesFollowTheParameters)
{
    // 500 Hz is the middle of the skewed range: the sine is shifted by 50 + 24 samples.
    {
        setParameter ("phase", 0, 500.0);
        auto& d = show<fx::phase_delay_editor> ("phase");
        juce::Path p;
        d.rebuildPath (p);
        const auto points = pointsOf (p);
        ASSERT_EQ (points.size(), 100u);

        for (int k : { 0, 1, 25, 99 })
            EXPECT_NEAR (points[(size_t) k].y,
                         1.0f - std::sin ((float) ((k + 74) % 100) * juce::MathConstants<float>::twoPi / 100.0f),
                         1.0e-5f)
                << k;
    }

    // A counter below 10 holds nothing: the sine comes through unchanged. 25 holds each value
    // for two more samples, starting from a held 0.
    {
        struct HoldCase
        {
            double counter;
            std::vector<int> sourceOf;
        };

        for (const auto& c : { HoldCase{ 9.0, { 0, 1, 2, 3, 4 } }, HoldCase{ 25.0, { 0, 0, 2, 2, 2 } } })
        {
            setParameter ("sah", 0, c.counter);
            auto& d = show<fx::sampleandhold_editor> ("sah");
            juce::Path p;
            d.rebuildPath (p);
            const auto points = pointsOf (p);
            ASSERT_EQ (points.size(), 100u);

            for (size_t i = 0; i < c.sourceOf.size(); ++i)
                EXPECT_NEAR (points[i].y,
                             1.0f - std::sin ((float) c.sourceOf[i] * juce::MathConstants<float>::twoPi / 100.0f),
                             1.0e-5f)
                    << c.counter << " " << i;
        }
    }
}

TEST (VisualisersOutsideANode, ReadZeroAndDrawInTheDefaultColour)
{
    juce::ScopedJuceInitialiser_GUI gui;

    fx::bitcrush_editor crush (nullptr);
    EXPECT_EQ (crush.getNode(), nullptr);
    EXPECT_EQ (crush.getParameterValue (0), 0.0);
    EXPECT_EQ (crush.getParameterRange (0), ParameterRange (0.0, 1.0));
    EXPECT_EQ (crush.getNodeColour(), juce::Colour (0xFFAAAAAA));

    // Bit depth 0: one step per unit, DC mode rounds up and shifts by half a step.
    juce::Path p;
    crush.rebuildPath (p);
    const auto points = pointsOf (p);
    ASSERT_EQ (points.size(), 100u);
    EXPECT_FLOAT_EQ (points[0].y, 1.0f - (-50.0f - 0.5f));
    EXPECT_FLOAT_EQ (points[1].y, 1.0f - (-49.0f - 0.5f));

    fx::sampleandhold_editor sah (nullptr);
    juce::Path none;
    sah.rebuildPath (none);
    EXPECT_TRUE (none.isEmpty());

    // The curve is drawn in the default grey.
    crush.setSize (100, 60);
    crush.timerCallback();
    auto img = vezu::test::renderComponent (crush, std::nullopt, juce::Image::RGB);

    // The brightest pixels are the curve's: neutral grey, close to 0xAA where it covers a
    // pixel nearly fully, and never brighter.
    juce::uint8 brightest = 0;

    for (int y = 1; y < img.getHeight() - 1; ++y)
    {
        for (int x = 1; x < img.getWidth() - 1; ++x)
        {
            const auto p = img.getPixelAt (x, y);
            EXPECT_EQ (p.getRed(), p.getBlue());
            brightest = std::max (brightest, p.getRed());
        }
    }

    EXPECT_LE (brightest, 0xAA);
    EXPECT_GE (brightest, 0xA0);
}

TEST_F (Visualisers, ANodeWithoutColourDrawsInTheDefaultGrey)
{
    auto& d = show<fx::reverb_editor> ("verb");
    EXPECT_EQ (d.getNodeColour(), juce::Colour (0xFFAAAAAA));

    network->getNodeWithId ("verb")->getValueTree().setProperty (PropertyIds::NodeColour, (juce::int64) 0xFF5CA0D6,
                                                                 nullptr);
    EXPECT_EQ (d.getNodeColour(), juce::Colour (0xFF5CA0D6));
}

} // namespace
} // namespace radedodade
