/*
 * Turns presses into writes of 0 or 1 to the bound attribute, and can open a floating tile as a
 * popup. HiToggleButton wraps a press in a host gesture and leaves the toggling to
 * MomentaryToggleButton, whose state changes come back through clicked(). There the macro is fed
 * first, a learning macro ends the edit, and otherwise the attribute is set.
 */
#include "ui/widgets/HiToggleButton.h"

#include "control/ModuleHost.h"
#include "processors/core/Processor.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/floatingtiles/ComponentWithBackendConnection.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/look/CustomColourIds.h"
#include "ui/modal/ModalBaseWindow.h"

namespace vezu
{

void MomentaryToggleButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    if (momentary)
    {
        // The notification already runs clicked(): one write per press.
        setToggleState (true, juce::sendNotification);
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
        // The release is a write of its own: clicked() runs again, now with the state off.
        setToggleState (false, juce::sendNotification);
        return;
    }

    juce::ToggleButton::mouseUp (e);
}

HiToggleButton::HiToggleButton (const juce::String& name) : MomentaryToggleButton (name)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    setColour (vezu::itemColour1Id, juce::Colour (0x66333333));
    setColour (vezu::itemColour2Id, juce::Colour (0xfb111111));
    setColour (vezu::bgColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
}

void HiToggleButton::setup (Processor* p, int attributeIndex, const juce::String& n)
{
    MacroControlledObject::setup (p, attributeIndex, n);
    GlobalVezuLookAndFeel::applyMainLookAndFeel (p != nullptr ? p->getMainController() : nullptr, *this);
}

HiToggleButton::~HiToggleButton()
{
    setLookAndFeel (nullptr);
}

void HiToggleButton::setLookAndFeelOwned (std::unique_ptr<juce::LookAndFeel> laf)
{
    // Keeps the old look alive until the button has switched to the new one. After a null look the
    // button takes its parent's again.
    auto old = std::move (ownedLookAndFeel);
    ownedLookAndFeel = std::move (laf);
    setLookAndFeel (ownedLookAndFeel.get());
}

void HiToggleButton::mouseDown (const juce::MouseEvent& e)
{
    // What the host sets in answer to the gesture call next to the edit (the begin before a
    // momentary press, the end after a normal click) must not overrule the edit.
    beginHostGesture (isMomentary());

    if (!e.mods.isLeftButtonDown())
    {
        showContextMenu();
        return;
    }

    checkLearnMode();
    startTouch (e.getPosition());
    MomentaryToggleButton::mouseDown (e);

    // A button that itself sits inside a popup opens none.
    if (popupData.isObject() && findParentComponentOfClass<FloatingTilePopup>() == nullptr)
        togglePopup();
}

void HiToggleButton::setPopupData (const juce::var& data, juce::Rectangle<int> position)
{
    popupData = data;
    popupPosition = position;
}

void HiToggleButton::togglePopup()
{
    auto* root = findParentComponentOfClass<FloatingTile>();
    root = root != nullptr ? root->getRootFloatingTile() : ComponentWithBackendConnection::findRootFloatingTile (this);

    if (root == nullptr)
        return;

    // The safe pointer reads null once the popup has been deleted by other means, so the next
    // press opens a new one instead of closing.
    if (currentPopup != nullptr)
    {
        root->showPopupForComponent (nullptr, this, popupPosition.getPosition());
        currentPopup = nullptr;
        return;
    }

    auto* window = findParentComponentOfClass<ModalBaseWindow>();
    auto* processor = getProcessor();
    auto* mc = window != nullptr ? window->getMainControllerToUse() : nullptr;

    // Without a modal window around the button, the controller comes from the processor's host.
    if (mc == nullptr && processor != nullptr)
        mc = processor->getModuleHost()->asMainController();

    auto tile = std::make_unique<FloatingTile> (mc, nullptr, popupData);
    tile->setOpaque (false);

    if (auto* content = tile->getCurrentFloatingPanel())
        tile->setName (content->getBestTitle());

    tile->setSize (popupPosition.getWidth(), popupPosition.getHeight());
    // release() gives up ownership, so the tile must not be deleted here afterwards.
    currentPopup = root->showPopupForComponent (tile.release(), this, popupPosition.getPosition());
}

void HiToggleButton::mouseUp (const juce::MouseEvent& e)
{
    abortTouch();
    // Comes before the gesture ends, so that the write made by clicked() falls inside the gesture.
    MomentaryToggleButton::mouseUp (e);
    endHostGesture (!isMomentary());
}

void HiToggleButton::clicked()
{
    // The state has already changed when this runs. On moves a connected macro to 127, off to 0.
    const auto v = getToggleState() ? 1.0 : 0.0;
    forwardToMacro (v);

    if (checkLearnMode())
        return;

    setAttribute ((float) v);
}

} // namespace vezu
