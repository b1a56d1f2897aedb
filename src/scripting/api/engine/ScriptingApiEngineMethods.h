// The call functions of the "Engine" object, one per registered method (in registration order).
// Internal to the Engine's implementation files.
#pragma once

#include "control/ModuleHostOf.h"
#include "scripting/api/engine/ScriptingApiEngine.h"

namespace vezu::ScriptingApi
{

// Gathers the functions behind the script's Engine object as static members with one common shape:
// the API object first, then one juce::var for each script argument, from none up to four. The
// struct holds no data, so what a call needs is reached through the object pointer: self gives the
// engine, mc its controller and host the module host. Being public, these three also serve the
// free helper functions in the implementation files. The declarations name arguments only a to d;
// their meaning and order are given by the definitions, and a call without a useful result returns
// undefined or an empty var.
struct EngineMethods
{
    // The cast is not checked at run time. These functions may be called only with an object that
    // really is an Engine; another ApiClass here is undefined behaviour.
    static Engine& self (ApiClass* o) { return *static_cast<Engine*> (o); }
    // One step of the chain from object to engine to controller to host. It goes through self, so
    // the same condition on the object holds.
    static MainController* mc (ApiClass* o) { return self (o).getMainController(); }
    // The result can be null and is tested before use, as undo and clearUndoHistory do. A new
    // function that needs the host should choose its answer for that case: undefined, false and -1
    // are all in use, depending on what the method normally returns.
    static ModuleHost* host (ApiClass* o) { return hostOf (mc (o)); }

