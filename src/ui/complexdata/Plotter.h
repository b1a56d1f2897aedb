// The scrolling display of a modulator's output: the modulator writes its values into the
// plotter's own ring buffer on the audio thread, and the plotter draws the last one, two or four
// seconds with labels, a centre line for bipolar modes and a hover read-out.
#pragma once

#include "processors/modulators/Modulation.h"
#include "ui/complexdata/RingBufferComponentBase.h"
#include "ui/look/PopupLookAndFeel.h"

#include <functional>

namespace vezu
{

class PooledUIUpdater;

/** Threads: message thread, except addValues (the audio thread), which never meets a released
    buffer: the destructor takes the plotter's lock for writing before it lets the buffer go. */
class Plotter : public juce::Component,
                public RingBufferComponentBase,
                public juce::SettableTooltipClient,
                public ModulationPlotter
{
public:
    enum ColourIds
    {
        backgroundColour = 0x100,
        pathColour = 1,
        pathColour2 = 2,
        textColour = 3
    };

    /** The popup's ids: the time items are seconds of 44100 samples. */
    enum MenuIds
    {
        oneSecond = 1,
        twoSeconds = 2,
        fourSeconds = 4,
        freezeId = 1024
    };

    explicit Plotter (PooledUIUpdater* updater);
    ~Plotter() override;

    /** Audio thread: one channel of values into the buffer (dropped while it is released). */
    void addValues (const float* data, int startSample, int numSamples);

    /** Attaches to the modulator, which from then on writes here; detaches when destroyed. */
    void connectTo (Modulation& m);

    void setFont (juce::Font f) { font = f; }
    void setMode (int newMode) { mode = newMode; }
    void setValueToTextConverter (std::function<juce::String (float)> f);

    /** The items of the popup with their ticks for the current state. */
    juce::PopupMenu createMenu() const;

    /** What choosing a popup item does (0: nothing). */
    void handleMenuResult (int result);

    bool isRunning() const noexcept { return running; }
    juce::Point<int> getMousePosition() const noexcept { return mousePosition; }

    /** The hover box for a text at the mouse position. */
    juce::Rectangle<int> getHoverBox (const juce::String& text) const;

    /** The value a mouse position reads. */
    float getValueAt (juce::Point<int> p) const;

    void refresh() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    // The modulator's side.
    SimpleRingBuffer* getPlotterRingBuffer() override { return rb.get(); }
    void setModulationMode (int newMode) override { setMode (newMode); }
    void setValueToTextFunction (std::function<juce::String (float)> f) override;

    std::function<void (Plotter*)> onDestroy;

private:
    SimpleReadWriteLock plotterLock;
    PopupLookAndFeel popupLookAndFeel;
    juce::Font font;
    juce::Path path;
    juce::Point<int> mousePosition;
    bool holdPosition = false;
    std::function<juce::String (float)> valueToText;
    int mode = 0;
    bool running = true;
};

} // namespace vezu
