#include "ui/widgets/HiToggleButton.h"

namespace vezu
{

void MomentaryToggleButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    if (momentary)
    {
        setToggleState (true, juce::sendNotification);
        clicked();
        return;
    }

    juce::ToggleButton::mouseDown (e);
}

void MomentaryToggleButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    if (momentary)
    {
        setToggleState (false, juce::sendNotification);
        clicked();
        return;
    }

    juce::ToggleButton::mouseUp (e);
}

HiToggleButton::HiToggleButton (const juce::String& name) : MomentaryToggleButton (name)
{
    setClickingTogglesState (true);
}

HiToggleButton::~HiToggleButton()
{
    setLookAndFeel (nullptr);
}

void HiToggleButton::setOwnedLookAndFeel (std::unique_ptr<juce::LookAndFeel> laf)
{
    auto old = std::move (ownedLookAndFeel);
    ownedLookAndFeel = std::move (laf);
    setLookAndFeel (ownedLookAndFeel.get());
}

void HiToggleButton::mouseDown (const juce::MouseEvent& e)
{
    beginHostGesture();

    if (!e.mods.isLeftButtonDown())
    {
        showContextMenu();
        return;
    }

    checkLearnMode();
    startTouch (e.getPosition());
    MomentaryToggleButton::mouseDown (e);
}

void HiToggleButton::mouseUp (const juce::MouseEvent& e)
{
    abortTouch();
    MomentaryToggleButton::mouseUp (e);
    endHostGesture();
}

void HiToggleButton::clicked()
{
    const auto v = getToggleState() ? 1.0 : 0.0;
    forwardToMacro (v);

    if (checkLearnMode())
        return;

    setAttribute ((float) v);
}

} // namespace vezu
