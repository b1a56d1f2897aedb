#include "streaming/monolith/MonolithIds.h"

#include <gtest/gtest.h>

namespace vezu
{

TEST (SampleMapIds, TheSamplePropertiesComeInTheirFixedOrder)
{
    const auto& all = SampleIds::getFullList();
    ASSERT_EQ (all.size(), SampleIds::numProperties);
    EXPECT_EQ (all.getFirst(), juce::Identifier ("Unused"));
    EXPECT_EQ (all[12], juce::Identifier ("NormalizedPeak"));
    EXPECT_EQ (all[25], juce::Identifier ("Reversed"));
    EXPECT_EQ (all.getLast(), juce::Identifier ("NumQuarters"));

    // Scripts index the 25 they offer; the marker, the stored peak and the tables are not among them.
    const auto& offered = SampleIds::getAllIds();
    ASSERT_EQ (offered.size(), 25);
    EXPECT_EQ (offered.getFirst(), SampleIds::ID);
    EXPECT_EQ (offered[11], SampleIds::Pitch);
    EXPECT_EQ (offered.getLast(), SampleIds::NumQuarters);

    for (const auto& hidden : { SampleIds::Unused, SampleIds::NormalizedPeak, SampleIds::GainTable,
                                SampleIds::PitchTable, SampleIds::LowPassTable })
        EXPECT_FALSE (offered.contains (hidden)) << hidden.toString();

    // The families share spellings where the formats do.
    EXPECT_EQ (MonolithIds::FileName, SampleIds::FileName);
    EXPECT_EQ (GroupLayerIds::toggle_sample_preview.toString(), "toggle_sample_preview");
    EXPECT_EQ (MonolithIds::MonolitSplitParts.toString(), "MonolitSplitParts");
}

} // namespace vezu
