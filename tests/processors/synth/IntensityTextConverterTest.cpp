// A matrix connection's intensity shown in its target's units and read back, and the helpers
// that keep connections of one target together.

#include "processors/synth/IntensityTextConverter.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "pools/ids/SharedIdentifiers.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vezu::test
{
namespace
{

using MatrixIds::Helpers::IntensityTextConverter;

/** One attribute the tests set and read. */
class TargetModule : public Processor
{
public:
    explicit TargetModule (ModuleHost* mc) : Processor (mc, "Target", 1)
    {
        // This entry and the attribute count below describe the same single slot, index 0, which
        // dataFor() passes as parameterIndex.
        parameterNames.add ("Value");
        getDispatcher().setNumAttributes (1);
    }

    juce::Identifier getType() const override { return "Target"; }
    juce::String getDescription() const override { return "target"; }
    float getAttribute (int) const override { return value.load(); }
    float getDefaultValue (int) const override { return 0.0f; }
    Processor* getChildProcessor (int) override { return nullptr; }
    const Processor* getChildProcessor (int) const override { return nullptr; }
    int getNumChildProcessors() const override { return 0; }

protected:
    // The index is ignored, so a write to whichever slot lands in the one value that
    // getAttribute() returns.
    void applyAttribute (int, float v) override { value = v; }

private:
    std::atomic<float> value{ 0.0f };
};

struct IntensityText : public ::testing::Test
{
    // The preset supplies both the text mode and the input range, so units and scaling always
    // match; only the intensity mode is chosen freely. It takes the raw target pointer, so call it
    // while target is alive. Without an owner there is no component to refresh.
    IntensityTextConverter::ConstructData dataFor (int preset, int mode, juce::Component* owner = nullptr)
    {
        const auto d = DualRangeData::createPreset (preset);
        IntensityTextConverter::ConstructData c;
        c.target = target.get();
        c.parameterIndex = 0;
        c.textConverter = d.mode;
        c.intensityMode = mode;
        c.targetRange = d.inputRange;
        c.owner = owner;
        return c;
    }

    // Must stay above target: the target is built from mc.host(), and members are destroyed in
    // reverse order, so the host outlives it.
    BareModuleHost mc;
    // Held by pointer so that a test can destroy the target while converters still refer to it.
    std::unique_ptr<TargetModule> target = std::make_unique<TargetModule> (mc.host());
};

TEST_F (IntensityText, IntensitiesReadInTheTargetsUnitsAndBack)
{
    // Expected texts come from the shared formatters, so the rows check the scaling and sign
    // handling rather than the spelling of a unit.
    const auto st = [] (double v) { return ValueToTextConverter::semitonesToText (v); };
    const auto pan = [] (double v) { return ValueToTextConverter::panToText (v); };

    struct Row
    {
        int preset, mode;
        double intensity;
        bool inactive;
        juce::String text;
    };

    using P = DualRangeData::Preset;

    // Intensity is multiplied by the width of the target's range: -0.5 over one octave is -0.5 *
    // 12 = -6 semitones, and 0.25 over two octaves is 0.25 * 24 = 6. Mode 1 keeps the sign, while
    // mode 2 shows the magnitude behind "+-". The pan text is stripped of its own sign characters
    // so that the prefix appears only once. Percentages round to the nearest whole number.
    for (const auto& r : {
             Row{ P::NormalizedPercentage, 0, 0.256, false, "26%" },
             Row{ P::NormalizedPercentage, 0, 0.254, false, "25%" },
             Row{ P::NormalizedPercentage, 0, 0.0, false, "0%" },
             Row{ P::Pitch1Octave, 2, 0.0, true, "Inactive" },
             Row{ P::Pitch1Octave, 2, -0.5, false, "+-6 st" },
             Row{ P::Pitch1Octave, 1, -0.5, false, st (-6.0) },
             Row{ P::Pitch2Octaves, 1, 0.25, false, st (6.0) },
             Row{ P::Stereo, 2, 1.0, false, "+-" + pan (100.0).removeCharacters ("+-") },
         })
    {
        IntensityTextConverter c (dataFor (r.preset, r.mode));
        c.inactive = r.inactive;
        EXPECT_EQ (c.getText (r.intensity), r.text) << r.preset << " " << r.mode << " " << r.intensity;
    }

    // Back: percentages by the number, other modes through the target's range (the sign is
    // the typed one).
    struct Back
    {
        int preset, mode;
        juce::String text;
        double value;
    };

    // The scaling runs in reverse: "-6 st" gives -6 / 12 = -0.5, even in mode 2, whose own text
    // would show "+-". Text without a number gives 0, and so does "inf", which keeps a non-finite
    // intensity out of the connection.
    for (const auto& b : { Back{ P::NormalizedPercentage, 0, "50", 0.5 }, Back{ P::Pitch1Octave, 2, "-6 st", -0.5 },
                           Back{ P::Pitch1Octave, 1, "12", 1.0 }, Back{ P::Pitch1Octave, 1, "nonsense", 0.0 },
                           Back{ P::Pitch2Octaves, 2, "inf", 0.0 } })
    {
        IntensityTextConverter c (dataFor (b.preset, b.mode));
        EXPECT_NEAR (c.getValue (b.text), b.value, 1.0e-9) << b.text;
    }
}

TEST_F (IntensityText, ASkewedTargetShowsASpanThatDependsOnItsCurrentValue)
{
    // One converter serves both readings, so the attribute has to be read on each getText() call;
    // a value kept from construction would give the same span twice.
    IntensityTextConverter c (dataFor (DualRangeData::FilterFreqLog, 1));

    target->setAttribute (0, 200.0f, juce::dontSendNotification);
    const auto low = ValueToTextConverter::textToFrequency (c.getText (0.25));
    target->setAttribute (0, 2000.0f, juce::dontSendNotification);
    const auto high = ValueToTextConverter::textToFrequency (c.getText (0.25));

    // Rules out a zero low span, against which the ratio check below would pass for any positive
    // high.
    EXPECT_GT (low, 0.0);
    EXPECT_GT (high, 2.0 * low);
}

TEST_F (IntensityText, AGoneTargetReadsDisconnectedAndAGoneOwnerLeavesTheListeners)
{
    auto owner = std::make_unique<juce::Slider>();
    auto withOwner = std::make_unique<IntensityTextConverter> (dataFor (DualRangeData::Pitch1Octave, 2, owner.get()));

    // The slider dies first, then its converter: the target must not call into either.
    owner.reset();
    withOwner.reset();
    target->setAttribute (0, 3.0f, juce::sendNotificationAsync);
    // The change is sent asynchronously, so the loop has to run for a leftover listener to be
    // called at all. There is no expectation here: a stale call would show up as a crash.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Both converters are built before the reset, since they need a live target to connect to.
    IntensityTextConverter c (dataFor (DualRangeData::Pitch1Octave, 2));
    IntensityTextConverter scale (dataFor (DualRangeData::Pitch1Octave, 0));
    target.reset();
    EXPECT_EQ (c.getText (0.5), "disconnected");
    // With a live target this text would read as 6 / 12 = 0.5.
    EXPECT_EQ (c.getValue ("+6 st"), 0.0);
    EXPECT_EQ (scale.getText (0.5), "50%") << "a percentage needs no target";
}

TEST_F (IntensityText, TheOwnerFollowsTheTargetAttribute)
{
    // Counts how often the slider asks for its text, which makes a refresh visible without drawing
    // anything.
    struct Counting : public juce::Slider
    {
        juce::String getTextFromValue (double) override
        {
            ++texts;
            return {};
        }

        int texts = 0;
    } owner;

    IntensityTextConverter c (dataFor (DualRangeData::FilterFreqLog, 1, &owner));
    // Sampled after the converter is built, so that text requests made during its setup are not
    // taken for a reaction to the attribute.
    const auto before = owner.texts;
    target->setAttribute (0, 500.0f, juce::sendNotificationAsync);

    pumpUntil ([&] { return owner.texts != before; });
    EXPECT_GT (owner.texts, before);
}

TEST (MatrixListHelpers, ConnectionsOfOneTargetStayTogether)
{
    struct Row
    {
        juce::StringArray existing;
        juce::String target;
        int index; // -1: nothing inserted
    };

    // A new connection takes the position of the last one with the same target and pushes that one
    // down: "A" into A, B, A lands at 2, and "B" at 1. An empty target id is appended at the end,
    // which is 0 for an empty list. An id that no connection has is refused and the list stays as
    // it was.
    for (const auto& r : { Row{ { "A", "B", "A" }, "A", 2 }, Row{ { "A", "B", "A" }, "B", 1 },
                           Row{ { "A", "B" }, "", 2 }, Row{ { "A", "B" }, "C", -1 }, Row{ {}, "", 0 } })
    {
        juce::ValueTree connections ("MatrixData");

        for (const auto& id : r.existing)
            connections.appendChild (juce::ValueTree (MatrixIds::Connection, { { MatrixIds::TargetId, id } }), nullptr);

        juce::ValueTree added (MatrixIds::Connection, { { MatrixIds::TargetId, r.target }, { "New", true } });
        EXPECT_EQ (ModulationMatrixHelpers::insertConnection (connections, added, r.target), r.index != -1) << r.target;
        // indexOf() compares the tree node itself, not its properties, so a sibling with the same
        // target id is not mistaken for the added one; it gives -1 when the node was not inserted.
        EXPECT_EQ (connections.indexOf (added), r.index) << r.target;
    }

    juce::ValueTree ui ("Content");
    for (const auto& id : { "A", "", "B", "A" })
        ui.appendChild (juce::ValueTree ("Component", { { "matrixTargetId", id } }), nullptr);
    // A numeric id, which must be left out just like the blank one above.
    ui.appendChild (juce::ValueTree ("Component", { { "matrixTargetId", 5 } }), nullptr);

    juce::StringArray ids;
    // The result is false even for a child whose id is added, so it does not tell whether ids
    // grew. The second "A" adds nothing, leaving A and B in the order they were met.
    for (const auto& c : ui)
        EXPECT_FALSE (ModulationMatrixHelpers::collectTargetId (ids, c));
    EXPECT_EQ (ids, juce::StringArray ({ "A", "B" }));
}

} // namespace
} // namespace vezu::test
