// A component shown modally inside its editor rather than as a window of its own: it covers
// the editor's top-level component and closes itself with destroy().
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class QuasiModalComponent
{
public:
    virtual ~QuasiModalComponent();

    /** Shows this component centred in the top-level component above the given one, with the
        keyboard focus. The parent owns it from then on; nothing happens without a parent. */
    void showInModalParent (juce::Component* anyComponentInside);

    bool isShownInModalParent() const noexcept { return modalParent != nullptr; }

    /** Closes and deletes the component (later, on the message thread, so a click handler
        may call it). Shown in a parent it leaves that parent; otherwise it leaves the modal
        state and is deleted. */
    void destroy();

private:
    juce::Component* asComponent();

    juce::Component::SafePointer<juce::Component> modalParent;
};

} // namespace vezu
