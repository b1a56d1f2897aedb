// The dark palette of the code editors that show text in panels and documents (JSON, code
// blocks): background, text, line numbers, highlight, caret and scroll bar thumb.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace vezu
{

void applyDarkCodeEditorColours (juce::CodeEditorComponent& editor);

} // namespace vezu
