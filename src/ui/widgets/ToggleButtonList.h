// A column of toggle buttons, one per name, as the settings rows use for bit masks.
#pragma once

#include "ui/look/BlackTextButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class ToggleButtonList : public juce::Component, public juce::Button::Listener, public juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void toggleButtonWasClicked (ToggleButtonList* list, int index, bool value) = 0;

        /** Each tick while the owner keeps the list's timer running. */
        virtual void periodicCheckCallback (ToggleButtonList*) {}
    };

    ToggleButtonList (const juce::StringArray& names, Listener* listener);
    ~ToggleButtonList() override;

    // The list's own description names these rebuildList and (through the panels' summary)
    // setColourAndFont; the MIDI channel and settings panels' description calls them rebuild and
    // setTextColourAndFont. The list belongs to the popup and toggle-list description: its names
    // hold.

    /** One 26 px button per name; the list becomes 28 px high per button. */
    void rebuildList (const juce::StringArray& names);

    /** No notification; an index outside the list does nothing. */
    void setValue (int index, bool value);

    /** Restyles every button: its text colour and the look's text colour and font. */
    void setColourAndFont (juce::Colour textColour, const juce::Font& font);

    int getNumButtons() const noexcept { return buttons.size(); }
    juce::ToggleButton* getButton (int index) const noexcept { return buttons[index]; }

    void buttonClicked (juce::Button* b) override;
    void resized() override;
    void timerCallback() override;

private:
    BlackTextButtonLookAndFeel laf;
    juce::OwnedArray<juce::ToggleButton> buttons;
    Listener* listener;

    JUCE_DECLARE_NON_COPYABLE (ToggleButtonList)
};

} // namespace vezu
