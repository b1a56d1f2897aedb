// A component shown modally inside its editor rather than as a window of its own: the nearest
// modal base window above it takes it over, and it closes itself with destroy().
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class QuasiModalComponent
{
public:
    virtual ~QuasiModalComponent();

    /** Message thread. Hands this component to the nearest modal base window at or above the
        given component, which owns it from then on. Without such a window nobody would own or
        show it, so it is deleted (later, on the message thread). */
    void showInModalParent (juce::Component* anyComponentInside);

    bool isShownInModalParent() const noexcept { return isQuasiModal; }

    /** Closes the component. Shown quasi-modally, its window deletes it (with the backdrop);
        otherwise it leaves the desktop and is deleted. Deleting happens later on the message
        thread, so a click handler may call it. */
    void destroy();

    bool closeOnBackdropClick = false;
    bool showDarkBackdrop = false;

private:
    juce::Component* asComponent();

    bool isQuasiModal = false;
};

} // namespace vezu
