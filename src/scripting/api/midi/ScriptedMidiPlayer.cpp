/*
 * Gives scripts control of a MIDI player module: transport, sequences, time signatures, event
 * lists, note rectangles, undo and callbacks. The constructor registers the script functions,
 * whose lambdas convert the arguments and forward them to the methods below. Those methods fetch
 * the player anew at each call and fall back to a neutral result when it is gone. Events leave as
 * message holders and come back through a flush, which applies the whole list as one undoable
 * edit. Two nested listeners carry play state changes and recorded events to script functions;
 * they register with the player when built and unregister when destroyed, so replacing or clearing
 * their owning pointer ends the connection.
 */
#include "scripting/api/midi/ScriptedMidiPlayer.h"

#include "control/ModuleHost.h"
#include "runtime/clock/MasterClock.h"
#include "engine/expansions/ExpansionHandler.h"
#include "modules/effects/MidiMetronome.h"
#include "pools/pools/PoolCollection.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/dispatch/DispatchTypes.h"
#include "scripting/api/core/ApiHelpers.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/api/midi/ScriptingMessageHolder.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

namespace
{
using V = const juce::var&;
using Self = ScriptedMidiPlayer;

// The result of script functions that have no answer, so that the script sees undefined rather
// than a number or an empty string.
juce::var nothing()
{
    return juce::var::undefined();
}

// Builds a throwaway holder only to ask whether the value can be called. Nothing is kept, so the
// setters can test a function before they touch the callback already in place.
bool isCallable (JavascriptProcessor* p, const juce::var& f)
{
    return WeakCallbackHolder (p, nullptr, f, 1).isValid();
}

// An empty list gives an empty array, so a script can loop over the result without testing it
// first.
juce::var rectanglesToVar (const juce::RectangleList<float>& list)
{
    juce::Array<juce::var> result;

    for (const auto& r : list)
        result.add (VarConversions::rectangleToVar (r));

    return result;
}
} // namespace

// Playback updater --------------------------------------------------------------------------------

class ScriptedMidiPlayer::PlaybackUpdater final : public PooledUIUpdater::SimpleTimer,
                                                  public MidiPlayer::PlaybackListener
{
public:
    // The timer base is created stopped. Only the asynchronous mode starts it, because the
    // synchronous mode calls the script straight from the listener and leaves nothing for a timer
    // to collect.
    PlaybackUpdater (ScriptedMidiPlayer& p, const juce::var& f, bool isSynchronous, PooledUIUpdater* u)
        : SimpleTimer (u, false), synchronous (isSynchronous), parent (p), callback (p.getScriptProcessor(), &p, f, 2)
    {
        if (!synchronous)
            start();

        callback.incRefCount();
        callback.setThisObject (&parent);
        callback.addAsSource (&parent, "onPlaybackChange");

        // Registration comes last: a state change may arrive from another thread as soon as the
        // listener is added, and the callback must be fully set up by then.
        if (auto* player = parent.getPlayer())
            player->addPlaybackListener (this);
    }

    ~PlaybackUpdater() override
    {
        // The timer is detached before anything else is torn down, so that no tick reaches an
        // object whose members are already being destroyed.
        detachFromUpdater();

        if (auto* player = parent.getPlayer())
            player->removePlaybackListener (this);
    }

    /** The thread that changes the state, often the audio thread. */
    void onPlayStateChange (int timestamp, MidiPlayer::PlayState newState) override
    {
        // This mode runs the script function on the thread that changed the state and returns only
        // when the function is done, so a slow function holds that thread up.
        if (synchronous)
        {
            juce::var args[] = { timestamp, (int) newState };
            callback.callSyncWithArgs (args, 2);
            return;
        }

        // The flag is raised after both values are stored, so a timer tick that sees it reads
        // values at least as new as the change that raised it. Only the latest change is kept: a
        // start at 0 and a stop at 256 between two ticks lead to one call, with 256 and the stop
        // state.
        lastTimestamp.store (timestamp);
        lastState.store ((int) newState);
        pending.store (true);
    }

    void timerCallback() override
    {
        // Reading and clearing the flag is one atomic step, done before the values are loaded. A
        // change that arrives during the script call raises the flag again and is delivered at the
        // next tick instead of being lost.
        if (pending.exchange (false))
        {
            juce::var args[] = { lastTimestamp.load(), lastState.load() };
            callback.callWithArgs (args, 2);
        }
    }

private:
    std::atomic<bool> pending{ false };
    const bool synchronous;
    // A plain reference is enough, since the parent owns this object and destroys it in its own
    // destructor.
    ScriptedMidiPlayer& parent;
    WeakCallbackHolder callback;
    std::atomic<int> lastTimestamp{ 0 };
    std::atomic<int> lastState{ 0 };
};

// Record event processor --------------------------------------------------------------------------

