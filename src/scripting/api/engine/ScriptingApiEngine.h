// The "Engine" object of every script processor: the script's door to the main controller, the
// host, the user presets, the pools and fonts, the factories of script objects and the user's
// desktop. 142 methods, registered in a fixed order: the slot of each method in its
// argument-count table follows that order, so compiled call sites stay valid.
//
// Conventions: a method that meets bad input hands a text to the error report, which shows
// nothing, and goes on with its fallback result; none throws. Methods run on the thread that
// runs the calling script and take no lock of their own.
#pragma once

#include "scripting/api/core/ScriptReports.h"

#include "runtime/scripting/ConstScriptingObject.h"

#include <memory>

namespace vezu
{

class AudioRenderer;
class MainController;
class ScriptBaseMidiProcessor;

namespace ScriptingApi
{

class Engine final : public ScriptingObject, public ApiClass
{
public:
    static constexpr int numMethods = 142;

    /** Plays script buffers through the main controller's preview player (Engine.playBuffer). */
    class PreviewHandler;

    explicit Engine (JavascriptProcessor* p);

    /** The Engine object of a compiled MIDI processor, which has no script processor. */
    Engine (MainController* mc, ScriptBaseMidiProcessor* midiProcessor);

    /** Deletes the preview handler, then the renderer (which stops its thread first). */
    ~Engine() override;

    // What compiled processors call natively (the methods of the same names) ------------------

    /** Seconds since the audio started; inside a MIDI callback up to the event's place. */
    double getUptime() const;

    /** The host tempo when above 0, else 120. */
    double getHostBpm() const { return getTempo(); }

    /** Asks the main controller to end every note (at the start of the next block). */
    void allNotesOff() const;

    juce::Identifier getObjectTypeName() const override { return "Engine"; }

    /** A failed check hands its text here, in parts. The report neither stops the call nor
        shows in the plug-in; the text is built only for a development reader (never on the
        audio thread). */
    template <typename... Parts> void reportScriptError (const Parts&... parts) const
    {
        ScriptReports::report (getScriptProcessor(), parts...);
    }

    /** The console line of a failure the preset handler reports, or of refused unsafe input
        (a path out of its folder, a JSON text past the reader's limits): those the user must
        see. Not for the audio thread. */
    void reportFailure (const juce::String& message) const;

    // Pure conversions (no engine state), also used by tests ---------------------------------------

    static double getGainFactorForDecibels (double decibels);
    static double getDecibelsForGainFactor (double gain);
    static juce::String getMidiNoteName (int noteNumber);
    static int getMidiNoteFromName (const juce::String& name);
    static juce::String intToHexString (int value);

    /** "2 Jan 2027" from the compiler's date text "Jan  2 2027" (which pads a one-digit day
        with a space); the text unchanged when it is not of that form. */
    static juce::String getBuildDateFromCompilerDate (const juce::String& compilerDate);

    /** The value as one-line JSON (at most 15 decimal places), zstd-compressed without a
        dictionary, in the memory-block base-64 form; empty when compression fails. */
    static juce::String compressJSONText (const juce::var& value);

    /** The reverse, through the checked readers (claimed sizes refused before allocating);
        void for anything that is not such a text. A refusal for the JSON reader's limits is
        written to refusal when it is given. */
    static juce::var uncompressJSONText (const juce::String& base64, juce::String* refusal = nullptr);

    /** The name of the current preset for a stored path: the last path element (after "/" or
        "\\") without its extension. */
    static juce::String getPresetNameFromPath (const juce::String& path);

    /** The preset file a loadUserPreset argument names, or an empty file when it names none
        inside the preset folder (absolute paths are taken as they are). */
    juce::File resolvePresetFile (const juce::var& fileOrName) const;

private:
    friend struct EngineMethods;

    MainController* getMainController() const;

    /** The host tempo when above 0, else 120. */
    double getTempo() const;
    double getSampleRate() const;

    void registerMethods();

    MainController* const nativeController = nullptr;
    /** The owner seen as a script MIDI processor; null for any other owner. The Engine object's
        description names it so; the call table's calls it scriptMidiOwner. */
    ScriptBaseMidiProcessor* const parentMidiProcessor = nullptr;

    std::unique_ptr<AudioRenderer> activeRenderer;
    std::unique_ptr<PreviewHandler> bufferPreviewer;
};

} // namespace ScriptingApi
} // namespace vezu