    // Does not use the object: the values are fixed when the program is built, so the call works
    // without a host.
    static juce::var getProjectInfo (ApiClass* o);
    static juce::var allNotesOff (ApiClass* o);
    static juce::var getUptime (ApiClass* o);
    static juce::var getHostBpm (ApiClass* o);
    static juce::var setHostBpm (ApiClass* o, const juce::var& a);
    static juce::var getCpuUsage (ApiClass* o);
    static juce::var getNumVoices (ApiClass* o);
    static juce::var getMemoryUsage (ApiClass* o);
    static juce::var getTempoName (ApiClass* o, const juce::var& a);
    static juce::var getMilliSecondsForTempo (ApiClass* o, const juce::var& a);
    static juce::var getSamplesForMilliSeconds (ApiClass* o, const juce::var& a);
    static juce::var getMilliSecondsForSamples (ApiClass* o, const juce::var& a);
    static juce::var getQuarterBeatsForMilliSeconds (ApiClass* o, const juce::var& a);
    static juce::var getQuarterBeatsForSamples (ApiClass* o, const juce::var& a);
    static juce::var getSamplesForQuarterBeats (ApiClass* o, const juce::var& a);
    static juce::var getMilliSecondsForQuarterBeats (ApiClass* o, const juce::var& a);
    static juce::var getQuarterBeatsForMilliSecondsWithTempo (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var getQuarterBeatsForSamplesWithTempo (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var getSamplesForQuarterBeatsWithTempo (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var getMilliSecondsForQuarterBeatsWithTempo (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var getGainFactorForDecibels (ApiClass* o, const juce::var& a);
    static juce::var getDecibelsForGainFactor (ApiClass* o, const juce::var& a);
    static juce::var getFrequencyForMidiNoteNumber (ApiClass* o, const juce::var& a);
    static juce::var getPitchRatioFromSemitones (ApiClass* o, const juce::var& a);
    static juce::var getSemitonesFromPitchRatio (ApiClass* o, const juce::var& a);
    static juce::var addModuleStateToUserPreset (ApiClass* o, const juce::var& a);
    static juce::var getSampleRate (ApiClass* o);
    static juce::var getBufferSize (ApiClass* o);
    static juce::var getNumPluginChannels (ApiClass* o);
    static juce::var setMinimumSampleRate (ApiClass* o, const juce::var& a);
    static juce::var setMaximumBlockSize (ApiClass* o, const juce::var& a);
    static juce::var createThreadSafeStorage (ApiClass* o);
    static juce::var getMidiNoteName (ApiClass* o, const juce::var& a);
    static juce::var getMidiNoteFromName (ApiClass* o, const juce::var& a);
    static juce::var getMacroName (ApiClass* o, const juce::var& a);
    static juce::var getWavetableList (ApiClass* o);
    static juce::var setFrontendMacros (ApiClass* o, const juce::var& a);
    static juce::var setKeyColour (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var showErrorMessage (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var showMessage (ApiClass* o, const juce::var& a);
    static juce::var setLowestKeyToDisplay (ApiClass* o, const juce::var& a);
    // The arguments are the type name, the module ID and the slot index, in that order. The
    // returned object refers to the module's data through the holder and index it was made with.
    static juce::var getComplexDataReference (ApiClass* o, const juce::var& a, const juce::var& b, const juce::var& c);
    static juce::var openWebsite (ApiClass* o, const juce::var& a);
    static juce::var createUserPresetHandler (ApiClass* o);
    static juce::var createMidiAutomationHandler (ApiClass* o);
    static juce::var createMacroHandler (ApiClass* o);
    static juce::var createNKSManager (ApiClass* o);
    static juce::var loadNextUserPreset (ApiClass* o, const juce::var& a);
    static juce::var loadPreviousUserPreset (ApiClass* o, const juce::var& a);
    static juce::var isUserPresetReadOnly (ApiClass* o, const juce::var& a);
    // Builds its answer through createExpansionHandler, so a change to what that function returns
    // also changes this one: any object other than a ScriptExpansionHandler makes the list come
    // back empty.
    static juce::var getExpansionList (ApiClass* o);
    static juce::var setCurrentExpansion (ApiClass* o, const juce::var& a);
    static juce::var setUserPresetTagList (ApiClass* o, const juce::var& a);
    static juce::var getCurrentUserPresetName (ApiClass* o);
    static juce::var getGlobalPitchFactor (ApiClass* o);
    static juce::var setGlobalPitchFactor (ApiClass* o, const juce::var& a);
    static juce::var saveUserPreset (ApiClass* o, const juce::var& a);
    static juce::var loadUserPreset (ApiClass* o, const juce::var& a);
    static juce::var getUserPresetList (ApiClass* o);
    static juce::var isMpeEnabled (ApiClass* o);
    static juce::var createMidiList (ApiClass* o);
    static juce::var createUnorderedStack (ApiClass* o);
    static juce::var createBackgroundTask (ApiClass* o, const juce::var& a);
    static juce::var createFFT (ApiClass* o);
    static juce::var createNeuralNetwork (ApiClass* o, const juce::var& a);
    static juce::var createBroadcaster (ApiClass* o, const juce::var& a);
    static juce::var getPlayHead (ApiClass* o);
    // The first argument is the object, the second the file name. A relative name is looked up in
    // the user preset folder, and missing parent folders are created before writing.
    static juce::var dumpAsJSON (ApiClass* o, const juce::var& a, const juce::var& b);
    // Resolves its name by the same helper as dumpAsJSON, so a name written by one is found again
    // by the other. Syntax errors give an empty var without a message; text beyond the parser's
    // limit is reported as well.
    static juce::var loadFromJSON (ApiClass* o, const juce::var& a);
    // The text comes first and the pattern second. The search counts against the script's time
    // limit and ends with the interpreter's timeout message when that has passed.
    static juce::var matchesRegex (ApiClass* o, const juce::var& a, const juce::var& b);
    // Takes its arguments in the same order as matchesRegex and is stopped by the same time limit,
    // but has a cap on the number of matches too.
    static juce::var getRegexMatches (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var doubleToString (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var intToHexString (ApiClass* o, const juce::var& a);
    static juce::var getStringWidth (ApiClass* o, const juce::var& a, const juce::var& b, const juce::var& c,
                                     const juce::var& d);
    static juce::var getMasterPeakLevel (ApiClass* o, const juce::var& a);
    static juce::var getOS (ApiClass* o);
    // Dark mode is true only if the call comes on the message thread; from another thread the
    // property reads false whatever the desktop shows. The logon and computer names are cut to at
    // most 255 and 127 characters.
    static juce::var getSystemStats (ApiClass* o);
    static juce::var getDeviceType (ApiClass* o);
    static juce::var getDeviceResolution (ApiClass* o);
    static juce::var isPlugin (ApiClass* o);
    static juce::var getPreloadProgress (ApiClass* o);
    static juce::var getPreloadMessage (ApiClass* o);
    static juce::var setPreloadMessage (ApiClass* o, const juce::var& a);
    static juce::var getZoomLevel (ApiClass* o);
    static juce::var setZoomLevel (ApiClass* o, const juce::var& a);
    static juce::var setDiskMode (ApiClass* o, const juce::var& a);
    static juce::var getVersion (ApiClass* o);
    static juce::var getName (ApiClass* o);
    static juce::var getFilterModeList (ApiClass* o);
    static juce::var sortWithFunction (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var createGlobalScriptLookAndFeel (ApiClass* o);
    static juce::var setAllowDuplicateSamples (ApiClass* o, const juce::var& a);
    // Answers with an index, not a bool: 0 means the first connection uses the controller and -1
    // means none does. A plain truth test in a script would get both of these wrong.
    static juce::var isControllerUsedByAutomation (ApiClass* o, const juce::var& a);
    static juce::var getSettingsWindowObject (ApiClass* o);
    static juce::var getTextForValue (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var createTimerObject (ApiClass* o);
    static juce::var createMessageHolder (ApiClass* o);
    static juce::var createAndRegisterSliderPackData (ApiClass* o, const juce::var& a);
    static juce::var createAndRegisterTableData (ApiClass* o, const juce::var& a);
    static juce::var createAndRegisterAudioFile (ApiClass* o, const juce::var& a);
    static juce::var createAndRegisterRingBuffer (ApiClass* o, const juce::var& a);
    static juce::var getGlobalRoutingManager (ApiClass* o);
    static juce::var getLorisManager (ApiClass* o);
    static juce::var loadFont (ApiClass* o, const juce::var& a);
    static juce::var loadFontAs (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var loadAudioFileIntoBufferArray (ApiClass* o, const juce::var& a);
    static juce::var setGlobalFont (ApiClass* o, const juce::var& a);
    static juce::var extendTimeOut (ApiClass* o, const juce::var& a);
    static juce::var getControlRateDownsamplingFactor (ApiClass* o);
    static juce::var createFixObjectFactory (ApiClass* o, const juce::var& a);
    static juce::var quit (ApiClass* o);
    // Only a step made by performUndoAction is finished when the call returns. Other steps are
    // queued for the message thread, so the script's next line can still see the old values.
    static juce::var undo (ApiClass* o);
    // Shares its code with undo and differs only in the direction, so the same rule about when the
    // step takes effect holds.
    static juce::var redo (ApiClass* o);
    // Refused with a script error while an undo or redo is running, which includes a call from
    // inside a function that was given to performUndoAction and is just being undone.
    static juce::var clearUndoHistory (ApiClass* o);
    // The first argument becomes the this object of the function, the second is the function
    // itself. Unlike undo and redo it returns a bool that tells whether the action was performed.
    static juce::var performUndoAction (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var getExtraDefinitionsInBackend (ApiClass* o);
    static juce::var loadAudioFilesIntoPool (ApiClass* o);
    static juce::var clearMidiFilePool (ApiClass* o);
    static juce::var clearSampleMapPool (ApiClass* o);
    static juce::var getSampleFilesFromDirectory (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var rebuildCachedPools (ApiClass* o);
    static juce::var loadImageIntoPool (ApiClass* o, const juce::var& a);
    static juce::var createDspNetwork (ApiClass* o, const juce::var& a);
    static juce::var createTransportHandler (ApiClass* o);
    static juce::var createErrorHandler (ApiClass* o);
    static juce::var setLatencySamples (ApiClass* o, const juce::var& a);
    static juce::var getLatencySamples (ApiClass* o);
    static juce::var getDspNetworkReference (ApiClass* o, const juce::var& a, const juce::var& b);
    // Also called from C++ by getExpansionList, which drops the handler again at the end of its
    // call.
    static juce::var createExpansionHandler (ApiClass* o);
    static juce::var createModulationMatrix (ApiClass* o, const juce::var& a);
    static juce::var showYesNoWindow (ApiClass* o, const juce::var& a, const juce::var& b, const juce::var& c);
    static juce::var showMessageBox (ApiClass* o, const juce::var& a, const juce::var& b, const juce::var& c);
    static juce::var getSystemTime (ApiClass* o, const juce::var& a);
    static juce::var getClipboardContent (ApiClass* o);
    static juce::var copyToClipboard (ApiClass* o, const juce::var& a);
    static juce::var isVEZU (ApiClass* o);
    static juce::var reloadAllSamples (ApiClass* o);
    // Gives XML text, not a script object; an empty string means that the data held no valid tree.
    static juce::var decodeBase64ValueTree (ApiClass* o, const juce::var& a);
    static juce::var renderAudio (ApiClass* o, const juce::var& a, const juce::var& b);
    static juce::var playBuffer (ApiClass* o, const juce::var& a, const juce::var& b, const juce::var& c);
    // The value is not checked for being an object, unlike in dumpAsJSON. The text it returns is
    // meant for uncompressJSON, and an empty one means that compression failed.
    static juce::var compressJSON (ApiClass* o, const juce::var& a);
    // Spaces and line breaks around the text are trimmed first, so a pasted string works. An empty
    // var can mean damaged data, a size over the limit or a syntax error; only a parser limit is
    // reported.
    static juce::var uncompressJSON (ApiClass* o, const juce::var& a);
};

} // namespace vezu::ScriptingApi