class ScriptedMidiPlayer::ScriptEventRecordProcessor final : public MidiPlayer::EventRecordProcessor
{
public:
    // Takes its own weak reference to the player, so the destructor can tell whether the module
    // still exists before it unregisters.
    ScriptEventRecordProcessor (ScriptedMidiPlayer& p, const juce::var& f)
        : parent (p), callback (p.getScriptProcessor(), &p, f, 1), player (p.getPlayer())
    {
        callback.incRefCount();
        callback.setThisObject (&parent);
        // One holder serves all recorded events, which avoids creating an object per event on the
        // recording thread. A script that stores the message object will therefore see it change
        // with the next event; it has to copy the values it wants to keep.
        holder = new ScriptingMessageHolder (p.getScriptProcessor());
        holderVar = juce::var (holder);

        // Added to the player only after the callback and the holder exist, because recorded
        // events may arrive from then on and use both.
        if (auto* mp = player.get())
            mp->addEventRecordProcessor (this);
    }

    ~ScriptEventRecordProcessor() override
    {
        if (auto* mp = player.get())
            mp->removeEventRecordProcessor (this);
    }

    /** The recording thread: the function may change the event or mark it ignored. The MIDI
        player's own description names this onRecordedEvent; the record hook's summary says
        processRecordEvent. */
    void onRecordedEvent (VezuEvent& e) override
    {
        // The event is copied into the holder, handed to the script and copied back. The call has
        // to be synchronous, as the result is read on the next line and the player goes on with
        // the changed event.
        holder->setMessage (e);
        callback.callSyncWithArgs (&holderVar, 1);
        e = holder->getMessageCopy();
    }

private:
    ScriptedMidiPlayer& parent;
    WeakCallbackHolder callback;
    // Points to the object that holderVar keeps alive. Give holderVar another value and this
    // pointer dangles.
    ScriptingMessageHolder* holder = nullptr;
    juce::var holderVar;
    juce::WeakReference<MidiPlayer> player;
};

// Construction ------------------------------------------------------------------------------------

