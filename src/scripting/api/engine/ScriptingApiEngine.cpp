// The Engine object, its method table and its conversions, tempo and timing methods. The
// other methods are in ScriptingApiEngineServices.cpp.

#include "scripting/api/engine/ScriptingApiEngineMethods.h"

#include "engine/CodeHandler.h"
#include "engine/MainController.h"
#include "engine/settings/GlobalSettingManager.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/converters/TempoSyncer.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "scripting/api/engine/AudioRenderer.h"
#include "scripting/api/engine/ScriptingApiEnginePreview.h"
#include "scripting/api/engine/ScriptingDate.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

namespace vezu::ScriptingApi
{

// The owner does two jobs: as a ScriptingObject it leads to the main controller, and the cast
// gives the MIDI callback's event and sample rate. The cast yields null for an owner that is not a
// script MIDI processor, or for a null owner, and getUptime then leaves out the event offset.
// nativeController keeps its null default here.
Engine::Engine (JavascriptProcessor* p)
    : ScriptingObject (p), ApiClass (0), parentMidiProcessor (dynamic_cast<ScriptBaseMidiProcessor*> (p))
{
    // Both constructors fill the table through this one method, so a call slot means the same
    // method whichever way the object was made.
    registerMethods();
}

// With no script processor to ask, the main controller has to be handed in. getMainController
// falls back to it, while anything that goes through getScriptProcessor, such as reportFailure or
// getBufferSize, finds nothing and takes its fallback.
Engine::Engine (MainController* mc, ScriptBaseMidiProcessor* midiProcessor)
    : ScriptingObject (nullptr), ApiClass (0), nativeController (mc), parentMidiProcessor (midiProcessor)
{
    registerMethods();
}

// Defined in this file because the header only declares the two held types, and a unique_ptr needs
// the complete type to delete its object.
Engine::~Engine()
{
    // The explicit resets fix the order preview handler, then renderer, so it does not hang on the
    // order in which the two members are declared.
    bufferPreviewer.reset();
    activeRenderer.reset();
}

// The script processor's controller comes first and the one from the native constructor is the
// fallback. The result can be null, so callers test it before use.
MainController* Engine::getMainController() const
{
    auto* p = getScriptProcessor();
    return p != nullptr ? p->getScriptMainController() : nativeController;
}

// Adds two parts: the controller's uptime and, during a MIDI callback, the event's sample offset
// turned into seconds. An offset of 240 samples at 48000 Hz adds 0.005 s. Without a controller the
// first part is 0.
double Engine::getUptime() const
{
    auto* m = getMainController();
    auto uptime = m != nullptr ? m->getUptime() : 0.0;

    // Inside a MIDI callback the time moves on to the event's place in the block.
    auto* midi = parentMidiProcessor;

    // Outside a callback there is no current event, and the controller's uptime is returned as it
    // is.
    if (midi != nullptr)
    {
        if (auto* e = midi->getCurrentEvent())
        {
            // The MIDI processor's own rate is preferred. When it is not above 0, the main synth
            // chain's rate stands in.
            const auto sr = midi->getSampleRate() > 0.0 ? midi->getSampleRate() : getSampleRate();

            // Both rates can be 0, and dividing by that would make the time infinite or NaN. The
            // offset is dropped instead.
            if (sr > 0.0)
                uptime += e->getTimeStamp() / sr;
        }
    }

    return uptime;
}

// Only files a request in the engine settings, so notes may still sound when this returns. Without
// a controller nothing happens.
void Engine::allNotesOff() const
{
    if (auto* m = getMainController())
        m->getScriptedEngineSettings().requestAllNotesOff();
}

// The line is written as an error under the module of the calling script. An Engine object without
// a script processor has no such module, and the message is dropped.
void Engine::reportFailure (const juce::String& message) const
{
    if (auto* p = getScriptProcessor())
        p->getScriptMainController()->writeToConsole (message, CodeHandler::Error, p->getScriptModule());
}

// The tempo that getHostBpm and all conversions without a tempo argument use. A missing
// controller, 0 and a negative tempo all give 120, so callers may divide by the result.
double Engine::getTempo() const
{
    const auto bpm = getMainController() != nullptr ? getMainController()->getBpm() : 0.0;
    return bpm > 0.0 ? bpm : 120.0;
}

// The rate of the main synth chain, with negative values raised to 0. A result of 0 means that no
// rate is known, either because the controller or the chain is missing or because the chain
// reports none.
double Engine::getSampleRate() const
{
    if (auto* m = getMainController())
        if (auto* chain = m->getMainSynthChain())
            return juce::jmax (0.0, chain->getSampleRate());

    return 0.0;
}

// The slot of a method in its argument-count table is its place in this list: keep the order.
void Engine::registerMethods()
{
    // The digit in addFunction0 to addFunction4 is the number of script arguments, not counting
    // the object. Each number has its own run of slots, so this entry is the first without
    // arguments and setHostBpm the first with one. Inserting, removing or moving an entry shifts
    // every later one with the same digit; a new method goes at the end. The list has 142 entries,
    // the value of Engine::numMethods.
    addFunction0 ("getProjectInfo", &EngineMethods::getProjectInfo);
    addFunction0 ("allNotesOff", &EngineMethods::allNotesOff);
    addFunction0 ("getUptime", &EngineMethods::getUptime);
    addFunction0 ("getHostBpm", &EngineMethods::getHostBpm);
    addFunction1 ("setHostBpm", &EngineMethods::setHostBpm);
    addFunction0 ("getCpuUsage", &EngineMethods::getCpuUsage);
    addFunction0 ("getNumVoices", &EngineMethods::getNumVoices);
    addFunction0 ("getMemoryUsage", &EngineMethods::getMemoryUsage);
    addFunction1 ("getTempoName", &EngineMethods::getTempoName);
    addFunction1 ("getMilliSecondsForTempo", &EngineMethods::getMilliSecondsForTempo);
    addFunction1 ("getSamplesForMilliSeconds", &EngineMethods::getSamplesForMilliSeconds);
    addFunction1 ("getMilliSecondsForSamples", &EngineMethods::getMilliSecondsForSamples);
    addFunction1 ("getQuarterBeatsForMilliSeconds", &EngineMethods::getQuarterBeatsForMilliSeconds);
    addFunction1 ("getQuarterBeatsForSamples", &EngineMethods::getQuarterBeatsForSamples);
    addFunction1 ("getSamplesForQuarterBeats", &EngineMethods::getSamplesForQuarterBeats);
    addFunction1 ("getMilliSecondsForQuarterBeats", &EngineMethods::getMilliSecondsForQuarterBeats);
    // First entry with two arguments. The four WithTempo methods take the tempo second, after the
    // amount to convert.
    addFunction2 ("getQuarterBeatsForMilliSecondsWithTempo", &EngineMethods::getQuarterBeatsForMilliSecondsWithTempo);
    addFunction2 ("getQuarterBeatsForSamplesWithTempo", &EngineMethods::getQuarterBeatsForSamplesWithTempo);
    addFunction2 ("getSamplesForQuarterBeatsWithTempo", &EngineMethods::getSamplesForQuarterBeatsWithTempo);
    addFunction2 ("getMilliSecondsForQuarterBeatsWithTempo", &EngineMethods::getMilliSecondsForQuarterBeatsWithTempo);
    addFunction1 ("getGainFactorForDecibels", &EngineMethods::getGainFactorForDecibels);
    addFunction1 ("getDecibelsForGainFactor", &EngineMethods::getDecibelsForGainFactor);
    addFunction1 ("getFrequencyForMidiNoteNumber", &EngineMethods::getFrequencyForMidiNoteNumber);
    addFunction1 ("getPitchRatioFromSemitones", &EngineMethods::getPitchRatioFromSemitones);
    addFunction1 ("getSemitonesFromPitchRatio", &EngineMethods::getSemitonesFromPitchRatio);
    addFunction1 ("addModuleStateToUserPreset", &EngineMethods::addModuleStateToUserPreset);
    addFunction0 ("getSampleRate", &EngineMethods::getSampleRate);
    addFunction0 ("getBufferSize", &EngineMethods::getBufferSize);
    addFunction0 ("getNumPluginChannels", &EngineMethods::getNumPluginChannels);
    addFunction1 ("setMinimumSampleRate", &EngineMethods::setMinimumSampleRate);
    addFunction1 ("setMaximumBlockSize", &EngineMethods::setMaximumBlockSize);
    addFunction0 ("createThreadSafeStorage", &EngineMethods::createThreadSafeStorage);
    addFunction1 ("getMidiNoteName", &EngineMethods::getMidiNoteName);
    addFunction1 ("getMidiNoteFromName", &EngineMethods::getMidiNoteFromName);
    addFunction1 ("getMacroName", &EngineMethods::getMacroName);
    addFunction0 ("getWavetableList", &EngineMethods::getWavetableList);
    addFunction1 ("setFrontendMacros", &EngineMethods::setFrontendMacros);
    addFunction2 ("setKeyColour", &EngineMethods::setKeyColour);
    addFunction2 ("showErrorMessage", &EngineMethods::showErrorMessage);
    addFunction1 ("showMessage", &EngineMethods::showMessage);
    addFunction1 ("setLowestKeyToDisplay", &EngineMethods::setLowestKeyToDisplay);
    // First entry with three arguments.
    addFunction3 ("getComplexDataReference", &EngineMethods::getComplexDataReference);
    addFunction1 ("openWebsite", &EngineMethods::openWebsite);
    addFunction0 ("createUserPresetHandler", &EngineMethods::createUserPresetHandler);
    addFunction0 ("createMidiAutomationHandler", &EngineMethods::createMidiAutomationHandler);
    addFunction0 ("createMacroHandler", &EngineMethods::createMacroHandler);
    addFunction0 ("createNKSManager", &EngineMethods::createNKSManager);
    addFunction1 ("loadNextUserPreset", &EngineMethods::loadNextUserPreset);
    addFunction1 ("loadPreviousUserPreset", &EngineMethods::loadPreviousUserPreset);
    addFunction1 ("isUserPresetReadOnly", &EngineMethods::isUserPresetReadOnly);
    addFunction0 ("getExpansionList", &EngineMethods::getExpansionList);
    addFunction1 ("setCurrentExpansion", &EngineMethods::setCurrentExpansion);
    addFunction1 ("setUserPresetTagList", &EngineMethods::setUserPresetTagList);
    addFunction0 ("getCurrentUserPresetName", &EngineMethods::getCurrentUserPresetName);
    addFunction0 ("getGlobalPitchFactor", &EngineMethods::getGlobalPitchFactor);
    addFunction1 ("setGlobalPitchFactor", &EngineMethods::setGlobalPitchFactor);
    addFunction1 ("saveUserPreset", &EngineMethods::saveUserPreset);
    addFunction1 ("loadUserPreset", &EngineMethods::loadUserPreset);
    addFunction0 ("getUserPresetList", &EngineMethods::getUserPresetList);
    addFunction0 ("isMpeEnabled", &EngineMethods::isMpeEnabled);
    addFunction0 ("createMidiList", &EngineMethods::createMidiList);
    addFunction0 ("createUnorderedStack", &EngineMethods::createUnorderedStack);
    addFunction1 ("createBackgroundTask", &EngineMethods::createBackgroundTask);
    addFunction0 ("createFFT", &EngineMethods::createFFT);
    addFunction1 ("createNeuralNetwork", &EngineMethods::createNeuralNetwork);
    addFunction1 ("createBroadcaster", &EngineMethods::createBroadcaster);
    addFunction0 ("getPlayHead", &EngineMethods::getPlayHead);
    addFunction2 ("dumpAsJSON", &EngineMethods::dumpAsJSON);
    addFunction1 ("loadFromJSON", &EngineMethods::loadFromJSON);
    addFunction2 ("matchesRegex", &EngineMethods::matchesRegex);
    addFunction2 ("getRegexMatches", &EngineMethods::getRegexMatches);
    addFunction2 ("doubleToString", &EngineMethods::doubleToString);
    addFunction1 ("intToHexString", &EngineMethods::intToHexString);
    // The only entry with four arguments, so it is alone in its table.
    addFunction4 ("getStringWidth", &EngineMethods::getStringWidth);
    addFunction1 ("getMasterPeakLevel", &EngineMethods::getMasterPeakLevel);
    addFunction0 ("getOS", &EngineMethods::getOS);
    addFunction0 ("getSystemStats", &EngineMethods::getSystemStats);
    addFunction0 ("getDeviceType", &EngineMethods::getDeviceType);
    addFunction0 ("getDeviceResolution", &EngineMethods::getDeviceResolution);
    addFunction0 ("isPlugin", &EngineMethods::isPlugin);
    addFunction0 ("getPreloadProgress", &EngineMethods::getPreloadProgress);
    addFunction0 ("getPreloadMessage", &EngineMethods::getPreloadMessage);
    addFunction1 ("setPreloadMessage", &EngineMethods::setPreloadMessage);
    addFunction0 ("getZoomLevel", &EngineMethods::getZoomLevel);
    addFunction1 ("setZoomLevel", &EngineMethods::setZoomLevel);
    addFunction1 ("setDiskMode", &EngineMethods::setDiskMode);
    addFunction0 ("getVersion", &EngineMethods::getVersion);
    addFunction0 ("getName", &EngineMethods::getName);
    addFunction0 ("getFilterModeList", &EngineMethods::getFilterModeList);
    addFunction2 ("sortWithFunction", &EngineMethods::sortWithFunction);
    addFunction0 ("createGlobalScriptLookAndFeel", &EngineMethods::createGlobalScriptLookAndFeel);
    addFunction1 ("setAllowDuplicateSamples", &EngineMethods::setAllowDuplicateSamples);
    addFunction1 ("isControllerUsedByAutomation", &EngineMethods::isControllerUsedByAutomation);
    addFunction0 ("getSettingsWindowObject", &EngineMethods::getSettingsWindowObject);
    addFunction2 ("getTextForValue", &EngineMethods::getTextForValue);
    addFunction0 ("createTimerObject", &EngineMethods::createTimerObject);
    addFunction0 ("createMessageHolder", &EngineMethods::createMessageHolder);
    addFunction1 ("createAndRegisterSliderPackData", &EngineMethods::createAndRegisterSliderPackData);
    addFunction1 ("createAndRegisterTableData", &EngineMethods::createAndRegisterTableData);
    addFunction1 ("createAndRegisterAudioFile", &EngineMethods::createAndRegisterAudioFile);
    addFunction1 ("createAndRegisterRingBuffer", &EngineMethods::createAndRegisterRingBuffer);
    addFunction0 ("getGlobalRoutingManager", &EngineMethods::getGlobalRoutingManager);
    addFunction0 ("getLorisManager", &EngineMethods::getLorisManager);
    addFunction1 ("loadFont", &EngineMethods::loadFont);
    addFunction2 ("loadFontAs", &EngineMethods::loadFontAs);
    addFunction1 ("loadAudioFileIntoBufferArray", &EngineMethods::loadAudioFileIntoBufferArray);
    addFunction1 ("setGlobalFont", &EngineMethods::setGlobalFont);
    addFunction1 ("extendTimeOut", &EngineMethods::extendTimeOut);
    addFunction0 ("getControlRateDownsamplingFactor", &EngineMethods::getControlRateDownsamplingFactor);
    addFunction1 ("createFixObjectFactory", &EngineMethods::createFixObjectFactory);
    addFunction0 ("quit", &EngineMethods::quit);
    addFunction0 ("undo", &EngineMethods::undo);
    addFunction0 ("redo", &EngineMethods::redo);
    addFunction0 ("clearUndoHistory", &EngineMethods::clearUndoHistory);
    addFunction2 ("performUndoAction", &EngineMethods::performUndoAction);
    addFunction0 ("getExtraDefinitionsInBackend", &EngineMethods::getExtraDefinitionsInBackend);
    addFunction0 ("loadAudioFilesIntoPool", &EngineMethods::loadAudioFilesIntoPool);
    addFunction0 ("clearMidiFilePool", &EngineMethods::clearMidiFilePool);
    addFunction0 ("clearSampleMapPool", &EngineMethods::clearSampleMapPool);
    addFunction2 ("getSampleFilesFromDirectory", &EngineMethods::getSampleFilesFromDirectory);
    addFunction0 ("rebuildCachedPools", &EngineMethods::rebuildCachedPools);
    addFunction1 ("loadImageIntoPool", &EngineMethods::loadImageIntoPool);
    addFunction1 ("createDspNetwork", &EngineMethods::createDspNetwork);
    addFunction0 ("createTransportHandler", &EngineMethods::createTransportHandler);
    addFunction0 ("createErrorHandler", &EngineMethods::createErrorHandler);
    addFunction1 ("setLatencySamples", &EngineMethods::setLatencySamples);
    addFunction0 ("getLatencySamples", &EngineMethods::getLatencySamples);
    addFunction2 ("getDspNetworkReference", &EngineMethods::getDspNetworkReference);
    addFunction0 ("createExpansionHandler", &EngineMethods::createExpansionHandler);
    addFunction1 ("createModulationMatrix", &EngineMethods::createModulationMatrix);
    addFunction3 ("showYesNoWindow", &EngineMethods::showYesNoWindow);
    addFunction3 ("showMessageBox", &EngineMethods::showMessageBox);
    addFunction1 ("getSystemTime", &EngineMethods::getSystemTime);
    addFunction0 ("getClipboardContent", &EngineMethods::getClipboardContent);
    addFunction1 ("copyToClipboard", &EngineMethods::copyToClipboard);
    addFunction0 ("isVEZU", &EngineMethods::isVEZU);
    addFunction0 ("reloadAllSamples", &EngineMethods::reloadAllSamples);
    addFunction1 ("decodeBase64ValueTree", &EngineMethods::decodeBase64ValueTree);
    addFunction2 ("renderAudio", &EngineMethods::renderAudio);
    addFunction3 ("playBuffer", &EngineMethods::playBuffer);
    addFunction1 ("compressJSON", &EngineMethods::compressJSON);
    addFunction1 ("uncompressJSON", &EngineMethods::uncompressJSON);
}

// Pure conversions ---------------------------------------------------------------------------------

double Engine::getGainFactorForDecibels (double decibels)
{
    // Amplitude decibels: 10 to the power of dB / 20, so 0 dB gives 1.0, -6 dB about 0.501 and 20
    // dB gives 10. At -100 dB and below the result is exactly 0 and not a tiny remainder, which
    // makes -100 the value for silence in both directions.
    return decibels > -100.0 ? std::pow (10.0, decibels * 0.05) : 0.0;
}

double Engine::getDecibelsForGainFactor (double gain)
{
    // The logarithm of 0 is minus infinity and that of a negative gain is NaN, so both are
    // answered with -100 before it is taken. Smaller positive gains meet the same floor: 0.000001
    // would be -120 dB and comes back as -100. A gain of 0.5 gives about -6.02.
    return gain > 0.0 ? juce::jmax (20.0 * std::log10 (gain), -100.0) : -100.0;
}

juce::String Engine::getMidiNoteName (int noteNumber)
{
    // Numbers outside 0 to 127 give an empty string, which getMidiNoteFromName in turn answers
    // with -1.
    if (!juce::isPositiveAndBelow (noteNumber, 128))
        return {};

    // Names use sharps and carry the octave, with middle C as C3: note 60 is "C3", 61 is "C#3" and
    // 0 is "C-2".
    return juce::MidiMessage::getMidiNoteName (noteNumber, true, true, 3);
}

int Engine::getMidiNoteFromName (const juce::String& name)
{
    // Searches by building each name with getMidiNoteName, so the two methods cannot drift apart.
    // The match is exact: "C#3" gives 61, while "c#3" and the flat spelling "Db3" give -1.
    for (int i = 0; i < 128; ++i)
        if (getMidiNoteName (i) == name)
            return i;

    return -1;
}

juce::String Engine::intToHexString (int value)
{
    // The unsigned copy makes the shift below bring in zeros. A negative number is thus written as
    // its 32-bit pattern, -1 as "ffffffff", and the loop ends after at most eight digits.
    auto v = (juce::uint32) value;
    juce::String digits;

    // The body runs once before the test, so 0 gives "0" and not an empty string.
    do
    {
        // The lowest four bits come out first, so each new digit goes in front. For 26 the first
        // pass yields "a" (26 & 15 is 10) and the second makes it "1a". There is no padding and no
        // prefix.
        digits = juce::String::charToString ("0123456789abcdef"[v & 15u]) + digits;
        v >>= 4;
    } while (v != 0);

    return digits;
}

juce::String Engine::getPresetNameFromPath (const juce::String& path)
{
    // Stored paths may come from either kind of file system.
    const auto lastDivider = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    // With no divider lastDivider is -1, so the substring starts at 0 and the whole text is the
    // name.
    const auto name = path.substring (lastDivider + 1);
    // The dot is looked for in the last element only, so a dot in a folder name does no harm:
    // "v1.2/Lead" gives "Lead". Only the last extension goes: "Lead.v2.preset" gives "Lead.v2".
    const auto dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}

// Host, tempo and timing -----------------------------------------------------------------------------

namespace
{
// Guards the divisions below against a tempo of exactly 0, which a script can pass to the
// WithTempo methods. Tempos from Engine::getTempo are already above 0 and pass through unchanged.
double bpmOrDefault (double bpm)
{
    return bpm == 0.0 ? 120.0 : bpm;
}

// Divides by the length of one quarter note in samples. At 120 bpm and 48000 Hz that is 60 / 120 *
// 48000 = 24000, so 12000 samples are 0.5 quarters.
double quarterBeatsForSamples (double samples, double bpm, double sampleRate)
{
    return samples / (60.0 / bpmOrDefault (bpm) * 1.0 * sampleRate);
}

// The inverse of quarterBeatsForSamples: at 120 bpm and 48000 Hz, 2 quarters are 48000 samples.
// The result is not rounded to whole samples.
double samplesForQuarterBeats (double quarters, double bpm, double sampleRate)
{
    return 60.0 / bpmOrDefault (bpm) * 1.0 * sampleRate * quarters;
}

/** Once the host has prepared the engine: prepares it again with the host's rate and block
    size, with the voices killed, on the sample-loading thread. */
void prepareAgain (MainController* m)
{
    // Without a block size from the host there is nothing to repeat.
    if (m->getOriginalBufferSize() <= 0)
        return;

    // Holds a plain pointer to the controller and may run later on another thread, so the
    // controller has to outlive the call. The processor argument is only there for the signature
    // and is ignored.
    auto prepare = [m] (Processor*)
    {
        m->prepareToPlay (m->getOriginalSamplerate(), m->getOriginalBufferSize());
        return SafeFunctionCall::OK;
    };

    // The kill step needs the chain's module as its target. Without one the engine is prepared at
    // once, on the calling thread.
    if (auto* root = m->getMainSynthChainModule())
        m->killVoicesAndCall (root, prepare, KillStateTypes::SampleLoadingThread);
    else
        prepare (nullptr);
}
} // namespace

// The table functions receive the object as an ApiClass, and self turns it back into the Engine.
// Each has to return a value, so methods without a result return undefined.
juce::var EngineMethods::allNotesOff (ApiClass* o)
{
    self (o).allNotesOff();
    return juce::var::undefined();
}

juce::var EngineMethods::getUptime (ApiClass* o)
{
    return self (o).getUptime();
}

juce::var EngineMethods::getHostBpm (ApiClass* o)
{
    return self (o).getTempo();
}

juce::var EngineMethods::setHostBpm (ApiClass* o, const juce::var& bpm)
{
    // Stores an override in the global settings and leaves the controller's tempo alone here.
    // getHostBpm goes on reading the controller.
    if (auto* m = mc (o))
        if (auto* settings = m->getGlobalSettings())
            settings->setTempoOverride ((double) bpm);

    return juce::var::undefined();
}

juce::var EngineMethods::getCpuUsage (ApiClass* o)
{
    return mc (o) != nullptr ? (double) mc (o)->getCpuUsage() : 0.0;
}

juce::var EngineMethods::getNumVoices (ApiClass* o)
{
    // Counts the voices of the main synth chain. If the controller or the chain is missing,
    // control drops through to 0.
    if (auto* m = mc (o))
        if (auto* chain = m->getMainSynthChain())
            return chain->getNumActiveVoices();

    return 0;
}

juce::var EngineMethods::getTempoName (ApiClass*, const juce::var& index)
{
    return TempoSyncer::getTempoName ((int) index);
}

juce::var EngineMethods::getMilliSecondsForTempo (ApiClass* o, const juce::var& index)
{
    // The length of a quarter note in seconds times the factor of the chosen note value: at 120
    // bpm a factor of 1 gives 500 ms and a factor of 0.5 gives 250 ms. The arithmetic is done in
    // float and widened at the end, so results carry float rounding.
    const auto tempo = (float) self (o).getTempo();
    return (double) (60.0f / tempo * TempoSyncer::getTempoFactor ((int) index) * 1000.0f);
}

juce::var EngineMethods::getSamplesForMilliSeconds (ApiClass* o, const juce::var& ms)
{
    // At 44100 Hz, 10 ms are 441 samples. Fractions of a sample are kept.
    return (double) ms / 1000.0 * self (o).getSampleRate();
}

juce::var EngineMethods::getMilliSecondsForSamples (ApiClass* o, const juce::var& samples)
{
    return (double) samples / self (o).getSampleRate() * 1000.0;
}

juce::var EngineMethods::getQuarterBeatsForMilliSeconds (ApiClass* o, const juce::var& ms)
{
    // This and the next three methods only add the current tempo and leave the arithmetic to their
    // WithTempo versions, so both forms agree when given the same tempo.
    return getQuarterBeatsForMilliSecondsWithTempo (o, ms, self (o).getTempo());
}

juce::var EngineMethods::getQuarterBeatsForSamples (ApiClass* o, const juce::var& samples)
{
    return getQuarterBeatsForSamplesWithTempo (o, samples, self (o).getTempo());
}

juce::var EngineMethods::getSamplesForQuarterBeats (ApiClass* o, const juce::var& quarters)
{
    return getSamplesForQuarterBeatsWithTempo (o, quarters, self (o).getTempo());
}

juce::var EngineMethods::getMilliSecondsForQuarterBeats (ApiClass* o, const juce::var& quarters)
{
    return getMilliSecondsForQuarterBeatsWithTempo (o, quarters, self (o).getTempo());
}

juce::var EngineMethods::getQuarterBeatsForMilliSecondsWithTempo (ApiClass* o, const juce::var& ms,
                                                                  const juce::var& bpm)
{
    // The time goes through samples so that the shared helper can be used. The rate is read once
    // because it enters twice and has to cancel out: 500 ms at 48000 Hz are 24000 samples, which
    // at 120 bpm is 1 quarter.
    const auto sr = self (o).getSampleRate();
    return quarterBeatsForSamples ((double) ms / 1000.0 * sr, (double) bpm, sr);
}

juce::var EngineMethods::getQuarterBeatsForSamplesWithTempo (ApiClass* o, const juce::var& samples,
                                                             const juce::var& bpm)
{
    return quarterBeatsForSamples ((double) samples, (double) bpm, self (o).getSampleRate());
}

juce::var EngineMethods::getSamplesForQuarterBeatsWithTempo (ApiClass* o, const juce::var& quarters,
                                                             const juce::var& bpm)
{
    return samplesForQuarterBeats ((double) quarters, (double) bpm, self (o).getSampleRate());
}

juce::var EngineMethods::getMilliSecondsForQuarterBeatsWithTempo (ApiClass* o, const juce::var& quarters,
                                                                  const juce::var& bpm)
{
    // One reading of the rate serves both the multiplication in the helper and the division after
    // it. 2 quarters at 120 bpm and 48000 Hz are 48000 samples, which is 1000 ms.
    const auto sr = self (o).getSampleRate();
    return samplesForQuarterBeats ((double) quarters, (double) bpm, sr) / sr * 1000.0;
}

juce::var EngineMethods::getGainFactorForDecibels (ApiClass*, const juce::var& db)
{
    return Engine::getGainFactorForDecibels ((double) db);
}

juce::var EngineMethods::getDecibelsForGainFactor (ApiClass*, const juce::var& gain)
{
    return Engine::getDecibelsForGainFactor ((double) gain);
}

juce::var EngineMethods::getFrequencyForMidiNoteNumber (ApiClass*, const juce::var& note)
{
    // Equal temperament with note 69 at 440 Hz: note 81 gives 880 and note 60 about 261.63. The
    // note is cut to a whole number first, so 69.9 also gives 440. Dividing by 12.0 and not by 12
    // keeps the steps within an octave.
    return 440.0 * std::pow (2.0, ((int) note - 69) / 12.0);
}

juce::var EngineMethods::getPitchRatioFromSemitones (ApiClass*, const juce::var& semitones)
{
    // Unlike the note number above, the semitones keep their fraction. 12 gives 2.0, -12 gives 0.5
    // and 7 about 1.498.
    return std::pow (2.0, (double) semitones / 12.0);
}

juce::var EngineMethods::getSemitonesFromPitchRatio (ApiClass*, const juce::var& ratio)
{
    return 1200.0 * std::log2 ((double) ratio);
}

juce::var EngineMethods::getSampleRate (ApiClass* o)
{
    return self (o).getSampleRate();
}

juce::var EngineMethods::getBufferSize (ApiClass* o)
{
    // The block size belongs to the Processor side of the script's owner, reached by a cast across
    // its base classes. If there is no owner, or it is not a Processor, the answer is 0.
    if (auto* p = dynamic_cast<Processor*> (self (o).getScriptProcessor()))
        return p->getLargestBlockSize();

    return 0;
}

juce::var EngineMethods::getNumPluginChannels (ApiClass*)
{
    return 2;
}

juce::var EngineMethods::setMinimumSampleRate (ApiClass* o, const juce::var& rate)
{
    auto* m = mc (o);

    if (m == nullptr)
        return false;

    auto& settings = m->getScriptedEngineSettings();

    // The main controller builds the oversampler for the factor, with the voices killed, and
    // prepares again; before the host's first prepare there is no rate to work it out from.
    settings.setMinimumSampleRate ((double) rate, m->getOriginalSamplerate());

    // The new minimum has to be stored before this call, which acts on it. If it returns false,
    // the script gets false too and no notes are ended.
    if (!m->updateOversamplingFactor())
        return false;

    settings.requestAllNotesOff();
    return true;
}

juce::var EngineMethods::setMaximumBlockSize (ApiClass* o, const juce::var& size)
{
    auto* m = mc (o);
    const auto numSamples = (int) size;

    // Setting the size already in use ends here, so a script that repeats the call does not kill
    // the voices and prepare the engine again for nothing.
    if (m == nullptr || numSamples == m->getMaximumBlockSize())
        return juce::var::undefined();

    // The limit is stored before the engine is prepared again, because that step may run on
    // another thread and has to find the new value.
    m->setMaximumBlockSize (numSamples);
    prepareAgain (m);
    return juce::var::undefined();
}

juce::var EngineMethods::getMidiNoteName (ApiClass*, const juce::var& note)
{
    return Engine::getMidiNoteName ((int) note);
}

juce::var EngineMethods::getMidiNoteFromName (ApiClass*, const juce::var& name)
{
    return Engine::getMidiNoteFromName (name.toString());
}

juce::var EngineMethods::getMacroName (ApiClass* o, const juce::var& index)
{
    const auto i = (int) index;

    // Scripts count macros from 1 to 8, the chain from 0 to 7, hence the i - 1 below. The report
    // does not stop the method, so the return after it is what keeps a wrong index away from the
    // chain.
    if (i < 1 || i > 8)
    {
        self (o).reportScriptError ("Illegal Macro Index");
        return "Undefined";
    }

    if (auto* m = mc (o))
        if (auto* chain = m->getMainSynthChain())
            if (auto* data = chain->getMacroControlData (i - 1))
                return data->getMacroName();

    // Reached when the controller, the chain or the macro's data is missing. The text is the same
    // as for a wrong index.
    return "Undefined";
}

juce::var EngineMethods::getGlobalPitchFactor (ApiClass* o)
{
    // The settings hold a frequency ratio while scripts work in semitones. The neutral ratio 1.0
    // gives 0 semitones and 2.0 gives 12.
    const auto factor = mc (o) != nullptr ? mc (o)->getScriptedEngineSettings().getGlobalPitchFactor() : 1.0;
    return 12.0 * std::log2 (factor);
}

juce::var EngineMethods::setGlobalPitchFactor (ApiClass* o, const juce::var& semitones)
{
    // Limits the shift to one octave either way before turning it into a ratio, so the stored
    // factor lies between 0.5 and 2.0. A request for 24 semitones is stored as 2.0, the factor for
    // 12.
    if (auto* m = mc (o))
        m->getScriptedEngineSettings().setGlobalPitchFactor (
            std::pow (2.0, juce::jlimit (-12.0, 12.0, (double) semitones) / 12.0));

    return juce::var::undefined();
}

juce::var EngineMethods::getMasterPeakLevel (ApiClass* o, const juce::var& channel)
{
    // 0 is the left meter; every other number the right one.
    return mc (o) != nullptr ? (double) mc (o)->getMainPeakLevel ((int) channel == 0 ? 0 : 1) : 0.0;
}

juce::var EngineMethods::getTextForValue (ApiClass*, const juce::var& value, const juce::var& mode)
{
    // A mode without an active converter is no error: the number is then written in JUCE's plain
    // form.
    const auto converter = ValueToTextConverter::createForMode (mode.toString());
    return converter.active ? converter.getTextForValue ((double) value) : juce::String ((double) value);
}

juce::var EngineMethods::getControlRateDownsamplingFactor (ApiClass*)
{
    return 1.0;
}

juce::var EngineMethods::intToHexString (ApiClass*, const juce::var& value)
{
    return Engine::intToHexString ((int) value);
}

juce::var EngineMethods::doubleToString (ApiClass*, const juce::var& value, const juce::var& digits)
{
    // More places than a double holds only cost stack: the conversion reserves room for
    // every requested digit (a count of 1e9 overflowed the stack).
    constexpr double maxDigits = 40.0;
    // Kept as a double until it has been limited, since a count beyond the int range could not be
    // cast safely. Negative counts and NaN fail the test below and become 0. With 2 places 3.14159
    // becomes "3.14".
    const auto places = (double) digits;
    return juce::String ((double) value, places > 0.0 ? (int) juce::jmin (places, maxDigits) : 0, false);
}

juce::var EngineMethods::getSystemTime (ApiClass*, const juce::var& includeDividers)
{
    // Date's form: JUCE's own writes an offset under an hour west of UTC with a plus sign.
    return Date::toISO8601 (juce::Time::currentTimeMillis(), (bool) includeDividers);
}

juce::var EngineMethods::getOS (ApiClass*)
{
    // The platform this build runs on: answering "WIN" here sends scripts down the wrong branch.
    return "LINUX";
}

juce::var EngineMethods::getDeviceType (ApiClass*)
{
    return "Desktop";
}

juce::var EngineMethods::getDeviceResolution (ApiClass*)
{
    return juce::Array<juce::var> ({ 0, 0, 1024, 768 });
}

juce::var EngineMethods::isPlugin (ApiClass*)
{
    return true;
}
juce::var EngineMethods::isVEZU (ApiClass*)
{
    return false;
}
juce::var EngineMethods::isMpeEnabled (ApiClass* o)
{
    auto* m = self (o).getMainController();
    // Without a controller or an automation handler the answer is false, the same as with MPE
    // switched off.
    auto* automation = m != nullptr ? m->getMidiAutomationHandler() : nullptr;
    return automation != nullptr && automation->getMPEData().isMpeEnabled();
}
juce::var EngineMethods::getVersion (ApiClass*)
{
    return "1.0.1";
}
juce::var EngineMethods::getName (ApiClass*)
{
    return "Orvallis";
}
juce::var EngineMethods::quit (ApiClass*)
{
    // The host process is left running. The entry still holds its slot among the methods without
    // arguments.
    return juce::var::undefined();
}
juce::var EngineMethods::getExtraDefinitionsInBackend (ApiClass*)
{
    // Returns an empty value, which is not the same as the undefined that methods without a result
    // return.
    return juce::var();
}

juce::var EngineMethods::extendTimeOut (ApiClass* o, const juce::var& ms)
{
    // Passes the milliseconds to the script processor that owns this object. An object made by the
    // native constructor has none, and the call does nothing.
    if (auto* p = self (o).getScriptProcessor())
        p->extendCompileTimeout ((int) ms);

    return juce::var::undefined();
}

} // namespace vezu::ScriptingApi
