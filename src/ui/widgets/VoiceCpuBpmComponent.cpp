/*
 * Polls the watched controllers on a timer and shows their summed voices and CPU load, plus the
 * tempo and MIDI activity of the first one. Each tick drops controllers that no longer exist, then
 * pushes fresh values into the child labels, the meter and the light. Preload and record callbacks
 * only set flags and ask for a repaint, and painting decides from the flags what appears. While
 * samples preload or a message is pending, a cover drawn over the children hides the whole strip.
 */
#include "ui/widgets/VoiceCpuBpmComponent.h"

#include "control/InterfaceServices.h"
#include "control/ModuleHost.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

namespace
{
const juce::Colour lightOn (0xff90ffb1);
const juce::Colour lightOff = juce::Colours::white.withAlpha ((juce::uint8) 153);

juce::Path panicShape()
{
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    p.addRectangle (4.2f, 2.0f, 1.6f, 4.0f);
    p.addRectangle (4.2f, 7.0f, 1.6f, 1.4f);
    // Even-odd filling turns the two rectangles into holes in the disc; with non-zero winding they
    // could vanish into it.
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Path midiShape()
{
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    return p;
}
} // namespace

VoiceCpuBpmComponent::VoiceCpuBpmComponent (MainController* mc)
    : ControlledObject (mc), PreloadListener (mc != nullptr ? &hostOf (mc)->getSampleManager() : nullptr)
{
    panicButton = std::make_unique<juce::ShapeButton> ("Panic", lightOff, juce::Colours::white, lightOn);
    panicButton->setShape (panicShape(), false, true, false);
    panicButton->setTooltip ("All notes off");
    panicButton->addListener (this);
    addAndMakeVisible (*panicButton);

    // The normal, hover and pressed colours are the same, so the shape works as a light and does
    // not react to the mouse. The timer recolours all three together.
    midiButton = std::make_unique<juce::ShapeButton> ("MIDI", lightOff, lightOff, lightOff);
    midiButton->setShape (midiShape(), false, true, false);
    addAndMakeVisible (*midiButton);

    voiceLabel = std::make_unique<juce::Label> ("Voices", "0");
    bpmLabel = std::make_unique<juce::Label> ("BPM", "120");
    cpuSlider = std::make_unique<VuMeter>();
    cpuSlider->setType (VuMeter::MonoHorizontal);
    cpuSlider->setLinearMode();

    for (auto* l : { voiceLabel.get(), bpmLabel.get() })
    {
        l->setFont (juce::Font (11.0f));
        l->setJustificationType (juce::Justification::centred);
        l->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 178));
        addAndMakeVisible (*l);
    }

    addAndMakeVisible (*cpuSlider);

    if (mc != nullptr)
    {
        // A null controller is allowed: nothing is registered, the list stays empty, and the timer
        // then shows 0 voices and 120 BPM.
        hostOf (mc)->getDebugLogger().addListener (this);
        controllers.add (hostOf (mc));
    }

    startTimer (300);
}

VoiceCpuBpmComponent::~VoiceCpuBpmComponent()
{
    // The timer stops first, so no tick can run while the parts it uses are being torn down.
    stopTimer();

    if (auto* host = getModuleHost())
        host->getDebugLogger().removeListener (this);
}

void VoiceCpuBpmComponent::addMainController (MainController* mc)
{
    // Adding a controller twice has no effect; otherwise its voices and CPU would count double.
    if (mc != nullptr)
        controllers.addIfNotAlreadyThere (hostOf (mc));
}

void VoiceCpuBpmComponent::setPendingMessage (const juce::String& text)
{
    // An empty text clears the message and brings the meters back.
    pendingMessage = text.isNotEmpty() ? std::make_unique<juce::String> (text) : nullptr;
    repaint();
}

juce::Colour VoiceCpuBpmComponent::getStripColour()
{
    return getLookAndFeel().findColour (juce::Slider::backgroundColourId);
}

void VoiceCpuBpmComponent::timerCallback()
{
    // The cover hides the meters during a preload, so their values are left as they were.
    if (preloading)
        return;

    const auto background = getStripColour();
    cpuSlider->setColour (VuMeter::backgroundColour, background);
    voiceLabel->setColour (juce::Label::backgroundColourId, background);

    int voices = 0;
    float cpu = 0.0f;

    // Walks backwards so that removing an entry does not shift those still to be visited. After
    // this pass the loop below can use each reference without a null check.
    for (int i = controllers.size(); --i >= 0;)
        if (controllers.getReference (i).get() == nullptr)
            controllers.remove (i);

    for (auto& ref : controllers)
    {
        auto* host = ref.get();

        if (auto* chain = host->getMainSynthChain())
            voices += chain->getNumActiveVoices();

        // Percent becomes a fraction: two instances at 45 and 30 give 0.75. The sum may pass 1;
        // the meter's bar then stays full while the printed figure goes on above 100%.
        cpu += cpuUsageOf (*controllerOf (host)) / 100.0f;
    }

    cpuSum = cpu;
    cpuSlider->setPeak (cpu, cpu);
    voiceLabel->setText (juce::String (voices), juce::dontSendNotification);

    // Tempo and MIDI light cannot be summed, so they follow the first controller still alive. A
    // tempo of 0 or less shows as 120.
    auto* first = controllers.isEmpty() ? nullptr : controllers.getFirst().get();
    const auto bpm = first != nullptr ? first->getBpm() : 0.0;
    bpmLabel->setText (juce::String (bpm > 0.0 ? bpm : 120.0, 0), juce::dontSendNotification);

    const auto lit = first != nullptr && takeMidiInputFlagOf (*controllerOf (first));
    const auto c = lit ? lightOn : lightOff;
    midiButton->setColours (c, c, c);
    midiButton->repaint();
    repaint();
}