ScriptedMidiPlayer::ScriptedMidiPlayer (JavascriptProcessor* p, Processor* module)
    : MidiPlayerBaseType (dynamic_cast<MidiPlayer*> (module)), ConstScriptingObject (p, 0)
{
    // From here on, each string is the name a script calls, and the number in the helper's name
    // must match the lambda's parameters after the object. The lambdas capture nothing and find
    // their target through the object passed in.
    addFunction0 ("getPlaybackPosition",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<Self> (o).getPlaybackPosition()); });
    addFunction1 ("setPlaybackPosition",
                  [] (ApiClass* o, V pos)
                  {
                      ApiClass::as<Self> (o).setPlaybackPosition ((double) pos);
                      return nothing();
                  });
    addFunction1 ("getNoteRectangleList",
                  [] (ApiClass* o, V area) { return ApiClass::as<Self> (o).getNoteRectangleList (area); });
    addFunction1 ("connectToPanel",
                  [] (ApiClass* o, V panel)
                  {
                      ApiClass::as<Self> (o).connectToPanel (panel);
                      return nothing();
                  });
    addFunction1 ("setRepaintOnPositionChange",
                  [] (ApiClass* o, V b)
                  {
                      ApiClass::as<Self> (o).setRepaintOnPositionChange ((bool) b);
                      return nothing();
                  });
    // Passes -1 in place of a one-based sequence number. Zero would not do, as
    // getEventListFromSequence refuses it with a report.
    addFunction0 ("getEventList", [] (ApiClass* o) { return ApiClass::as<Self> (o).getEventListFromSequence (-1); });
    addFunction1 ("getEventListFromSequence",
                  [] (ApiClass* o, V n) { return ApiClass::as<Self> (o).getEventListFromSequence ((int) n); });
    addFunction1 ("flushMessageList",
                  [] (ApiClass* o, V list)
                  {
                      // Looks up the selected sequence at the time of the call. The -1 used
                      // without a player goes no further, since the flush returns early when there
                      // is no player.
                      auto* player = ApiClass::as<Self> (o).getPlayer();
                      const int n = player != nullptr ? (int) player->getAttribute (MidiPlayer::CurrentSequence) : -1;
                      ApiClass::as<Self> (o).flushMessageListToSequence (list, n);
                      return nothing();
                  });
    addFunction2 ("flushMessageListToSequence",
                  [] (ApiClass* o, V list, V n)
                  {
                      ApiClass::as<Self> (o).flushMessageListToSequence (list, (int) n);
                      return nothing();
                  });
    addFunction0 ("reset",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<Self> (o).reset();
                      return nothing();
                  });
    addFunction0 ("undo",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<Self> (o).undo();
                      return nothing();
                  });
    addFunction0 ("redo",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<Self> (o).redo();
                      return nothing();
                  });
    // The timestamp is cut to a whole number by the conversion, so 12.7 arrives as 12. The same
    // holds for the other integer arguments in this list.
    addFunction1 ("play", [] (ApiClass* o, V t) { return juce::var (ApiClass::as<Self> (o).play ((int) t)); });
    addFunction2 ("convertEventListToNoteRectangles", [] (ApiClass* o, V list, V area)
                  { return ApiClass::as<Self> (o).convertEventListToNoteRectangles (list, area); });
    addFunction1 ("stop", [] (ApiClass* o, V t) { return juce::var (ApiClass::as<Self> (o).stop ((int) t)); });
    addFunction1 ("record", [] (ApiClass* o, V t) { return juce::var (ApiClass::as<Self> (o).record ((int) t)); });
    addFunction3 ("setFile", [] (ApiClass* o, V f, V clear, V select)
                  { return juce::var (ApiClass::as<Self> (o).setFile (f, (bool) clear, (bool) select)); });
    addFunction2 ("saveAsMidiFile", [] (ApiClass* o, V f, V track)
                  { return juce::var (ApiClass::as<Self> (o).saveAsMidiFile (f, (int) track)); });
    addFunction0 ("getMidiFileList", [] (ApiClass* o) { return ApiClass::as<Self> (o).getMidiFileList(); });
    addFunction1 ("setTrack",
                  [] (ApiClass* o, V n)
                  {
                      ApiClass::as<Self> (o).setTrack ((int) n);
                      return nothing();
                  });
    addFunction1 ("setSequence",
                  [] (ApiClass* o, V n)
                  {
                      ApiClass::as<Self> (o).setSequence ((int) n);
                      return nothing();
                  });
    addFunction0 ("isEmpty", [] (ApiClass* o) { return juce::var (ApiClass::as<Self> (o).isEmpty()); });
    addFunction3 ("create",
                  [] (ApiClass* o, V nom, V denom, V bars)
                  {
                      ApiClass::as<Self> (o).create ((double) nom, (double) denom, (double) bars);
                      return nothing();
                  });
    addFunction0 ("getNumTracks", [] (ApiClass* o) { return juce::var (ApiClass::as<Self> (o).getNumTracks()); });
    addFunction0 ("getNumSequences", [] (ApiClass* o) { return juce::var (ApiClass::as<Self> (o).getNumSequences()); });
    addFunction0 ("getPlayState", [] (ApiClass* o) { return juce::var (ApiClass::as<Self> (o).getPlayState()); });
    addFunction0 ("getTimeSignature",
                  [] (ApiClass* o) { return ApiClass::as<Self> (o).getTimeSignatureFromSequence (-1); });
    addFunction1 ("setTimeSignature", [] (ApiClass* o, V sig)
                  { return juce::var (ApiClass::as<Self> (o).setTimeSignatureToSequence (-1, sig)); });
    addFunction1 ("getTimeSignatureFromSequence",
                  [] (ApiClass* o, V n) { return ApiClass::as<Self> (o).getTimeSignatureFromSequence ((int) n); });
    addFunction2 ("setTimeSignatureToSequence", [] (ApiClass* o, V n, V sig)
                  { return juce::var (ApiClass::as<Self> (o).setTimeSignatureToSequence ((int) n, sig)); });
    addFunction1 ("setSyncToMasterClock",
                  [] (ApiClass* o, V b)
                  {
                      ApiClass::as<Self> (o).setSyncToMasterClock ((bool) b);
                      return nothing();
                  });
    addFunction1 ("setUseTimestampInTicks",
                  [] (ApiClass* o, V b)
                  {
                      ApiClass::as<Self> (o).setUseTimestampInTicks ((bool) b);
                      return nothing();
                  });
    addFunction0 ("getTicksPerQuarter", [] (ApiClass*) { return juce::var (VezuMidiSequence::ticksPerQuarter); });
    addFunction0 ("getLastPlayedNotePosition",
                  [] (ApiClass* o) { return ApiClass::as<Self> (o).getLastPlayedNotePosition(); });
    addFunction1 ("setAutomationHandlerConsumesControllerEvents",
                  [] (ApiClass* o, V b)
                  {
                      ApiClass::as<Self> (o).setAutomationHandlerConsumesControllerEvents ((bool) b);
                      return nothing();
                  });
    addFunction1 ("setSequenceCallback",
                  [] (ApiClass* o, V f)
                  {
                      ApiClass::as<Self> (o).setSequenceCallback (f);
                      return nothing();
                  });
    addFunction0 ("asMidiProcessor", [] (ApiClass* o) { return ApiClass::as<Self> (o).asMidiProcessor(); });
    addFunction1 ("setGlobalPlaybackRatio",
                  [] (ApiClass* o, V r)
                  {
                      ApiClass::as<Self> (o).setGlobalPlaybackRatio ((double) r);
                      return nothing();
                  });
    addFunction2 ("setPlaybackCallback",
                  [] (ApiClass* o, V f, V sync)
                  {
                      // The second argument is passed on unconverted, because setPlaybackCallback
                      // accepts more than a boolean there and works out the dispatch type itself.
                      ApiClass::as<Self> (o).setPlaybackCallback (f, sync);
                      return nothing();
                  });
    addFunction1 ("setRecordEventCallback",
                  [] (ApiClass* o, V f)
                  {
                      ApiClass::as<Self> (o).setRecordEventCallback (f);
                      return nothing();
                  });
    addFunction1 ("setUseGlobalUndoManager",
                  [] (ApiClass* o, V b)
                  {
                      ApiClass::as<Self> (o).setUseGlobalUndoManager ((bool) b);
                      return nothing();
                  });
    addFunction1 ("connectToMetronome",
                  [] (ApiClass* o, V id)
                  {
                      ApiClass::as<Self> (o).connectToMetronome (id);
                      return nothing();
                  });
    addFunction1 ("isSequenceEmpty",
                  [] (ApiClass* o, V n) { return juce::var (ApiClass::as<Self> (o).isSequenceEmpty ((int) n)); });
    addFunction0 ("clearAllSequences",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<Self> (o).clearAllSequences();
                      return nothing();
                  });
}

