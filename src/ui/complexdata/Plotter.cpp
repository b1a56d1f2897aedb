/*
 * Records a stream of values in a ring buffer that the plotter creates itself, and draws it as a
 * filled path with a scale. addValues writes into the buffer, buffer events lead to refresh, which
 * rebuilds the path, and paint draws that stored path. The mouse handlers and the popup change
 * only the hover position, the freeze state and the buffer length. Teardown has a fixed order:
 * detach the modulator, lock out addValues, then release the buffer.
 */
#include "ui/complexdata/Plotter.h"

#include "processors/core/Processor.h"
#include "runtime/containers/ComplexDataTypes.h"

namespace vezu
{

namespace
{
/** One channel of up to four of the menu's seconds. */
struct PlotterProperties : public SimpleRingBuffer::PropertyObject
{
    // Writes the limited value back and returns true only if it was already in range. A
    // BufferLength of 200000 becomes 176400 and returns false; an unknown id also returns false
    // but leaves the value alone.
    bool validateInt (const juce::Identifier& id, int& value) const override
    {
        int limited = value;

        if (id == juce::Identifier ("BufferLength"))
            limited = juce::jlimit (512, 4 * 44100, value);
        else if (id == juce::Identifier ("NumChannels"))
            limited = 1;
        else
            return false;

        const bool ok = limited == value;
        value = limited;
        return ok;
    }
};
} // namespace

Plotter::Plotter (PooledUIUpdater* updater) : valueToText (Table::getDefaultTextValue)
{
    // Replaces the base's DefaultLookAndFeel with one that has no ring-buffer drawing methods, so
    // paint uses its own colours unless the component's look-and-feel supplies them.
    setSpecialLookAndFeel (new GlobalVezuLookAndFeel(), true);

    SimpleRingBuffer::Ptr buffer = new SimpleRingBuffer();
    buffer->setPropertyObject (new PlotterProperties());
    // The property object must be set before this call, which refreshes at once and asks the
    // buffer for it. From here on rb holds the buffer.
    setComplexDataUIBase (buffer.get());

    if (!rb->getUpdater().hasPooledUpdater() && updater != nullptr)
        rb->setGlobalUIUpdater (updater);

    {
        const SimpleReadWriteLock::ScopedWriteLock sl (rb->getDataLock());
        rb->setRingBufferSize (1, 44100, false);
    }

    font = juce::Font (14.0f);
    setName ("Plotter");

    setColour (backgroundColour, juce::Colours::transparentBlack);
    setColour (pathColour, juce::Colour (0x88ffffffu));
    setColour (pathColour2, juce::Colour (0x44ffffffu));
    setColour (textColour, juce::Colours::white);
    setSize (380, 200);
}

Plotter::~Plotter()
{
    // Runs first, while the buffer still exists, because the callback clears the modulator's
    // pointer to this plotter. The buffer's write lock is held during that change.
    if (onDestroy && rb != nullptr)
    {
        const SimpleReadWriteLock::ScopedWriteLock sl (rb->getDataLock());
        onDestroy (this);
    }

    // Waits for an addValues call in progress; later ones fail their try-lock or find rb null. The
    // base destructor then finds no buffer to unregister from.
    const SimpleReadWriteLock::ScopedWriteLock sl (plotterLock);

    if (rb != nullptr)
        rb->getUpdater().removeEventListener (this);

    rb = nullptr;
}

void Plotter::addValues (const float* data, int startSample, int numSamples)
{
    // Only tries the lock, so the audio thread never waits here for the destructor; a block that
    // meets it is dropped.
    const SimpleReadWriteLock::ScopedTryReadLock sl (plotterLock);

    if (!sl.holdsLock() || rb == nullptr || data == nullptr || numSamples <= 0)
        return;

    // The offset applies to the source only: startSample 64 with 32 samples passes on data[64] to
    // data[95].
    const float* channels[1] = { data + startSample };
    rb->write (channels, 1, numSamples);
}

void Plotter::connectTo (Modulation& m)
{
    // A null reference alone can't tell a modulation that had no processor from one whose
    // processor has since been deleted, so hasOwner records which case held at connection.
    juce::WeakReference<Processor> owner (m.getModulatorProcessor());
    const bool hasOwner = owner.get() != nullptr;
    auto* modulation = &m;

    m.setPlotter (this);

    // A modulator that went first took its side of the connection with it.
    onDestroy = [owner, hasOwner, modulation] (Plotter* p)
    {
        // The owner test must come before the pointer is used. Comparing with p leaves a plotter
        // that was attached later in place.
        if ((!hasOwner || owner.get() != nullptr) && modulation->getPlotter() == p)
            modulation->setPlotter (nullptr);
    };
}

void Plotter::setValueToTextConverter (std::function<juce::String (float)> f)
{
    // An empty function would throw when paint calls it, so it is swapped for the table's default
    // text.
    valueToText = f ? std::move (f) : std::function<juce::String (float)> (Table::getDefaultTextValue);
}

void Plotter::setValueToTextFunction (std::function<juce::String (float)> f)
{
    setValueToTextConverter (std::move (f));
}

//==============================================================================
void Plotter::refresh()
{
    // Freezing stops only the redraw: the old path stays on screen while addValues goes on writing
    // to the buffer.
    if (!running || rb == nullptr)
        return;

    if (auto properties = rb->getPropertyObject())
        path = properties->createPath ({ 0, juce::jmax (0, rb->getReadBuffer().getNumSamples()) }, { 0.0f, 1.0f },
                                       getLocalBounds().toFloat(), 0.0);

    repaint();
}

// Reads the scale at the mouse height, not the plotted curve. At height 200, y 50 gives 0.75 in
// mode 0 and 0.5 in other modes. A component without height reads as its top edge, 1.
float Plotter::getValueAt (juce::Point<int> p) const
{
    const float y = getHeight() > 0 ? (float) p.y / (float) getHeight() : 0.0f;
    return mode != 0 ? 1.0f - 2.0f * y : 1.0f - y;
}

// Centres the box 10 pixels above the mouse and pushes it back inside the edges. In a 380 wide
// plotter with the 14 point font, a 40 wide text at (370, 5) gives a 60 by 18 box at (320, 0).
juce::Rectangle<int> Plotter::getHoverBox (const juce::String& text) const
{
    const int w = (int) std::ceil (font.getStringWidthFloat (text)) + 20;
    const int h = (int) font.getHeight() + 4;

    int x = mousePosition.x - w / 2;
    x = x < 0 ? 0 : juce::jmin (x, getWidth() - w);

    int y = mousePosition.y - h - 10;
    y = y < 0 ? 0 : juce::jmin (y, getHeight() - h);

    return { x, y, w, h };
}

void Plotter::paint (juce::Graphics& g)
{
    auto* d = findLookAndFeelMethods();
    const auto bounds = getLocalBounds();

    if (d != nullptr)
        d->drawOscilloscopeBackground (g, *this, bounds.toFloat());
    else if (!findColour (backgroundColour).isTransparent())
        g.fillAll (findColour (backgroundColour));

    const auto text = findColour (textColour);

    if (!text.isTransparent())
    {
        g.setColour (text);
        g.setFont (font);
        g.drawText (valueToText (1.0f), bounds, juce::Justification::topRight, true);
        g.drawText (valueToText (mode == 1 || mode == 2 ? -1.0f : 0.0f), bounds, juce::Justification::bottomRight,
                    true);

        // Marks zero in the bipolar modes, the height at which getValueAt returns 0.
        if (mode != 0 && getWidth() > 0)
            g.fillRect (0, getHeight() / 2, getWidth(), 1);
    }

    if (d != nullptr)
    {
        d->drawOscilloscopePath (g, *this, path);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (findColour (pathColour), 0.0f, 0.0f, findColour (pathColour2), 0.0f,
                                                 (float) getHeight(), false));
        g.fillPath (path);
    }

