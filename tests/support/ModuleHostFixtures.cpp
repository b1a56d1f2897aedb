/*
 * Passes calls from tests on to a main controller whose full type is known here but not in the
 * header. Each host type picks the concrete controller in its constructor and hands it to the
 * base, which owns it for the host's whole life. The forwarding methods add no locks, checks or
 * thread changes, so the controller's own rules on threads and call order reach the callers
 * unchanged. The headless hosts also cast the controller back to the type they created, to reach
 * what the base interface lacks.
 */
#include "support/ModuleHostFixtures.h"

#include "engine/EngineTestSupport.h"
#include "support/ControllerFixtures.h"
#include "support/StandInProcessor.h"

namespace vezu::test
{

// mc must not be null: owned is set only here, and the forwarding methods dereference it without a
// check.
ModuleHostFixture::ModuleHostFixture (std::unique_ptr<MainController> mc) : owned (std::move (mc)) {}
// Defaulted here and not in the header because destroying owned needs the complete MainController
// type.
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
CustomKeyboardState& ModuleHostFixture::getKeyboardState() noexcept
{
    return owned->getKeyboardState();
}
void ModuleHostFixture::setGlobalSettings (GlobalSettingManager* s) noexcept
{
    owned->setGlobalSettings (s);
}
ProcessorChangeNotifier& ModuleHostFixture::getProcessorChangeNotifier() noexcept
{
    return owned->getProcessorChangeNotifier();
}
AutoSaver& ModuleHostFixture::getAutoSaver() noexcept
{
    return owned->getAutoSaver();
}
NeuralNetwork::Holder& ModuleHostFixture::getNeuralNetworks() noexcept
{
    return owned->getNeuralNetworks();
}
void ModuleHostFixture::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    owned->prepareToPlay (sampleRate, samplesPerBlock);
}
void ModuleHostFixture::renderHostBlock (juce::AudioSampleBuffer& buffer, juce::MidiBuffer& midi)
{
    owned->renderHostBlock (buffer, midi);
}
void ModuleHostFixture::sendNonRealtimeState (bool isNonRealtime)
{
    owned->sendNonRealtimeState (isNonRealtime);
}
void ModuleHostFixture::resetMainController (int mode)
{
    owned->resetMainController (mode);
}
void ModuleHostFixture::setIsBeingShutDown() noexcept
{
    owned->setIsBeingShutDown();
}
juce::MidiBuffer ModuleHostFixture::getKeyboardMidiInput() const
{
    return owned->getKeyboardMidiInput();
}
// The const covers only the fixture: owned is a unique_ptr, so even const methods reach the
// controller as non-const.
bool ModuleHostFixture::hasChanged() const noexcept
{
    return owned->hasChanged();
}
void ModuleHostFixture::clearChanged() noexcept
{
    owned->setChanged (false);
}
bool ModuleHostFixture::isPreviewFading() const noexcept
{
    return owned->isPreviewFading();
}
int ModuleHostFixture::getMaximumBlockSize() const noexcept
{
    return owned->getMaximumBlockSize();
}
void ModuleHostFixture::setExternalScriptData (const juce::ValueTree& tree)
{
    owned->setExternalScriptData (tree);
}
void ModuleHostFixture::setPresetCollection (const juce::ValueTree& tree)
{
    owned->setPresetCollection (tree);
}
void ModuleHostFixture::loadCustomFonts (const juce::ValueTree& tree)
{
    owned->loadCustomFonts (tree);
}
juce::Font ModuleHostFixture::getGlobalFont() const
{
    return owned->getGlobalFont();
}
MarkdownDatabaseHolder* ModuleHostFixture::getProjectDocHolder()
{
    return owned->getProjectDocHolder();
}
void ModuleHostFixture::setProjectDocHolderFactory (
    std::function<std::shared_ptr<MarkdownDatabaseHolder> (MainController*)> f)
{
    owned->setProjectDocHolderFactory (std::move (f));
}

const juce::AudioSampleBuffer& ModuleHostFixture::getPreviewBuffer() const noexcept
{
    return owned->getPreviewBuffer();
}
void ModuleHostFixture::setMessageWindowFunction (std::function<void (const juce::String&, const juce::String&, int)> f)
{
    owned->setMessageWindowFunction (std::move (f));
}
void ModuleHostFixture::setOkCancelFunction (std::function<bool (const juce::String&, const juce::String&, int)> f)
{
    owned->setOkCancelFunction (std::move (f));
}
void ModuleHostFixture::reloadAllScripts()
{
    owned->reloadAllScripts();
}
void ModuleHostFixture::updateCallstackSetting()
{
    owned->updateCallstackSetting();
}
void ModuleHostFixture::removeRuntimeTargetSource (RuntimeTargetSource* s)
{
    owned->removeRuntimeTargetSource (s);
}
void ModuleHostFixture::loadWebViewResources (const juce::ValueTree& webViewResources)
{
    owned->loadWebViewResources (webViewResources);
}

BareModuleHost::BareModuleHost() : ModuleHostFixture (std::make_unique<BareMainController>()) {}

RootChainHost::RootChainHost (int numVoices) : ModuleHostFixture (std::make_unique<RootChainController> (numVoices)) {}

HeadlessModuleHost::HeadlessModuleHost() : ModuleHostFixture (std::make_unique<HeadlessMainController>()) {}

HeadlessMainController& HeadlessModuleHost::headless() noexcept
{
    // The cast is unchecked and holds because the constructor creates a HeadlessMainController.
    // With another controller type there, this would be undefined behaviour.
    return static_cast<HeadlessMainController&> (*controller());
}
juce::StringArray HeadlessModuleHost::drainConsole()
{
    return headless().drainConsole();
}
// Hands out the controller's own list, not a copy: changes made through the reference stay in it,
// and the reference must not be used after the host is gone.
juce::StringArray& HeadlessModuleHost::consoleLines() noexcept
{
    return headless().consoleLines;
}

namespace
{
// One object with two bases, so the controller and the audio processor share one lifetime.
// HeadlessMainController is built first and destroyed last.
struct HeadlessProcessorController : public HeadlessMainController, public StandInProcessor
{
    HeadlessProcessorController() : StandInProcessor ("processor") {}
};
} // namespace

HeadlessProcessorHost::HeadlessProcessorHost() : ModuleHostFixture (std::make_unique<HeadlessProcessorController>()) {}

juce::AudioProcessor& HeadlessProcessorHost::processor() noexcept
{
    // Goes down to the combined type first, since the controller and the processor are separate
    // bases; the return then converts up to AudioProcessor. The unchecked cast relies on the
    // constructor above.
    return static_cast<HeadlessProcessorController&> (*controller());
}

int chunkOffsetOf (const ModuleHost& host) noexcept
{
    // Steps from the modules' interface back to the controller. The host must have one behind it,
    // as the result is dereferenced unchecked.
    return controllerOf (&host)->getChunkOffset();
}

} // namespace vezu::test