// Listening stops first, so that no sequence notification calls into members that are being
// released. The record processor and playback updater then unregister themselves in their
// destructors, while this object, which both refer to, is still whole.
ScriptedMidiPlayer::~ScriptedMidiPlayer()
{
    stopListening();
    connectedPanel = nullptr;
    recordProcessor = nullptr;
    playbackUpdater = nullptr;
    sequenceCallback = nullptr;
    stopTimer();
}

// Null when the script processor is gone. Callers test the result before they use the host, the
// clock or the pools.
MainController* ScriptedMidiPlayer::getMainController() const
{
    auto* jp = getScriptProcessor();
    return jp != nullptr ? jp->getScriptMainController() : nullptr;
}

// Keeps the message as the last error and passes it on. It returns normally and does not throw, so
// callers must leave the method themselves after a report.
void ScriptedMidiPlayer::report (const juce::String& message)
{
    lastErrorMessage = message;

    // The plug-in shows none of these, a development reader gets each; the call goes on.
    ScriptReports::report (getScriptProcessor(), message);
}

double ScriptedMidiPlayer::getTempo() const
{
    auto* mc = getMainController();
    const auto bpm = mc != nullptr ? hostOf (mc)->getBpm() : 0.0;
    // Without a host, or with a tempo of zero, below zero or not a number, 120 is used, so the
    // event conversion is given a tempo above zero.
    return bpm > 0.0 ? bpm : 120.0;
}

// Covers both the missing player and the missing sequence. Methods that pass this test go on to
// use getPlayer() without a null check of their own.
bool ScriptedMidiPlayer::sequenceValid() const
{
    auto* player = getPlayer();
    return player != nullptr && player->getCurrentSequence() != nullptr;
}

juce::String ScriptedMidiPlayer::getDebugValue() const
{
    // The position with two decimals, such as 0.25, or an empty text when there is nothing to
    // play.
    return sequenceValid() ? juce::String (getPlaybackPosition(), 2) : juce::String();
}

// Transport ---------------------------------------------------------------------------------------

bool ScriptedMidiPlayer::play (int timestamp)
{
    // Without a player the answer is false; otherwise it is the player's own answer, so a script
    // can tell whether the start was accepted.
    auto* player = getPlayer();
    return player != nullptr && player->play (timestamp);
}

bool ScriptedMidiPlayer::stop (int timestamp)
{
    auto* player = getPlayer();
    return player != nullptr && player->stop (timestamp);
}

bool ScriptedMidiPlayer::record (int timestamp)
{
    // Unlike play and stop, the answer is false also when recording starts.
    if (auto* player = getPlayer())
        player->record (timestamp);

    return false;
}

int ScriptedMidiPlayer::getPlayState() const
{
    auto* player = getPlayer();
    // Without a player the answer is 0; otherwise it is the numeric value of the state, the same
    // number that the playback callback receives as its second argument.
    return player != nullptr ? (int) player->getPlayState() : 0;
}

double ScriptedMidiPlayer::getPlaybackPosition() const
{
    return sequenceValid() ? getPlayer()->getNormalisedPosition() : 0.0;
}

void ScriptedMidiPlayer::setPlaybackPosition (double position)
{
    // The position is a fraction of the sequence held to 0 ... 1, so 1.3 is sent as 1.0 and -0.2
    // as 0.0. Without a sequence the call does nothing and reports nothing.
    if (sequenceValid())
        getPlayer()->setAttribute (MidiPlayer::CurrentPosition, (float) juce::jlimit (0.0, 1.0, position),
                                   juce::sendNotificationAsync);
}

juce::var ScriptedMidiPlayer::getLastPlayedNotePosition() const
{
    auto* player = getPlayer();

    // Three cases: -1 when there is no player or it is stopped, 0 when it runs without a current
    // sequence, otherwise the sequence's own value. The stop test comes first, so a stopped player
    // gives -1 even with a sequence loaded.
    if (player == nullptr || player->getPlayState() == MidiPlayer::PlayState::Stop)
        return -1;

    auto s = player->getCurrentSequence();

    if (s == nullptr)
        return 0;

    return s->getLastPlayedNotePosition();
}

