// The 40 script methods of a broadcaster; the component items are in
// ScriptBroadcasterComponentItems, the module, engine and forwarding items in
// ScriptBroadcasterModuleAttach.
//
// The broadcaster's own description holds for what these methods refuse: they compare no
// argument counts, raise no script error and attach or add what they are given (the item errors
// it names excepted). The script objects' summary of the same methods lists refusals that end the
// call ("illegal radio group index ", "Unknown refresh mode: ", "argArray must be an array", "You
// need to use inline functions ...", "unknown parameter ID: " and the rest); the broadcaster owns
// them, so they are not built.

#include "scripting/api/broadcasters/ScriptBroadcaster.h"
#include "scripting/api/broadcasters/ScriptBroadcasterComponentItems.h"

namespace vezu::ScriptingObjects
{

namespace
{
// Returned by the methods that have no result, so the script reads undefined from them. At
// namespace scope it can be used by lambdas without a capture list.
const juce::var none = juce::var::undefined();
} // namespace

// Binds each script method name to a lambda that casts the API object to the broadcaster and
// passes the arguments on. The digit in addFunction0 to addFunction5 matches the number of script
// arguments after the object pointer, so a new argument means changing the digit, the lambda's
// parameters and the forwarded call together. Arguments arrive as var, and a swapped pair of them
// can still compile, so check the order against what scripts pass.
void ScriptBroadcaster::registerMethods()
{
    // Sending.
    addFunction1 ("sendSyncMessage",
                  [] (ApiClass* o, const juce::var& args)
                  {
                      // The second argument of dispatchMessage selects synchronous delivery. This
                      // method and the next fix it, while sendMessage takes it from the script.
                      ApiClass::as<ScriptBroadcaster> (o).dispatchMessage (args, true);
                      return none;
                  });
    addFunction1 ("sendAsyncMessage",
                  [] (ApiClass* o, const juce::var& args)
                  {
                      ApiClass::as<ScriptBroadcaster> (o).dispatchMessage (args, false);
                      return none;
                  });
    addFunction2 ("sendMessage",
                  [] (ApiClass* o, const juce::var& args, const juce::var& isSync)
                  {
                      // JUCE turns undefined, 0 and the text "false" into false, so sendMessage(x,
                      // undefined) goes the asynchronous way; 1, "true" and "yes" select the
                      // synchronous one.
                      ApiClass::as<ScriptBroadcaster> (o).dispatchMessage (args, (bool) isSync);
                      return none;
                  });
    addFunction2 ("sendMessageWithDelay",
                  [] (ApiClass* o, const juce::var& args, const juce::var& delay)
                  {
                      // The cast drops fractions and reads the leading digits of a text: 20.7 and
                      // "20ms" both give 20, and a text without digits gives 0.
                      ApiClass::as<ScriptBroadcaster> (o).sendMessageWithDelay (args, (int) delay);
                      return none;
                  });
    addFunction1 ("resendLastMessage",
                  [] (ApiClass* o, const juce::var& isSync)
                  {
                      // The flag is handed over without a cast, unlike in sendMessage, so the
                      // parameter type of resendLastMessage decides how it is read.
                      ApiClass::as<ScriptBroadcaster> (o).resendLastMessage (isSync);
                      return none;
                  });
    addFunction0 ("reset",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptBroadcaster> (o).reset();
                      return none;
                  });
    addFunction3 ("callWithDelay",
                  [] (ApiClass* o, const juce::var& delay, const juce::var& argArray, const juce::var& f)
                  {
                      // The delay comes first here but second in sendMessageWithDelay. The
                      // argument array and the function pass through unconverted, and nothing at
                      // this point tests that the former is an array.
                      ApiClass::as<ScriptBroadcaster> (o).callWithDelay ((int) delay, argArray, f);
                      return none;
                  });