    // The origin stands for no mouse position, so hovering exactly over the top left pixel shows
    // no box.
    if (mousePosition != juce::Point<int>() && !text.isTransparent())
    {
        const auto valueText = valueToText (getValueAt (mousePosition));
        const auto box = getHoverBox (valueText);
        g.setColour (findColour (pathColour));
        g.fillRect (box);
        g.setColour (text);
        g.setFont (font);
        g.drawText (valueText, box, juce::Justification::centred, true);
    }
}

//==============================================================================
juce::PopupMenu Plotter::createMenu() const
{
    const int length = rb != nullptr ? rb->getNumSamples() : 0;

    juce::PopupMenu m;
    m.addItem (freezeId, "Freeze", true, !running);

    // Each id is also its number of seconds, so a buffer of 88200 samples ticks id 2. Another
    // length ticks none of them.
    for (auto [id, name] : { std::pair<int, const char*>{ oneSecond, "1 Second" },
                             { twoSeconds, "2 Seconds" },
                             { fourSeconds, "4 Seconds" } })
        m.addItem (id, name, true, length == id * 44100);

    return m;
}

// Leaving the freeze doesn't redraw by itself; the path catches up at the next refresh. The
// longest choice, 176400 samples, equals the upper limit in PlotterProperties, so a longer item
// needs that limit raised too.
void Plotter::handleMenuResult (int result)
{
    if (result == freezeId)
        running = !running;
    else if ((result == oneSecond || result == twoSeconds || result == fourSeconds) && rb != nullptr)
        rb->setRingBufferSize (1, result * 44100, true);
}

void Plotter::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
    {
        // A plain click pins the read-out where it is, and the next one lets it follow the mouse
        // again.
        holdPosition = !holdPosition;
        return;
    }

    auto m = createMenu();
    m.setLookAndFeel (&popupLookAndFeel);

    // The menu returns at once and the plotter may be deleted before an item is chosen, so the
    // callback checks for it.
    juce::Component::SafePointer<Plotter> safe (this);
    m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                     [safe] (int result)
                     {
                         if (auto* p = safe.getComponent())
                             p->handleMenuResult (result);
                     });
}

void Plotter::mouseMove (const juce::MouseEvent& e)
{
    if (!holdPosition)
        mousePosition = e.getPosition();

    // The read-out is drawn in paint, so this repaints directly and hovering works while frozen
    // too.
    repaint();
}

void Plotter::mouseExit (const juce::MouseEvent&)
{
    if (!holdPosition)
        mousePosition = {};

    repaint();
}

} // namespace vezu
