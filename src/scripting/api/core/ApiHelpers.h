// Conversions many script objects share: stroke styles, paths, mouse cursors and notification
// kinds from script values, the names of the global API objects and the key-press object of key
// callbacks. None raises a script error.
#pragma once

#include "runtime/dispatch/DispatchTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::ApiHelpers
{

/** A number is the thickness (mitered, butt); an object reads "Thickness", "JointStyle"
    ("mitered", "curved", "beveled") and "EndCapStyle" ("butt", "square", "rounded"). A missing or
    unknown style name keeps the default: the stroker has no meaning for any other value.
    Thicknesses that are NaN, infinite or denormal are 0. The helpers' own description names it
    so; the graphics' summary calls it toPathStrokeType and strokeTypeFromVar. */
juce::PathStrokeType createPathStrokeType (const juce::var& strokeData);

/** Base-64 text or an array of bytes replaces the path with the path they hold; a path object is
    copied; anything else leaves the path as it is. The helpers' own description names it so; the
    graphics' summary calls it loadPathFromVar. */
void loadPathFromData (juce::Path& path, const juce::var& data);

/** "Engine" … "Date": a new copy each call. */
juce::StringArray getGlobalApiClassNames();

/** The cursor's index in the cursor name list; an unknown name gives "NormalCursor" (2) and,
    when a result is passed, a failure saying so. The helpers' own description names it so;
    the panel's summary calls it VarConversions::getCursorType. */
int getMouseCursorFromString (const juce::String& name, juce::Result* result = nullptr);

/** 911, 912 and 913 are the sync, async and high-priority async kinds; any other true value is
    sync; false is no notification when falseIsNone, else async. */
dispatch::DispatchType getDispatchType (const juce::var& value, bool falseIsNone);
bool isSynchronous (const juce::var& value);

/** The script value for a kind: false, true, 911, 912 or 913 (false for anything else). */
juce::var getVarFromDispatchType (dispatch::DispatchType t);

/** The object a key callback receives: "isFocusChange" (false), "character" (the typed character
    when printable, else empty), "specialKey", "isWhitespace", "isLetter", "isDigit", "keyCode",
    "description", "shift", "cmd", "alt". Characters are classed by Unicode, whatever the
    process's locale. The script objects' own description names it so; the components' summary
    calls it keyPressToObject. */
juce::var createKeyPressEventObject (const juce::KeyPress& key);

} // namespace vezu::ApiHelpers
