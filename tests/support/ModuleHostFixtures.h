// Main controllers for tests that only build and run modules under one: each is held through the
// ModuleHost the modules take, so that such a test needs none of the engine's headers. Tests that
// call the controller itself use ControllerFixtures.h (or engine/EngineTestSupport.h).
#pragma once

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "neural/NeuralNetwork.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace vezu
{
class KillStateHandler;
class SampleManager;
class CodeHandler;
class FrontendHandler;
class UserPresetHandler;
class DebugLogger;
class JavascriptThreadPool;
class GlobalSettingManager;
class CustomKeyboardState;
class ProcessorChangeNotifier;
class AutoSaver;
class MarkdownDatabaseHolder;
class RuntimeTargetSource;
} // namespace vezu

namespace juce
{
class AudioProcessor;
} // namespace juce

namespace vezu::test
{

class HeadlessMainController;

/** Owns one of the test controllers and hands out what the modules and their tests take of it;
    the services come back as their own types (include their headers to use them). */
class ModuleHostFixture
{
public:
    ~ModuleHostFixture();

    ModuleHost* host() noexcept { return hostOf (owned.get()); }
    const ModuleHost* host() const noexcept { return hostOf (owned.get()); }

    /** The same controller for code that takes it whole (its type stays incomplete here). */
    MainController* controller() noexcept { return owned.get(); }

    KillStateHandler& getKillStateHandler() noexcept;
    SampleManager& getSampleManager() noexcept;
    CodeHandler& getConsoleHandler() noexcept;
    FrontendHandler* getFrontendHandler() noexcept;
    UserPresetHandler& getUserPresetHandler() noexcept;
    DebugLogger& getDebugLogger() noexcept;
    JavascriptThreadPool& getJavascriptThreadPool() noexcept;
    CustomKeyboardState& getKeyboardState() noexcept;
    void setGlobalSettings (GlobalSettingManager* s) noexcept;
    ProcessorChangeNotifier& getProcessorChangeNotifier() noexcept;
    AutoSaver& getAutoSaver() noexcept;
    NeuralNetwork::Holder& getNeuralNetworks() noexcept;

    // What the host and the product's loader do to the controller.
    void sendNonRealtimeState (bool isNonRealtime);
    void resetMainController (int mode = 0);
    /** Marks the controller as shutting down, as the plug-in does before it tears down. */
    void setIsBeingShutDown() noexcept;
    juce::MidiBuffer getKeyboardMidiInput() const;
    bool hasChanged() const noexcept;
    void clearChanged() noexcept;
    bool isPreviewFading() const noexcept;
    int getMaximumBlockSize() const noexcept;
    void setExternalScriptData (const juce::ValueTree& tree);
    void setPresetCollection (const juce::ValueTree& tree);
    void loadCustomFonts (const juce::ValueTree& tree);
    juce::Font getGlobalFont() const;
    MarkdownDatabaseHolder* getProjectDocHolder();
    void setProjectDocHolderFactory (std::function<std::shared_ptr<MarkdownDatabaseHolder> (MainController*)> f);

    /** The host's side of the audio callback, as the plug-in drives it. */
    void prepareToPlay (double sampleRate, int samplesPerBlock);
    void renderHostBlock (juce::AudioSampleBuffer& buffer, juce::MidiBuffer& midi);

    /** The buffer the controller last took to preview. */
    const juce::AudioSampleBuffer& getPreviewBuffer() const noexcept;

    /** How the controller's message windows open (they go to the console without one). */
    void setMessageWindowFunction (std::function<void (const juce::String&, const juce::String&, int)> f);

    /** How the controller asks to confirm (it says yes without one). */
    void setOkCancelFunction (std::function<bool (const juce::String&, const juce::String&, int)> f);

    // The script modules as the controller reaches all of them at once.
    void reloadAllScripts();
    void updateCallstackSetting();
    void removeRuntimeTargetSource (RuntimeTargetSource* s);

    /** Restores the web views' resources, as a loaded state does. */
    void loadWebViewResources (const juce::ValueTree& webViewResources);

protected:
    explicit ModuleHostFixture (std::unique_ptr<MainController> mc);

private:
    std::unique_ptr<MainController> owned;

    JUCE_DECLARE_NON_COPYABLE (ModuleHostFixture)
};

/** A BareMainController: no module tree of its own. */
class BareModuleHost : public ModuleHostFixture
{
public:
    BareModuleHost();
};

/** A RootChainController: "Master Chain" as its root, the chain types registered. */
class RootChainHost : public ModuleHostFixture
{
public:
    explicit RootChainHost (int numVoices = 256);

    ModulatorSynthChain& root() noexcept { return *host()->getMainSynthChain(); }
};

/** A HeadlessMainController, as the frontend processor would be, with a stand-in chain. */
class HeadlessModuleHost : public ModuleHostFixture
{
public:
    HeadlessModuleHost();

    /** Message thread: the console lines written so far. */
    juce::StringArray drainConsole();
    juce::StringArray& consoleLines() noexcept;

private:
    HeadlessMainController& headless() noexcept;
};

/** A headless controller that is also the plug-in's audio processor (one that does nothing), as
    the frontend's is. */
class HeadlessProcessorHost : public ModuleHostFixture
{
public:
    HeadlessProcessorHost();

    juce::AudioProcessor& processor() noexcept;
};

/** Audio thread: the offset in the host block of the chunk the controller behind the host renders. */
int chunkOffsetOf (const ModuleHost& host) noexcept;

} // namespace vezu::test
