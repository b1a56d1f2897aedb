// The mouse events a script's callback hears at each callback level, stated once for the script
// panels' own surface and for the listeners scripts add to other widgets, so the two never
// disagree about which level passes on what.
//
// Threads: message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

struct ScriptMouseTypes
{
    enum CallbackLevel
    {
        NoCallbacks = 0,
        PopupMenuOnly,
        ClicksOnly,
        ClicksAndEnter,
        Drag,
        AllCallbacks
    };

    enum class Action
    {
        Moved = 0,
        Dragged,
        Clicked,
        DoubleClicked,
        MouseUp,
        Entered,
        FileMove,
        FileEnter,
        FileExit,
        FileDrop,
        Nothing
    };

    enum class EnterState
    {
        Nothing = 0,
        Entered,
        Exited
    };
};

/** Passes moves, enters, exits, drags, releases and double clicks on as script messages when the
    callback level asks for them. Each user handles the mouse-down itself: what a click opens differs. */
template <class MouseListenerBase> class ScriptMouseEvents : public MouseListenerBase, public ScriptMouseTypes
{
public:
    virtual int getCallbackLevel() const = 0;

    void mouseMove (const juce::MouseEvent& e) override { sendFrom (AllCallbacks, e, Action::Moved); }
    void mouseEnter (const juce::MouseEvent& e) override
    {
        sendFrom (ClicksAndEnter, e, Action::Moved, EnterState::Entered);
    }
    void mouseExit (const juce::MouseEvent& e) override
    {
        sendFrom (ClicksAndEnter, e, Action::Moved, EnterState::Exited);
    }
    void mouseDrag (const juce::MouseEvent& e) override { sendFrom (Drag, e, Action::Dragged); }
    void mouseUp (const juce::MouseEvent& e) override { sendFrom (ClicksOnly, e, Action::MouseUp); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { sendFrom (ClicksOnly, e, Action::DoubleClicked); }

protected:
    virtual void sendMessage (const juce::MouseEvent& e, Action action, EnterState state) = 0;

    void sendFrom (int minimumLevel, const juce::MouseEvent& e, Action action, EnterState state = EnterState::Nothing)
    {
        if (getCallbackLevel() >= minimumLevel)
            sendMessage (e, action, state);
    }
};

} // namespace vezu
