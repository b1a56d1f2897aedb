// The Synth object's method table, in the order the scripting documentation lists it: each
// entry converts its arguments and hands the work to the Synth object.

#include "modules/sampler/ModulatorSampler.h"
#include "modules/synths/WavetableSynth.h"
#include "processors/chains/Chain.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/effects/HotswappableProcessor.h"
#include "processors/midi/MidiProcessor.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/routing/RoutableProcessor.h"
#include "processors/synth/ModulatorSynth.h"
#include "radedodade/core/DspNetwork.h"
#include "scripting/api/modules/ScriptBuilder.h"
#include "scripting/api/midi/ScriptedMidiPlayer.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/api/midi/ScriptingSynth.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

namespace vezu::ScriptingApi
{

namespace
{
using V = const juce::var&;

// The result is a new script object even when p is null, so a failed lookup reaches the script as
// a reference around null and not as undefined. The var shares ownership through JUCE's reference
// counting, so nothing here deletes the object.
template <class Reference> juce::var wrap (ApiClass* c, Processor* p)
{
    // The calling script's own processor goes in first and the module being referred to second;
    // swapping them would still compile, as both are processor pointers.
    return juce::var (new Reference (ApiClass::as<Synth> (c).getProcessor(), p));
}

// As a plain function template, this can be passed by name as the kind test of findModule and
// findInWholeTree. A null p gives false, because dynamic_cast of null is null, so callers can test
// a failed result directly.
template <class Kind> bool isA (Processor* p)
{
    return dynamic_cast<Kind*> (p) != nullptr;
}

// Being able to hold external data is not enough: the module must own at least one object of the
// asked type. A module with two tables and no audio file gives false for AudioFile.
bool hasData (Processor* p, diza::ExternalData::DataType type)
{
    auto* d = dynamic_cast<ProcessorWithExternalData*> (p);
    return d != nullptr && d->getNumDataObjects (type) > 0;
}

// Keeps the order of the list, and an empty list becomes an empty array, so a script can loop over
// the result without testing it first.
template <class Reference> juce::var wrapAll (ApiClass* c, const juce::Array<Processor*>& list)
{
    juce::Array<juce::var> result;

    for (auto* p : list)
        result.add (wrap<Reference> (c, p));

    return result;
}

/** What removeEffect and removeModulator accept: a reference of that class. */
template <class Reference> juce::var removeReferenced (ApiClass* c, V value)
{
    // getObject() is null for numbers, strings and undefined, and the cast is null for objects of
    // another class, so such arguments end up as a plain false without an error.
    auto* ref = dynamic_cast<Reference*> (value.getObject());
    // The null test must stay on the left: it stops getModule() from being called through a null
    // reference. Otherwise the script gets the answer of removeModule.
    return juce::var (ref != nullptr && ApiClass::as<Synth> (c).removeModule (ref->getModule()));
}

// Shared return value of the entries that have no result, so that scripts see undefined for them.
juce::var scriptingSynthMethodsNothing()
{
    return juce::var::undefined();
}
} // namespace

// The digit in addFunctionN is the number of script arguments, which the lambda takes after the
// API object itself. The lambdas capture nothing and reach the Synth object through c on each
// call, so an entry keeps no state between calls. The string is the name that scripts call, so
// changing one breaks the scripts that use it.
void Synth::registerMethods()
{
    using namespace ScriptingObjects;

    // Gives -1 along with a script error when the owner is not a chain.
    addFunction0 ("getNumChildSynths",
                  [] (ApiClass* c) { return juce::var (ApiClass::as<Synth> (c).getNumChildSynths()); });
    addFunction1 ("addToFront",
                  [] (ApiClass* c, V b)
                  {
                      // Without a script processor there is no interface to bring to the front,
                      // and the call does nothing.
                      if (auto* p = ApiClass::as<Synth> (c).scriptProcessor)
                      {
                          p->setFrontInterface ((bool) b);
                          // Runs for both values of b, so taking the interface away from the front
                          // restarts the dispatcher too.
                          ApiClass::as<Synth> (c).restartUpdateDispatcher();
                      }

                      return scriptingSynthMethodsNothing();
                  });
    addFunction1 ("deferCallbacks",
                  [] (ApiClass* c, V shouldDefer)
                  {
                      // The setting belongs to the script processor, so without one the call is
                      // dropped quietly.
                      if (auto* p = ApiClass::as<Synth> (c).scriptProcessor)
                          p->setDeferred ((bool) shouldDefer);

                      return scriptingSynthMethodsNothing();
                  });
    addFunction1 ("noteOff",
                  [] (ApiClass* c, V note)
                  {
                      // Fixed to channel 1 and timestamp 0: noteOff(60) does the same as
                      // addNoteOff(1, 60, 0).
                      ApiClass::as<Synth> (c).addNoteOff (1, (int) note, 0);
                      return scriptingSynthMethodsNothing();
                  });
    addFunction1 ("noteOffByEventId",
                  [] (ApiClass* c, V id)
                  {
                      // Shares the path of noteOffDelayedByEventId with a delay of 0, so a change
                      // to that method affects both entries.
                      ApiClass::as<Synth> (c).noteOffDelayedByEventId ((int) id, 0);
                      return scriptingSynthMethodsNothing();
                  });
    addFunction2 ("noteOffDelayedByEventId",
                  [] (ApiClass* c, V id, V delay)
                  {
                      ApiClass::as<Synth> (c).noteOffDelayedByEventId ((int) id, (int) delay);
                      return scriptingSynthMethodsNothing();
                  });
    addFunction2 ("playNote",
                  [] (ApiClass* c, V note, V velocity)
                  {
                      // The test works on the converted integer, so a velocity of 0.5 becomes 0
                      // and is refused as well. The comma expression reports the error first and
                      // then supplies -1 as the return value.
                      if ((int) velocity == 0)
                          return ApiClass::as<Synth> (c).reportScriptError ("A velocity of 0 is not valid!"),
                                 juce::var (-1);

                      // Channel 1 and timestamp 0 are filled in here; scripts that need other
                      // values use addNoteOn.
                      return juce::var (ApiClass::as<Synth> (c).addNoteOn (1, (int) note, (int) velocity, 0));
                  });
    addFunction4 ("playNoteWithStartOffset",
                  [] (ApiClass* c, V channel, V note, V velocity, V offset)
                  {
                      // Same rule as in playNote: the velocity is cut to an integer before the
                      // test, and a refused note gives -1.
                      if ((int) velocity == 0)
                          return ApiClass::as<Synth> (c).reportScriptError ("A velocity of 0 is not valid!"),
                                 juce::var (-1);

                      // The 0 in fourth place is the timestamp, and the start offset comes after
                      // it. Both are integers, so mixing them up would compile and delay the note
                      // instead of moving its start.
                      return juce::var (ApiClass::as<Synth> (c).addNoteOn ((int) channel, (int) note, (int) velocity, 0,
                                                                           (int) offset));
                  });
    addFunction3 ("playNoteFromUI",
                  [] (ApiClass* c, V channel, V note, V velocity)
                  {
                      // Takes its own route through the Synth object instead of addNoteOn, and
                      // gives the script no value to refer to the note by. noteOffFromUI is the
                      // counterpart and takes the same channel and note.
                      ApiClass::as<Synth> (c).playNoteFromUI ((int) channel, (int) note, (int) velocity);
                      return scriptingSynthMethodsNothing();
                  });
    // Both arguments are cut to integers, and the result of the Synth method goes back to the
    // script unchanged.
    addFunction2 ("attachNote", [] (ApiClass* c, V original, V attached)
                  { return juce::var (ApiClass::as<Synth> (c).attachNote ((int) original, (int) attached)); });
    addFunction2 ("noteOffFromUI",
                  [] (ApiClass* c, V channel, V note)
                  {
                      ApiClass::as<Synth> (c).noteOffFromUI ((int) channel, (int) note);
                      return scriptingSynthMethodsNothing();
                  });
    addFunction1 ("setFixNoteOnAfterNoteOff",
                  [] (ApiClass* c, V shouldFix)
                  {
                      ApiClass::as<Synth> (c).setFixNoteOnAfterNoteOff ((bool) shouldFix);
                      return scriptingSynthMethodsNothing();
                  });
    addFunction2 ("setAttribute",
                  [] (ApiClass* c, V index, V value)
                  {
                      // Addresses the owner synth, not the script's own module. The value is
                      // narrowed to float, so reading it back can give a slightly different
                      // number: 0.1 returns as about 0.100000001.
                      ApiClass::as<Synth> (c).setOwnerAttribute ((int) index, (float) (double) value);
                      return scriptingSynthMethodsNothing();
                  });
    // Without an owner synth the result is -1.0, which looks the same as an attribute that really
    // holds -1.
    addFunction1 ("getAttribute", [] (ApiClass* c, V index)
                  { return juce::var ((double) ApiClass::as<Synth> (c).getOwnerAttribute ((int) index)); });
    addFunction4 ("addNoteOn",
                  [] (ApiClass* c, V channel, V note, V velocity, V timestamp) {
                      // Unlike playNote, this entry lets the script choose channel and timestamp.
                      // It shares addNoteOn with playNote and playNoteWithStartOffset, so a change
                      // there reaches all three.
                      return juce::var (ApiClass::as<Synth> (c).addNoteOn ((int) channel, (int) note, (int) velocity,
                                                                           (int) timestamp));
                  });
    addFunction3 ("addNoteOff",
                  [] (ApiClass* c, V channel, V note, V timestamp)
                  {
                      // The full form of noteOff, with channel and timestamp left to the script.
                      ApiClass::as<Synth> (c).addNoteOff ((int) channel, (int) note, (int) timestamp);
                      return scriptingSynthMethodsNothing();
                  });
    addFunction3 ("addVolumeFade",
                  [] (ApiClass* c, V id, V time, V gain)
                  {
                      // Time and gain are cut to whole numbers toward zero: a gain of -6.5 arrives
                      // as -6.
                      ApiClass::as<Synth> (c).addVolumeFade ((int) id, (int) time, (int) gain);
                      return scriptingSynthMethodsNothing();
                  });
    addFunction4 ("addPitchFade",
                  [] (ApiClass* c, V id, V time, V coarse, V fine)
                  {
                      // Coarse and fine are cut to integers separately, so the fraction of a
                      // coarse value is lost and not carried into fine: 1.5 with fine 0 arrives as
                      // 1 and 0.
                      ApiClass::as<Synth> (c).addPitchFade ((int) id, (int) time, (int) coarse, (int) fine);
                      return scriptingSynthMethodsNothing();
                  });
    addFunction4 ("addController",
                  [] (ApiClass* c, V channel, V number, V value, V timestamp)
                  {
                      // All four values are cut to integers; the timestamp goes last, as in
                      // addNoteOn.
                      ApiClass::as<Synth> (c).addController ((int) channel, (int) number, (int) value, (int) timestamp);
                      return scriptingSynthMethodsNothing();
                  });
    // The holder is passed on unconverted, so telling a usable holder from some other value is
    // left to addMessageFromHolder.
    addFunction1 ("addMessageFromHolder", [] (ApiClass* c, V holder)
                  { return juce::var (ApiClass::as<Synth> (c).addMessageFromHolder (holder)); });
    addFunction2 ("setVoiceGainValue",
                  [] (ApiClass* c, V index, V value)
                  {
                      // Gain and pitch share setVoiceValue, and the last argument tells them
                      // apart: false selects gain.
                      ApiClass::as<Synth> (c).setVoiceValue ((int) index, (double) value, false);
                      return scriptingSynthMethodsNothing();
                  });
    addFunction2 ("setVoicePitchValue",
                  [] (ApiClass* c, V index, V value)
                  {
                      // True selects pitch, which keeps its double precision all the way, while
                      // the gain path narrows to float.
                      ApiClass::as<Synth> (c).setVoiceValue ((int) index, (double) value, true);
                      return scriptingSynthMethodsNothing();
                  });
    addFunction1 ("startTimer",
                  [] (ApiClass* c, V seconds)
                  {
                      // The interval stays a double, so fractions of a second survive: 0.05 is
                      // passed on as 0.05. An integer conversion here would turn it into 0.
                      ApiClass::as<Synth> (c).startTimer ((double) seconds);
                      return scriptingSynthMethodsNothing();
                  });
    addFunction0 ("stopTimer",
                  [] (ApiClass* c)
                  {
                      ApiClass::as<Synth> (c).stopTimer();
                      return scriptingSynthMethodsNothing();
                  });
    addFunction0 ("isTimerRunning", [] (ApiClass* c) { return juce::var (ApiClass::as<Synth> (c).isTimerRunning()); });
    addFunction0 ("getTimerInterval",
                  [] (ApiClass* c) { return juce::var (ApiClass::as<Synth> (c).getTimerInterval()); });
    addFunction2 ("setMacroControl",
                  [] (ApiClass* c, V index, V value)
                  {
                      // The index counts from 1 and must lie between 1 and 8; setMacroControl
                      // reports an error for others and does the shift to a zero-based index
                      // itself.
                      ApiClass::as<Synth> (c).setMacroControl ((int) index, (float) (double) value);
                      return scriptingSynthMethodsNothing();
                  });

    // One handler serves two script names, so sendController and sendControllerToChildSynths
    // behave exactly alike. It is kept in a local because it is registered twice; changing it
    // changes both.
    auto sendController = [] (ApiClass* c, V number, V value)
    {
        ApiClass::as<Synth> (c).sendController ((int) number, (int) value);
        return scriptingSynthMethodsNothing();
    };

    addFunction2 ("sendController", sendController);
    addFunction2 ("sendControllerToChildSynths", sendController);
    addFunction4 ("setModulatorAttribute",
                  [] (ApiClass* c, V chain, V index, V attribute, V value)
                  {
                      // Chain is 1 for gain or 2 for pitch, and index is the position that
                      // getModulatorIndex returns. The attributes -12 and -13 are special and set
                      // intensity and bypass instead of a parameter.
                      ApiClass::as<Synth> (c).setModulatorAttribute ((int) chain, (int) index, (int) attribute,
                                                                     (float) (double) value);
                      return scriptingSynthMethodsNothing();
                  });
    // Neither argument is read: the call changes nothing and only reports the message.
    addFunction2 ("setUseUniformVoiceHandler",
                  [] (ApiClass* c, V, V)
                  {
                      ApiClass::as<Synth> (c).reportScriptError (
                          "This function is deprecated. Just remove that call and enjoy global envelopes...");
                      return scriptingSynthMethodsNothing();
                  });
    addFunction3 ("addModulator",
                  [] (ApiClass* c, V chainId, V type, V id)
                  {
                      // For an id other than 1 or 2 this has already reported its own error when
                      // it returns null.
                      auto* chain = ApiClass::as<Synth> (c).getModulatorChain ((int) chainId);

                      // Leaves early only for a wrong chain id, so that the script does not get a
                      // second error on top. A valid id can still give a null chain when there is
                      // no owner synth; that case goes on, addModule returns null for it, and the
                      // error below is raised.
                      if (chain == nullptr && (int) chainId != 1 && (int) chainId != 2)
                          return juce::var();

                      auto* m = ApiClass::as<Synth> (c).addModule (chain, type.toString(), id.toString(), -1);

                      // Covers both a missing chain and a module that could not be made, as
                      // addModule answers null for either.
                      if (m == nullptr)
                          ApiClass::as<Synth> (c).reportScriptError ("Processor with id ", id,
                                                                     " could not be generated");

                      // The script gets a reference in either case. It wraps null when nothing was
                      // added or when the new module is not a modulator.
                      return wrap<ScriptingModulator> (c, isA<Modulator> (m) ? m : nullptr);
                  });
    addFunction3 ("addEffect",
                  [] (ApiClass* c, V type, V id, V index)
                  {
                      auto* owner = ApiClass::as<Synth> (c).getOwner();
                      // A missing owner becomes a null chain, which addModule turns into a null
                      // result, so no separate exit is needed here. Unlike addModulator, this
                      // entry lets the script choose the insert position.
                      auto* m = ApiClass::as<Synth> (c).addModule (owner != nullptr ? owner->getEffectChain() : nullptr,
                                                                   type.toString(), id.toString(), (int) index);
                      // This entry reports no error itself: after a failure the script holds an
                      // effect reference around null.
                      return wrap<ScriptingEffect> (c, isA<EffectProcessor> (m) ? m : nullptr);
                  });
    addFunction1 ("getMidiPlayer",
                  [] (ApiClass* c, V id)
                  {
                      // Searches from the main synth chain, so players outside the owner synth are
                      // found too, and the call is not tied to onInit.
                      auto* m = ApiClass::as<Synth> (c).findInWholeTree (id, isA<MidiPlayer>,
                                                                         id.toString() + " is not a MIDI Player");
                      return wrap<ScriptedMidiPlayer> (c, m);
                  });
    // Takes the reference object and not an id string: passing a string gives false and removes
    // nothing.
    addFunction1 ("removeEffect", [] (ApiClass* c, V fx) { return removeReferenced<ScriptingEffect> (c, fx); });
    addFunction1 ("removeModulator", [] (ApiClass* c, V m) { return removeReferenced<ScriptingModulator> (c, m); });
    addFunction1 ("getModulator",
                  [] (ApiClass* c, V name) {
                      // The text given to findModule ties the call to onInit; outside of it the
                      // script gets an error and a reference around null.
                      return wrap<ScriptingModulator> (
                          c, ApiClass::as<Synth> (c).findModule (name, isA<Modulator>, "getModulator()"));
                  });
    addFunction1 ("getAudioSampleProcessor",
                  [] (ApiClass* c, V name)
                  {
                      // The null in place of a method name switches off the onInit check, so this
                      // lookup also works at other times. The kind test skips modules of that id
                      // that hold no audio file.
                      auto* m = ApiClass::as<Synth> (c).findModule (
                          name, [] (Processor* p) { return hasData (p, diza::ExternalData::DataType::AudioFile); },
                          nullptr);
                      return wrap<ScriptingAudioSampleProcessor> (c, m);
                  });
    addFunction1 ("getDisplayBufferSource",
                  [] (ApiClass* c, V name)
                  {
                      // A module of that id without display buffers is passed over.
                      auto& synth = ApiClass::as<Synth> (c);
                      // The silent mode is needed because the two possible causes are told apart
                      // below, each with its own message.
                      auto* m = synth.findModule (
                          name, [] (Processor* p) { return hasData (p, diza::ExternalData::DataType::DisplayBuffer); },
                          "getScriptingTableProcessor()", false);

                      // Outside onInit, findModule has already reported the call, and m is null
                      // for that reason; without the second condition the script would get a
                      // misleading error as well.
                      if (m == nullptr && synth.isInOnInit())
                      {
                          const auto anyKind = [] (Processor*) { return true; };

                          // Searches again by id alone. A hit means the module exists but has no
                          // display buffer; a miss means that the id itself is unknown.
                          if (synth.findModule (name, anyKind, nullptr, false) != nullptr)
                              synth.reportScriptError ("No display buffer available");
                          else
                              synth.reportScriptError (name, " was not found. ");
                      }

                      // The source takes the data interface and not the Processor, hence the cast.
                      // It cannot fail for a found module, since hasData has made the same cast,
                      // and null stays null.
                      return juce::var (new ScriptDisplayBufferSource (ApiClass::as<Synth> (c).getProcessor(),
                                                                       dynamic_cast<ProcessorWithExternalData*> (m)));
                  });
    addFunction1 ("getTableProcessor",
                  [] (ApiClass* c, V name)
                  {
                      // The kind test asks for the data holder interface only, so unlike the audio
                      // file lookup it does not count the objects of the wanted type.
                      auto* m = ApiClass::as<Synth> (c).findModule (name, isA<diza::ExternalDataHolder>,
                                                                    "getScriptingTableProcessor()");
                      return wrap<ScriptingTableProcessor> (c, m);
                  });
    addFunction1 ("getSliderPackProcessor",
                  [] (ApiClass* c, V name)
                  {
                      // Uses the same kind test as getTableProcessor, so one module can be found
                      // by both entries and differs only in the reference class put around it.
                      auto* m = ApiClass::as<Synth> (c).findModule (name, isA<diza::ExternalDataHolder>,
                                                                    "getSliderPackProcessor()");
                      return wrap<ScriptSliderPackProcessor> (c, m);
                  });
    addFunction1 ("getWavetableController",
                  [] (ApiClass* c, V id)
                  {
                      auto* m = ApiClass::as<Synth> (c).findInWholeTree (
                          id, isA<WavetableSynth>, id.toString() + " does not have a routing matrix");
                      return wrap<ScriptWavetableController> (c, m);
                  });
    addFunction1 ("getSampler",
                  [] (ApiClass* c, V name)
                  {
                      auto* m = ApiClass::as<Synth> (c).findModule (name, isA<ModulatorSampler>,
                                                                    "getScriptingAudioSampleProcessor()");
                      return wrap<Sampler> (c, m);
                  });
    addFunction1 ("getSlotFX",
                  [] (ApiClass* c, V name)
                  {
                      // A network holder counts only when no slot of that id exists anywhere.
                      auto& synth = ApiClass::as<Synth> (c);
                      // Missing slots are not reported yet, because the second search may still
                      // find a network holder of that id.
                      auto* m = synth.findModule (name, isA<HotswappableProcessor>, "getSlotFX()", false);

                      // The onInit test avoids a repeated error: outside onInit the first search
                      // has already reported the call, and a second one would do so again.
                      if (m == nullptr && synth.isInOnInit())
                          m = synth.findModule (name, isA<radedodade::DspNetwork::Holder>, "getSlotFX()");

                      return wrap<ScriptingSlotFX> (c, m);
                  });
    addFunction1 ("getEffect",
                  [] (ApiClass* c, V name) {
                      return wrap<ScriptingEffect> (
                          c, ApiClass::as<Synth> (c).findModule (name, isA<EffectProcessor>, "getEffect()"));
                  });
    addFunction1 ("getAllEffects",
                  [] (ApiClass* c, V pattern)
                  {
                      // Outside onInit the result is undefined and not an empty array, so a script
                      // can tell a refused call from a pattern without matches.
                      if (!ApiClass::as<Synth> (c).isInOnInit())
                          return juce::var::undefined();

                      // True limits the search to effects from the owner synth down.
                      return wrapAll<ScriptingEffect> (
                          c, ApiClass::as<Synth> (c).findAllMatching (pattern.toString(), true));
                  });
    addFunction1 ("getRoutingMatrix",
                  [] (ApiClass* c, V id)
                  {
                      // Whole-tree lookup, so a module outside the owner synth can be reached, at
                      // any time and not just in onInit.
                      auto* m = ApiClass::as<Synth> (c).findInWholeTree (
                          id, isA<RoutableProcessor>, id.toString() + " does not have a routing matrix");
                      return wrap<ScriptRoutingMatrix> (c, m);
                  });
    addFunction1 ("getMidiProcessor",
                  [] (ApiClass* c, V name)
                  {
                      // The calling module itself matches too, with a note.
                      auto& synth = ApiClass::as<Synth> (c);
                      auto* m = synth.findModule (name, isA<MidiProcessor>, "getMidiProcessor()");

                      // Compares ids after the search. The error does not clear m, so the
                      // reference returned below still wraps the module that was found.
                      if (auto* self = synth.getProcessor(); self != nullptr && self->getId() == name.toString())
                          synth.reportScriptError ("You can't get a reference to yourself!");

                      return wrap<ScriptingMidiProcessor> (c, m);
                  });
    addFunction1 ("getChildSynth",
                  [] (ApiClass* c, V name)
                  {
                      // Searches by id through all levels under the owner, while
                      // getChildSynthByIndex sees just the direct entries of the owner's handler.
                      auto* m = ApiClass::as<Synth> (c).findModule (name, isA<ModulatorSynth>, "getChildSynth()");
                      return wrap<ScriptingSynth> (c, m);
                  });
    // An index out of range gives a reference around null without an error.
    addFunction1 ("getChildSynthByIndex", [] (ApiClass* c, V index)
                  { return wrap<ScriptingSynth> (c, ApiClass::as<Synth> (c).getChildSynthByIndex ((int) index)); });
    // The type must equal the module's getName() exactly; it is not a pattern as in getAllEffects.
    addFunction1 ("getIdList",
                  [] (ApiClass* c, V type) { return ApiClass::as<Synth> (c).getIdList (type.toString()); });
    // The result is the index that setModulatorAttribute expects, or -1 if there is no such
    // modulator.
    addFunction2 ("getModulatorIndex", [] (ApiClass* c, V chain, V id)
                  { return juce::var (ApiClass::as<Synth> (c).getModulatorIndex ((int) chain, id.toString())); });
    addFunction1 ("getAllModulators",
                  [] (ApiClass* c, V pattern) {
                      // False searches the whole module tree for modulators. Unlike getAllEffects,
                      // this entry has no onInit condition.
                      return wrapAll<ScriptingModulator> (
                          c, ApiClass::as<Synth> (c).findAllMatching (pattern.toString(), false));
                  });
    // The spelled-out return type turns the plain result into a var; without it the lambda would
    // return the bare type of the Synth method.
    addFunction0 ("getNumPressedKeys",
                  [] (ApiClass* c) -> juce::var { return ApiClass::as<Synth> (c).getNumPressedKeys(); });
    // True for every count except 1: one held key gives false, two give true, and so does none.
    addFunction0 ("isLegatoInterval",
                  [] (ApiClass* c) { return juce::var (ApiClass::as<Synth> (c).getNumPressedKeys() != 1); });
    addFunction0 ("isSustainPedalDown",
                  [] (ApiClass* c) -> juce::var { return ApiClass::as<Synth> (c).isSustainPedalDown(); });
    // The note number is handed over as a var, so its conversion happens in the Synth method and
    // not here.
    addFunction1 ("isKeyDown", [] (ApiClass* c, V n) -> juce::var { return ApiClass::as<Synth> (c).isKeyDown (n); });
    addFunction1 ("isArtificialEventActive", [] (ApiClass* c, V id)
                  { return juce::var (ApiClass::as<Synth> (c).isArtificialEventActive ((int) id)); });
    addFunction1 ("setClockSpeed",
                  [] (ApiClass* c, V speed)
                  {
                      // Accepts 0, 1, 2, 4, 8, 16 and 32; other values give a script error and
                      // leave the clock as it was.
                      ApiClass::as<Synth> (c).setClockSpeed ((int) speed);
                      return scriptingSynthMethodsNothing();
                  });
    addFunction1 ("setShouldKillRetriggeredNote",
                  [] (ApiClass* c, V kill)
                  {
                      // Changes the owner synth itself, so the setting is not limited to notes
                      // started by this script. Without an owner the call is ignored.
                      if (auto* owner = ApiClass::as<Synth> (c).getOwner())
                          owner->setShouldKillRetriggeredNote ((bool) kill);

                      return scriptingSynthMethodsNothing();
                  });
    // Each call makes a new builder, so two calls give a script two separate objects.
    addFunction0 ("createBuilder",
                  [] (ApiClass* c) { return juce::var (new ScriptBuilder (ApiClass::as<Synth> (c).getProcessor())); });
}

} // namespace vezu::ScriptingApi
