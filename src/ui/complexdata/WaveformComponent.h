// The display of a module's periodic shape (an oscillator, the LFO, a wavetable): one table of
// the module's waveform broadcaster drawn as a filled line across the width, or the table a
// ring buffer driven by such a module holds.
#pragma once

#include "processors/core/Processor.h"
#include "runtime/updaters/WaveformBroadcaster.h"
#include "ui/complexdata/RingBufferComponentBase.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"
#include "runtime/gui/PathFactory.h"

namespace vezu
{

/** Message thread only. The table values belong to the module; the display never frees them. */
class WaveformComponent : public juce::Component, public RingBufferComponentBase, public WaveformBroadcaster::Display
{
public:
    using Broadcaster = WaveformBroadcaster;

    /** The "Waveform" panel: a display of table 0 (or of the panel's index) of a wavetable
        synth. */
    class Panel;

    /** The icon of a basic shape ("sine", "triangle", "saw", "square" or "noise"); an empty path
        for any other name. */
    static juce::Path getBasicWaveformPath (const juce::String& name);

    /** The basic shapes as a factory: every request registers the five names. */
    struct BasicWaveformIcons : public PathFactory
    {
        juce::Path createPath (const juce::String& name) const override;
    };

    /** Registers with the processor when it is a broadcaster and takes its table of the index. */
    explicit WaveformComponent (Processor* p, int displayIndex = 0);
    ~WaveformComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override { rebuildPath(); }

    /** The path from the table across the width; a blank display or an empty table clears it. */
    void rebuildPath() override;

    void setTableValues (const float* values, int numValues, float normalisation) override;
    int getWaveformDisplayIndex() const override { return displayIndex; }
    void setWaveformBroadcaster (WaveformBroadcaster* b) override { broadcaster = b; }

    /** A blank display draws no waveform. */
    void setBlank (bool shouldBeBlank);

    /** Channel 0 of the ring buffer's read copy becomes the table. */
    void refresh() override;

    /** The colour set on the display or its look-and-feel, never one of its parents. */
    juce::Colour getColourForAnalyserBase (int colourId) override;

    const juce::Path& getPath() const noexcept { return path; }
    WaveformBroadcaster* getBroadcaster() const { return broadcaster.get(); }

private:
    bool blank = false;
    const int displayIndex;
    juce::Path path;
    juce::WeakReference<Processor> processor;
    const float* tableValues = nullptr;
    int tableSize = 0;
    float normalisationFactor = 0.0f;
    juce::WeakReference<WaveformBroadcaster> broadcaster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComponent)
};

class WaveformComponent::Panel : public PanelWithProcessorConnection
{
public:
    explicit Panel (FloatingTile* parent);

    static juce::Identifier getPanelId() { return "Waveform"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    juce::Identifier getAcceptedModuleType() const override { return "WavetableSynth"; }

    /** The wavetable synths below the root, in tree order. */
    void listSelectableModules (juce::StringArray& ids) override;

    /** A display of the module's table (0 for index -1) in the panel's colours; nothing when
        the module hands out no waveform. */
    juce::Component* buildContent (int index) override;

    WaveformComponent* getDisplay() const { return getContent<WaveformComponent>(); }
};

} // namespace vezu
