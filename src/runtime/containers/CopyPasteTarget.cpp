/*
 * Makes a component the copy-and-paste target through the handler an installed provider finds, and
 * draws an outline while its selected flag is set; without a provider or handler the flag stays as
 * it was.
 */
#include "runtime/containers/CopyPasteTarget.h"
#include "runtime/threading/InstalledFunction.h"

namespace vezu
{

const juce::Colour CopyPasteTarget::outlineColour = juce::Colour (0xFF90FFB1).withAlpha ((juce::uint8) 76);

void CopyPasteTarget::setHandlerProvider (HandlerProvider provider)
{
    JUCE_ASSERT_MESSAGE_THREAD
    InstalledFunction<CopyPasteTarget, HandlerProvider>::install (std::move (provider));
}

void CopyPasteTarget::paintOutlineIfSelected (juce::Graphics& g)
{
    if (!selected)
        return;

    if (auto* c = dynamic_cast<juce::Component*> (this))
    {
        g.setColour (outlineColour);
        g.drawRect (c->getLocalBounds().toFloat(), 1.0f);
    }
}

void CopyPasteTarget::grabCopyAndPasteFocus()
{
    const auto provider = InstalledFunction<CopyPasteTarget, HandlerProvider>::get();

    if (!provider)
        return;

    auto* c = dynamic_cast<juce::Component*> (this);

    if (auto* handler = provider (c))
    {
        handler->setCopyAndPasteFocus (this);
        // Set after the handler call, so a handler that dismisses the previous target cannot clear
        // the flag when that target is this one.
        selected = true;

        if (c != nullptr)
            c->repaint();
    }
}

} // namespace vezu
