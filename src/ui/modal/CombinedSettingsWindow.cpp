/*
 * Combines an audio device selector with a separate list of MIDI input toggles in one closable
 * panel. Device choices and toggles act on the driver's device manager straight away, while the
 * close button saves the settings file, restarts the driver from the manager's state and then asks
 * the enclosing modal window to remove the panel. The MIDI list is rebuilt when the number of
 * inputs changes. Access to the driver after construction goes through a weak reference check,
 * since the driver may be gone by then.
 */
#include "ui/modal/CombinedSettingsWindow.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "ui/modal/ModalBaseWindow.h"
#include "ui/presetbrowser/PresetBrowserLookAndFeelMethods.h"

namespace vezu
{

CombinedSettingsWindow::CombinedSettingsWindow (AudioProcessorDriver* d) : driver (d), driverAlive (d)
{
    setName ("Settings");

    if (auto* manager = driver != nullptr ? driver->getDeviceManager() : nullptr)
    {
        // The MIDI inputs have a list of their own below.
        settings =
            std::make_unique<juce::AudioDeviceSelectorComponent> (*manager, 0, 0, 2, 2, false, false, true, false);
        settings->setLookAndFeel (&propertyLook);
        settings->setSize (500, 300);
        addAndMakeVisible (*settings);
    }

    // Without a device manager the list stays empty, as there would be nothing to switch the
    // inputs on or off with.
    const auto names = settings != nullptr ? getMidiInputNames() : juce::StringArray();
    numMidiInputs = names.size();
    midiInputs = std::make_unique<ToggleButtonList> (names, this);
    midiInputs->setSize (500, midiInputs->getHeight());

    if (auto* manager = settings != nullptr ? driver->getDeviceManager() : nullptr)
    {
        const auto devices = juce::MidiInput::getAvailableDevices();

        // Toggle i stands for device i of the system's list, the same order in which
        // getMidiInputNames collects the names.
        for (int i = 0; i < devices.size(); ++i)
            midiInputs->setValue (i, manager->isMidiInputDeviceEnabled (devices[i].identifier));

        midiInputs->startTimer (deviceCheckIntervalMs);
    }

    addAndMakeVisible (*midiInputs);

    closeButton = std::make_unique<juce::ShapeButton> ("Close", juce::Colours::white.withAlpha (0.5f),
                                                       juce::Colours::white.withAlpha (0.8f), juce::Colours::white);
    closeButton->setShape (PresetBrowserLookAndFeelMethods::createCloseIcon(), true, true, true);
    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);

    const int settingsHeight = settings != nullptr ? settings->getHeight() : 0;
    // Comes last because it triggers resized(), which uses the list and the close button without
    // null checks. The sum is the 40-pixel top area, the selector, a 15-pixel gap, the list and a
    // 20-pixel margin; a 300-pixel selector and a 60-pixel list give 435.
    setSize (540, 40 + settingsHeight + 15 + midiInputs->getHeight() + 20);
}

CombinedSettingsWindow::~CombinedSettingsWindow()
{
    closeButton->removeListener (this);
    midiInputs->stopTimer();

    // A component must let go of a look-and-feel before that object is destroyed.
    if (settings != nullptr)
        settings->setLookAndFeel (nullptr);

    settings = nullptr;
}

juce::StringArray CombinedSettingsWindow::getMidiInputNames()
{
    juce::StringArray names;

    for (const auto& device : juce::MidiInput::getAvailableDevices())
        names.add (device.name);

    return names;
}

void CombinedSettingsWindow::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int b = settings != nullptr ? settings->getBottom() : 40;

    g.fillAll (juce::Colour (0xeb111111));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.drawRect (getLocalBounds(), 1);

    // The MIDI bar starts 22 pixels above the selector's lower edge: with the selector ending at
    // 340 it covers 318 to 343, and the list begins at 355.
    const juce::Rectangle<int> audioBar (1, 1, w - 2, 25), midiBar (1, b - 22, w - 2, 25);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.fillRect (audioBar);
    g.fillRect (midiBar);

    g.setColour (juce::Colours::white);
    g.setFont (EmbeddedTypefaces::getUIFont (true, 14.0f));
    g.drawText ("Audio Settings", audioBar, juce::Justification::centred);
    g.drawText ("MIDI Inputs", midiBar, juce::Justification::centred);
}

void CombinedSettingsWindow::resized()
{
    const int w = getWidth();
    closeButton->setBounds (w - 24, 2, 20, 20);

    int bottom = 40;
    // The list keeps its own width unless there is a selector, whose width it then takes so that
    // both line up. In a 540-pixel window a 500-pixel selector puts both at x = 20.
    int width = midiInputs->getWidth();

    if (settings != nullptr)
    {
        settings->setTopLeftPosition ((w - settings->getWidth()) / 2, 40);
        bottom = settings->getBottom();
        width = settings->getWidth();
    }

    midiInputs->setBounds ((w - width) / 2, bottom + 15, width, midiInputs->getHeight());
}

void CombinedSettingsWindow::buttonClicked (juce::Button* b)
{
    if (b != closeButton.get())
        return;

    // Closing also applies the set-up; a driver that has gone skips this part, and the panel is
    // still closed.
    if (driverAlive != nullptr)
    {
        if (auto* manager = driver->getDeviceManager())
        {
            driver->writeDeviceSettingsFile();
            const auto last = manager->createStateXml();
            driver->initialiseAudioDriver (last.get());
        }
    }

    // Has to remain the final step, as no member may be touched afterwards. Outside a
    // ModalBaseWindow the panel stays where it is.
    if (auto* modal = findParentComponentOfClass<ModalBaseWindow>())
        modal->clearModalComponent(); // deletes this window
}

void CombinedSettingsWindow::toggleButtonWasClicked (ToggleButtonList*, int index, bool value)
{
    const auto devices = juce::MidiInput::getAvailableDevices();
    auto* manager = driverAlive != nullptr ? driver->getDeviceManager() : nullptr;

    // The device list is fetched anew on each click, so the range check covers an input unplugged
    // since the toggles were built.
    if (manager != nullptr && juce::isPositiveAndBelow (index, devices.size()) && devices[index].name.isNotEmpty())
        manager->setMidiInputDeviceEnabled (devices[index].identifier, value);
}

void CombinedSettingsWindow::periodicCheckCallback (ToggleButtonList* list)
{
    const auto names = getMidiInputNames();

    // Compares counts, so going from two inputs to three rebuilds the list, while an unchanged
    // count returns before any layout or repaint.
    if (names.size() == numMidiInputs)
        return;

    numMidiInputs = names.size();
    list->rebuildList (names);
    // The rebuilt list may have another height, which resized() reads to set its bounds.
    resized();
    repaint();
}

} // namespace vezu
