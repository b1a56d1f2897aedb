#include "ui/modal/QuasiModalComponent.h"

namespace vezu
{

QuasiModalComponent::~QuasiModalComponent() = default;

juce::Component* QuasiModalComponent::asComponent()
{
    auto* c = dynamic_cast<juce::Component*> (this);
    jassert (c != nullptr); // the mix-in belongs on a component
    return c;
}

void QuasiModalComponent::showInModalParent (juce::Component* anyComponentInside)
{
    auto* c = asComponent();

    if (c == nullptr || anyComponentInside == nullptr)
        return;

    auto* top = anyComponentInside->getTopLevelComponent();
    top->addAndMakeVisible (c);
    c->setCentrePosition (top->getLocalBounds().getCentre());
    c->toFront (true);
    modalParent = top;

    if (c->isShowing())
        c->grabKeyboardFocus();
}

void QuasiModalComponent::destroy()
{
    juce::Component::SafePointer<juce::Component> safe (asComponent());

    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* c = safe.getComponent())
            {
                if (auto* parent = c->getParentComponent())
                    parent->removeChildComponent (c);
                else if (c->isCurrentlyModal (false))
                    c->exitModalState (0);

                delete c;
            }
        });
}

} // namespace vezu
