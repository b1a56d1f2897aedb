/*
 * Turns the samples of an audio-file slot into one path of rounded rectangles and paints it. Slot
 * events and resizing both lead to rebuildMap, which builds the path, swaps it in and asks for a
 * repaint. The drawing area and the path are shared between threads and are touched under
 * pathLock; paint() works on copies.
 */
#include "ui/complexdata/SimpleSampleMapDisplay.h"

namespace vezu
{

SimpleSampleMapDisplay::~SimpleSampleMapDisplay()
{
    if (auto* b = buffer.get())
        b->getUpdater().removeEventListener (this);
}

MultiChannelAudioBuffer* SimpleSampleMapDisplay::getBuffer() const
{
    return dynamic_cast<MultiChannelAudioBuffer*> (buffer.get());
}

void SimpleSampleMapDisplay::setComplexDataUIBase (ComplexDataUIBase* newData)
{
    if (auto* old = buffer.get())
        old->getUpdater().removeEventListener (this);

    // Data of another type leaves the reference null; the map is then empty at the next rebuild.
    buffer = dynamic_cast<MultiChannelAudioBuffer*> (newData);

    if (auto* b = buffer.get())
        b->getUpdater().addEventListener (this);
}

void SimpleSampleMapDisplay::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    // A moving display position does not change the samples, so it is not worth a rebuild.
    if (t != ComplexDataUIUpdaterBase::EventType::DisplayPosition && getBuffer() != nullptr)
        rebuildMap();
}

void SimpleSampleMapDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    if (auto* b = getBuffer())
        b->fromBase64String ({});
}

void SimpleSampleMapDisplay::resized()
{
    auto b = getLocalBounds().toFloat();

    {
        // The lock covers just the assignment; rebuildMap reads the area back through getArea(),
        // which locks for itself.
        const juce::ScopedLock sl (pathLock);
        area = { b.getX() + 3.0f, b.getY() + 3.0f, juce::jmax (0.0f, b.getWidth() - 6.0f),
                 juce::jmax (0.0f, b.getHeight() - 6.0f) };
    }

    rebuildMap();
}

juce::Path SimpleSampleMapDisplay::getMapPath() const
{
    const juce::ScopedLock sl (pathLock);
    return mapPath;
}

void SimpleSampleMapDisplay::rebuildMap()
{
    juce::Path p;
    const auto area = getArea();

    if (auto* b = getBuffer())
    {
        // A copy taken under the slot's lock: a load may be rewriting the list meanwhile.
        const auto items = b->copyXYZItems();
        const float kw = area.getWidth() / 128.0f;
        const float vh = area.getHeight() / 128.0f;

        for (const auto& item : items)
        {
            // Example: an area 512 wide gives 4 pixels per key, so a sample on key 60 alone starts
            // 241 pixels in and is 2 wide, leaving a gap to its neighbours. The y axis is flipped:
            // a velocity end of 128 lies at the top.
            const float x = area.getX() + (float) item.keyRange.getStart() * kw + 1.0f;
            const float y = area.getY() + area.getHeight() - (float) item.veloRange.getEnd() * vh + 1.0f;
            const float w = juce::jmax (0.0f, (float) item.keyRange.getLength() * kw - 2.0f);
            const float h = juce::jmax (0.0f, (float) item.veloRange.getLength() * vh - 2.0f);
            const float r = 0.3f * kw;
            p.addRoundedRectangle (x, y, w, h, r, r, true, true, true, true);
        }
    }

    {
        // The path is built outside the lock, so a paint waits only for the swap.
        const juce::ScopedLock sl (pathLock);
        mapPath.swapWithPath (p);
    }

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
        juce::MessageManager::getInstance()->isThisTheMessageThread())
        repaint();
    else
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<SimpleSampleMapDisplay> (this)]
            {
                if (safe != nullptr)
                    safe->repaint();
            });
}

juce::Rectangle<float> SimpleSampleMapDisplay::getArea() const
{
    const juce::ScopedLock sl (pathLock);
    return area;
}

void SimpleSampleMapDisplay::paint (juce::Graphics& g)
{
    const auto background = getArea().expanded (3.0f);
    const auto colour = juce::Colours::black.withAlpha (0.5f);
    g.setColour (colour);
    g.fillRect (background);
    g.drawRect (background, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.fillPath (getMapPath());
}

} // namespace vezu
