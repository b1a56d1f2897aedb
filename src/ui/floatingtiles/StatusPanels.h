// Small displays of live engine state: the MIDI activity lamp ("ActivityLed"), the CPU, memory
// and voice line ("PerformanceLabel") and the stereo level meter of one module.
#pragma once

#include "processors/core/Processor.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/widgets/VuMeter.h"

namespace vezu
{

/** Lights while MIDI input arrives (polled every 100 ms); message thread. */
class ActivityLedPanel : public FloatingTileContent, public juce::Timer, public juce::Component
{
public:
    enum SpecialPanelIds
    {
        ShowMidiLabel = FloatingTileContent::numPropertyIds,
        MidiLabel,
        UseMidiPath,
        Base64MidiPath,
        numSpecialPanelIds
    };

    explicit ActivityLedPanel (FloatingTile* parent);
    ~ActivityLedPanel() override;

    static juce::Identifier getPanelId() { return "ActivityLed"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;

    void setOn (bool shouldBeOn);
    bool isLedOn() const noexcept { return isOn; }
    const juce::Path& getLedPath() const noexcept { return ledPath; }

    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    bool showMidiLabel = true;
    bool useMidiPath = false;
    juce::String midiLabel{ "MIDI" };
    juce::String base64MidiPath;
    juce::Path ledPath;
    bool isOn = false;
};

/** "CPU: 12%, RAM: 0.0MB , Voices: 0", refreshed every 200 ms; message thread. */
class PerformanceLabelPanel : public juce::Component, public juce::Timer, public FloatingTileContent
{
public:
    explicit PerformanceLabelPanel (FloatingTile* parent);
    ~PerformanceLabelPanel() override;

    static juce::Identifier getPanelId() { return "PerformanceLabel"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    bool showTitleInPresentationMode() const override { return false; }

    void fromDynamicObject (const juce::var& object) override;

    /** The CPU load truncated to whole percent, the memory in megabytes with one decimal. */
    static juce::String formatText (float cpuPercent, double memoryBytes, int numVoices);

    juce::String getText() const { return label.getText(); }

    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override { label.setBounds (getLocalBounds()); }

private:
    juce::Label label;
};

/** The output levels of one module on a stereo meter, vertical when the component is at least
    as high as wide; message thread. */
class ProcessorPeakMeter : public juce::Component, public juce::Timer
{
public:
    explicit ProcessorPeakMeter (Processor* p, int intervalMs = 30);
    ~ProcessorPeakMeter() override;

    VuMeter& getMeter() noexcept { return *meter; }

    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff333333)); }

private:
    std::unique_ptr<VuMeter> meter;
    juce::WeakReference<Processor> processor;
};

} // namespace vezu
