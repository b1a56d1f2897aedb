// A compact status strip: a panic button, a MIDI activity light, the active voices, the tempo
// and a CPU meter, summed over the main controllers it watches; while samples preload it shows
// the preload progress instead.
#pragma once

#include "control/ControlledObject.h"
#include "engine/SampleManager.h"
#include "engine/debug/DebugLogger.h"
#include "ui/widgets/VuMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class MainController;
class ModuleHost;

/** Message thread only. */
class VoiceCpuBpmComponent : public juce::Component,
                             public ControlledObject,
                             public juce::Timer,
                             public juce::Button::Listener,
                             public SampleManager::PreloadListener,
                             public DebugLogger::Listener
{
public:
    explicit VoiceCpuBpmComponent (MainController* mc);
    ~VoiceCpuBpmComponent() override;

    /** Also watches another instance (its voices and CPU add to the sums). */
    void addMainController (MainController* mc);

    /** A text shown in place of the meters until cleared; a click meanwhile wakes a script that
        waits. */
    void setPendingMessage (const juce::String& text);

    juce::Button& getPanicButton() noexcept { return *panicButton; }
    juce::ShapeButton& getMidiLight() noexcept { return *midiButton; }
    juce::Label& getVoiceLabel() noexcept { return *voiceLabel; }
    juce::Label& getBpmLabel() noexcept { return *bpmLabel; }
    VuMeter& getCpuMeter() noexcept { return *cpuSlider; }
    float getCpuSum() const noexcept { return cpuSum; }

    void timerCallback() override;
    void buttonClicked (juce::Button* b) override;
    void preloadStateChanged (bool isPreloading) override;
    void recordStateChanged (int newState) override;
    void mouseDown (const juce::MouseEvent& e) override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Colour getStripColour();

    juce::Array<juce::WeakReference<ModuleHost>> controllers;
    bool preloading = false;
    std::unique_ptr<juce::String> pendingMessage;
    bool logging = false;
    float cpuSum = 0.0f;

    std::unique_ptr<juce::ShapeButton> panicButton;
    std::unique_ptr<juce::ShapeButton> midiButton;
    std::unique_ptr<juce::Label> voiceLabel;
    std::unique_ptr<VuMeter> cpuSlider;
    std::unique_ptr<juce::Label> bpmLabel;
};

} // namespace vezu
