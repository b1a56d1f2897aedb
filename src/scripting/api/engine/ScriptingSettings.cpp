/*
 * Lets scripts read and change the zoom, disk mode, audio device, voice, MIDI and logging settings
 * of the running engine. The lambdas keep no state: on each call they walk from the script
 * processor to the main controller, the driver, the device manager and the open device, as far as
 * they need. Each getter on that way returns null when a link is missing; readers then return a
 * fallback value and setters do nothing. Changes to the audio device go through the driver, while
 * the device lists and current values are mostly read from the device manager or the open device.
 */
#include "scripting/api/engine/ScriptingSettings.h"

#include "control/LockHelpers.h"
#include "engine/CodeHandler.h"
#include "engine/MainController.h"
#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "engine/debug/DebugLogger.h"
#include "engine/files/FrontendHandler.h"
#include "engine/settings/AudioDeviceOptions.h"
#include "engine/settings/GlobalSettingManager.h"
#include "engine/settings/VezuSettings.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::ScriptingApi
{

namespace
{
using V = const juce::var&;

// The lambdas have no "this", so they reach the driver through the object they are handed. Callers
// must test the result for null.
AudioProcessorDriver* driverOf (ApiClass* o)
{
    return ApiClass::as<Settings> (o).getDriver();
}

juce::var toStringArray (const juce::StringArray& names)
{
    // Without names the result is an empty array and not undefined, so a script can loop over it
    // without a test.
    juce::Array<juce::var> list;

    for (const auto& n : names)
        list.add (n);

    return list;
}

/** Index 0 is the all-channels flag, 1 ... 16 a channel's own flag; -1 for anything else. */
int channelFlagIndex (const juce::var& index)
{
    // Both ends belong to the range: 0 and 16 pass, 17 and -1 give -1. The cast cuts fractions, so
    // 2.9 selects channel 2.
    const auto i = (int) index;
    return juce::isPositiveAndNotGreaterThan (i, ModulatorSynthChain::numMidiChannels) ? i : -1;
}
} // namespace

Settings::Settings (JavascriptProcessor* p) : ScriptingObject (p), ApiClass (0)
{
    registerMethods();
}

Settings::~Settings()
{
    // Weak references to this object read null from here on.
    masterReference.clear();
}

juce::Identifier Settings::getObjectTypeName() const
{
    // Built once and then copied, which spares a lookup in JUCE's string pool on each call.
    static const juce::Identifier id ("Settings");
    return id;
}

MainController* Settings::getMainController() const
{
    auto* p = getScriptProcessor();
    // Null for an object created without a processor; the getters below pass that null on.
    return p != nullptr ? p->getScriptMainController() : nullptr;
}

AudioProcessorDriver* Settings::getDriver() const
{
    auto* mc = getMainController();
    // The global settings object need not be an audio driver. The cast then gives null, and
    // everything that depends on the driver falls back or does nothing.
    return mc != nullptr ? dynamic_cast<AudioProcessorDriver*> (hostOf (mc)->getGlobalSettings()) : nullptr;
}

juce::AudioDeviceManager* Settings::getDeviceManager() const
{
    auto* d = getDriver();
    return d != nullptr ? d->getDeviceManager() : nullptr;
}

juce::AudioIODevice* Settings::getCurrentDevice() const
{
    auto* m = getDeviceManager();
    // Null also when the manager exists but has no device open. The device manager owns the device
    // and deletes it when another one is opened, so fetch the pointer anew for each use and do not
    // store it.
    return m != nullptr ? m->getCurrentAudioDevice() : nullptr;
}

// Called once from the constructor. The digit in addFunction0, 1 or 2 is the number of script
// arguments and has to match the lambda's parameters after the ApiClass pointer.
void Settings::registerMethods()
{
    // Interface and engine -------------------------------------------------------------------------

    addFunction0 ("getZoomLevel",
                  [] (ApiClass* o)
                  {
                      auto* d = driverOf (o);
                      // Without a driver the answer is 1.0, the unscaled size.
                      return juce::var (d != nullptr ? roundZoomLevel (d->getGlobalScaleFactor()) : 1.0);
                  });
    addFunction1 ("setZoomLevel",
                  [] (ApiClass* o, V level)
                  {
                      // The level is limited before it reaches the driver, so a script cannot set
                      // one outside the bounds of limitZoomLevel(). The notification is
                      // asynchronous, so listeners need not run inside the script's call.
                      if (auto* d = driverOf (o))
                          d->setGlobalScaleFactor (limitZoomLevel ((double) level), juce::sendNotificationAsync);

                      return juce::var::undefined();
                  });
    addFunction0 ("getDiskMode",
                  [] (ApiClass* o)
                  {
                      auto* d = driverOf (o);
                      return juce::var (d != nullptr ? d->getDiskMode() : 0);
                  });
    addFunction1 ("setDiskMode",
                  [] (ApiClass* o, V mode)
                  {
                      if (auto* d = driverOf (o))
                      {
                          // The driver takes the mode first. The sample manager then gets the
                          // value read back from the driver and not the script's argument, so the
                          // two agree even if the driver keeps another mode than the one asked
                          // for.
                          d->setDiskMode ((int) mode);

                          if (auto* mc = ApiClass::as<Settings> (o).getMainController())
                              hostOf (mc)->getSampleManager().setDiskMode (d->getDiskMode());
                      }

                      return juce::var::undefined();
                  });

    // Audio devices --------------------------------------------------------------------------------

    addFunction0 ("getAvailableDeviceTypes",
                  [] (ApiClass* o)
                  {
                      juce::StringArray names;

                      // Without a device manager the list stays empty.
                      if (auto* m = ApiClass::as<Settings> (o).getDeviceManager())
                          for (auto* type : m->getAvailableDeviceTypes())
                              names.add (type->getTypeName());

                      return toStringArray (names);
                  });
    addFunction0 ("getCurrentAudioDeviceType",
                  [] (ApiClass* o)
                  {
                      // Names the type of the open device, not the type chosen in the device
                      // manager, so the text is empty while no device is open.
                      auto* d = ApiClass::as<Settings> (o).getCurrentDevice();
                      return juce::var (d != nullptr ? d->getTypeName() : juce::String());
                  });
    addFunction1 ("setAudioDeviceType",
                  [] (ApiClass* o, V name)
                  {
                      if (auto* d = driverOf (o))
                          d->setAudioDeviceType (name.toString());

                      return juce::var::undefined();
                  });
    addFunction0 ("getAvailableDeviceNames",
                  [] (ApiClass* o)
                  {
                      juce::StringArray names;

                      // These are the devices of the type chosen in the manager, so the list does
                      // not need an open device. The argument false asks for output names instead
                      // of input names.
                      if (auto* m = ApiClass::as<Settings> (o).getDeviceManager())
                          if (auto* type = m->getCurrentDeviceTypeObject())
                              names = type->getDeviceNames (false);

                      return toStringArray (names);
                  });
    addFunction0 ("getCurrentAudioDevice",
                  [] (ApiClass* o)
                  {
                      // An empty text means that no device is open.
                      auto* d = ApiClass::as<Settings> (o).getCurrentDevice();
                      return juce::var (d != nullptr ? d->getName() : juce::String());
                  });
    addFunction1 ("setAudioDevice",
                  [] (ApiClass* o, V name)
                  {
                      if (auto* d = driverOf (o))
                          d->selectAudioDevice (name.toString());

                      return juce::var::undefined();
                  });
    addFunction0 ("getAvailableOutputChannels",
                  [] (ApiClass* o) {
                      // The current device is handed on even when it is null. The same holds for
                      // the buffer sizes and sample rates below, so these AudioDeviceOptions
                      // functions have to keep accepting null.
                      return toStringArray (
                          AudioDeviceOptions::getChannelPairs (ApiClass::as<Settings> (o).getCurrentDevice()));
                  });
    addFunction0 ("getCurrentOutputChannel",
                  [] (ApiClass* o)
                  {
                      // The pair is derived from the highest active channel bit: with channels 2
                      // and 3 active, counted from 0, the helper gets 3. With no active channel
                      // JUCE gives -1, so the helper must cope with that too. Without a device the
                      // answer is 0, which can also be read as the first pair.
                      if (auto* d = ApiClass::as<Settings> (o).getCurrentDevice())
                          return juce::var (
                              getOutputPairForHighestChannel (d->getActiveOutputChannels().getHighestBit()));

                      return juce::var (0);
                  });
    addFunction1 ("setOutputChannel",
                  [] (ApiClass* o, V index)
                  {
                      // The argument is the number of a channel pair, not of a single channel.
                      if (auto* d = driverOf (o))
                          d->setOutputChannelPair ((int) index);

                      return juce::var::undefined();
                  });
    addFunction0 ("getAvailableBufferSizes",
                  [] (ApiClass* o)
                  {
                      juce::Array<juce::var> list;

                      for (const auto size :
                           AudioDeviceOptions::getBufferSizes (ApiClass::as<Settings> (o).getCurrentDevice()))
                          list.add (size);

                      return juce::var (list);
                  });
    addFunction0 ("getCurrentBufferSize",
                  [] (ApiClass* o)
                  {
                      // The device set-up's size: the device manager writes the size the device
                      // opened with back into it, so it is what the device renders in, also when
                      // it opened with another size than the one asked for, and also before the
                      // engine is prepared again after a change.
                      auto* m = ApiClass::as<Settings> (o).getDeviceManager();
                      // 0 stands for a missing device manager.
                      return juce::var (m != nullptr ? m->getAudioDeviceSetup().bufferSize : 0);
                  });
    addFunction1 ("setBufferSize",
                  [] (ApiClass* o, V size)
                  {
                      if (auto* d = driverOf (o))
                          d->setCurrentBlockSize ((int) size);

                      return juce::var::undefined();
                  });
    addFunction0 ("getAvailableSampleRates",
                  [] (ApiClass* o)
                  {
                      // The entries are texts without decimals, 44100.0 as "44100", whereas
                      // getCurrentSampleRate returns a number.
                      juce::Array<juce::var> list;

                      for (const auto rate :
                           AudioDeviceOptions::getSampleRates (ApiClass::as<Settings> (o).getCurrentDevice()))
                          list.add (juce::String (rate, 0));

                      return juce::var (list);
                  });
    addFunction0 ("getCurrentSampleRate",
                  [] (ApiClass* o)
                  {
                      auto* d = ApiClass::as<Settings> (o).getCurrentDevice();
                      // -1.0 cannot be a real rate, so a script can tell from it that no device is
                      // open.
                      return juce::var (d != nullptr ? d->getCurrentSampleRate() : -1.0);
                  });
    addFunction1 ("setSampleRate",
                  [] (ApiClass* o, V rate)
                  {
                      // The cast also converts text, so an entry from getAvailableSampleRates can
                      // be passed as it is.
                      if (auto* d = driverOf (o))
                          d->setCurrentSampleRate ((double) rate);

                      return juce::var::undefined();
                  });

    // Voices and MIDI ------------------------------------------------------------------------------

    addFunction0 ("getCurrentVoiceMultiplier",
                  [] (ApiClass* o)
                  {
                      auto* d = driverOf (o);
                      // 0 stands for a missing driver.
                      return juce::var (d != nullptr ? d->getVoiceAmountMultiplier() : 0);
                  });
    addFunction1 ("setVoiceMultiplier",
                  [] (ApiClass* o, V multiplier)
                  {
                      if (auto* d = driverOf (o))
                          d->setVoiceAmountMultiplier ((int) multiplier);

                      return juce::var::undefined();
                  });
    addFunction0 ("clearMidiLearn",
                  [] (ApiClass* o)
                  {
                      auto* mc = ApiClass::as<Settings> (o).getMainController();

                      // Tested before the lock is taken, so the audio thread is not held up when
                      // there is nothing to clear.
                      if (mc == nullptr || hostOf (mc)->getMidiAutomationHandler() == nullptr)
                          return juce::var::undefined();

                      // The audio thread reads the assignments: it waits for this one block.
                      LockHelper sl (mc, LockHelpers::Type::AudioLock);

                      // When mustStop() says so, the assignments stay as they are, and the script
                      // gets undefined in both cases. The lock object lives until the lambda
                      // returns, so it covers the whole clear().
                      if (!sl.mustStop())
                          hostOf (mc)->getMidiAutomationHandler()->clear();

                      return juce::var::undefined();
                  });
    addFunction0 ("getMidiInputDevices",
                  [] (ApiClass*)
                  {
                      // Asks the system directly, so the list does not depend on a driver or a
                      // device manager. It is read afresh on each call and follows devices being
                      // plugged in or removed.
                      juce::StringArray names;

                      for (const auto& d : juce::MidiInput::getAvailableDevices())
                          names.add (d.name);

                      return toStringArray (names);
                  });
    addFunction2 ("toggleMidiInput",
                  [] (ApiClass* o, V name, V enable)
                  {
                      // The device is chosen by name, as in isMidiInputEnabled below.
                      if (auto* d = driverOf (o))
                          d->toggleMidiInput (name.toString(), (bool) enable);

                      return juce::var::undefined();
                  });
    addFunction1 ("isMidiInputEnabled",
                  [] (ApiClass* o, V name)
                  {
                      auto* m = ApiClass::as<Settings> (o).getDeviceManager();

                      // An empty name is answered at once, without listing the system's devices.
                      if (m == nullptr || name.toString().isEmpty())
                          return juce::var (false);

                      // Scripts know a device by its name, but the device manager goes by
                      // identifier, so the name is looked up first. If two devices share a name,
                      // the first one listed decides. A device that is not connected is not found
                      // and counts as disabled.
                      for (const auto& d : juce::MidiInput::getAvailableDevices())
                          if (d.name == name.toString())
                              return juce::var (m->isMidiInputDeviceEnabled (d.identifier));

                      return juce::var (false);
                  });
    addFunction2 ("toggleMidiChannel",
                  [] (ApiClass* o, V index, V enable)
                  {
                      auto* mc = ApiClass::as<Settings> (o).getMainController();
                      auto* chain = mc != nullptr ? hostOf (mc)->getMainSynthChain() : nullptr;
                      // An index outside 0 ... 16 gives -1, and the call then changes nothing.
                      const auto flag = channelFlagIndex (index);

                      if (chain == nullptr || flag < 0)
                          return juce::var::undefined();

                      // Flag 0 has a setter of its own. Passing 0 on as a channel number would mix
                      // up the two kinds of flag.
                      if (flag == 0)
                          chain->setAllChannelsEnabled ((bool) enable);
                      else
                          chain->setMidiChannelEnabled (flag, (bool) enable);

                      return juce::var::undefined();
                  });
    addFunction1 ("isMidiChannelEnabled",
                  [] (ApiClass* o, V index)
                  {
                      auto* mc = ApiClass::as<Settings> (o).getMainController();
                      auto* chain = mc != nullptr ? hostOf (mc)->getMainSynthChain() : nullptr;
                      const auto flag = channelFlagIndex (index);

                      // The flag itself: a channel's own flag is not the filter's answer while
                      // all channels pass.
                      if (chain == nullptr || flag < 0)
                          return juce::var (false);

                      // Bit 0 is the all-channels flag and bit n the flag of channel n. With bits
                      // 1001 (9), index 3 gives 9 >> 3 = 1 and so true, while index 1 gives 9 >> 1
                      // = 4, whose lowest bit is 0, and so false.
                      return juce::var (((chain->exportChannelsToBits() >> flag) & 1) != 0);
                  });

    // Desktop, logging, folders ---------------------------------------------------------------------

    addFunction0 ("getUserDesktopSize",
                  [] (ApiClass*)
                  {
                      // Stays 0 by 0 when no display is found or no message manager runs, so the
                      // script gets [0, 0] and not undefined.
                      juce::Rectangle<int> area;

                      // Looks for the message manager without creating one, so a run without a
                      // user interface does not start up the desktop classes.
                      if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
                          if (const auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                              area = d->userArea;

                      // Width and height in logical pixels, without the parts taken by a task bar
                      // or menu bar.
                      return juce::var (juce::Array<juce::var>{ area.getWidth(), area.getHeight() });
                  });
    addFunction0 ("isOpenGLEnabled",
                  [] (ApiClass* o)
                  {
                      auto* d = driverOf (o);
                      // Without a driver the answer is false.
                      return juce::var (d != nullptr && d->isOpenGlEnabled());
                  });
    addFunction1 ("setEnableOpenGL",
                  [] (ApiClass* o, V enable)
                  {
                      if (auto* d = driverOf (o))
                          d->setOpenGlEnabled ((bool) enable);

                      return juce::var::undefined();
                  });
    addFunction1 ("setEnableDebugMode",
                  [] (ApiClass* o, V enable)
                  {
                      if (auto* mc = ApiClass::as<Settings> (o).getMainController())
                      {
                          // The flag is not stored here: each call starts or stops the logger
                          // directly.
                          if ((bool) enable)
                              hostOf (mc)->getDebugLogger().startLogging();
                          else
                              hostOf (mc)->getDebugLogger().stopLogging();
                      }

                      return juce::var::undefined();
                  });
    addFunction1 ("setSampleFolder",
                  [] (ApiClass* o, V folder)
                  {
                      // Only a script file object is accepted. A path given as a string holds no
                      // object, so the cast gives null and the call does nothing.
                      auto* file = dynamic_cast<ScriptingObjects::ScriptFile*> (folder.getObject());
                      auto* mc = ApiClass::as<Settings> (o).getMainController();

                      if (file == nullptr || mc == nullptr || hostOf (mc)->getFrontendHandler() == nullptr)
                          return juce::var::undefined();

                      // A failed link write leaves the old folder; nothing is reported.
                      if (file->getFile().isDirectory())
                          hostOf (mc)->getFrontendHandler()->setSampleLocation (file->getFile());

                      return juce::var::undefined();
                  });
    addFunction0 ("startPerfettoTracing",
                  [] (ApiClass* o)
                  {
                      // Tracing is not started: the call only reports its message, and the script
                      // goes on.
                      ApiClass::as<Settings> (o).report (tracingMessage);
                      return juce::var::undefined();
                  });
    // Takes one argument and ignores it, so a script that passes one can still make the call.
    addFunction1 ("stopPerfettoTracing",
                  [] (ApiClass* o, V)
                  {
                      ApiClass::as<Settings> (o).report (tracingMessage);
                      return juce::var::undefined();
                  });
    addFunction0 ("crashAndBurn",
                  [] (ApiClass* o)
                  {
                      // A script must never be able to end the host.
                      ApiClass::as<Settings> (o).report ("Settings.crashAndBurn() does nothing in this build");
                      return juce::var::undefined();
                  });
}

} // namespace vezu::ScriptingApi
