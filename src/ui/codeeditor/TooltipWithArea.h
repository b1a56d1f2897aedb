// The code editor's hover tooltips: a client answers, for a mouse position, which tooltip
// belongs there (an id, an anchor, a text and an optional click action); the manager asks it a
// moment after the mouse stops and shows a small popup in the parent, and fades it out when the
// answer changes or a key is pressed. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mcl
{

class TooltipWithArea : public juce::Timer
{
public:
    /** After the mouse stops this long the client is asked. */
    static constexpr int hoverDelayMilliseconds = 500;

    struct Data
    {
        /** Tells two answers for the same place apart from a new one. */
        juce::String id;
        juce::Point<float> anchor;
        juce::String text;
        std::function<void()> clickAction;

        bool isEmpty() const noexcept { return text.isEmpty(); }
    };

    struct Client
    {
        virtual ~Client() = default;

        /** The tooltip at a position of the parent; an empty text means none. */
        virtual Data getTooltip (juce::Point<float> position) = 0;
    };

    /** The popup lives in the parent; the client is usually the parent itself. */
    TooltipWithArea (juce::Component& parent, Client& client);
    ~TooltipWithArea() override;

    /** Restarts the hover delay (the parent calls it on mouse moves). */
    void mouseMoved() { startTimer (hoverDelayMilliseconds); }

    /** Asks the client at the mouse position and shows, keeps or hides the popup. */
    void timerCallback() override;

    /** Shows the answer at once (an empty one hides). */
    void show (const Data& data);

    /** A showing popup fades out; the popup is removed and deleted. */
    void hideTooltip();

    juce::Component* getCurrentTooltip() const noexcept { return currentTooltip.get(); }
    const juce::String& getCurrentId() const noexcept { return currentId; }

private:
    class Popup;

    juce::Component& parent;
    Client& client;
    std::unique_ptr<juce::Component> currentTooltip;
    juce::Component::SafePointer<juce::Component> addedTo;
    juce::String currentId;
};

} // namespace mcl
