// The host state chunk: the writer and the reader of the "ControlData" tree.
#include "engine/MainController.h"
#include "pools/ids/SharedIdentifiers.h"
#include "pools/references/PoolEntryReference.h"

#include "engine/KillStateHandler.h"
#include "engine/ModuleStateManager.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/settings/GlobalSettingManager.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "pools/compression/ZCompressor.h"
#include "processors/state/ModuleStateTree.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/events/MidiChannelFilterData.h"

#include <cmath>
#include <mutex>

namespace vezu
{

namespace
{

juce::File currentPresetFolder (MainController& mc)
{
    if (auto* eh = mc.getExpansionHandler())
        if (auto* e = eh->getCurrentExpansion())
            return e->getSubDirectory (FileHandlerBase::UserPresets);

    return mc.getUserPresetHandler().getUserPresetFolder();
}

bool isCustomDataModel (UserPresetHandler& h)
{
    return h.isUsingCustomDataModel();
}

} // namespace

juce::String MainController::getUserPresetStateText()
{
    const auto file = userPresetHandler->getCurrentlyLoadedFile();

    if (file == juce::File())
        return {};

    const auto folder = currentPresetFolder (*this);

    if (folder != juce::File() && file.isAChildOf (folder))
        return file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');

    return file.getFullPathName();
}

// A host chunk is outside input, and a plain save overwrites the current preset file: a path that
// leads outside the preset folder would let a chunk from elsewhere name any file on the disk for
// that save to replace. Such a path is refused and leaves no current file.
juce::File MainController::resolveUserPresetStateText (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 4096 || text.containsAnyOf ("\r\n\t") || text.startsWithChar ('{'))
        return {};

    const auto folder = currentPresetFolder (*this);

    if (folder == juce::File())
        return {};

    const auto file = isAbsolutePathString (text) ? juce::File (text) : folder.getChildFile (text);

    // getChildFile folds "..", so what is left must still sit below the folder.
    if (!file.isAChildOf (folder))
        return {};

    return file;
}

juce::ValueTree MainController::createStateChunk (int programNumber)
{
    juce::ValueTree v ("ControlData");
    auto* chain = getMainSynthChain();

    if (auto* eh = getExpansionHandler())
        if (auto* e = eh->getCurrentExpansion())
            v.setProperty ("CurrentExpansion", e->getName(), nullptr);

    if (auto modules = moduleStateManager->exportAsValueTree(); modules.isValid())
        v.addChild (modules, -1, nullptr);

    v.addChild (getMidiAutomationHandler()->exportAsValueTree(), -1, nullptr);

    if (isCustomDataModel (*userPresetHandler))
        userPresetHandler->saveStateManager (v, UserPresetIds::CustomJSON);
    else if (chain != nullptr)
        ModuleStateTree::exportInterfaceData (*chain, v);

    // The chain's filter is what the channel panel and scripts change; the settings value only
    // follows it at shutdown.
    if (chain != nullptr)
        v.setProperty ("MidiChannelFilterData", chain->exportChannelsToBits(), nullptr);
    else if (globalSettings != nullptr)
        v.setProperty ("MidiChannelFilterData", globalSettings->getMidiChannelSetting(), nullptr);

    v.setProperty ("Program", programNumber, nullptr);
    v.setProperty ("HostTempo", globalSettings != nullptr ? globalSettings->getTempoOverride() : -1.0, nullptr);
    v.setProperty ("UserPreset", getUserPresetStateText(), nullptr);
    v.setProperty ("Version", getStateVersion(), nullptr);

    v.addChild (getMidiAutomationHandler()->getMPEData().exportAsValueTree(), -1, nullptr);

    if (chain != nullptr && chain->isUsingFrontendMacros())
        chain->saveMacrosToValueTree (v);

    return v;
}

void MainController::saveStateToStream (juce::MemoryBlock& destData, int programNumber)
{
    const auto state = createStateChunk (programNumber);

    destData.reset();
    juce::MemoryOutputStream out (destData, false);
    state.writeToStream (out);
}

