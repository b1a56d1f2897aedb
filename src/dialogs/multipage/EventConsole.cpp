#include "dialogs/multipage/EventConsole.h"

namespace vezu::multipage
{

EventConsole::ConsoleEditor::ConsoleEditor (juce::CodeDocument& d) : juce::CodeEditorComponent (d, nullptr)
{
    setFont (juce::Font ("Consolas", 14.0f, juce::Font::plain));
    setReadOnly (true);
    setLineNumbersShown (false);
    setScrollbarThickness (13);
    setColour (backgroundColourId, juce::Colour (0xFF161616));
    setColour (defaultTextColourId, juce::Colour (0xFF999999));
    setColour (highlightColourId, juce::Colour (0x4CFFFFFF));

    // The code editor keeps its bars to itself; the vertical one is among its children.
    for (auto* child : getChildren())
        if (auto* bar = dynamic_cast<juce::ScrollBar*> (child); bar != nullptr && bar->isVertical())
            fader.addScrollBarToAnimate (*bar);
}

void EventConsole::ConsoleEditor::addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent* e)
{
    menu.addItem (clearConsoleItemId, "Clear console", true, false);
    juce::CodeEditorComponent::addPopupMenuItems (menu, e);
}

void EventConsole::ConsoleEditor::performPopupMenuAction (int menuItemId)
{
    juce::CodeEditorComponent::performPopupMenuAction (menuItemId);

    // No undo history: clearing is final.
    if (menuItemId == clearConsoleItemId)
        getDocument().replaceAllContent ({});
}

EventConsole::EventConsole (State& s) : state (&s)
{
    setName ("Console");
    document.getUndoManager().setMaxNumberOfStoredUnits (0, 0);
    addAndMakeVisible (editor);

    // A console opened late starts with the last message only (also one that another thread
    // logged while nobody listened and that is not yet stored).
    s.flushLog();
    s.eventLogger.addListener (this, [] (EventConsole& c, MessageType t, juce::String text) { c.onMessage (t, text); });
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

void EventConsole::onMessage (MessageType type, const juce::String& text)
{
    if (type == MessageType::Clear)
    {
        document.replaceAllContent ({});
        return;
    }

    document.insertText (document.getNumCharacters(), "\n" + text);

    // The caret at the end keeps the newest line at the bottom of a full view, not alone on top.
    editor.moveCaretTo (juce::CodeDocument::Position (document, document.getNumCharacters()), false);
}

} // namespace vezu::multipage