void ScriptedMidiPlayer::setSyncToMasterClock (bool shouldSync)
{
    auto* player = getPlayer();
    auto* mc = getMainController();

    if (player == nullptr || mc == nullptr)
        return;

    // Only switching on needs a running master clock. Switching off goes through in any sync mode,
    // so a script can undo the setting after the clock was disabled.
    if (shouldSync && hostOf (mc)->getMasterClock().getSyncMode() == MasterClock::SyncModes::Inactive)
    {
        report ("You have to enable the master clock before using this method");
        return;
    }

    player->setSyncToMasterClock (shouldSync);
}

void ScriptedMidiPlayer::setGlobalPlaybackRatio (double ratio)
{
    if (auto* mc = getMainController())
        hostOf (mc)->setGlobalPlaybackRatio (ratio);
}

void ScriptedMidiPlayer::setAutomationHandlerConsumesControllerEvents (bool shouldConsume)
{
    if (auto* player = getPlayer())
        player->setRouteControllersToMidiLearn (shouldConsume);
}

void ScriptedMidiPlayer::connectToMetronome (const juce::var& metronomeId)
{
    auto* mc = getMainController();

    if (!metronomeId.isString() || mc == nullptr)
        return;

    // An unknown ID and the ID of a module that is no metronome both end in the report below,
    // because the cast yields null for either. An argument that is not a string was already
    // dropped without a report.
    auto* found = ProcessorHelpers::findProcessorById (hostOf (mc)->getMainSynthChain(), metronomeId.toString());

    if (auto* metronome = dynamic_cast<MidiMetronome*> (found))
    {
        metronome->connectToPlayer (getPlayer());
        metronome->sendOtherChangeMessage (Processor::CustomChange, juce::sendNotificationAsync);
        return;
    }

    report ("Can't find metronome FX with ID " + metronomeId.toString());
}

juce::var ScriptedMidiPlayer::asMidiProcessor()
{
    // Each call creates a new script object around the same module. Without a player the result is
    // an empty value that the script can test.
    if (auto* player = getPlayer())
        return juce::var (new ScriptingMidiProcessor (getScriptProcessor(), player));

    return {};
}

// Sequences and tracks ----------------------------------------------------------------------------

bool ScriptedMidiPlayer::setFile (const juce::var& file, bool clearExisting, bool selectNew)
{
    auto* player = getPlayer();

    if (player == nullptr)
        return false;

    // Clearing is silent here because the steps below do the notifying when selectNew is set. It
    // also comes before the path is read, so the old sequences are gone even if the path turns out
    // empty.
    if (clearExisting)
        player->clearSequences (juce::dontSendNotification);

    const auto path = ScriptFile::getPathFromVar (file);

    // An empty path is a valid request to load nothing: setFile("", true, true) empties the
    // player, sends the update and answers true.
    if (path.isEmpty())
    {
        if (selectNew)
            player->sendSequenceUpdate (3);

        return true;
    }

    auto* mc = getMainController();
    auto* handler = mc != nullptr ? ExpansionHandler::getProjectFileHandler (mc) : nullptr;
    const PoolEntryReference ref (handler != nullptr ? handler->getReferenceResolver() : nullptr, path,
                                  FileHandlerBase::MidiFiles);

    player->loadMidiFile (path);

    // Sequence numbers are one-based, so the count after loading is the number of the last
    // sequence. With two sequences held and a third loaded, 3 is selected. Reading the count
    // before the load would select the old last one.
    if (selectNew)
        player->setAttribute (MidiPlayer::CurrentSequence, (float) player->getNumSequences(),
                              juce::sendNotificationAsync);

    // The answer tells whether the path resolved to a valid reference, not what the load call did.
    return ref.isValid();
}

void ScriptedMidiPlayer::create (double nominator, double denominator, double numBars)
{
    auto* player = getPlayer();

    if (player == nullptr)
        return;

    // A zero beat or beat unit gives a length of no finite number of quarters.
    if (!(nominator > 0.0) || !(denominator > 0.0) || !std::isfinite (nominator * denominator * numBars))
    {
        // Nothing has been added at this point, so the player keeps its sequences and its
        // selection. The negated comparisons above are also true for NaN, which a plain "<= 0"
        // test would let through.
        report ("Can't create a sequence with nominator " + juce::String (nominator) + " and denominator " +
                juce::String (denominator));
        return;
    }

    // The number of bars comes first here but last in the parameters of create: create(4, 4, 2)
    // becomes (2, 4, 4, 120).
    VezuMidiSequence::TimeSignature sig (numBars, nominator, denominator, 120.0);
    VezuMidiSequence::Ptr s (new VezuMidiSequence());
    s->setLengthFromTimeSignature (sig);
    s->createEmptyTrack();
    player->addSequence (s, true);
}

void ScriptedMidiPlayer::clearAllSequences()
{
    if (auto* player = getPlayer())
        player->clearSequences (juce::sendNotificationAsync);
}

int ScriptedMidiPlayer::getNumSequences() const
{
    auto* player = getPlayer();
    return player != nullptr ? player->getNumSequences() : 0;
}

int ScriptedMidiPlayer::getNumTracks() const
{
    auto* player = getPlayer();
    auto s = player != nullptr ? player->getCurrentSequence() : nullptr;
    // Counts the tracks of the current sequence only; no player or no sequence gives 0.
    return s != nullptr ? s->getNumTracks() : 0;
}