juce::Result MainController::restoreStateFromChunk (const void* data, size_t numBytes, int& programNumber)
{
    if (data == nullptr || numBytes == 0)
        return juce::Result::fail ("The saved state is empty");

    if (numBytes > maxStateChunkSize)
        return juce::Result::fail ("The saved state is too large (" + juce::String ((juce::int64) numBytes) +
                                   " bytes)");

    juce::ValueTree state;
    const juce::MemoryBlock bytes (data, numBytes);

    if (!zstd::readValueTreeFromMemoryBlock (bytes, state) || !state.hasType ("ControlData"))
        return juce::Result::fail ("The saved state is no state of this plug-in");

    auto& ksh = getKillStateHandler();

    // Every control of the state changes at once: the sound ducks until they all are in place,
    // instead of one preset's drive playing through the other's output level for a while.
    ksh.duckAndWaitForSilence();

    // A host that blocks a telling in flight (it waits on the thread that restores) gets the
    // restore after the bound, unguarded, rather than a deadlock. Tries, not a timed lock: the
    // thread sanitizer does not see the clock-based lock the library would use.
    std::unique_lock<std::recursive_mutex> exchange (ksh.getHostExchangeLock(), std::defer_lock);

    for (int waited = 0; !exchange.try_lock() && waited < 200; ++waited)
        juce::Thread::sleep (1);

    const auto wasLoading = ksh.isStateLoadInProgress();
    ksh.setStateLoadInProgress (true);

    {
        UserPresetHandler::ScopedInternalPresetLoadSetter internalLoad (*userPresetHandler);

        // A script's preset pre-callback sees a host restore as it sees a preset load.
        const auto processed = userPresetHandler->preprocessPresetTree (state);
        restoreStateFromValueTree (processed, programNumber);
    }

    ksh.setStateLoadInProgress (wasLoading);
    return juce::Result::ok();
}

void MainController::restoreStateFromValueTree (const juce::ValueTree& state, int& programNumber)
{
    auto* chain = getMainSynthChain();

    if (auto* eh = getExpansionHandler())
    {
        const auto name = state.getProperty ("CurrentExpansion").toString();

        // Without expansions enabled no stored one is found.
        auto* match = name.isNotEmpty() && eh->getNumExpansions() > 0 ? eh->findExpansionWithName (name) : nullptr;

        if (match != eh->getCurrentExpansion())
            eh->setCurrentExpansion (match, juce::sendNotificationSync);
    }

    programNumber = (int) state.getProperty ("Program", 0);

    // The macros with their connections, without the stored values: the macros' own
    // description holds over the main controller's "without their connections".
    if (chain != nullptr && chain->isUsingFrontendMacros())
        chain->loadMacrosFromValueTree (state, false);

    userPresetHandler->restoreStateManager (state, UserPresetIds::MidiAutomation);

    if (globalSettings != nullptr)
    {
        const auto mask = (int) state.getProperty ("MidiChannelFilterData", -1);

        // The plug-in state's own description reads -1 as no filter stored (a chunk without the
        // property leaves the filter alone); the packing's reads any integer by its magnitude, so
        // -1 would be the all-channels flag alone. The export never writes a negative number.
        if (mask != -1)
        {
            // The setting keeps the integer form the filter was read as (the magnitude, known bits
            // only), so that the settings file never carries what the chunk added.
            MidiChannelFilterData read;
            read.restoreFromData (mask);
            globalSettings->setMidiChannelSetting (read.exportData());

            if (chain != nullptr)
                chain->restoreChannelsFromBits (mask);
        }

        const auto tempo = (double) state.getProperty ("HostTempo", -1.0);
        // Any finite value is taken (one of 0 or below is no override); a NaN or infinite tempo
        // would give beats of no length.
        globalSettings->setTempoOverride (std::isfinite (tempo) ? tempo : -1.0);
    }

    userPresetHandler->restoreStateManager (state, UserPresetIds::Modules);

    if (const auto text = state.getProperty ("UserPreset").toString(); text.isNotEmpty())
    {
        const auto file = resolveUserPresetStateText (text);

        if (file == juce::File())
            writeToConsole ("The saved state names a user preset outside the preset folder: ignored", 1);

        userPresetHandler->setCurrentlyLoadedFile (file);
    }

    if (isCustomDataModel (*userPresetHandler))
        userPresetHandler->restoreStateManager (state, UserPresetIds::CustomJSON);
    else if (const auto interfaceData = state.getChildWithName ("InterfaceData"); interfaceData.isValid() && chain)
        chain->restoreInterfaceControls (interfaceData);

    userPresetHandler->restoreStateManager (state, UserPresetIds::MPEData);

    userPresetHandler->postPresetLoadedNotification();
}

} // namespace vezu
