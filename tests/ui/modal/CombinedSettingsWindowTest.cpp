// The combined settings window: the device settings above the MIDI input list, one toggle per
// input, and a close button that stores and reopens the devices and closes the modal window.

#include "support/MessageLoop.h"
#include "support/ScopedTemporaryHome.h"
#include "support/StandInAudioDevices.h"
#include "ui/modal/CombinedSettingsWindow.h"
#include "ui/modal/ModalBaseWindow.h"

#include <gtest/gtest.h>

namespace vezu::test
{

namespace
{
struct ModalHost : public juce::Component, public ModalBaseWindow
{
    ModalHost() { setSize (800, 800); }
};
} // namespace

TEST (CombinedSettingsWindow, TheSettingsSitAboveTheInputsAndClosingStoresAndReopensTheDevices)
{
    ScopedTemporaryHome home;
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<StandInDeviceType>());
    juce::AudioProcessorPlayer player;
    auto host = makeDriverHost();
    host->attachAudioDevices (&devices, &player);
    host->initialiseAudioDriver (nullptr);

    ModalHost modal;
    auto* window = new CombinedSettingsWindow (host.get());
    modal.setModalComponent (window);
    window->setSize (600, window->getHeight());

    auto* settings = window->getSettings();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (window->getCloseButton().getBounds(), juce::Rectangle<int> (576, 2, 20, 20));
    EXPECT_EQ (settings->getPosition(), juce::Point<int> ((600 - settings->getWidth()) / 2, 40));

    auto& inputs = window->getMidiInputList();
    EXPECT_EQ (inputs.getY(), settings->getBottom() + 15);
    EXPECT_EQ (inputs.getX(), settings->getX());
    EXPECT_EQ (inputs.getWidth(), settings->getWidth());
    EXPECT_EQ (inputs.getNumButtons(), juce::MidiInput::getAvailableDevices().size());

    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = "Second Out";
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), "");

    window->getCloseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return modal.getModalComponent() == nullptr; }));
    ASSERT_TRUE (AudioProcessorDriver::getDeviceSettingsFile().existsAsFile());
    const auto stored = AudioProcessorDriver::getDeviceSettingsXml();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "Second Out");
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.getCurrentAudioDevice()->getName(), "Second Out");

    devices.removeAudioCallback (&player);
    devices.removeMidiInputDeviceCallback ({}, &player);
    player.setProcessor (nullptr);
    host->attachAudioDevices (nullptr, nullptr);
}

TEST (CombinedSettingsWindow, WithoutADeviceManagerClosingOnlyClosesTheWindow)
{
    ScopedTemporaryHome home;
    AudioProcessorDriver plain;
    ModalHost modal;
    auto* window = new CombinedSettingsWindow (&plain);
    modal.setModalComponent (window);

    EXPECT_EQ (window->getSettings(), nullptr);
    EXPECT_EQ (window->getMidiInputList().getNumButtons(), 0);

    window->getCloseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return modal.getModalComponent() == nullptr; }));
    EXPECT_FALSE (AudioProcessorDriver::getDeviceSettingsFile().exists());
}

} // namespace vezu::test
