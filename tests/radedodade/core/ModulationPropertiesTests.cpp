// The external modulation record: registration, block sizes, the tree builder and its binary form.

#include "radedodade/core/ModulationProperties.h"
#include "radedodade/core/PropertyIds.h"

#include <gtest/gtest.h>

namespace radedodade::modulation
{
namespace
{

TEST (ParameterProperties, ModulationBlockSizesRoundToPowersOfTwoBetween8And1024)
{
    // 9 becomes 16 although 8 is nearer, so the rounding goes up. 1 and 5000 lie outside the range
    // and end at its limits, 8 and 1024.
    const std::pair<int, int> cases[] = { { 1, 8 }, { 5, 8 }, { 8, 8 }, { 9, 16 }, { 1000, 1024 }, { 5000, 1024 } };

    for (auto [v, expected] : cases)
    {
        ParameterProperties p;
        juce::ValueTree n (PropertyIds::Network);
        n.setProperty (PropertyIds::ModulationBlockSize, v, nullptr);
        p.buildFromNetworkTree (n);
        EXPECT_EQ (p.modulationBlockSize, expected) << v;

        // The same record is built again here, so 0 counts as no setting and the size from the
        // first build has to survive.
        n.setProperty (PropertyIds::ModulationBlockSize, 0, nullptr);
        p.buildFromNetworkTree (n);
        EXPECT_EQ (p.modulationBlockSize, expected) << "0 keeps " << v;
    }
}

TEST (ParameterProperties, SlotsFollowRegistrationOrder)
{
    // The arguments are parameter index and mode. Index 3 gets slot 0 and index 1 gets slot 1;
    // index 16 is too high and mode 0 means disabled, so neither takes a slot.
    ParameterProperties p;
    p.registerParameter (3, 2);
    p.registerParameter (1, 3);
    p.registerParameter (3, 1); // a second registration is ignored
    p.registerParameter (16, 1);
    p.registerParameter (4, 0);

    EXPECT_EQ (p.numRegistered, 2);
    EXPECT_EQ (p.getSlot (1), 1);
    EXPECT_EQ (p.getParameterIndex (0), 3);
    EXPECT_EQ (p.getSlot (4), -1);
    EXPECT_FALSE (p.isUsedSlot (2));

    // Parameter 4 has no slot, so connecting it changes nothing.
    p.setConnected (4, true);
    EXPECT_FALSE (p.anyConnected);

    p.modulationBlockSize = 16;
    // The modulation block size matters only once something is connected. From then on the smaller
    // value wins: 512 becomes 16, while 8 stays 8.
    EXPECT_EQ (p.getBlockSize (512), 512);
    p.setConnected (1, true);
    EXPECT_EQ (p.getBlockSize (512), 16);
    EXPECT_EQ (p.getBlockSize (8), 8);
}

TEST (ParameterProperties, BuiltFromRootParametersAndReadBackFromItsBinaryForm)
{
    juce::ValueTree n (PropertyIds::Network);
    n.setProperty (PropertyIds::ModulationBlockSize, 16, nullptr);
    juce::ValueTree root (PropertyIds::Node);
    auto params = root.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);

    for (int i = 0; i < 18; ++i)
    {
        juce::ValueTree p (PropertyIds::Parameter);
        // Only index 1 should be registered. Index 17 names a valid mode but is too high, and the
        // rest are disabled.
        p.setProperty (PropertyIds::ExternalModulation, i == 1 ? "Gain" : (i == 17 ? "Pan" : "Disabled"), nullptr);

        if (i == 1)
            p.getOrCreateChildWithName (PropertyIds::Connections, nullptr)
                .appendChild (juce::ValueTree (PropertyIds::Connection), nullptr);

        params.appendChild (p, nullptr);
    }

    n.appendChild (root, nullptr);

    ParameterProperties p;
    p.buildFromNetworkTree (n);
    EXPECT_EQ (p.getSlot (1), 0);
    // The modes are indexed by parameter and the connected flags by slot, so parameter 1 is read
    // at `modes[1]` but at `connected[0]`.
    EXPECT_EQ (p.modes[1], 2);
    EXPECT_EQ (p.connected[0], 1);
    EXPECT_EQ (p.numRegistered, 1);

    juce::MemoryOutputStream out;
    p.writeToStream (out);
    EXPECT_EQ (out.getDataSize(), 35u);

    ParameterProperties back;
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    back.readFromStream (in);
    EXPECT_TRUE (back == p);
    EXPECT_TRUE (in.isExhausted());

    // An unexpected first byte ends the read at once: one byte is consumed and the record keeps
    // what it held.
    const char wrong[] = { 0x3B, 0 };
    juce::MemoryInputStream bad (wrong, 2, false);
    back.readFromStream (bad);
    EXPECT_TRUE (back == p);
    EXPECT_EQ (bad.getPosition(), 1);
}

TEST (ParameterProperties, TargetModeNamesEndWithASecondDisabledThatNoModeReads)
{
    const auto& names = getTargetModeNames();
    ASSERT_EQ (names.size(), 6);
    EXPECT_EQ (names.joinIntoString (","), "Disabled,Combined,Gain,Offset,Pan,Disabled");
    // The lookup returns the first match, so the text "Disabled" gives 0 and never the 5 of the
    // last entry.
    EXPECT_EQ (names.indexOf ("Disabled"), 0);
    EXPECT_EQ (names.indexOf ("Pan"), 4);

    // A stored "Disabled", and a text that is no mode, both read as mode 0.
    juce::ValueTree n (PropertyIds::Network);
    auto params = n.getOrCreateChildWithName (PropertyIds::Node, nullptr)
                      .getOrCreateChildWithName (PropertyIds::Parameters, nullptr);

    // "Offset" stands between the two others to show that a real mode is still read, as 3, while
    // the unknown text falls back to 0.
    for (const auto* text : { "Disabled", "Offset", "Nonsense" })
    {
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ExternalModulation, text, nullptr);
        params.appendChild (p, nullptr);
    }

    ParameterProperties p;
    p.buildFromNetworkTree (n);
    EXPECT_EQ (p.modes[0], 0);
    EXPECT_EQ (p.modes[1], 3);
    EXPECT_EQ (p.modes[2], 0);
}

} // namespace
} // namespace radedodade::modulation