void ScriptedMidiPlayer::setSequence (int sequenceNumber)
{
    // The number is passed on unchecked here, as a float attribute change with asynchronous
    // notification. Scripts count sequences from 1.
    if (auto* player = getPlayer())
        player->setAttribute (MidiPlayer::CurrentSequence, (float) sequenceNumber, juce::sendNotificationAsync);
}

void ScriptedMidiPlayer::setTrack (int trackNumber)
{
    if (auto* player = getPlayer())
        player->setAttribute (MidiPlayer::CurrentTrack, (float) trackNumber, juce::sendNotificationAsync);
}

bool ScriptedMidiPlayer::isEmpty() const
{
    // True when there is no current sequence. A sequence that exists but holds no events does not
    // count as empty here; isSequenceEmpty is the one that looks at the events.
    return !sequenceValid();
}

bool ScriptedMidiPlayer::isSequenceEmpty (int sequenceNumber) const
{
    auto* player = getPlayer();
    auto s = player != nullptr ? player->getSequenceWithIndex (sequenceNumber) : nullptr;
    // A missing sequence counts as empty, as does one without readable data. The tests run from
    // left to right, so the events are counted only once both pointers are known to exist.
    return s == nullptr || s->getReadPointer() == nullptr || s->getNumEvents() == 0;
}

// Walks from the controller over the file handler to the pool and tests each step. If any of them
// is missing, the script gets an empty array.
juce::var ScriptedMidiPlayer::getMidiFileList() const
{
    juce::Array<juce::var> result;
    auto* mc = getMainController();
    auto* handler = mc != nullptr ? ExpansionHandler::getProjectFileHandler (mc) : nullptr;
    auto* pools = handler != nullptr ? handler->getPoolCollection() : nullptr;

    if (auto* pool = pools != nullptr ? pools->getMidiFilePool() : nullptr)
        for (const auto& r : pool->getReferenceStrings())
            result.add (r);

    return result;
}

bool ScriptedMidiPlayer::saveAsMidiFile (const juce::var& file, int trackNumber)
{
    auto* player = getPlayer();

    if (player == nullptr)
        return false;

    const auto path = ScriptFile::getPathFromVar (file);

    if (path.isEmpty())
    {
        report ("Can't parse file name");
        return false;
    }

    return player->saveTrackToMidiFile (path, trackNumber);
}

// Event lists and note rectangles -----------------------------------------------------------------

juce::var ScriptedMidiPlayer::getEventListFromSequence (int sequenceNumber)
{
    juce::Array<juce::var> result;

    // Zero is caught up front because a script that counts from zero would pass it first. It gets
    // a report and an empty list, while a number with no sequence behind it gives an empty list
    // without a report.
    if (sequenceNumber == 0)
    {
        report ("Nope. One based!!!");
        return result;
    }

    auto* player = getPlayer();
    auto s = player != nullptr ? player->getSequenceWithIndex (sequenceNumber) : nullptr;

    if (s == nullptr)
        return result;

    // The export below asks for the sequence's own timestamp format, so that format has to be set
    // first. This changes the sequence itself, not only the list returned.
    s->setTimestampFormat (getFormat());

    for (const auto& e : s->getEventList (player->getSampleRate(), getTempo(), VezuMidiSequence::OwnFormat))
    {
        // Unlike the recorder, which reuses one holder, the list needs one per event; with a
        // shared holder, all entries would show the last event. The array's values keep the
        // holders alive.
        auto* holder = new ScriptingMessageHolder (getScriptProcessor());
        holder->setMessage (e);
        result.add (juce::var (holder));
    }

    return result;
}

void ScriptedMidiPlayer::flushMessageListToSequence (const juce::var& list, int sequenceNumber)
{
    auto* player = getPlayer();

    if (player == nullptr)
        return;

    // The whole list is checked and copied before the sequence is looked up or an undo step is
    // opened. One bad item ends the call with the sequence unchanged, instead of half of the list
    // being written. An empty array passes the checks and is applied as an edit without events.
    const auto* items = list.getArray();

    if (items == nullptr)
    {
        report ("Input is not an array");
        return;
    }

    juce::Array<VezuEvent> events;
    events.ensureStorageAllocated (items->size());

    for (const auto& item : *items)
    {
        auto* holder = dynamic_cast<ScriptingMessageHolder*> (item.getObject());

        if (holder == nullptr)
        {
            report ("Illegal item in message list: " + item.toString());
            return;
        }

        events.add (holder->getMessageCopy());
    }

    auto s = player->getSequenceWithIndex (sequenceNumber);

    if (s == nullptr)
    {
        report ("Can't find sequence with one based index " + juce::String (sequenceNumber));
        return;
    }

    // The sequence and the edit below are given the same format, so the timestamps are read in the
    // unit they were written in. Lists should be flushed under the same tick setting they were
    // fetched with.
    s->setTimestampFormat (getFormat());

    // One flush is one undo step, on a shared manager too: joined to the transaction in progress
    // there, one undo would also take back the unrelated changes made before the flush.
    if (auto* own = player->getOwnUndoManager())
        own->beginNewTransaction();

    if (auto* um = player->getUndoManager())
        um->beginNewTransaction();

    player->applyEventEdit (events, getFormat(), sequenceNumber);
}

