// The look of the data editors inside node boxes: where the tint comes from, the slider-pack
// bar and its handle at the range ends (and for ranges that give no proportion), the dot
// generations, and the existing editors drawn through it against pictures kept under
// data/radedodade/displays.

#include "support/TestPaths.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "support/ReferenceImages.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/displays/ComplexUiLaf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace radedodade::data::ui::pimpl
{
namespace
{

const juce::File lafFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade/displays");

/** What a node's data editor does with the look it owns. */
void installLook (juce::Component& editor, complex_ui_laf* laf)
{
    if (auto* e = dynamic_cast<vezu::ComplexDataUIBase::EditorBase*> (&editor))
        e->setSpecialLookAndFeel (laf, false);

    editor.setLookAndFeel (laf);
}

juce::Image renderComponent (juce::Component& c)
{
    return vezu::test::renderComponent (c, std::nullopt, juce::Image::RGB);
}

/** An envelope display's buffer: one channel of the graph's nine values. */
struct LafEnvelopeValues : public vezu::SimpleRingBuffer::PropertyObject
{
    using PropertyObject::PropertyObject;

    bool validateInt (const juce::Identifier& id, int& value) const override
    {
        if (id.toString() == "BufferLength")
            return value == vezu::AhdsrGraph::numValues;

        if (id.toString() == "NumChannels")
            return value == 1;

        return false;
    }
};

/** A node box of a network node, coloured or not, to put editors into. */
struct InNodeBox : public ::testing::Test
{
    InNodeBox()
    {
        network = std::make_unique<DspNetwork> (testing::makeNetwork ("net", { testing::makeNode ("g", "core.gain") }));
        box = std::make_unique<NodeComponent> (network->getNodeWithId ("g"));
        box->setSize (400, 300);
    }

    void setNodeColour (juce::uint32 c)
    {
        network->getNodeWithId ("g")->getValueTree().setProperty (PropertyIds::NodeColour, (juce::int64) c, nullptr);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    std::unique_ptr<DspNetwork> network;
    std::unique_ptr<NodeComponent> box;
    complex_ui_laf laf;
};

TEST_F (InNodeBox, TheTintIsTheNodeColourOrTheDefaultGrey)
{
    juce::Component outside, inside;
    box->addAndMakeVisible (inside);

    // Outside any node box, and in a box whose node has no colour (transparent black).
    EXPECT_EQ (laf.getNodeColour (&outside), juce::Colour (0xffdadada));
    EXPECT_EQ (laf.getNodeColour (&inside), juce::Colour (0xffdadada));

    setNodeColour (0xFF3D8F5A);
    EXPECT_EQ (laf.getNodeColour (&inside), juce::Colour (0xFF3D8F5A));
    EXPECT_EQ (laf.getFullBrightnessColour (&inside).getBrightness(), 1.0f);
    EXPECT_EQ (laf.getNodeColour (&outside), juce::Colour (0xffdadada));

    // The look's override starts transparent and, once set, tints everything it draws.
    EXPECT_EQ (complex_ui_laf().nodeColourOverride, 0u);
    laf.nodeColourOverride = 0x80112233;

    for (auto* c : { &outside, &inside })
        EXPECT_EQ (laf.getNodeColour (c), juce::Colour (0x80112233));

    laf.nodeColourOverride = 0x00ffffff; // transparent: no override
    EXPECT_EQ (laf.getNodeColour (&inside), juce::Colour (0xFF3D8F5A));
}

TEST (ComplexUiLaf, TableEditorOutsideANodeDrawsItsCurveInTheDefaultGrey)
{
    juce::ScopedJuceInitialiser_GUI gui;
    complex_ui_laf laf;
    juce::ReferenceCountedObjectPtr<vezu::SampleLookupTable> table (new vezu::SampleLookupTable());
    vezu::TableEditor te (nullptr, table.get());
    installLook (te, &laf);
    te.setSize (200, 100);

    EXPECT_EQ (laf.getNodeColour (&te), juce::Colour (0xffdadada));
    EXPECT_FALSE (laf.shouldClosePath());

    const auto img = renderComponent (te);

    // The bright pixels are the curve's (and the edge points'): grey, not tinted.
    int curvePixels = 0;

    for (int y = 2; y < img.getHeight() - 2; ++y)
    {
        for (int x = 2; x < img.getWidth() - 2; ++x)
        {
            const auto p = img.getPixelAt (x, y);

            if (p.getBrightness() > 0.5f)
            {
                ++curvePixels;
                // Neutral, up to the bluish frame colour it blends with.
                EXPECT_LE (std::abs ((int) p.getRed() - (int) p.getGreen()), 2);
                EXPECT_LE (std::abs ((int) p.getGreen() - (int) p.getBlue()), 2);
            }
        }
    }

    EXPECT_GT (curvePixels, 50);
    vezu::test::expectMatchesReference (img, lafFolder, "laf-table-default", 0.01, 24, 1);
    installLook (te, nullptr);
}

TEST (ComplexUiLaf, SliderHandleStaysInsideForEveryProportion)
{
    // Height 100 with a 6 pixel handle: from the bottom (94) to one handle below the top.
    struct Case
    {
        double proportion;
        float top;
    };

    const Case cases[] = {
        { 0.0, 94.0f },
        { 1.0, 6.0f },
        { 0.5, 53.0f },
        { -0.5, 94.0f },
        { 3.0, 6.0f },
        { std::numeric_limits<double>::quiet_NaN(), 94.0f },
        { std::numeric_limits<double>::infinity(), 6.0f },
        { -std::numeric_limits<double>::infinity(), 94.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (complex_ui_laf::getSliderHandleTop (100.0f, 6.0f, c.proportion), c.top) << c.proportion;
}

TEST (ComplexUiLaf, OnlyVerticalBarSlidersAreDrawnAndDotsFade)
{
    juce::ScopedJuceInitialiser_GUI gui;
    complex_ui_laf laf;
    juce::Slider s;
    s.setRange (0.0, 1.0);
    s.setValue (0.0);
    s.setSize (20, 100);

    const auto draw = [&] (juce::Slider::SliderStyle style)
    {
        juce::Image img (juce::Image::ARGB, 20, 100, true);
        juce::Graphics g (img);
        laf.drawLinearSlider (g, 0, 0, 20, 100, 0.0f, 0.0f, 0.0f, style, s);
        return img;
    };

    const auto horizontal = draw (juce::Slider::LinearHorizontal);
    const auto bar = draw (juce::Slider::LinearBarVertical);
    int drawnHorizontal = 0;

    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 20; ++x)
            drawnHorizontal += horizontal.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;

    EXPECT_EQ (drawnHorizontal, 0);

    // At the minimum the handle sits at the bottom: its 6 rows in the full colour.
    EXPECT_EQ (bar.getPixelAt (10, 97).getAlpha(), 255);
    EXPECT_EQ (bar.getPixelAt (10, 50).getAlpha(), 0);

    const float alphas[] = { 1.0f, 0.5f, 0.25f, 0.125f, 0.075f, 0.03f, 0.03f };

    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ (complex_ui_laf::getDotAlpha (i), alphas[i]) << i;
}

TEST_F (InNodeBox, EditorsDrawnThroughTheLookMatchTheirPictures)
{
    setNodeColour (0xFF3D8F5A);

    juce::ReferenceCountedObjectPtr<vezu::SampleLookupTable> table (new vezu::SampleLookupTable());
    juce::Array<vezu::Table::CurvePoint> points;
    points.add ({ 0.0f, 0.0f, 0.5f });
    points.add ({ 0.4f, 0.8f, 0.5f });
    points.add ({ 1.0f, 0.3f, 0.5f });
    table->setPoints (points);
    vezu::TableEditor te (nullptr, table.get());
    te.setDisplayedIndex (0.5f);

    vezu::SliderPackData::Ptr packData = new vezu::SliderPackData();
    packData->setRange (0.0, 1.0, 0.01);
    packData->setNumSliders (8);

    for (int i = 0; i < 8; ++i)
        packData->setValue (i, (float) (i + 1) / 8.0f, juce::dontSendNotification);

    vezu::SliderPack pack (packData.get());

    vezu::FilterGraph filter;
    filter.addFilter (0);

    // An envelope with its position in the decay: the active segment filled, the ball on it.
    vezu::SimpleRingBuffer::Ptr envelopeBuffer = new vezu::SimpleRingBuffer();
    envelopeBuffer->setPropertyObject (new LafEnvelopeValues());
    envelopeBuffer->setRingBufferSize (1, vezu::AhdsrGraph::numValues);
    vezu::AhdsrGraph envelope;
    envelope.setComplexDataUIBase (envelopeBuffer.get());

    juce::TextButton on ("On"), off ("Off");
    on.setToggleState (true, juce::dontSendNotification);
    juce::Component buttons;
    buttons.addAndMakeVisible (on);
    buttons.addAndMakeVisible (off);

    struct Case
    {
        juce::Component* editor;
        const char* name;
    };

    const Case cases[] = { { &te, "laf-table" },
                           { &pack, "laf-slider-pack" },
                           { &filter, "laf-filter" },
                           { &envelope, "laf-envelope" },
                           { &buttons, "laf-buttons" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        box->addAndMakeVisible (c.editor);
        installLook (*c.editor, &laf);
        c.editor->setBounds (10, 30, 200, 100);

        if (c.editor == &filter)
            filter.refreshPaths();

        if (c.editor == &envelope)
        {
            float values[vezu::AhdsrGraph::numValues] = { 100.0f, 0.0f, 50.0f, 300.0f, -12.0f, 500.0f, 0.5f };
            const float* channels[] = { values };
            envelopeBuffer->write (channels, 1, vezu::AhdsrGraph::numValues);
            envelopeBuffer->onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.0);
            envelope.refresh();
            envelope.onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType::DisplayPositionChanged, 2.5f);
        }

        if (c.editor == &buttons)
        {
            on.setBounds (0, 0, 100, 32);
            off.setBounds (100, 0, 100, 32);
        }

        vezu::test::expectMatchesReference (renderComponent (*c.editor), lafFolder, c.name, 0.01, 24, 1);
    }

    for (auto& c : cases)
        installLook (*c.editor, nullptr);

    // Buttons: the text is drawn with the background, in the contrasting colour when on.
    EXPECT_EQ (laf.getNodeColour (&on), juce::Colour (0xFF3D8F5A));
}

} // namespace
} // namespace radedodade::data::ui::pimpl
