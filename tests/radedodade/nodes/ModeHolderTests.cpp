/*
 * Binds mode holders to test nodes and checks how the text of the "Mode" property becomes a mode
 * index. One test runs a table of holders through the same steps: unbound, bound with the default
 * text, then given another text. The other stores the text in the node's tree before binding and
 * follows it to the active smoother.
 */
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/control/ModeHolders.h"
#include "radedodade/nodes/control/Smoothers.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

struct ModeCase
{
    SelectableMode* holder;
    const char* defaultMode;
    int numModes;
    const char* laterMode;
    // -1 where laterMode matches none of the holder's names: "linear" differs from "Linear Ramp",
    // so the index leaves the valid range instead of keeping the previous mode.
    int laterIndex;
};

TEST (SelectableModes, TheModePropertyStartsAtItsDefaultAndFollowsItsTextExactly)
{
    conversion_logic::dynamic conversion;
    faders::dynamic fader;
    duplilogic::dynamic dupli;
    file_analysers::dynamic analyser;
    smoothers::dynamic<1> smoother;

    const ModeCase cases[] = {
        { &conversion, "Ms2Freq", 14, "db2Gain", 13 }, { &fader, "Linear", 9, "Cosine Half", 6 },
        { &dupli, "Spread", 9, "Toggle", 8 },          { &analyser, "Peak", 3, "Length", 2 },
        { &smoother, "Linear Ramp", 3, "linear", -1 }, // case-sensitive
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.defaultMode);
        // A fresh node per case, so no "Mode" property from an earlier holder can supply the
        // starting text.
        radedodade::testing::TestNode node (nullptr, radedodade::testing::makeNodeTree ("n"));
        EXPECT_EQ (c.holder->getModeIndex(), -1); // until bound
        c.holder->initialise (&node);

        auto tree = node.getValueTree()
                        .getChildWithName (PropertyIds::Properties)
                        .getChildWithProperty (PropertyIds::ID, "Mode");
        ASSERT_TRUE (tree.isValid());
        EXPECT_EQ (tree[PropertyIds::Value].toString(), c.defaultMode);
        EXPECT_EQ (c.holder->getModeNames().size(), c.numModes);
        EXPECT_EQ (c.holder->getModeNames()[c.holder->getModeIndex()], c.defaultMode);

        tree.setProperty (PropertyIds::Value, c.laterMode, nullptr);
        EXPECT_EQ (c.holder->getModeIndex(), c.laterIndex);
    }
}

TEST (SelectableModes, AStoredModeIsTakenUpWhenBound)
{
    auto data = radedodade::testing::makeNodeTree ("n");
    juce::ValueTree p (PropertyIds::Property);
    p.setProperty (PropertyIds::ID, "Mode", nullptr);
    p.setProperty (PropertyIds::Value, "Low Pass", nullptr);
    // The property has to be in the tree before initialise() runs, otherwise the holder would
    // start from its default, "Linear Ramp".
    data.getOrCreateChildWithName (PropertyIds::Properties, nullptr).appendChild (p, nullptr);

    radedodade::testing::TestNode node (nullptr, data);
    smoothers::dynamic<256> smoother;
    smoother.initialise (&node);
    EXPECT_EQ (smoother.getModeIndex(), 2);
    EXPECT_EQ (smoother.getActiveSmoother(), &smoother.linearRamp); // until the audio thread's next call
    // The index changes at binding, but the active smoother is switched only here, from linearRamp
    // to lowPass.
    smoother.reset();
    EXPECT_EQ (smoother.getActiveSmoother(), &smoother.lowPass);
}

} // namespace
} // namespace radedodade