juce::var ScriptedMidiPlayer::convertEventListToNoteRectangles (const juce::var& list, const juce::var& area)
{
    // Differs from the flush in what it tolerates: input that is not an array gives an empty value
    // without a report, and items that are not message holders are skipped.
    const auto* items = list.getArray();

    if (items == nullptr)
        return {};

    auto* player = getPlayer();
    auto current = player != nullptr ? player->getCurrentSequence() : nullptr;

    juce::Array<VezuEvent> events;

    for (const auto& item : *items)
        if (auto* holder = dynamic_cast<ScriptingMessageHolder*> (item.getObject()))
            events.add (holder->getMessageCopy());

    // The events go into a temporary sequence that is dropped on return, so the player's sequences
    // and undo history stay untouched. It takes the timestamp format of the current sequence, or
    // the script's format if there is none.
    VezuMidiSequence::Ptr temp (new VezuMidiSequence());
    temp->createEmptyTrack();
    temp->setTimestampFormat (current != nullptr ? current->getTimestampFormat() : getFormat());
    temp->loadFromEventList (events, 120.0, 44100.0, VezuMidiSequence::OwnFormat);

    return rectanglesToVar (temp->getRectangleList (VarConversions::toRectangleFloat (area)));
}

juce::var ScriptedMidiPlayer::getNoteRectangleList (const juce::var& area) const
{
    auto* player = getPlayer();
    auto s = player != nullptr ? player->getCurrentSequence() : nullptr;

    // Without a sequence the result is an empty array, so a paint routine can loop over it as
    // usual.
    if (s == nullptr)
        return juce::Array<juce::var>();

    return rectanglesToVar (s->getRectangleList (VarConversions::toRectangleFloat (area)));
}

void ScriptedMidiPlayer::reset()
{
    // Reverts the current sequence alone; the others in the player are not addressed.
    if (sequenceValid())
        getPlayer()->revertCurrentSequenceToFile();
}

// Undo --------------------------------------------------------------------------------------------

void ScriptedMidiPlayer::undo()
{
    // Without a sequence the call is ignored in silence; only a player that has no undo manager
    // leads to the report. The manager is asked for at each call, since setUseGlobalUndoManager
    // can exchange it at any time.
    if (!sequenceValid())
        return;

    if (auto* um = getPlayer()->getUndoManager())
        um->undo();
    else
        report ("Undo is deactivated");
}

void ScriptedMidiPlayer::redo()
{
    if (!sequenceValid())
        return;

    if (auto* um = getPlayer()->getUndoManager())
        um->redo();
    else
        report ("Undo is deactivated");
}

void ScriptedMidiPlayer::setUseGlobalUndoManager (bool shouldUseGlobal)
{
    auto* player = getPlayer();
    auto* mc = getMainController();

    // False, or a missing controller, passes null and so takes the external manager away again.
    if (player != nullptr)
        player->setExternalUndoManager (shouldUseGlobal && mc != nullptr ? hostOf (mc)->getControlUndoManager()
                                                                         : nullptr);
}

// Time signatures ---------------------------------------------------------------------------------

juce::var ScriptedMidiPlayer::getTimeSignatureFromSequence (int sequenceNumber) const
{
    auto* player = getPlayer();
    auto s = player != nullptr ? player->getSequenceWithIndex (sequenceNumber) : nullptr;
    // An unknown sequence gives an empty value, not a default signature, so the script can tell
    // the two apart.
    return s != nullptr ? s->getTimeSignature().getAsJSON() : juce::var();
}

bool ScriptedMidiPlayer::setTimeSignatureToSequence (int sequenceNumber, const juce::var& signature)
{
    auto* player = getPlayer();
    auto s = player != nullptr ? player->getSequenceWithIndex (sequenceNumber) : nullptr;

    if (s == nullptr)
        return false;

    // Reads a property or its fallback. The fallback of 0 makes Nominator, Denominator and NumBars
    // mandatory, since the check below refuses 0. The loop points are optional and default to 0
    // and 1.
    auto read = [&signature] (const char* key, double fallback)
    { return signature.hasProperty (key) ? (double) signature[key] : fallback; };

    const auto nominator = read ("Nominator", 0.0);
    const auto denominator = read ("Denominator", 0.0);
    const auto numBars = read ("NumBars", 0.0);
    const auto loopStart = read ("LoopStart", 0.0);
    // The loop end is raised to the loop start if it lies before it: a start of 0.75 with an end
    // of 0.5 gives 0.75 for both, so the loop length is not negative.
    const auto loopEnd = juce::jmax (read ("LoopEnd", 1.0), loopStart);

    if (!(numBars > 0.0 && nominator > 0.0 && denominator > 0.0))
        return false;

    VezuMidiSequence::TimeSignature sig (numBars, nominator, denominator, 120.0);
    // The constructor takes no loop points, so they are set afterwards, but before the signature
    // is handed to the sequence.
    sig.loopStart = loopStart;
    sig.loopEnd = loopEnd;
    s->setLengthFromTimeSignature (sig);
    return true;
}

