// The console of a dialog state: a read-only code view that starts with the last message the
// state logged and appends every later one on a line of its own ("Clear" empties it).
//
// Threads: message thread.
#pragma once

#include "dialogs/multipage/State.h"
#include "runtime/gui/ScrollbarFader.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace vezu::multipage
{

class EventConsole : public juce::Component
{
public:
    /** The code view of the log; the user can select and copy, not edit, and clear it from the
        context menu. */
    class ConsoleEditor : public juce::CodeEditorComponent
    {
    public:
        explicit ConsoleEditor (juce::CodeDocument& d);

        static constexpr int clearConsoleItemId = 90001;

        void addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent* e) override;
        void performPopupMenuAction (int menuItemId) override;

        /** Fades the vertical scroll bar, registered once by the constructor. */
        ScrollbarFader fader;
    };

    explicit EventConsole (State& state);
    ~EventConsole() override;

    void resized() override;

    /** Appends "\n" and the text, and shows the end of the log. */
    void onMessage (MessageType type, const juce::String& text);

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