void VoiceCpuBpmComponent::buttonClicked (juce::Button* b)
{
    if (b != panicButton.get())
        return;

    for (auto& ref : controllers)
    {
        auto* host = ref.get();

        // Controllers may have gone since the last tick cleaned the list, so the null check is
        // needed here.
        if (host == nullptr || host->getMainSynthChain() == nullptr)
            continue;

        // The work is passed to the kill state handler with the sample loading thread as its
        // target. For each synth under the root it kills the voices and resets the master effects
        // where there is an effect chain, and then it requests all notes off once per controller.
        host->getKillStateHandler().killVoicesAndCall (
            host->getMainSynthChain(),
            [host] (Processor* root)
            {
                ProcessorIterator<ModulatorSynth> it (root);

                while (auto* s = it.getNextProcessor())
                {
                    s->killAllVoices();

                    if (auto* fx = s->getEffectChain())
                        fx->resetMasterEffects();
                }

                host->getScriptedEngineSettings().requestAllNotesOff();
                return SafeFunctionCall::OK;
            },
            KillStateTypes::SampleLoadingThread);
    }
}

void VoiceCpuBpmComponent::preloadStateChanged (bool isPreloading)
{
    preloading = isPreloading;
    startTimer (preloading ? 30 : 300);
    repaint();
}

void VoiceCpuBpmComponent::recordStateChanged (int newState)
{
    // States 1 and 2 tint the strip red in paint(); any other state removes the tint.
    logging = newState == 1 || newState == 2;
    repaint();
}

void VoiceCpuBpmComponent::mouseDown (const juce::MouseEvent&)
{
    // A click on the strip wakes the script thread pool only while a message is pending.
    if (pendingMessage != nullptr)
        if (auto* host = getModuleHost())
            host->getJavascriptThreadPool().wakeUpSleeper();
}

void VoiceCpuBpmComponent::paint (juce::Graphics& g)
{
    // The cover fills the whole strip afterwards, so nothing drawn here would be seen.
    if (preloading || pendingMessage != nullptr)
        return;

    if (isOpaque())
        g.fillAll (getStripColour());

    if (logging)
        g.fillAll (juce::Colours::red.withAlpha ((juce::uint8) 76));

    // The captions use fixed positions that sit above the children placed in resized(); move both
    // together.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 102));
    g.setFont (juce::Font (10.0f));
    g.drawText ("Voices", 18, 1, 50, 11, juce::Justification::left);
    g.drawText ("BPM", 42, 1, 30, 11, juce::Justification::right);
    g.drawText ("CPU", 74, 1, 30, 11, juce::Justification::right);
}

void VoiceCpuBpmComponent::paintOverChildren (juce::Graphics& g)
{
    // This has to happen after the children are painted, or the labels and the meter would show
    // through the cover. A pending message wins over the preload text; a progress of 0.42 reads
    // "Preloading: 42%".
    if (preloading || pendingMessage != nullptr)
    {
        // The engine's one colour theme is the dark one.
        g.fillAll (juce::Colour (0xff515151));
        g.setColour (juce::Colour (0xff444444));
        g.drawRect (getLocalBounds(), 1);

        auto* first = controllers.isEmpty() ? nullptr : controllers.getFirst().get();
        const auto progress = first != nullptr ? first->getSampleManager().getPreloadProgress() : 0.0;
        const auto text = pendingMessage != nullptr
                              ? *pendingMessage
                              : "Preloading: " + juce::String (juce::roundToInt (progress * 100.0)) + "%";

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 178));
        g.setFont (juce::Font (13.0f));
        g.drawText (text, getLocalBounds(), juce::Justification::centred);
        return;
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 178));
    g.setFont (juce::Font (11.0f));
    // Printed on top of the meter, which is a child and would hide it if it were drawn in paint().
    g.drawText (juce::String (cpuSum * 100.0f, 1) + "%", cpuSlider->getBounds(), juce::Justification::centred);
}

void VoiceCpuBpmComponent::resized()
{
    // The layout is fixed and ignores the component's size: it needs 109 px in width and 27 in
    // height.
    panicButton->setBounds (0, 0, 12, 12);
    midiButton->setBounds (0, 14, 12, 12);
    voiceLabel->setBounds (17, 13, 30, 14);
    bpmLabel->setBounds (48, 13, 30, 14);
    cpuSlider->setBounds (79, 13, 30, 14);
}

} // namespace vezu
