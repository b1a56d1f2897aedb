/*
 * Keeps at most one modal component, its shadow and an optional backdrop on top of the window's
 * content. Showing a component replaces the previous one, and a click on a closing backdrop or a
 * call to clear takes everything down. The backdrop also watches the window and keeps itself and
 * the modal component fitted to its size.
 */
#include "ui/modal/ModalBaseWindow.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "ui/modal/QuasiModalComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vezu
{

ModalBaseWindow::ModalBaseWindow() = default;

ModalBaseWindow::~ModalBaseWindow()
{
    clearModalComponent();
}

MainController* ModalBaseWindow::getMainController()
{
    if (auto* own = getMainControllerToUse())
        return own;

    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (this))
        return controllerOf (dynamic_cast<ModuleHost*> (editor->getAudioProcessor()));

    return nullptr;
}

juce::Component* ModalBaseWindow::asComponent()
{
    auto* c = dynamic_cast<juce::Component*> (this);
    jassert (c != nullptr); // the window is meant for a component
    return c;
}

void ModalBaseWindow::setModalComponent (juce::Component* newComponent)
{
    // Owned before any check, so an early return deletes the component instead of leaking it.
    std::unique_ptr<juce::Component> owned (newComponent);
    auto* window = asComponent();

    if (owned == nullptr || window == nullptr)
        return;

    if (modalComponent != nullptr)
    {
        // The shadower goes first because it refers to the component it shadows.
        shadower.reset();
        modalComponent.reset();
    }

    shadower = std::make_unique<juce::DropShadower> (shadow);
    modalComponent = std::move (owned);

    auto* quasi = dynamic_cast<QuasiModalComponent*> (modalComponent.get());

    if (backdrop == nullptr && quasi != nullptr && quasi->showDarkBackdrop)
    {
        backdrop = std::make_unique<DarkBackdrop> (*this, quasi->closeOnBackdropClick);
        window->addAndMakeVisible (*backdrop);
        backdrop->setSize (window->getWidth(), window->getHeight());
        backdrop->toFront (false);
    }

    // Added after the backdrop, so it lies above it and still gets its clicks.
    window->addAndMakeVisible (*modalComponent);
    modalComponent->setCentrePosition (window->getLocalBounds().getCentre());
    shadower->setOwner (modalComponent.get());
}

void ModalBaseWindow::clearModalComponent()
{
    backdrop.reset();
    shadower.reset();
    modalComponent.reset();
}

// The backdrop ------------------------------------------------------------------------------

ModalBaseWindow::DarkBackdrop::DarkBackdrop (ModalBaseWindow& o, bool closeOnBackdropClick)
    : juce::ComponentMovementWatcher (o.asComponent()), owner (o), closeOnClick (closeOnBackdropClick)
{
}

void ModalBaseWindow::DarkBackdrop::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xAA161616));
}

void ModalBaseWindow::DarkBackdrop::mouseDown (const juce::MouseEvent&)
{
    // Without the flag the press is swallowed: nothing behind the backdrop takes clicks.
    if (!closeOnClick)
        return;

    // Clearing deletes this backdrop, so it waits until the mouse handler has returned. The raw
    // owner pointer is enough: the owner holds the backdrop, so a live backdrop means a live
    // owner.
    juce::WeakReference<DarkBackdrop> safe (this);
    auto* o = &owner;

    juce::MessageManager::callAsync (
        [safe, o]
        {
            if (safe != nullptr)
                o->clearModalComponent();
        });
}

void ModalBaseWindow::DarkBackdrop::componentMovedOrResized (bool, bool wasResized)
{
    // As a child of the window the backdrop moves along with it; only a new size needs work.
    if (!wasResized)
        return;

    auto* window = owner.asComponent();
    setSize (window->getWidth(), window->getHeight());

    // In an 800 x 600 window the centre is (400, 300), so a 200 x 100 component lands at (300,
    // 250).
    if (auto* c = owner.getModalComponent())
        c->setCentrePosition (window->getLocalBounds().getCentre());
}

} // namespace vezu
