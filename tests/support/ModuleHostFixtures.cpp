#include "support/ModuleHostFixtures.h"

#include "engine/EngineTestSupport.h"
#include "support/ControllerFixtures.h"

namespace vezu::test
{

ModuleHostFixture::ModuleHostFixture (std::unique_ptr<MainController> mc) : owned (std::move (mc)) {}
ModuleHostFixture::~ModuleHostFixture() = default;

KillStateHandler& ModuleHostFixture::getKillStateHandler() noexcept
{
    return owned->getKillStateHandler();
}
SampleManager& ModuleHostFixture::getSampleManager() noexcept
{
    return owned->getSampleManager();
}
CodeHandler& ModuleHostFixture::getConsoleHandler() noexcept
{
    return owned->getConsoleHandler();
}
FrontendHandler* ModuleHostFixture::getFrontendHandler() noexcept
{
    return owned->getFrontendHandler();
}
UserPresetHandler& ModuleHostFixture::getUserPresetHandler() noexcept
{
    return owned->getUserPresetHandler();
}
DebugLogger& ModuleHostFixture::getDebugLogger() noexcept
{
    return owned->getDebugLogger();
}
JavascriptThreadPool& ModuleHostFixture::getJavascriptThreadPool() noexcept
{
    return owned->getJavascriptThreadPool();
}

void ModuleHostFixture::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    owned->prepareToPlay (sampleRate, samplesPerBlock);
}
void ModuleHostFixture::renderHostBlock (juce::AudioSampleBuffer& buffer, juce::MidiBuffer& midi)
{
    owned->renderHostBlock (buffer, midi);
}
const juce::AudioSampleBuffer& ModuleHostFixture::getPreviewBuffer() const noexcept
{
    return owned->getPreviewBuffer();
}
void ModuleHostFixture::setMessageWindowFunction (std::function<void (const juce::String&, const juce::String&, int)> f)
{
    owned->setMessageWindowFunction (std::move (f));
}

BareModuleHost::BareModuleHost() : ModuleHostFixture (std::make_unique<BareMainController>()) {}

RootChainHost::RootChainHost (int numVoices) : ModuleHostFixture (std::make_unique<RootChainController> (numVoices)) {}

HeadlessModuleHost::HeadlessModuleHost() : ModuleHostFixture (std::make_unique<HeadlessMainController>()) {}

} // namespace vezu::test
