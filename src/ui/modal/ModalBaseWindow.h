// The editor's top-level component doubles as a modal base window: it shows one quasi-modal
// component at a time above its content, centred, with a drop shadow and, when the component
// asks for it, a dark backdrop that swallows clicks on everything behind.
#pragma once

#include "runtime/updaters/LambdaBroadcaster.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vezu
{

class MainController;

namespace multipage
{
class State;
}

class ModalBaseWindow
{
public:
    ModalBaseWindow();
    virtual ~ModalBaseWindow();

    /** A window that knows its main controller names it here; null by default. */
    virtual MainController* getMainControllerToUse() { return nullptr; }

    /** The window's own answer, else the main controller behind the editor's processor; null
        when there is neither. */
    MainController* getMainController();

    /** A multipage dialog opened (true) or closed (false) in this window. */
    LambdaBroadcaster<bool, multipage::State*> dialogStateBroadcaster;

    /** Message thread. Takes ownership and shows the component; a component shown before is
        deleted (an existing backdrop stays). */
    void setModalComponent (juce::Component* c);

    /** Message thread. Deletes the backdrop, the shadower and the modal component. */
    void clearModalComponent();

    juce::Component* getModalComponent() const noexcept { return modalComponent.get(); }
    bool hasBackdrop() const noexcept { return backdrop != nullptr; }

    /** The component this window is (the deriving class is one). */
    juce::Component* asComponent();

    class DarkBackdrop;

private:
    std::unique_ptr<juce::Component> modalComponent;
    std::unique_ptr<DarkBackdrop> backdrop;
    juce::DropShadow shadow{ juce::Colour (0x80000000), 10, {} };
    std::unique_ptr<juce::DropShadower> shadower;
};

class ModalBaseWindow::DarkBackdrop : public juce::Component, public juce::ComponentMovementWatcher
{
public:
    DarkBackdrop (ModalBaseWindow& owner, bool closeOnClick);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    ModalBaseWindow& owner;
    const bool closeOnClick;
    JUCE_DECLARE_WEAK_REFERENCEABLE (DarkBackdrop)
};

} // namespace vezu
