/*
 * Connects a display to one ring buffer and turns the buffer's events into refreshes on the
 * message thread. setComplexDataUIBase moves the listener registration from the old buffer to the
 * new one, and each event then ends in the virtual refresh that displays override. Drawing goes
 * through replaceable methods, which ask the display itself for its colours. PaintLock guards
 * reads of the buffer against a writer on another thread.
 */
#include "ui/complexdata/RingBufferComponentBase.h"

namespace vezu
{

float RingBufferComponentBase::getDotAlpha (int index) noexcept
{
    // Indexes outside the table are clamped: 9 gives 0.05 and -1 gives 1.
    static constexpr float alphas[] = { 1.0f, 0.5f, 0.3f, 0.2f, 0.1f, 0.05f };
    return alphas[juce::jlimit (0, 5, index)];
}

void RingBufferComponentBase::LookAndFeelMethods::drawOscilloscopeBackground (juce::Graphics& g,
                                                                              RingBufferComponentBase& rb,
                                                                              juce::Rectangle<float> area)
{
    // Here rb is the display, not its buffer, so a display that overrides the colour query is
    // recoloured without a new look-and-feel.
    g.setColour (rb.getColourForAnalyserBase (bgColour));
    g.fillRect (area);
}

void RingBufferComponentBase::LookAndFeelMethods::drawOscilloscopePath (juce::Graphics& g, RingBufferComponentBase& rb,
                                                                        const juce::Path& p)
{
    g.setColour (rb.getColourForAnalyserBase (fillColour));
    g.fillPath (p);
}

void RingBufferComponentBase::LookAndFeelMethods::drawGonioMeterDots (juce::Graphics& g, RingBufferComponentBase& rb,
                                                                      const juce::RectangleList<float>& dots, int index)
{
    // withAlpha replaces the colour's own alpha, so the faint default fill still gives fully
    // opaque white dots at index 0.
    g.setColour (rb.getColourForAnalyserBase (fillColour).withAlpha (getDotAlpha (index)));
    g.fillRectList (dots);
}

void RingBufferComponentBase::LookAndFeelMethods::drawAnalyserGrid (juce::Graphics& g, RingBufferComponentBase& rb,
                                                                    const juce::Path& grid)
{
    g.setColour (rb.getColourForAnalyserBase (lineColour));
    g.strokePath (grid, juce::PathStrokeType (1.0f));
}

//==============================================================================
RingBufferComponentBase::RingBufferComponentBase()
{
    setSpecialLookAndFeel (new DefaultLookAndFeel(), true);
}

RingBufferComponentBase::~RingBufferComponentBase()
{
    if (rb != nullptr)
        rb->getUpdater().removeEventListener (this);

    // Cleared before the members go, so a refresh that is still queued finds null and does
    // nothing.
    masterReference.clear();
}

void RingBufferComponentBase::setComplexDataUIBase (ComplexDataUIBase* newData)
{
    // Unregistering first means that setting the same buffer twice leaves a single registration.
    if (rb != nullptr)
        rb->getUpdater().removeEventListener (this);

    rb = dynamic_cast<SimpleRingBuffer*> (newData);

    // After the buffer's own listener, so the read copy is fresh when this one hears.
    if (rb != nullptr)
        rb->getUpdater().addEventListener (this);

    refresh();
}

void RingBufferComponentBase::refresh()
{
    if (auto* c = asComponent())
        c->repaint();
}

juce::Colour RingBufferComponentBase::getColourForAnalyserBase (int colourId)
{
    switch (colourId)
    {
    case fillColour:
        return juce::Colour (0x0dffffffu);
    case lineColour:
        return juce::Colour (0xe6ffffffu);
    case bgColour:
    default:
        return juce::Colours::transparentBlack;
    }
}

void RingBufferComponentBase::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType, juce::var)
{
    // The instance is tested first because getInstance would create a message manager if there was
    // none.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
        juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        refresh();
        return;
    }

    juce::WeakReference<RingBufferComponentBase> safe (this);
    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* d = safe.get())
                d->refresh();
        });
}

RingBufferComponentBase::LookAndFeelMethods* RingBufferComponentBase::findLookAndFeelMethods()
{
    if (auto* m = dynamic_cast<LookAndFeelMethods*> (getSpecialLookAndFeel()))
        return m;

    // Reached when the special look-and-feel is missing or lacks the drawing methods, as with the
    // one the plotter installs.
    if (auto* c = asComponent())
        return dynamic_cast<LookAndFeelMethods*> (&c->getLookAndFeel());

    return nullptr;
}

//==============================================================================
RingBufferComponentBase::PaintLock::PaintLock (SimpleRingBuffer* b) noexcept : buffer (b)
{
    // Without a buffer both flags stay false: canPaint says no and the destructor releases
    // nothing.
    if (buffer == nullptr)
        return;

    auto& lock = buffer->getDataLock();
    registered = lock.tryEnterRead();
    // A refused read entry still permits painting if the lock is disabled or this thread is itself
    // the writer.
    ok = registered || !lock.isEnabled() || lock.writeAccessIsLockedByCurrentThread();
}

RingBufferComponentBase::PaintLock::~PaintLock()
{
    // Those two cases made no read entry, so leaving the lock here would unbalance it.
    if (registered)
        buffer->getDataLock().exitRead();
}

} // namespace vezu
