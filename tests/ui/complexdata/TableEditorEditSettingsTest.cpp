// The table editor's edit settings read from JSON.
#include "ui/complexdata/TableEditor.h"

#include <gtest/gtest.h>

namespace vezu
{

TEST (TableEditorEditProperties, KeysThatArePresentReplaceTheirFieldsAndOthersStay)
{
    TableEditor::EditProperties s;
    // One key is given, so the checks below also pin down the values a new EditProperties starts
    // with, such as a snap width of 10 and -1 for both edges.
    s.setEditSettingsFromJSON (juce::JSON::parse (R"({"numSteps": 4})"));
    EXPECT_EQ (s.numSteps, 4);
    EXPECT_EQ (s.snapWidth, 10.0f);
    EXPECT_FALSE (s.syncStartEnd);
    EXPECT_FALSE (s.allowSwap);
    EXPECT_EQ (s.fixLeftEdge, -1.0f);
    EXPECT_EQ (s.fixRightEdge, -1.0f);

    // The values deliberately mix JSON types: a number for a flag and a string for an edge must be
    // converted to the field's type.
    s.setEditSettingsFromJSON (juce::JSON::parse (R"({"syncStartEnd": true, "allowSwap": 1, "fixLeftEdge": 0.25,
                                                      "fixRightEdge": "0.5", "snapWidth": 3.9, "numSteps": 7.8})"));
    EXPECT_TRUE (s.syncStartEnd);
    EXPECT_TRUE (s.allowSwap);
    EXPECT_EQ (s.fixLeftEdge, 0.25f);
    EXPECT_EQ (s.fixRightEdge, 0.5f);
    EXPECT_EQ (s.snapWidth, 3.9f);
    EXPECT_EQ (s.numSteps, 7) << "numbers pass through a double and are cut to the field's type";

    const auto before = s.numSteps;
    // The string matches a key name but has no properties to look up, so the fields set above must
    // survive it.
    for (const auto& notAnObject : { juce::var (12), juce::var ("numSteps"), juce::var() })
    {
        s.setEditSettingsFromJSON (notAnObject);
        EXPECT_EQ (s.numSteps, before);
        EXPECT_TRUE (s.syncStartEnd);
    }
}

} // namespace vezu
