// The "Settings" API class: what a scripted settings page reads and changes of the user's
// settings (zoom, disk mode, voice multiplier, OpenGL, MIDI channels and learn, debug log, sample
// folder) and of the audio and MIDI devices. The values live in the main controller's global
// settings and audio driver, which write them to the settings files when the instance goes.
//
// Inside a host there is no device manager: every device call then answers what it answers
// without a device (an empty text, 0, -1, false or an empty array) and changes nothing.
// Threads: the thread that runs the script; device calls belong to the message thread.
#pragma once

#include "scripting/api/core/ScriptReports.h"

#include "runtime/scripting/ConstScriptingObject.h"

#include <cmath>

namespace juce
{
class AudioDeviceManager;
class AudioIODevice;
} // namespace juce

namespace vezu
{

class AudioProcessorDriver;
class MainController;

namespace ScriptingApi
{

class Settings final : public ScriptingObject, public ApiClass
{
public:
    static constexpr int numMethods = 35;
    static constexpr const char* tracingMessage =
        "Perfetto is not enabled, make sure to compile your project / VEZU with PERFETTO=1";

    explicit Settings (JavascriptProcessor* processor);
    ~Settings() override;

    juce::Identifier getObjectTypeName() const override;

    /** Null when the main controller has no settings. */
    AudioProcessorDriver* getDriver() const;
    juce::AudioDeviceManager* getDeviceManager() const;
    juce::AudioIODevice* getCurrentDevice() const;
    MainController* getMainController() const;

    /** (h - 1) / 2 for the highest active channel h of the bit set (-1 when none is active). */
    static int getOutputPairForHighestChannel (int highestActiveChannel) noexcept
    {
        return (highestActiveChannel - 1) / 2;
    }

    /** A zoom a script asks for, limited to 0.25 ... 2.0 (NaN reads as the smallest). */
    static double limitZoomLevel (double level) noexcept
    {
        return std::isfinite (level) ? juce::jlimit (0.25, 2.0, level) : 0.25;
    }

    /** The zoom as scripts read it: in single precision. */
    static double roundZoomLevel (double level) noexcept { return (double) (float) level; }

    /** The error report: it neither stops the call nor shows in the plug-in; the text is built
        only for a development reader, never on the audio thread. */
    template <typename... Parts> void report (const Parts&... parts) const
    {
        ScriptReports::report (getScriptProcessor(), parts...);
    }

private:
    void registerMethods();

    JUCE_DECLARE_WEAK_REFERENCEABLE (Settings)
};

} // namespace ScriptingApi
} // namespace vezu
