// The audio device dialog: its layout, and that applying stores the chosen set-up and opens the
// devices with it, while the close button, a missing device manager or a driver that went first
// change nothing.

#include "support/MessageLoop.h"
#include "support/ScopedTemporaryHome.h"
#include "support/StandInAudioDevices.h"
#include "ui/modal/AudioDeviceDialog.h"

#include <gtest/gtest.h>

namespace vezu::test
{

namespace
{
void runLoop()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}
} // namespace

TEST (AudioDeviceDialog, ApplyStoresTheChosenSetupAndOpensTheDevicesWithIt)
{
    ScopedTemporaryHome home;
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<StandInDeviceType>());
    juce::AudioProcessorPlayer player;
    auto host = makeDriverHost();
    host->attachAudioDevices (&devices, &player);
    host->initialiseAudioDriver (nullptr);

    {
        AudioDeviceDialog dialog (host.get());
        ASSERT_NE (dialog.getSelector(), nullptr);
        dialog.setSize (600, 400);
        // The selector is given all but the bottom strip; it keeps only the height its rows need.
        const auto selectorArea = dialog.getSelector()->getBounds();
        EXPECT_EQ (selectorArea.withHeight (364), juce::Rectangle<int> (0, 0, 600, 364));
        EXPECT_LE (selectorArea.getBottom(), 364);
        EXPECT_EQ (dialog.getApplyButton().getBounds(), juce::Rectangle<int> (20, 364, 200, 32));
        EXPECT_EQ (dialog.getCloseButton().getBounds(), juce::Rectangle<int> (500, 364, 80, 32));

        // The user picks another device in the selector.
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = "Second Out";
        setup.sampleRate = 48000.0;
        ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), "");

        dialog.getCloseButton().triggerClick();
        runLoop();
        EXPECT_FALSE (AudioProcessorDriver::getDeviceSettingsFile().exists());

        dialog.getApplyButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return AudioProcessorDriver::getDeviceSettingsFile().existsAsFile(); }));

        const auto stored = AudioProcessorDriver::getDeviceSettingsXml();
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "Second Out");
        EXPECT_EQ (stored->getDoubleAttribute ("audioDeviceRate"), 48000.0);
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (devices.getCurrentAudioDevice()->getName(), "Second Out");
        EXPECT_EQ (host->getCurrentSampleRate(), 48000.0);

        // The driver goes while the dialog is up: applying does nothing.
        devices.removeAudioCallback (&player);
        devices.removeMidiInputDeviceCallback ({}, &player);
        player.setProcessor (nullptr);
        host->attachAudioDevices (nullptr, nullptr);
        host.reset();
        ASSERT_TRUE (AudioProcessorDriver::getDeviceSettingsFile().deleteFile());
        dialog.buttonClicked (&dialog.getApplyButton());
        EXPECT_FALSE (AudioProcessorDriver::getDeviceSettingsFile().exists());
    }

    // A driver without a device manager (the plug-in): no selector, and applying does nothing.
    AudioProcessorDriver plain;
    AudioDeviceDialog bare (&plain);
    EXPECT_EQ (bare.getSelector(), nullptr);
    bare.buttonClicked (&bare.getApplyButton());
    EXPECT_FALSE (AudioProcessorDriver::getDeviceSettingsFile().exists());
}

} // namespace vezu::test
