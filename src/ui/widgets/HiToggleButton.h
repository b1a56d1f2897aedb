// The engine's buttons: a toggle button that can be momentary (on while pressed), and its
// module-bound form, whose clicks set the bound attribute.
//
// Threads: message thread only.
#pragma once

#include "ui/modal/TouchAndHoldComponent.h"
#include "ui/widgets/MacroControlledObject.h"

namespace vezu
{

class MomentaryToggleButton : public juce::ToggleButton
{
public:
    explicit MomentaryToggleButton (const juce::String& name) : juce::ToggleButton (name) {}

    void setIsMomentary (bool b) noexcept { momentary = b; }
    bool isMomentary() const noexcept { return momentary; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool momentary = false;
};

class HiToggleButton : public MomentaryToggleButton, public MacroControlledObject, public TouchAndHoldComponent
{
public:
    explicit HiToggleButton (const juce::String& name);
    ~HiToggleButton() override;

    /** The base setup, then the instance's main look (unless the button has it) and the default
        colours. */
    void setup (Processor* p, int attributeIndex, const juce::String& name);

    /** On: the value is set as the mouse goes down, not when the click ends. */
    void setSetValueOnClick (bool b)
    {
        setValueOnClick = b;
        setTriggeredOnMouseDown (b);
    }
    bool isSettingValueOnClick() const noexcept { return setValueOnClick; }

    /** A floating-tile description (active only when it is an object) and where that popup
        opens: a left press opens it, the next one closes it. */
    void setPopupData (const juce::var& data, juce::Rectangle<int> position);
    const juce::var& getPopupData() const noexcept { return popupData; }
    juce::Rectangle<int> getPopupPosition() const noexcept { return popupPosition; }

    /** The popup this button opened while it shows, or null. */
    juce::Component* getCurrentPopup() const noexcept { return currentPopup.getComponent(); }

    void setLookAndFeelOwned (std::unique_ptr<juce::LookAndFeel> laf);
    juce::LookAndFeel* getOwnedLookAndFeel() const noexcept { return ownedLookAndFeel.get(); }

    juce::NormalisableRange<double> getControlRange() const override { return { 0.0, 1.0, 1.0 }; }

    /** "Off" and "On". */
    ValueToTextConverter getValueToTextConverter() const override { return ValueToTextConverter ({ "Off", "On" }); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Dragging over the button changes nothing (a press stays a press wherever it ends). */
    void mouseDrag (const juce::MouseEvent&) override {}
    void touchAndHold (juce::Point<int>) override { showContextMenu(); }

protected:
    void clicked() override;
    void showValue (double value) override { setToggleState (value >= 0.5, juce::dontSendNotification); }

private:
    void togglePopup();

    juce::var popupData;
    juce::Rectangle<int> popupPosition;
    juce::Component::SafePointer<juce::Component> currentPopup;
    bool setValueOnClick = false;
    std::unique_ptr<juce::LookAndFeel> ownedLookAndFeel;
};

} // namespace vezu