    // Listeners.
    addFunction3 ("addListener",
                  [] (ApiClass* o, const juce::var& object, const juce::var& metadata, const juce::var& f)
                  { return juce::var (ApiClass::as<ScriptBroadcaster> (o).addListener (object, metadata, f)); });
    // Same arguments as addListener with the delay in front. The add methods hand their result
    // back to the script, unlike the attach methods further down, which return undefined whatever
    // the outcome.
    addFunction4 ("addDelayedListener",
                  [] (ApiClass* o, const juce::var& delay, const juce::var& object, const juce::var& metadata,
                      const juce::var& f) {
                      return juce::var (
                          ApiClass::as<ScriptBroadcaster> (o).addDelayedListener ((int) delay, object, metadata, f));
                  });
    addFunction3 ("addComponentValueListener",
                  [] (ApiClass* o, const juce::var& ids, const juce::var& metadata, const juce::var& f)
                  {
                      // The component items are free functions that take the broadcaster as their
                      // first argument, so it is passed in here instead of being the object of the
                      // call.
                      return juce::var (BroadcasterComponents::addComponentValueListener (
                          ApiClass::as<ScriptBroadcaster> (o), ids, metadata, f));
                  });
    addFunction3 ("addComponentRefreshListener",
                  [] (ApiClass* o, const juce::var& ids, const juce::var& mode, const juce::var& metadata)
                  {
                      // The mode travels as text: 1 arrives as "1" and undefined as the word
                      // "undefined". Whether the text names a mode is not tested at this point.
                      return juce::var (BroadcasterComponents::addComponentRefreshListener (
                          ApiClass::as<ScriptBroadcaster> (o), ids, mode.toString(), metadata));
                  });
    addFunction4 ("addComponentPropertyListener",
                  [] (ApiClass* o, const juce::var& ids, const juce::var& properties, const juce::var& metadata,
                      const juce::var& f)
                  {
                      return juce::var (BroadcasterComponents::addComponentPropertyListener (
                          ApiClass::as<ScriptBroadcaster> (o), ids, properties, metadata, f));
                  });
    addFunction3 ("addModuleParameterSyncer",
                  [] (ApiClass* o, const juce::var& moduleId, const juce::var& parameter, const juce::var& metadata) {
                      // The parameter is not cast to int here: a text such as "Gain" would turn
                      // into 0 and could no longer be told from index 0.
                      return juce::var (
                          ApiClass::as<ScriptBroadcaster> (o).addModuleParameterSyncer (moduleId, parameter, metadata));
                  });
    // The script's listeners are targets on the C++ side, the items that receive messages, while
    // its sources are the listener items. Keep the two apart: removeListener must reach
    // removeTarget, and removeSource further down handles the other kind.
    addFunction1 ("removeListener", [] (ApiClass* o, const juce::var& metadata)
                  { return juce::var (ApiClass::as<ScriptBroadcaster> (o).removeTarget (metadata)); });
    addFunction0 ("removeAllListeners",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptBroadcaster> (o).removeAllTargets();
                      return none;
                  });

    // Sources.
    addFunction2 ("attachToComponentValue",
                  [] (ApiClass* o, const juce::var& ids, const juce::var& metadata)
                  {
                      BroadcasterComponents::attachToComponentValue (ApiClass::as<ScriptBroadcaster> (o), ids,
                                                                     metadata);
                      return none;
                  });
    addFunction2 ("attachToComponentVisibility",
                  [] (ApiClass* o, const juce::var& ids, const juce::var& metadata)
                  {
                      BroadcasterComponents::attachToComponentVisibility (ApiClass::as<ScriptBroadcaster> (o), ids,
                                                                          metadata);
                      return none;
                  });
    addFunction3 ("attachToComponentProperties",
                  [] (ApiClass* o, const juce::var& ids, const juce::var& properties, const juce::var& metadata)
                  {
                      // The first three arguments follow the order of
                      // addComponentPropertyListener, which takes a function after them. Changing
                      // one order alone would make the pair inconsistent for scripts.
                      BroadcasterComponents::attachToComponentProperties (ApiClass::as<ScriptBroadcaster> (o), ids,
                                                                          properties, metadata);
                      return none;
                  });
    addFunction3 ("attachToComponentMouseEvents",
                  [] (ApiClass* o, const juce::var& ids, const juce::var& level, const juce::var& metadata)
                  {
                      BroadcasterComponents::attachToComponentMouseEvents (ApiClass::as<ScriptBroadcaster> (o), ids,
                                                                           level, metadata);
                      return none;
                  });
    addFunction5 ("attachToContextMenu",
                  [] (ApiClass* o, const juce::var& ids, const juce::var& stateFunction, const juce::var& items,
                      const juce::var& metadata, const juce::var& leftClick)
                  {
                      // Metadata is the fourth argument here, not the last as in the other attach
                      // methods. The click flag follows it and is the only argument converted;
                      // undefined counts as false.
                      BroadcasterComponents::attachToContextMenu (ApiClass::as<ScriptBroadcaster> (o), ids,
                                                                  stateFunction, items, metadata, (bool) leftClick);
                      return none;
                  });
    addFunction2 ("attachToRadioGroup",
                  [] (ApiClass* o, const juce::var& group, const juce::var& metadata)
                  {
                      // The group becomes an int without a range check: 2.9 gives 2, while
                      // undefined or a text without digits gives 0.
                      BroadcasterComponents::attachToRadioGroup (ApiClass::as<ScriptBroadcaster> (o), (int) group,
                                                                 metadata);
                      return none;
                  });
    addFunction3 ("attachToModuleParameter",
                  [] (ApiClass* o, const juce::var& moduleIds, const juce::var& parameterIds, const juce::var& metadata)
                  {
                      // The remaining attach methods are members of the broadcaster, so the call
                      // needs no broadcaster argument. attachToInterfaceSize is the exception, as
                      // it goes to the component functions.
                      ApiClass::as<ScriptBroadcaster> (o).attachToModuleParameter (moduleIds, parameterIds, metadata);
                      return none;
                  });
    addFunction4 ("attachToComplexData",
                  [] (ApiClass* o, const juce::var& typeAndEvent, const juce::var& moduleIds, const juce::var& indexes,
                      const juce::var& metadata)
                  {
                      // Type and event share the first argument, ahead of the module ids, whereas
                      // attachToEqEvents and attachToSampleMap take the ids first and the event
                      // types second.
                      ApiClass::as<ScriptBroadcaster> (o).attachToComplexData (typeAndEvent, moduleIds, indexes,
                                                                               metadata);
                      return none;
                  });
    addFunction3 ("attachToEqEvents",
                  [] (ApiClass* o, const juce::var& moduleIds, const juce::var& eventTypes, const juce::var& metadata)
                  {
                      ApiClass::as<ScriptBroadcaster> (o).attachToEqEvents (moduleIds, eventTypes, metadata);
                      return none;
                  });
    addFunction2 ("attachToRoutingMatrix",
                  [] (ApiClass* o, const juce::var& moduleIds, const juce::var& metadata)
                  {
                      ApiClass::as<ScriptBroadcaster> (o).attachToRoutingMatrix (moduleIds, metadata);
                      return none;
                  });
    addFunction3 ("attachToSampleMap",
                  [] (ApiClass* o, const juce::var& samplerIds, const juce::var& eventTypes, const juce::var& metadata)
                  {
                      ApiClass::as<ScriptBroadcaster> (o).attachToSampleMap (samplerIds, eventTypes, metadata);
                      return none;
                  });
    addFunction4 ("attachToOtherBroadcaster",
                  [] (ApiClass* o, const juce::var& others, const juce::var& transform, const juce::var& isSync,
                      const juce::var& metadata)
                  {
                      // The flag ends up as the synchronous argument of the dispatch in
                      // OtherBroadcasterTarget, so it governs how this broadcaster delivers what
                      // it hears, not how the others send. The transform is not tested here; the
                      // target calls it only when it is valid and otherwise forwards messages
                      // unchanged.
                      ApiClass::as<ScriptBroadcaster> (o).attachToOtherBroadcaster (others, transform, (bool) isSync,
                                                                                    metadata);
                      return none;
                  });
    addFunction1 ("attachToProcessingSpecs",
                  [] (ApiClass* o, const juce::var& metadata)
                  {
                      ApiClass::as<ScriptBroadcaster> (o).attachToProcessingSpecs (metadata);
                      return none;
                  });
    addFunction1 ("attachToNonRealtimeChange",
                  [] (ApiClass* o, const juce::var& metadata)
                  {
                      ApiClass::as<ScriptBroadcaster> (o).attachToNonRealtimeChange (metadata);
                      return none;
                  });
    addFunction1 ("attachToInterfaceSize",
                  [] (ApiClass* o, const juce::var& metadata)
                  {
                      BroadcasterComponents::attachToInterfaceSize (ApiClass::as<ScriptBroadcaster> (o), metadata);
                      return none;
                  });
    addFunction1 ("removeSource", [] (ApiClass* o, const juce::var& metadata)
                  { return juce::var (ApiClass::as<ScriptBroadcaster> (o).removeSource (metadata)); });
    addFunction0 ("removeAllSources",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptBroadcaster> (o).removeAllSources();
                      return none;
                  });

    // Flags and state.
    addFunction3 ("setBypassed",
                  [] (ApiClass* o, const juce::var& b, const juce::var& resend, const juce::var& sync)
                  {
                      // Three flags in a row, each converted on its own: setBypassed(false, true,
                      // false) passes bypass off, resend on and synchronous off. Swapping two of
                      // them still compiles.
                      ApiClass::as<ScriptBroadcaster> (o).setBypassed ((bool) b, (bool) resend, (bool) sync);
                      return none;
                  });
    addFunction0 ("isBypassed",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptBroadcaster> (o).isBypassed()); });
    addFunction1 ("setForceSynchronousExecution",
                  [] (ApiClass* o, const juce::var& b)
                  {
                      // This setter and the four below share one shape: one flag in, undefined
                      // out. The cast follows the rules of var, so a text such as "off" counts as
                      // false. In a new setter copied from these, change the script name and the
                      // member together, as a mismatch still compiles.
                      ApiClass::as<ScriptBroadcaster> (o).setForceSynchronousExecution ((bool) b);
                      return none;
                  });
    addFunction1 ("setEnableQueue",
                  [] (ApiClass* o, const juce::var& b)
                  {
                      ApiClass::as<ScriptBroadcaster> (o).setEnableQueue ((bool) b);
                      return none;
                  });
    addFunction1 ("setRealtimeMode",
                  [] (ApiClass* o, const juce::var& b)
                  {
                      ApiClass::as<ScriptBroadcaster> (o).setRealtimeMode ((bool) b);
                      return none;
                  });
    addFunction1 ("setSendMessageForUndefinedArgs",
                  [] (ApiClass* o, const juce::var& b)
                  {
                      // DebugableObjectListener::callItem does not consult this flag: it holds
                      // back a call that has an undefined value either way.
                      ApiClass::as<ScriptBroadcaster> (o).setSendMessageForUndefinedArgs ((bool) b);
                      return none;
                  });
    addFunction1 ("setReplaceThisReference",
                  [] (ApiClass* o, const juce::var& b)
                  {
                      ApiClass::as<ScriptBroadcaster> (o).setReplaceThisReference ((bool) b);
                      return none;
                  });
    addFunction0 ("refreshContextMenuState",
                  [] (ApiClass* o)
                  {
                      // Takes no ids: the callee gets just the broadcaster and has to reach the
                      // context menu items through it. Like attachToContextMenu, it belongs to the
                      // component functions.
                      BroadcasterComponents::refreshContextMenuState (ApiClass::as<ScriptBroadcaster> (o));
                      return none;
                  });
}

} // namespace vezu::ScriptingObjects
