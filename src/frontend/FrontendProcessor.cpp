#include "frontend/FrontendProcessor.h"

#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/SampleManager.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "frontend/ProjectInfo.h"
#include "frontend/RootChain.h"
#include "pools/compression/ZCompressor.h"
#include "processors/state/ModuleStateTree.h"

namespace vezu
{

FrontendProcessor::FrontendProcessor (const juce::ValueTree& moduleTree,
                                      std::unique_ptr<juce::InputStream> imageData,
                                      std::unique_ptr<juce::InputStream> audioFileData,
                                      std::unique_ptr<juce::InputStream> sampleMapData,
                                      std::unique_ptr<juce::InputStream> midiFileData,
                                      const juce::ValueTree* externalFiles)
    : PluginParameterAudioProcessor (project::productName),
      rootChain (std::make_unique<RootChain> (this, 256))
{
    setOwnerController (this);
    setGlobalSettings (this);

    initialiseSettingsData (this);
    readGlobalSettingsFile (false);

    // The pools take these streams over once they exist; until then the frontend keeps them.
    poolStreams[0] = std::move (imageData);
    poolStreams[1] = std::move (audioFileData);
    poolStreams[2] = std::move (sampleMapData);
    poolStreams[3] = std::move (midiFileData);

    static const char* poolFileNames[] = { "ImageResources.dat", "AudioResources.dat", "SampleMapResources.dat", "MidiFilesResources.dat" };

    for (int i = 0; i < 4; ++i)
    {
        if (poolStreams[i] != nullptr)
            continue;

        const auto file = getSettingsDirectory().getChildFile (poolFileNames[i]);

        if (file.existsAsFile())
            poolStreams[i] = std::make_unique<juce::FileInputStream> (file);
        else
            postOverlayMessage (CriticalCustomErrorMessage, "The file " + file.getFullPathName() + " can't be found.");
    }

    if (externalFiles != nullptr)
    {
        networks = externalFiles->getChildWithName ("Networks");
        externalScripts = externalFiles->getChildWithName ("ExternalScripts");
        customFonts = externalFiles->getChildWithName ("CustomFonts");

        if (auto docs = externalFiles->getChildWithName ("MarkdownDocs"); docs.isValid())
            markdownDocs = docs;

        webViewResources = externalFiles->getChildWithName ("WebViewResources");
        defaultPreset = externalFiles->getChildWithName ("DefaultPreset").getChild (0);
    }

    rootChain->setId (moduleTree.isValid() ? moduleTree[ModuleStateTree::Ids::ID].toString() : juce::String());
    restoreModuleTree (moduleTree);

    stereoWorkBuffer.setSize (2, 0);

    setChunkRenderer ([] (juce::AudioSampleBuffer&, const juce::MidiBuffer&) {});
}

FrontendProcessor::~FrontendProcessor()
{
    setChunkRenderer ({});
    notifyShutdown();
    getKillStateHandler().setShutdownState();
    setIsBeingShutDown();
    getJavascriptThreadPool().cancelAllJobs();
    getSampleManager().stopLoadingThread();
    rootChain = nullptr;

    // Deferred deletions of the torn-down tree run while the dispatcher still exists.
    getConsoleHandler().drainMessages();
}

EngineModule* FrontendProcessor::getMainSynthChainModule()
{
    return rootChain.get();
}

int FrontendProcessor::getNumPoolStreams() const noexcept
{
    int n = 0;

    for (const auto& s : poolStreams)
        n += s != nullptr ? 1 : 0;

    return n;
}

void FrontendProcessor::restoreModuleTree (const juce::ValueTree& moduleTree)
{
    getSampleManager().setDeferPreloadRefresh (true);
    ScopedSoftBypassDisabler sbd (this);

    if (moduleTree.isValid())
    {
        ModuleStateTree::restore (*rootChain, moduleTree);
        unbuiltModules = rootChain->getUnbuiltEntries();

        for (const auto& entry : unbuiltModules)
            writeToConsole ("Module not built (its type is not available): " + entry, CodeHandler::Error, rootChain.get());

        if (! unbuiltModules.isEmpty())
            postOverlayMessage (CustomErrorMessage,
                                juce::String (unbuiltModules.size()) + " modules of the project could not be built: "
                                    + unbuiltModules.joinIntoString (", "));
    }

    try
    {
        setupParameters();
    }
    catch (const juce::String&)
    {
        // Fewer host parameters, as documented: the start-up goes on.
    }

    if (getSampleRate() > 0.0)
        rootChain->prepareToPlay (getSampleRate(), getBlockSize());
}

void FrontendProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    MainController::prepareToPlay (sampleRate, juce::jmin (samplesPerBlock, getMaximumBlockSize()));
    updateBypassDelays (sampleRate);

    if (samplesPerBlock > 0 && samplesPerBlock > stereoWorkBuffer.getNumSamples())
    {
        stereoWorkBuffer.setSize (2, samplesPerBlock, true, false, false);
        stereoWorkBuffer.clear();
    }

    pieceMidi.ensureSize (4096);
}

void FrontendProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (buffer.getNumChannels() != 1)
    {
        processHostBlockSplit (buffer, midi);
        return;
    }

    // Mono hosts: the engine renders two identical channels; the left one goes back. A block
    // longer than the prepared work buffer goes through in pieces of the buffer's size.
    const auto capacity = stereoWorkBuffer.getNumSamples();
    const auto total = buffer.getNumSamples();

    if (capacity == 0)
    {
        buffer.clear();
        midi.clear();
        return;
    }

    auto* host = buffer.getWritePointer (0);
    const bool needsPieces = total > capacity;

    for (int offset = 0; offset < total; offset += capacity)
    {
        const auto n = juce::jmin (capacity, total - offset);

        stereoWorkBuffer.copyFrom (0, 0, host + offset, n);
        stereoWorkBuffer.copyFrom (1, 0, host + offset, n);

        float* channels[2] = { stereoWorkBuffer.getWritePointer (0), stereoWorkBuffer.getWritePointer (1) };
        juce::AudioBuffer<float> view (channels, 2, n);

        if (needsPieces)
        {
            pieceMidi.clear();
            pieceMidi.addEvents (midi, offset, n, -offset);
            processHostBlockSplit (view, pieceMidi);
        }
        else
        {
            processHostBlockSplit (view, midi);
        }

        juce::FloatVectorOperations::copy (host + offset, stereoWorkBuffer.getReadPointer (0), n);
    }

    if (needsPieces)
        midi.clear();
}

void FrontendProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBypassDelays (buffer);
}

void FrontendProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state ("ControlData");
    state.setProperty ("Program", programNumber, nullptr);
    state.setProperty ("Version", project::productVersion, nullptr);

    destData.reset();
    juce::MemoryOutputStream out (destData, false);
    state.writeToStream (out);
}

void FrontendProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // Bytes that are not a state of ours are ignored rather than trusted.
    juce::ValueTree state;
    const juce::MemoryBlock bytes (data, (size_t) sizeInBytes);

    if (! zstd::readValueTreeFromMemoryBlock (bytes, state) || ! state.hasType ("ControlData"))
        return;

    auto& ksh = getKillStateHandler();
    const auto wasLoading = ksh.isStateLoadInProgress();
    ksh.setStateLoadInProgress (true);
    programNumber = (int) state.getProperty ("Program", 0);
    ksh.setStateLoadInProgress (wasLoading);
}

} // namespace vezu
