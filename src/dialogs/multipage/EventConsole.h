// The console of a dialog state: a read-only code view that appends every message the state
// logs from its creation on, one line each ("Clear" empties it).
//
// Threads: message thread.
#pragma once

#include "dialogs/multipage/State.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace vezu::multipage
{

class EventConsole : public juce::Component
{
public:
    /** The code view of the log; the user can select and copy, not edit. */
    class ConsoleEditor : public juce::CodeEditorComponent
    {
    public:
        explicit ConsoleEditor (juce::CodeDocument& d);
    };

    explicit EventConsole (State& state);
    ~EventConsole() override;

    void resized() override;

    /** Appends the message as a line and shows the end of the log. */
    void appendMessage (MessageType type, const juce::String& text);

    juce::String getText() const { return document.getAllContent(); }
    ConsoleEditor& getEditor() noexcept { return editor; }

private:
    juce::WeakReference<State> state;
    juce::CodeDocument document;
    ConsoleEditor editor{ document };

    JUCE_DECLARE_WEAK_REFERENCEABLE (EventConsole)
    JUCE_DECLARE_NON_COPYABLE (EventConsole)
};

} // namespace vezu::multipage
