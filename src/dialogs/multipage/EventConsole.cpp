#include "dialogs/multipage/EventConsole.h"

namespace vezu::multipage
{

EventConsole::ConsoleEditor::ConsoleEditor (juce::CodeDocument& d) : juce::CodeEditorComponent (d, nullptr)
{
    setReadOnly (true);
    setLineNumbersShown (false);
    setScrollbarThickness (13);
    setColour (backgroundColourId, juce::Colour (0xFF1D1D1D));
    setColour (defaultTextColourId, juce::Colours::white.withAlpha (0.8f));
}

EventConsole::EventConsole (State& s) : state (&s)
{
    setName ("Console");
    addAndMakeVisible (editor);

    s.eventLogger.addListener (
        this, [] (EventConsole& c, MessageType t, juce::String text) { c.appendMessage (t, text); }, false);
}

EventConsole::~EventConsole()
{
    if (auto* s = state.get())
        s->eventLogger.removeListener (this);
}

void EventConsole::resized()
{
    editor.setBounds (getLocalBounds());
}

void EventConsole::appendMessage (MessageType type, const juce::String& text)
{
    if (type == MessageType::Clear)
    {
        document.replaceAllContent ({});
        return;
    }

    const auto line = document.getNumCharacters() > 0 ? "\n" + text : text;
    document.insertText (document.getNumCharacters(), line);
    editor.scrollToLine (juce::jmax (0, document.getNumLines() - 1));
}

} // namespace vezu::multipage
