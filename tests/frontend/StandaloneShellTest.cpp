// The stand-alone shell: the processor runs through the shell's player on the shell's device
// manager, and the shell detaches and closes everything before it deletes it. CI has no audio
// devices, so the device manager here offers none.

#include "FrontendTestSupport.h"

#include "frontend/FrontendProcessor.h"
#include "frontend/StandaloneProcessor.h"

namespace vezu::test
{
namespace
{
struct NoDevices : public juce::AudioDeviceManager
{
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>&) override {}
};
} // namespace

TEST (StandaloneShell, RunsTheProcessorThroughItsPlayerEvenWithoutDevices)
{
    ScopedSettingsFolder settings;

    // Stored settings that name a device which is not there: the defaults are tried next.
    juce::XmlElement stored ("DEVICESETUP");
    stored.setAttribute ("deviceType", "ALSA");
    stored.setAttribute ("audioOutputDeviceName", "Gone");
    ASSERT_TRUE (stored.writeTo (AudioProcessorDriver::getDeviceSettingsFile()));

    auto p = createProductProcessor();
    auto* processor = p.get();

    {
        StandaloneProcessor shell (std::move (p), std::make_unique<NoDevices>());
        EXPECT_EQ (shell.getProcessor(), processor);
        EXPECT_EQ (processor->getDeviceManager(), &shell.getDeviceManager());
        EXPECT_EQ (processor->getPlayer(), &shell.getPlayer());
        EXPECT_EQ (shell.getPlayer().getCurrentProcessor(), processor);
        EXPECT_EQ (shell.getDeviceManager().getCurrentAudioDevice(), nullptr);
        EXPECT_FLOAT_EQ (shell.getScaleFactor(), 1.0f);
    }

    // Without a processor there is nothing to open.
    StandaloneProcessor empty (nullptr, std::make_unique<NoDevices>());
    EXPECT_EQ (empty.getPlayer().getCurrentProcessor(), nullptr);
}

} // namespace vezu::test