// Callbacks ---------------------------------------------------------------------------------------

void ScriptedMidiPlayer::setSequenceCallback (const juce::var& f)
{
    // A value that cannot be called leaves the earlier callback in place. setPlaybackCallback
    // differs: there such a value removes the callback.
    if (!isCallable (getScriptProcessor(), f))
        return;

    sequenceCallback = std::make_unique<WeakCallbackHolder> (getScriptProcessor(), this, f, 1);
    sequenceCallback->incRefCount();
    sequenceCallback->addAsSource (this, "onMidiSequenceUpdate");
    // Calls the function once right away, so the script can set itself up from the present state
    // without waiting for the next load.
    callSequenceCallback();
}

// The one route for sequence notifications. The function gets this player object as its argument
// and queries what it needs, so the same call serves for loading and clearing.
void ScriptedMidiPlayer::callSequenceCallback()
{
    if (sequenceCallback != nullptr && sequenceCallback->isValid())
        sequenceCallback->callWithVar (juce::var (this));
}

void ScriptedMidiPlayer::setPlaybackCallback (const juce::var& f, const juce::var& synchronous)
{
    // The old updater goes first, before the new function is checked. Passing something that
    // cannot be called, such as false, therefore switches the callback off. It also keeps the old
    // and new listeners from being registered together.
    playbackUpdater = nullptr;

    if (!isCallable (getScriptProcessor(), f))
        return;

    // Plain sendNotification counts as synchronous along with the explicit synchronous type. Any
    // other type takes the route over the interface timer.
    const auto type = ApiHelpers::getDispatchType (synchronous, false);
    const bool isSync = type == dispatch::sendNotificationSync || type == dispatch::sendNotification;
    auto* mc = getMainController();
    playbackUpdater = std::make_unique<PlaybackUpdater> (*this, f, isSync,
                                                         mc != nullptr ? hostOf (mc)->getGlobalUIUpdater() : nullptr);
}

void ScriptedMidiPlayer::setRecordEventCallback (const juce::var& f)
{
    if (!isCallable (getScriptProcessor(), f))
    {
        report ("You need to pass in an inline function");
        return;
    }

    // The function will run on the recording thread, so one that does not qualify for realtime use
    // is refused. Each refusal in this method leaves the earlier record callback working.
    if (!WeakCallbackHolder (getScriptProcessor(), nullptr, f, 1).isRealtimeSafe())
    {
        report ("This callable object is not realtime safe!");
        return;
    }

    // Without a player there is nothing to record from.
    if (getPlayer() == nullptr)
        return;

    // The old processor is released first because make_unique would otherwise register the new one
    // while the old one is still attached, and an event recorded in between would pass through
    // both functions.
    recordProcessor = nullptr;
    recordProcessor = std::make_unique<ScriptEventRecordProcessor> (*this, f);
}

void ScriptedMidiPlayer::connectToPanel (const juce::var& panel)
{
    // An invalid argument is reported and the panel connected before stays connected.
    if (auto* p = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (panel.getObject()))
        connectedPanel = p;
    else
        report ("Invalid panel");
}

void ScriptedMidiPlayer::setRepaintOnPositionChange (bool shouldRepaint)
{
    // Setting the same value again returns early, so repeated calls do not restart the running
    // timer and delay its next tick.
    if (shouldRepaint == repaintOnPositionChange)
        return;

    repaintOnPositionChange = shouldRepaint;

    // Polls every 50 milliseconds, about 20 times per second. The flag is set before the timer
    // starts because the tick returns at once while it is false.
    if (shouldRepaint)
        startTimer (50);
    else
        stopTimer();
}

void ScriptedMidiPlayer::onSequenceLoaded (VezuMidiSequence::Ptr)
{
    callSequenceCallback();
}

void ScriptedMidiPlayer::onSequencesCleared()
{
    // Clearing repaints the panel whether or not repainting on position changes is on, since the
    // notes it shows no longer exist.
    callSequenceCallback();

    if (auto* panel = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (connectedPanel.get()))
        panel->repaint();
}

void ScriptedMidiPlayer::timerCallback()
{
    if (!repaintOnPositionChange)
        return;

    // Repaints only when the position moved since the last tick: with 0.25, 0.25 and 0.30 on
    // successive ticks, the second does nothing. A position that is not a number counts as moved.
    // Without a sequence the position reads 0.0, so an empty player causes no steady repainting.
    const auto p = getPlaybackPosition();

    if (p != lastPosition || std::isnan (p) || std::isnan (lastPosition))
    {
        lastPosition = p;

        if (auto* panel = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (connectedPanel.get()))
            panel->repaint();
    }
}

} // namespace vezu::ScriptingObjects
