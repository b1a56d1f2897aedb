/*
 * Gives one code editor a dark look by setting colours on that component itself, which leaves the
 * look-and-feel and other editors as they are.
 */
#include "ui/look/CodeEditorColours.h"

namespace vezu
{

void applyDarkCodeEditorColours (juce::CodeEditorComponent& editor)
{
    editor.setColour (juce::CodeEditorComponent::backgroundColourId, juce::Colour (0xff262626));
    editor.setColour (juce::CodeEditorComponent::defaultTextColourId, juce::Colour (0xffcccccc));
    editor.setColour (juce::CodeEditorComponent::lineNumberTextId, juce::Colour (0xffcccccc));
    editor.setColour (juce::CodeEditorComponent::lineNumberBackgroundId, juce::Colour (0xff363636));
    editor.setColour (juce::CodeEditorComponent::highlightColourId, juce::Colour (0xff666666));
    editor.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffdddddd));
    // An alpha of 0x3d (61 of 255, about 24 %) lets the background show through.
    editor.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x3dffffff));
}

} // namespace vezu
