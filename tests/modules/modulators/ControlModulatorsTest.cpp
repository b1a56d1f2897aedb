// The controller, pitch-wheel and macro modulators: attribute writes read back, which messages
// set the target, the smoothed block, the stored state and the macro connection.

#include "modules/modulators/ControlModulators.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vezu::test
{
namespace
{

// Number and value are narrowed to one byte each, so arguments have to stay within 0 to 255.
VezuEvent controller (int number, int value, int channel = 1)
{
    return VezuEvent (VezuEvent::Type::Controller, (uint8_t) number, (uint8_t) value, (uint8_t) channel);
}

// A wheel position runs to 16383 and does not fit the one-byte constructor arguments, so it is set
// separately.
VezuEvent pitchWheel (int position, int channel = 1)
{
    VezuEvent e (VezuEvent::Type::PitchBend, 0, 0, (uint8_t) channel);
    e.setPitchWheelValue (position);
    return e;
}

VezuEvent aftertouch (int value)
{
    return VezuEvent (VezuEvent::Type::Aftertouch, 0, (uint8_t) value, 1);
}

// Lends the vector to the module as its output, then renders into it. The -1 fill makes samples
// that were not written stand out, as the expected outputs here lie between 0 and 1.
template <typename M> std::vector<float> block (M& m, int n)
{
    std::vector<float> out ((size_t) n, -1.0f);
    m.referToScratch (out.data(), n);
    m.calculateBlock (0, n);
    return out;
}

// Renders one sample, which also moves a running smoother on by one step.
template <typename M> float next (M& m)
{
    return block (m, 1)[0];
}

// Replaces the curve with two points at x = 0 and x = 1. Equal heights give a constant table. The
// table must be a SampleLookupTable, as the cast result is used unchecked.
void setPoints (Table* t, float y0, float y1)
{
    juce::Array<Table::CurvePoint> points;
    points.add ({ 0.0f, y0, 0.5f });
    points.add ({ 1.0f, y1, 0.5f });
    dynamic_cast<SampleLookupTable*> (t)->setPoints (points);
}

struct ControlModulatorsTest : public ::testing::Test
{
    BareModuleHost mc;
};

TEST_F (ControlModulatorsTest, AttributeWritesReadBack)
{
    ControlModulator cc (mc.host(), "cc", Modulation::GainMode);
    PitchwheelModulator wheel (mc.host(), "wheel", Modulation::GainMode);
    MacroModulator macro (mc.host(), "macro", Modulation::GainMode);

    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Defaults first: smoothing times 200 ms, controller 1.
    EXPECT_EQ (cc.getAttribute (ControlModulator::ControllerNumber), 1.0f);
    EXPECT_EQ (cc.getAttribute (ControlModulator::SmoothTime), 200.0f);
    EXPECT_EQ (wheel.getAttribute (PitchwheelModulator::SmoothTime), 200.0f);
    EXPECT_EQ (macro.getAttribute (MacroModulator::MacroIndex), -1.0f);

    // The rows run in order on the same three modules, so a switch set by one row stays set for
    // the next. A switch reads 1 after anything but 0, including -1 and NaN. The controller number
    // is cut down to a whole number, 7.9 to 7, and NaN becomes 0. An index without an attribute
    // reads -1. MacroValue does not read back what was written: 0.3 still gives 1.
    const struct
    {
        Processor* module;
        int index;
        float written, expected;
    } cases[] = {
        { &cc, ControlModulator::Inverted, 0.1f, 1.0f },
        { &cc, ControlModulator::Inverted, nan, 1.0f },
        { &cc, ControlModulator::Inverted, 0.0f, 0.0f },
        { &cc, ControlModulator::UseTable, -1.0f, 1.0f },
        { &cc, ControlModulator::UseTable, 0.0f, 0.0f },
        { &cc, ControlModulator::ControllerNumber, 7.9f, 7.0f },
        { &cc, ControlModulator::ControllerNumber, nan, 0.0f },
        { &cc, ControlModulator::SmoothTime, 12.5f, 12.5f },
        { &cc, ControlModulator::DefaultValue, 300.0f, 300.0f },
        { &cc, 5, 1.0f, -1.0f },
        { &wheel, PitchwheelModulator::Inverted, 2.0f, 1.0f },
        { &wheel, PitchwheelModulator::UseTable, nan, 1.0f },
        { &wheel, PitchwheelModulator::SmoothTime, 0.0f, 0.0f },
        { &wheel, 3, 1.0f, -1.0f },
        { &macro, MacroModulator::SmoothTime, 30.0f, 30.0f },
        { &macro, MacroModulator::UseTable, 0.5f, 1.0f },
        { &macro, MacroModulator::MacroValue, 0.3f, 1.0f },
        { &macro, 4, 1.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        c.module->setAttribute (c.index, c.written, juce::dontSendNotification);
        // NaN compares unequal to everything, so a NaN that had been stored as it came would fail
        // here.
        EXPECT_EQ (c.module->getAttribute (c.index), c.expected)
            << c.module->getType().toString() << " " << c.index << " = " << c.written;
    }

    // Every attribute defaults to 1 (the processor's answer).
    EXPECT_EQ (cc.getDefaultValue (ControlModulator::ControllerNumber), 1.0f);
    EXPECT_EQ (wheel.getDefaultValue (PitchwheelModulator::SmoothTime), 1.0f);
}

TEST_F (ControlModulatorsTest, ControllerMessagesSetTheTarget)
{
    ControlModulator cc (mc.host(), "cc", Modulation::GainMode);
    cc.prepareToPlay (1000.0, 16);
    // With no smoothing time the output follows the target at once.
    cc.setAttribute (ControlModulator::SmoothTime, 0.0f, juce::dontSendNotification);

    // 1.0 before any message.
    EXPECT_EQ (next (cc), 1.0f);

    // Number 128 listens to aftertouch and 129 to the pitch wheel, while 1 stands for an ordinary
    // controller. Seven-bit values are divided by 127 and wheel positions by 16383, so controller
    // value 64 gives about 0.504 and position 8192 about 0.50003.
    const struct
    {
        int controllerNumber;
        VezuEvent event;
        float expected; // -1: the target stays
    } cases[] = {
        { 1, controller (1, 64), 64.0f / 127.0f },
        { 1, controller (7, 10), -1.0f },
        { 1, pitchWheel (0), -1.0f },
        { 1, VezuEvent (VezuEvent::Type::NoteOff, 1, 10, 1), -1.0f },
        { 128, aftertouch (127), 1.0f },
        { 128, controller (1, 3), -1.0f },
        { 129, pitchWheel (8192), 8192.0f / 16383.0f },
        { 129, pitchWheel (16383), 1.0f },
        { 129, pitchWheel (0), 0.0f },
        { 129, aftertouch (100), -1.0f },
    };

    for (const auto& c : cases)
    {
        cc.setAttribute (ControlModulator::ControllerNumber, (float) c.controllerNumber, juce::dontSendNotification);
        // For controller 1 this first brings the target to 0, so the row's own event has to
        // produce the expected value.
        cc.handleVezuEvent (controller (c.controllerNumber & 0xff, 0));
        // Read after the reset message and before the row's event, so it isolates what that event
        // alone does.
        const float before = cc.getTargetValue();
        cc.handleVezuEvent (c.event);
        EXPECT_FLOAT_EQ (cc.getTargetValue(), c.expected < 0.0f ? before : c.expected)
            << c.controllerNumber << " " << c.event.getTypeName();
    }

    // The stored value comes in as a controller value: its low byte over 127, clamped.
    const struct
    {
        // 200 fits in a byte and gives 200 / 127, about 1.57, which is clamped to 1. 300 is 256 +
        // 44, so only 44 is left and the target is about 0.346. The divisor is 127 even when the
        // pitch wheel is selected.
        int controllerNumber;
        float value, expected;
    } defaults[] = { { 1, 64.0f, 64.0f / 127.0f },
                     { 1, 200.0f, 1.0f },
                     { 1, 300.0f, 44.0f / 127.0f },
                     { 129, 127.0f, 1.0f },
                     { 128, 32.0f, 32.0f / 127.0f } };

    for (const auto& d : defaults)
    {
        cc.setAttribute (ControlModulator::ControllerNumber, (float) d.controllerNumber, juce::dontSendNotification);
        cc.setAttribute (ControlModulator::DefaultValue, d.value, juce::dontSendNotification);
        EXPECT_FLOAT_EQ (cc.getTargetValue(), d.expected) << d.controllerNumber << " " << d.value;
    }

    // The table shapes the input, then the result is inverted.
    cc.setAttribute (ControlModulator::ControllerNumber, 1.0f, juce::dontSendNotification);
    // A flat table gives 0.2 for any controller value, and inverting that gives 1 - 0.2 = 0.8.
    // Inverting before the lookup would end at 0.2 instead, so the result proves the order.
    setPoints (cc.getTable (0), 0.2f, 0.2f);
    cc.setAttribute (ControlModulator::UseTable, 1.0f, juce::dontSendNotification);
    cc.setAttribute (ControlModulator::Inverted, 1.0f, juce::dontSendNotification);
    // The message comes after both switches are set, so its value passes through the table and the
    // inversion.
    cc.handleVezuEvent (controller (1, 100));
    EXPECT_NEAR (cc.getTargetValue(), 0.8f, 1.0e-6f);

    // Without smoothing the whole next block is at the target.
    for (auto v : block (cc, 8))
        EXPECT_NEAR (v, 0.8f, 1.0e-6f);
}

TEST_F (ControlModulatorsTest, MpeModeKeepsOnlyChannelOne)
{
    ControlModulator cc (mc.host(), "cc", Modulation::GainMode);
    PitchwheelModulator wheel (mc.host(), "wheel", Modulation::GainMode);
    auto& mpe = mc.host()->getMidiAutomationHandler()->getMPEData();
    mpe.setMpeMode (true);

    cc.handleVezuEvent (controller (1, 127, 2));
    EXPECT_EQ (cc.getTargetValue(), 1.0f);
    // The message before this one proves little, because 127 would set the target to the 1.0 it
    // already has. A 0 on channel 2 would move it if it were let through.
    cc.handleVezuEvent (controller (1, 0, 2));
    EXPECT_EQ (cc.getTargetValue(), 1.0f);
    cc.handleVezuEvent (controller (1, 0, 1));
    EXPECT_EQ (cc.getTargetValue(), 0.0f);

    wheel.prepareToPlay (1000.0, 16);
    wheel.setAttribute (PitchwheelModulator::SmoothTime, 0.0f, juce::dontSendNotification);
    wheel.handleVezuEvent (pitchWheel (16383, 3));
    // The full bend on channel 3 was ignored, so the output still has its resting value of 0.5.
    EXPECT_FLOAT_EQ (next (wheel), 0.5f);
    wheel.handleVezuEvent (pitchWheel (16383, 1));
    EXPECT_FLOAT_EQ (next (wheel), 1.0f);

    mpe.setMpeMode (false);
    // The target is 0 from the channel 1 message, so reaching 1 shows that channel 2 counts again
    // once the mode is off.
    cc.handleVezuEvent (controller (1, 127, 2));
    EXPECT_EQ (cc.getTargetValue(), 1.0f);
}

TEST_F (ControlModulatorsTest, TheBlockSmoothsTowardsTheTargetUntilItIsClose)
{
    ControlModulator cc (mc.host(), "cc", Modulation::GainMode);
    cc.prepareToPlay (1000.0, 64);
    cc.setAttribute (ControlModulator::SmoothTime, 10.0f, juce::dontSendNotification);

    // A move smooths per sample with the one-pole coefficient (from the smoother's 0).
    cc.handleVezuEvent (controller (1, 0));
    // A smoothing time of 10 ms stands for 100 Hz, which at a sample rate of 1000 Hz gives a
    // coefficient of exp(-0.628), about 0.533.
    const auto e = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 100.0 / 1000.0);
    auto values = block (cc, 4);
    // The target was 1 before the message, yet no ramp down from 1 appears, because the smoother
    // itself starts at 0.
    EXPECT_NEAR (values[0], 0.0f, 1.0e-6f);

    cc.handleVezuEvent (controller (1, 127));
    values = block (cc, 4);
    // The remaining distance shrinks by the coefficient with each sample, so the first two outputs
    // are about 0.467 and 0.715.
    EXPECT_NEAR (values[0], 1.0f - e, 1.0e-5f);
    EXPECT_NEAR (values[1], 1.0f - e * e, 1.0e-5f);

    // Once within 0.001 the block is the target throughout.
    for (int i = 0; i < 20; ++i)
        block (cc, 16);

    // The distance falls below 0.001 after about 11 samples, and the loop has rendered 320. The
    // values can then be compared exactly, since the block is filled with the target and no longer
    // approaches it.
    values = block (cc, 4);

    for (auto v : values)
        EXPECT_EQ (v, 1.0f);
}

TEST_F (ControlModulatorsTest, PitchWheelPositions)
{
    PitchwheelModulator wheel (mc.host(), "wheel", Modulation::GainMode);
    wheel.prepareToPlay (1000.0, 16);
    wheel.setAttribute (PitchwheelModulator::SmoothTime, 0.0f, juce::dontSendNotification);

    // The output rests at 0.5 before the first event.
    EXPECT_FLOAT_EQ (next (wheel), 0.5f);

    // The centre position 8192 gives slightly more than the resting 0.5, because the range 0 to
    // 16383 has no whole middle. Inversion turns a result x into 1 - x.
    const struct
    {
        bool inverted;
        int position;
        float expected;
    } cases[] = { { false, 8192, 8192.0f / 16383.0f },
                  { false, 0, 0.0f },
                  { false, 16383, 1.0f },
                  { true, 16383, 0.0f },
                  { true, 0, 1.0f } };

    for (const auto& c : cases)
    {
        // The switch is set before the event, so the position that follows is already inverted.
        wheel.setAttribute (PitchwheelModulator::Inverted, c.inverted ? 1.0f : 0.0f, juce::dontSendNotification);
        wheel.handleVezuEvent (pitchWheel (c.position));
        EXPECT_FLOAT_EQ (next (wheel), c.expected) << c.position;
    }

    // Controllers are no wheel.
    wheel.handleVezuEvent (controller (1, 64));
    // The last row left the output at 1. A controller value of 64 taken as input would have moved
    // it.
    EXPECT_FLOAT_EQ (next (wheel), 1.0f);
}

TEST_F (ControlModulatorsTest, TablesAreStoredOnlyWhileUsed)
{
    ControlModulator cc (mc.host(), "cc", Modulation::GainMode);
    // The curve is edited while the table is switched off, so the first export shows that even a
    // changed table is left out.
    setPoints (cc.getTable (0), 0.1f, 0.9f);
    cc.setAttribute (ControlModulator::ControllerNumber, 7.0f, juce::dontSendNotification);
    cc.setAttribute (ControlModulator::SmoothTime, 20.0f, juce::dontSendNotification);

    auto state = cc.exportAsValueTree();
    EXPECT_FALSE (state.hasProperty ("ControllerTableData"));
    EXPECT_EQ ((double) state["ControllerNumber"], 7.0);

    cc.setAttribute (ControlModulator::UseTable, 1.0f, juce::dontSendNotification);
    // The earlier tree is a snapshot, so the state has to be exported again to see the switch.
    state = cc.exportAsValueTree();
    ASSERT_TRUE (state.hasProperty ("ControllerTableData"));

    ControlModulator restored (mc.host(), "cc", Modulation::GainMode);
    restored.restoreFromValueTree (state);
    EXPECT_EQ (restored.getAttribute (ControlModulator::ControllerNumber), 7.0f);
    EXPECT_EQ (restored.getAttribute (ControlModulator::SmoothTime), 20.0f);
    // Equal text means that the edited curve was carried over, and not just the switch that turns
    // it on.
    EXPECT_EQ (restored.getTable (0)->toBase64String(), cc.getTable (0)->toBase64String());

    // A restore always applies the stored default value (0), through the table as it was
    // before the stored one is read: the rising line's 0.
    EXPECT_EQ (restored.getTargetValue(), 0.0f);

    PitchwheelModulator wheel (mc.host(), "w", Modulation::GainMode);
    EXPECT_FALSE (wheel.exportAsValueTree().hasProperty ("PitchwheelTableData"));
    wheel.setAttribute (PitchwheelModulator::UseTable, 1.0f, juce::dontSendNotification);
    EXPECT_TRUE (wheel.exportAsValueTree().hasProperty ("PitchwheelTableData"));
}

// Uses a host with a root chain, because the macro controls that a module connects to belong to
// that chain.
struct MacroModulatorTest : public ::testing::Test
{
    // Counts the parameters attached to one macro control, which shows the connection from the
    // macro's side and not from the module's own index.
    int numConnections (int macro) { return mc.root().getMacroControlData (macro)->getNumParameters(); }

    RootChainHost mc;
};

TEST_F (MacroModulatorTest, ConnectsToOneMacroAtATime)
{
    MacroModulator m (mc.host(), "macro", Modulation::GainMode);
    m.prepareToPlay (1000.0, 16);
    m.setAttribute (MacroModulator::SmoothTime, 0.0f, juce::dontSendNotification);

    // Unconnected, the output is 1.
    EXPECT_EQ (next (m), 1.0f);

    m.setAttribute (MacroModulator::MacroIndex, 2.0f, juce::dontSendNotification);
    EXPECT_EQ (numConnections (2), 1);

    // Macro values run up to 127, so 63.5 arrives as 0.5. It reaches the module inside this call,
    // as the next sample is read without pumping any messages.
    mc.root().getMacroControlData (2)->setValue (63.5f);
    EXPECT_NEAR (next (m), 0.5f, 1.0e-6f);

    // Another macro takes the connection over.
    m.setAttribute (MacroModulator::MacroIndex, 5.0f, juce::dontSendNotification);
    // Checking the old macro as well shows that the connection moved and was not added to.
    EXPECT_EQ (numConnections (2), 0);
    EXPECT_EQ (numConnections (5), 1);

    // -1 disconnects and leaves the output where it is.
    m.setAttribute (MacroModulator::MacroIndex, -1.0f, juce::dontSendNotification);
    EXPECT_EQ (numConnections (5), 0);
    EXPECT_NEAR (next (m), 0.5f, 1.0e-6f);

    // Indexes that name no macro control leave the module unconnected.
    for (float bad : { -2.0f, 8.0f, 100.0f, std::numeric_limits<float>::infinity() })
    {
        // Connecting to macro 1 first gives the bad index something to undo. Without it, -1 and
        // empty macros would also be found if the write were simply ignored.
        m.setAttribute (MacroModulator::MacroIndex, 1.0f, juce::dontSendNotification);
        m.setAttribute (MacroModulator::MacroIndex, bad, juce::dontSendNotification);
        EXPECT_EQ (m.getAttribute (MacroModulator::MacroIndex), -1.0f) << bad;

        // Goes through all macros, so a bad index that was wrapped or clamped to some other macro
        // would be noticed too.
        for (int i = 0; i < MacroControlBroadcaster::numMacros; ++i)
            EXPECT_EQ (numConnections (i), 0) << bad;
    }
}

TEST_F (MacroModulatorTest, MacroValuesAndTheTable)
{
    MacroModulator m (mc.host(), "macro", Modulation::GainMode);

    // Without the table the value is the target as it comes, unclamped.
    m.setAttribute (MacroModulator::MacroValue, 1.2f, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (m.getTargetValue(), 1.2f);

    setPoints (m.getTable (0), 0.0f, 0.5f);
    m.setAttribute (MacroModulator::UseTable, 1.0f, juce::dontSendNotification);
    // The value is written again because the target is worked out when a value comes in. An input
    // of 1.2 lies beyond the table and gives its end point 0.5, while carrying the line on would
    // give 0.6.
    m.setAttribute (MacroModulator::MacroValue, 1.2f, juce::dontSendNotification);
    EXPECT_NEAR (m.getTargetValue(), 0.5f, 1.0e-6f);
}

TEST_F (MacroModulatorTest, RestoringWithoutAnIndexConnectsToTheFirstMacro)
{
    MacroModulator m (mc.host(), "macro", Modulation::GainMode);
    m.setAttribute (MacroModulator::MacroIndex, 3.0f, juce::dontSendNotification);
    auto state = m.exportAsValueTree();
    EXPECT_EQ ((double) state["MacroIndex"], 3.0);
    // The table is stored here although UseTable was never switched on, unlike in the controller
    // and pitch-wheel modules. The current macro value is not stored.
    EXPECT_TRUE (state.hasProperty ("MacroTableData"));
    EXPECT_FALSE (state.hasProperty ("MacroValue"));

    // A missing property reads as 0, which is a valid macro index, and not as the -1 of an
    // unconnected module.
    state.removeProperty ("MacroIndex", nullptr);

    {
        // The inner scope destroys this module before the final check. The first module stays on
        // macro 3 and does not add to the count of macro 0.
        MacroModulator restored (mc.host(), "restored", Modulation::GainMode);
        restored.restoreFromValueTree (state);
        EXPECT_EQ (restored.getAttribute (MacroModulator::MacroIndex), 0.0f);
        EXPECT_EQ (numConnections (0), 1);
    }

    // A deleted module leaves no connection behind.
    EXPECT_EQ (numConnections (0), 0);
}

} // namespace
} // namespace vezu::test
