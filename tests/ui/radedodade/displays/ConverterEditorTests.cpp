// The converter's editor: the range each mode gives "Value", the units around the text, a mode
// chosen in the box rewriting the node's "Value" range, and the numbers of its text.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/displays/ConverterEditor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace radedodade::conversion_logic
{
namespace
{

using Editor = dynamic::editor;

// An unknown mode must give no range at all, while its units must still be strings: EXPECT_STREQ
// against "" fails on a null pointer, so callers can draw the text unchecked.
TEST (ConverterEditor, EachModeHasItsRangeAndUnits)
{
    struct Case
    {
        const char* mode;
        double start, end, interval, middle; // middle: the value at half travel
        const char* input;
        const char* output;
    };

    // With skew 1 the middle is the mean of the ends, as for Ms2Samples: (0 + 1000) / 2 = 500. The
    // decibel, frequency and pitch ranges are bent so that half travel lands on a more useful
    // value.
    const Case cases[] = {
        { "db2Gain", -100.0, 0.0, 0.1, -12.0, "dB", "" },
        { "Freq2Samples", 20.0, 20000.0, 0.1, 1000.0, "Hz", "smp" },
        { "Ms2Samples", 0.0, 1000.0, 1.0, 500.0, "ms", " smp" },
        { "Pitch2Cent", 0.5, 2.0, 0.0, 1.0, "", "ct" },
        { "St2Pitch", -12.0, 12.0, 1.0, 0.0, "st", "" },
        { "Gain2dB", 0.0, 1.0, 0.0, 0.5, "", "dB" },
    };

    for (const auto& c : cases)
    {
        const auto r = Editor::getPresetRange (c.mode);
        ASSERT_TRUE (r.has_value()) << c.mode;
        EXPECT_DOUBLE_EQ (r->range.start, c.start) << c.mode;
        EXPECT_DOUBLE_EQ (r->range.end, c.end) << c.mode;
        EXPECT_DOUBLE_EQ (r->range.interval, c.interval) << c.mode;
        EXPECT_NEAR (r->convertFrom0to1 (0.5, false), c.middle, 1.0e-9) << c.mode;
        EXPECT_STREQ (Editor::getUnits (c.mode).input, c.input);
        EXPECT_STREQ (Editor::getUnits (c.mode).output, c.output);
    }

    // The skew follows from the middle value: -12 lies at (-12 + 100) / 100 = 0.88 of the range,
    // and log (0.5) / log (0.88) = 5.4223.
    EXPECT_NEAR (Editor::getPresetRange ("db2Gain")->range.skew, 5.4223, 1.0e-4);
    EXPECT_FALSE (Editor::getPresetRange ("Volts2Ohm").has_value());
    EXPECT_STREQ (Editor::getUnits ("Volts2Ohm").output, "");
}

// Keeps only a reference to the controller, so the host that owns it must be declared before the
// holder and outlive it.
struct ConverterHolder final : public DspNetwork::Holder
{
    explicit ConverterHolder (vezu::MainController& c) : mc (c) {}
    vezu::MainController* getHolderMainController() override { return &mc; }
    vezu::MainController& mc;
};

TEST (ConverterEditor, ChoosingAModeSetsTheValueRange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;
    ConverterHolder holder (*mc.controller());
    auto* network = holder.getOrCreate ("conv");
    network->getRootNode()
        ->getValueTree()
        .getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
        .appendChild (testing::makeNode ("c", "control.converter"), nullptr);
    auto* node = network->getNodeWithId ("c");
    ASSERT_NE (node, nullptr);

    // The editor is built from two null pointers, so the box it sits in is its only link to the
    // node. The timer callback is then run by hand, because no message loop turns here.
    NodeComponent box (node);
    Editor editor (nullptr, nullptr);
    box.addAndMakeVisible (editor);
    editor.timerCallback();
    EXPECT_EQ (editor.getModeSelector().getNumItems(), 14);

    // The synchronous notification runs the mode change before setText returns, so the tree can be
    // read on the next line.
    editor.getModeSelector().setText ("db2Gain", juce::sendNotificationSync);
    const auto r = readRangeFromTree (node->getParameterFromIndex (0)->getTreeData());
    EXPECT_DOUBLE_EQ (r.range.start, -100.0);
    EXPECT_DOUBLE_EQ (r.range.end, 0.0);
    EXPECT_NEAR (r.range.interval, 0.1, 1.0e-12);
    EXPECT_NEAR (r.range.skew, 5.4223, 1.0e-4);

    // Both numbers in the code form: whole ones end in ".", fractions keep their digits.
    struct Text
    {
        const char* mode;
        double value;
        const char* text;
    };

    // The results by hand: 10 ^ (-6 / 20) = 0.501187, 1000 / 400 = 2.5, 1000 / 8 = 125 and 20 *
    // log10 (0.125) = -18.0618.
    const Text texts[] = {
        { "db2Gain", -6.0, "-6.dB -> 0.501187" },
        { "Ms2Freq", 400.0, "400.ms -> 2.5Hz" },
        { "Freq2Ms", 8.0, "8.Hz -> 125.ms" },
        { "Gain2dB", 0.125, "0.125 -> -18.0618dB" },
    };

    for (const auto& t : texts)
    {
        // The mode comes first, because choosing one rewrites the range of the parameter that then
        // takes the value.
        editor.getModeSelector().setText (t.mode, juce::sendNotificationSync);
        node->getParameterFromIndex (0)->setValueProperty (t.value);
        EXPECT_TRUE (editor.getText().startsWith (t.text)) << editor.getText();
    }
}

} // namespace
} // namespace radedodade::conversion_logic
