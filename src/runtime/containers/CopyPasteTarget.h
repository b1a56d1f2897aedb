// Mix-in for components that take part in copy and paste.
#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

/** Message thread only. */
class CopyPasteTarget
{
public:
    /** Whoever routes copy and paste to the current target. */
    struct Handler
    {
        virtual ~Handler() = default;
        virtual void setCopyAndPasteFocus (CopyPasteTarget* newTarget) = 0;
    };

    /** Finds the handler for a component; installed by the application, if at all. */
    using HandlerProvider = std::function<Handler*(juce::Component*)>;

    virtual ~CopyPasteTarget() = default;

    virtual juce::String getObjectTypeName() = 0;
    virtual void copyAction() = 0;
    virtual void pasteAction() = 0;

    /** Draws a thin outline over the component while it is the copy-and-paste target. */
    void paintOutlineIfSelected (juce::Graphics& g);

    /** Makes this target current with the handler of its component, if a provider is installed. */
    void grabCopyAndPasteFocus();

    void dismissCopyAndPasteFocus() noexcept { selected = false; }
    bool isSelected() const noexcept { return selected; }

    static void setHandlerProvider (HandlerProvider provider);

    static const juce::Colour outlineColour;

private:
    bool selected = false;
    JUCE_DECLARE_WEAK_REFERENCEABLE (CopyPasteTarget)
};

} // namespace vezu
