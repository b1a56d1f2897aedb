// The edit settings of the table editor, read from a JSON object.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

/** What the table editor's dragging may do; the editor applies them after reading. */
struct TableEditorEditSettings
{
    /** Keys the object holds replace their fields ("syncStartEnd", "allowSwap", "fixLeftEdge",
        "fixRightEdge", "snapWidth", "numSteps"); the others keep their values. Anything but an
        object changes nothing. */
    void setEditSettingsFromJSON (const juce::var& settings);

    float snapWidth = 10.0f;
    bool syncStartEnd = false;
    bool allowSwap = false;
    float fixLeftEdge = -1.0f;  // above -0.5: the first point's value, limited to 0 .. 1
    float fixRightEdge = -1.0f; // the same for the last point
    int numSteps = -1;          // not -1: snap values k / numSteps, then 1
};

} // namespace vezu
