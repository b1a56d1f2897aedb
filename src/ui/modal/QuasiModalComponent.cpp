#include "ui/modal/QuasiModalComponent.h"

#include "ui/modal/ModalBaseWindow.h"

namespace vezu
{

namespace
{
ModalBaseWindow* findWindowFrom (juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
        if (auto* w = dynamic_cast<ModalBaseWindow*> (c))
            return w;

    return nullptr;
}

void deleteLater (juce::Component* c)
{
    juce::Component::SafePointer<juce::Component> safe (c);

    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* comp = safe.getComponent())
            {
                if (comp->isOnDesktop())
                    comp->removeFromDesktop();

                if (auto* parent = comp->getParentComponent())
                    parent->removeChildComponent (comp);

                delete comp;
            }
        });
}
} // namespace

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

    if (c == nullptr)
        return;

    auto* window = findWindowFrom (anyComponentInside);

    // Without a window nobody would own the component, so it would leak.
    if (window == nullptr)
    {
        deleteLater (c);
        return;
    }

    c->setWantsKeyboardFocus (true);
    window->setModalComponent (c);
    isQuasiModal = true;

    if (c->isShowing())
        c->grabKeyboardFocus();
}

void QuasiModalComponent::destroy()
{
    auto* c = asComponent();

    if (c == nullptr)
        return;

    // Both ways close on the next turn: destroy is called from the component's own buttons and
    // key handlers, which would go on running inside a deleted component. A component that
    // replaced this one meanwhile is not cleared.
    if (!isQuasiModal)
    {
        deleteLater (c);
        return;
    }

    juce::Component::SafePointer<juce::Component> safe (c);

    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* comp = safe.getComponent())
                if (auto* window = findWindowFrom (comp->getParentComponent()))
                    if (window->getModalComponent() == comp)
                        window->clearModalComponent();
        });
}

} // namespace vezu
