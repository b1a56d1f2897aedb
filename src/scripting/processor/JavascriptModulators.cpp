/*
 * Runs scripted modulators in three forms: one value per voice start, one monophonic signal per
 * block, and one envelope per voice. Each modulator passes itself four times to
 * ScriptModulatorParts, which registers the script objects, runs callbacks and keeps the current
 * event visible to the script. Events arrive through handleVezuEvent, and voice starts and block
 * calculation then work on what those events left behind, such as the last note-on. In the time
 * variant and envelope modulators an active network writes the signal, under a read lock that is
 * only tried. A compilation replays prepareToPlay there once a sample rate is known, so networks
 * are prepared again.
 */
#include "scripting/processor/JavascriptModulators.h"

#include "control/ModuleHost.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynth.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/files/ScriptingApiFileSystem.h"
#include "scripting/api/engine/ScriptingConsole.h"
#include "scripting/api/engine/ScriptingSettings.h"
#include "scripting/api/modules/ScriptingModulatorApi.h"
#include "scripting/api/engine/ScriptingThreads.h"

namespace vezu
{

namespace
{
using ReadLock = SimpleReadWriteLock::ScopedTryReadLock;

/** Runs the root of a network on one channel of values, under its lock's try rule. */
bool processMono (radedodade::DspNetwork& n, float* values, int numSamples) noexcept
{
    // The network works in place on this one channel. Both block calculations clear the range
    // first, so the network starts from silence and whatever it adds is the signal.
    float* channels[1] = { values };
    radedodade::ProcessDataDyn d{ channels, nullptr, numSamples, 0, 1 };
    return n.process (d);
}

// Preparing and setting the channel count are two steps: the count is compared after prepareToPlay
// and changed only when it differs, for example from 2 to 1. A null network is accepted, because
// the modulators pass their active network without checking that there is one.
void prepareMonoNetwork (radedodade::DspNetwork* n, double sampleRate, int blockSize)
{
    if (n == nullptr)
        return;

    n->prepareToPlay (sampleRate, (double) blockSize);

    if (n->getCurrentSpecs().numChannels != 1)
        n->setNumChannels (1);
}
} // namespace

// Shared parts -----------------------------------------------------------------------------------

ScriptModulatorParts::ScriptModulatorParts (JavascriptProcessor& s, ProcessorWithScriptingContent& c, Processor& m,
                                            Modulation& mod)
    : script (s), content (c), module (m), modulation (mod)
{
}

ScriptModulatorParts::~ScriptModulatorParts() = default;

// Runs one snippet by index and hands back its return value. It gives an empty var when there is
// no snippet, the snippet is inactive or no engine exists, so callers can call it without
// checking. Arguments have to be set on the engine beforehand.
juce::var ScriptModulatorParts::runCallback (int index)
{
    auto* s = script.getSnippet (index);
    auto* engine = script.getScriptEngine();

    if (s == nullptr || !s->isSnippetActive() || engine == nullptr)
        return {};

    // The time limit is set anew for each run, before the callback starts.
    engine->setCallbackTimeLimit (callbackSeconds);
    // The result travels as a copy: the last one goes in, the engine can change it, and it is
    // stored again afterwards. That stored result is what lastResultWasOk() in the time variant's
    // calculateBlock asks for.
    auto r = script.getLastResult();
    auto v = engine->executeCallback (index, &r);
    script.setLastResult (r);
    return v;
}

// The script engine has to exist already, as it is used here without a check. The message and
// synth objects are kept as members because ScopedMessage and countKeys need them for later
// events; the other objects are handed to the engine and not kept here.
void ScriptModulatorParts::registerScriptObjects (bool withSettingsAndFiles, bool withLibrariesAndBuffer)
{
    auto* engine = script.getScriptEngine();
    auto* c = content.getContent();
    // Opens the content's initialisation before any object is registered.
    c->beginInitialization();

    // The debug listing shows the objects in registration order (after the built-in Math).
    messageObject = new ScriptingApi::Message (&script);
    const ApiClass::Ptr engineObject (new ScriptingApi::Engine (&script));
    // The synth object takes the message object in its constructor, so the message has to be
    // created first, although the synth is registered later.
    synthObject = new ScriptingApi::Synth (&script, &content, &module, messageObject.get());
    engine->registerNativeObject ("Content", juce::var (c));
    engine->registerApiClass (messageObject.get());
    engine->registerApiClass (engineObject.get());
    engine->registerApiClass (ScriptingConsole::createForModule (script, module));
    engine->registerApiClass (new ScriptingApi::ModulatorApi (&script, module, modulation));

    if (withSettingsAndFiles)
    {
        engine->registerApiClass (new ScriptingApi::Settings (&script));
        engine->registerApiClass (new ScriptingApi::FileSystem (&script));
        engine->registerApiClass (new ScriptingApi::Threads (&script));
    }

    // Registered after the optional settings and file classes to keep its place in the debug
    // listing; moving it up next to its creation would change that order.
    engine->registerApiClass (synthObject.get());

    if (withLibrariesAndBuffer)
    {
        script.registerLibraryLoader();
        engine->registerNativeObject ("Buffer", juce::var (new VariantBuffer::Factory()));
    }
}

// Does nothing until registerScriptObjects has created the synth object, so events can arrive
// before the first compilation.
void ScriptModulatorParts::countKeys (const VezuEvent& e) noexcept
{
    if (synthObject != nullptr)
        synthObject->updateKeyState (e);
}

// Makes an event current for the script's message object for the lifetime of this guard. The event
// is given as readable only, with null as the writable one. Only its address is passed on, so the
// event has to outlive the guard.
ScriptModulatorParts::ScopedMessage::ScopedMessage (ScriptModulatorParts& parts, const VezuEvent& e) noexcept
    : message (parts.messageObject.get())
{
    if (message == nullptr)
        return;

    // Both earlier pointers are kept and put back by the destructor, so a guard inside another one
    // gives the outer event back instead of leaving the message empty.
    previousWritable = message->getWritableEvent();
    previousReadable = message->getReadableEvent();
    message->setMessage (nullptr, &e);
}

ScriptModulatorParts::ScopedMessage::~ScopedMessage()
{
    if (message != nullptr)
        message->setMessage (previousWritable, previousReadable);
}

// Voice start ------------------------------------------------------------------------------------

JavascriptVoiceStartModulator::JavascriptVoiceStartModulator (MainController* mc, const juce::String& id, int numVoices,
                                                              int mode)
    : JavascriptContentProcessor (mc), VoiceStartModulator (hostOf (mc), id, numVoices, mode),
      ScriptModulatorParts (*this, *this, *this, *this)
{
    createContent();

    // Snippets are found by position, so the order of these calls has to match the callback
    // indices used below, such as onVoiceStart and onVoiceStop. The second argument names the
    // callback's parameters, which are later set by their position from 0.
    snippets.add (new SnippetDocument ("onInit"));
    snippets.add (new SnippetDocument ("onVoiceStart", "voiceIndex"));
    snippets.add (new SnippetDocument ("onVoiceStop", "voiceIndex"));
    snippets.add (new SnippetDocument ("onController"));
    snippets.add (new SnippetDocument ("onControl", "number value"));

    for (const auto* state : { "contentShown", "onInitOpen", "onVoiceStartOpen", "onVoiceStopOpen", "onControllerOpen",
                               "onControlOpen", "externalPopupShown" })
        editorStateIdentifiers.add (state);
}

// Script resources go first, while the snippets and the message object they may refer to still
// exist. The weak reference master is cleared next, so weak references to this module read null
// during the rest of the destruction.
JavascriptVoiceStartModulator::~JavascriptVoiceStartModulator()
{
    releaseScriptResources();
    masterReference.clear();
    snippets.clear();
    messageObject = nullptr;
}

// An index outside the parameter range reads as 0. The const_cast is needed because the parameter
// handler is only reached through a non-const method here.
float JavascriptVoiceStartModulator::getAttribute (int index) const
{
    auto& h = const_cast<JavascriptVoiceStartModulator*> (this)->getContentParameterHandler();
    return juce::isPositiveAndBelow (index, h.getNumParameters()) ? h.getParameter (index) : 0.0f;
}

// Values for an index outside the range are dropped. With 3 parameters, indices 0 to 2 are set,
// while -1 and 3 do nothing.
void JavascriptVoiceStartModulator::applyAttribute (int index, float value)
{
    if (auto& h = getContentParameterHandler(); juce::isPositiveAndBelow (index, h.getNumParameters()))
        h.setParameter (index, value);
}

juce::Identifier JavascriptVoiceStartModulator::getIdentifierForParameterIndex (int index) const
{
    auto& h = const_cast<JavascriptVoiceStartModulator*> (this)->getContentParameterHandler();
    return juce::isPositiveAndBelow (index, h.getNumParameters()) ? h.getParameterId (index) : juce::Identifier();
}

int JavascriptVoiceStartModulator::getParameterIndexForIdentifier (const juce::Identifier& id) const
{
    return getControlIndex (id);
}

int JavascriptVoiceStartModulator::getNumParameters() const
{
    return const_cast<JavascriptVoiceStartModulator*> (this)->getContentParameterHandler().getNumParameters();
}

// Keys are counted before any callback runs, so a callback sees the key state with this event
// included. A note-on runs no callback here; the script's part for it is onVoiceStart, run from
// startVoice.
void JavascriptVoiceStartModulator::handleVezuEvent (const VezuEvent& e)
{
    const ScopedMessage sm (*this, e);
    countKeys (e);

    if (e.isNoteOff())
    {
        if (auto* engine = getScriptEngine(); engine != nullptr && snippets[onVoiceStop]->isSnippetActive())
        {
            // A note-off event is all there is to go by here, so the voiceIndex argument is the
            // constant 0. The note itself is reached through the message object, which holds this
            // event.
            engine->setCallbackParameter (onVoiceStop, 0, 0);
            runCallback (onVoiceStop);
        }
    }
    else if (e.isController())
    {
        runCallback (onController);
    }
}

// The callback's return value becomes the modulation value of the voice, and it is stored before
// the base class starts the voice. A callback that returns nothing gives 0, as an empty var
// converts to 0. Without an active callback the stored value stays as it was.
float JavascriptVoiceStartModulator::startVoice (int voiceIndex)
{
    auto* engine = getScriptEngine();

    if (engine != nullptr && snippets[onVoiceStart]->isSnippetActive())
    {
        // A factor an earlier voice of this index set does not carry over.
        if (auto* synth =
                dynamic_cast<ModulatorSynth*> (const_cast<Processor*> (ProcessorHelpers::findParentSynth (this, true))))
        {
            // Reset before the callback and not after it, because the callback may set its own
            // gain or pitch factor for this voice.
            synth->setPerVoiceGainValue (voiceIndex, 1.0f);
            synth->setPerVoicePitchValue (voiceIndex, 1.0);
        }

        engine->setCallbackParameter (onVoiceStart, 0, voiceIndex);
        unsavedValue = (float) (double) runCallback (onVoiceStart);
    }

    return VoiceStartModulator::startVoice (voiceIndex);
}

juce::ValueTree JavascriptVoiceStartModulator::exportAsValueTree() const
{
    auto v = VoiceStartModulator::exportAsValueTree();
    saveContentAndScript (v);
    return v;
}

void JavascriptVoiceStartModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceStartModulator::restoreFromValueTree (v);
    restoreScriptAndContent (v);
}

// Time variant -----------------------------------------------------------------------------------

JavascriptTimeVariantModulator::JavascriptTimeVariantModulator (MainController* mc, const juce::String& id, int mode)
    : JavascriptContentProcessor (mc), ScriptModuleAttributes (hostOf (mc), id, mode),
      ScriptModulatorParts (*this, *this, *this, *this), valueBuffer (new VariantBuffer (0)),
      valueBufferVar (valueBuffer.get())
{
    createContent();

    // As with the voice start modulator, the position in this list is the callback index:
    // prepareToPlay is 1 and processBlock is 2.
    snippets.add (new SnippetDocument ("onInit"));
    snippets.add (new SnippetDocument ("prepareToPlay", "sampleRate samplesPerBlock"));
    snippets.add (new SnippetDocument ("processBlock", "buffer"));
    snippets.add (new SnippetDocument ("onNoteOn"));
    snippets.add (new SnippetDocument ("onNoteOff"));
    snippets.add (new SnippetDocument ("onController"));
    snippets.add (new SnippetDocument ("onControl", "number value"));

    for (const auto* state : { "contentShown", "onInitOpen", "prepareToPlayOpen", "processBlockOpen", "onNoteOnOpen",
                               "onNoteOffOpen", "onControllerOpen", "onControlOpen", "externalPopupShown" })
        editorStateIdentifiers.add (state);
}

// The value buffer is reference counted and held twice, by the pointer and by the var, so both
// have to let go of it. Networks are cleared last, after the script side is gone.
JavascriptTimeVariantModulator::~JavascriptTimeVariantModulator()
{
    releaseScriptResources();
    masterReference.clear();
    snippets.clear();
    messageObject = nullptr;
    valueBufferVar = juce::var();
    valueBuffer = nullptr;
    clearAllNetworks();
}

// Order matters: the base class and the network are prepared and the value buffer is pointed at
// its memory before the script's own callback runs, so the script meets a module that is ready. It
// also runs after each compilation, so it has to bear repeated calls.
void JavascriptTimeVariantModulator::prepareToPlay (double sampleRate, int blockSize)
{
    TimeVariantModulator::prepareToPlay (sampleRate, blockSize);
    prepareMonoNetwork (getActiveNetwork(), sampleRate, blockSize);

    if (internalBuffer.getNumChannels() > 0)
    {
        // The length is cut to what the buffer really holds: a block size of 512 with 480 samples
        // available gives 480.
        valueBuffer->referToData (internalBuffer.getWritePointer (0),
                                  juce::jmin (blockSize, internalBuffer.getNumSamples()));
        internalBuffer.setNotClear();
    }

    valueBufferVar = juce::var (valueBuffer.get());

    if (auto* engine = getScriptEngine(); engine != nullptr && snippets[prepareToPlayCallback]->isSnippetActive())
    {
        engine->setCallbackParameter (prepareToPlayCallback, 0, sampleRate);
        engine->setCallbackParameter (prepareToPlayCallback, 1, blockSize);
        runCallback (prepareToPlayCallback);
    }
}

// A new script has not seen prepareToPlay yet, so the call is repeated with the known values.
// Before the host has set a sample rate there is nothing to repeat, and the first regular call
// does the work.
void JavascriptTimeVariantModulator::postCompileCallback()
{
    if (getSampleRate() > 0.0)
        prepareToPlay (getSampleRate(), getLargestBlockSize());
}

// The network gets the event first, then the script callback. The inner block ends the read lock
// before the callback runs, so script code does not hold up a change of the network. If the
// network can't be used at that moment, it misses the event, but the script still gets it.
void JavascriptTimeVariantModulator::handleVezuEvent (const VezuEvent& e)
{
    const ScopedMessage sm (*this, e);
    countKeys (e);

    {
        auto& lock = getNetworkLock();
        ReadLock sl (lock);

        if (auto* n = getActiveNetworkForAudio(); n != nullptr && mayUseNetwork (sl))
        {
            // The network gets a copy, so nothing it does to the event reaches the script
            // callback, whose message still points at the original.
            auto copy = e;
            n->handleVezuEvent (copy);
        }
    }

    if (e.isNoteOn())
        runCallback (onNoteOn);
    else if (e.isNoteOff())
        runCallback (onNoteOff);
    else if (e.isController())
        runCallback (onController);
}

// An active network takes precedence: the script's processBlock runs only without one, even when
// the network can't be used for this block. Only the given range is written: with startSample 64
// and numSamples 32, indices 64 to 95, and index 64 becomes the display value.
void JavascriptTimeVariantModulator::calculateBlock (int startSample, int numSamples)
{
    auto* values = getCalculatedValues();

    {
        auto& lock = getNetworkLock();
        ReadLock sl (lock);

        if (auto* n = getActiveNetworkForAudio())
        {
            // Being rebuilt: the values stay as they were.
            if (mayUseNetwork (sl) && n->isInitialised())
            {
                // The samples are written through a raw pointer, which leaves the clear flag of a
                // JUCE buffer untouched. With the flag still set, later buffer operations could
                // take the content for silence and skip it.
                internalBuffer.setNotClear();
                juce::FloatVectorOperations::clear (values + startSample, numSamples);
                processMono (*n, values + startSample, numSamples);
                // Modulation values are kept within 0 to 1 here, so a network output of 1.3 is
                // stored as 1 and -0.2 as 0.
                juce::FloatVectorOperations::clip (values + startSample, values + startSample, 0.0f, 1.0f, numSamples);
            }

            setDisplayValue (values[startSample]);
            return;
        }
    }

    auto* engine = getScriptEngine();

    // A pending compile error keeps the script's block from running.
    if (engine != nullptr && snippets[processBlockCallback]->isSnippetActive() && lastResultWasOk())
    {
        internalBuffer.setNotClear();
        // The buffer is pointed at the range of this call, so the script writes straight into the
        // modulation values and sees exactly numSamples of them. Nothing is copied back
        // afterwards.
        valueBuffer->referToData (values + startSample, numSamples);
        engine->setCallbackParameter (processBlockCallback, 0, valueBufferVar);
        runCallback (processBlockCallback);
    }

    setDisplayValue (values[startSample]);
}

juce::ValueTree JavascriptTimeVariantModulator::exportAsValueTree() const
{
    auto v = TimeVariantModulator::exportAsValueTree();
    saveContentAndScript (v);
    return v;
}

void JavascriptTimeVariantModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    TimeVariantModulator::restoreFromValueTree (v);
    restoreScriptAndContent (v);
}

// Envelope ---------------------------------------------------------------------------------------

JavascriptEnvelopeModulator::JavascriptEnvelopeModulator (MainController* mc, const juce::String& id, int numVoices,
                                                          int mode)
    : JavascriptContentProcessor (mc), ScriptModuleAttributes (hostOf (mc), id, numVoices, mode),
      ScriptModulatorParts (*this, *this, *this, *this)
{
    createContent();

    snippets.add (new SnippetDocument ("onInit"));
    snippets.add (new SnippetDocument ("onControl", "number value"));

    for (const auto* state : { "contentShown", "onInitOpen", "onControlOpen", "externalPopupShown" })
        editorStateIdentifiers.add (state);

    setVoiceKillerToUse (this);

    // Creates one state per voice, in index order, as getState uses the voice index as the
    // position in this list.
    for (int i = 0; i < numVoices; ++i)
        stateList.add (createSubclassedState (i));
}

JavascriptEnvelopeModulator::~JavascriptEnvelopeModulator()
{
    releaseScriptResources();
    masterReference.clear();
    snippets.clear();
    messageObject = nullptr;
    voiceStack.clear();
    clearAllNetworks();
}

// Gives null for an index outside the list, and callers check for it. The static_cast relies on
// createSubclassedState making states of this type.
JavascriptEnvelopeModulator::ScriptEnvelopeState* JavascriptEnvelopeModulator::getState (int voiceIndex) const noexcept
{
    return juce::isPositiveAndBelow (voiceIndex, stateList.size())
               ? static_cast<ScriptEnvelopeState*> (stateList.getUnchecked (voiceIndex))
               : nullptr;
}

void JavascriptEnvelopeModulator::prepareToPlay (double sampleRate, int blockSize)
{
    EnvelopeModulator::prepareToPlay (sampleRate, blockSize);
    prepareMonoNetwork (getActiveNetwork(), sampleRate, blockSize);
}

void JavascriptEnvelopeModulator::postCompileCallback()
{
    if (getSampleRate() > 0.0)
        prepareToPlay (getSampleRate(), getLargestBlockSize());
}

// A note-on is only remembered, since the voice it belongs to is not known until startVoice. Other
// events go straight to the network voices held in the voice stack.
void JavascriptEnvelopeModulator::handleVezuEvent (const VezuEvent& e)
{
    const ScopedMessage sm (*this, e);

    if (e.isNoteOn())
    {
        lastNoteOn = e;
        return;
    }

    sendToNetworkVoices (voiceStack, e);
}

// Takes the most recent note-on as the one that started this voice, so handleVezuEvent has to see
// a note-on before its voice starts. For two notes, the order is first event, first voice, second
// event, second voice.
float JavascriptEnvelopeModulator::startVoice (int voiceIndex)
{
    if (auto* s = getState (voiceIndex))
    {
        s->isPlaying = true;
        s->isRingingOff = false;
    }

    if (auto* n = getActiveNetworkForAudio())
    {
        // A copy is handed over, so lastNoteOn stays unchanged for further voices started by the
        // same note.
        auto noteOn = lastNoteOn;
        voiceStack.startVoice (*n, *n->getPolyHandler(), voiceIndex, noteOn);
    }

    return EnvelopeModulator::startVoice (voiceIndex);
}

// With a network, the voice only becomes ringing off and still counts as playing, so its release
// can sound. It stops playing when endVoice is reached through reset or onVoiceReset.
void JavascriptEnvelopeModulator::stopVoice (int voiceIndex)
{
    auto* s = getState (voiceIndex);

    if (s == nullptr)
        return;

    s->isRingingOff = true;

    // Nothing would ever end it otherwise.
    if (getActiveNetworkForAudio() == nullptr)
        s->isPlaying = false;
}

// The common end of a voice for reset and onVoiceReset: the state flags and the voice stack entry
// have to go together, or an ended voice would still receive events. An index without a state
// skips the flags.
void JavascriptEnvelopeModulator::endVoice (int voiceIndex) noexcept
{
    if (auto* s = getState (voiceIndex))
        s->isPlaying = s->isRingingOff = false;

    voiceStack.removeVoice (voiceIndex);
}

void JavascriptEnvelopeModulator::reset (int voiceIndex)
{
    EnvelopeModulator::reset (voiceIndex);
    endVoice (voiceIndex);
}

// The voice index counts only when allVoices is false. Otherwise each state is ended and the voice
// stack is emptied as a whole.
void JavascriptEnvelopeModulator::onVoiceReset (bool allVoices, int voiceIndex)
{
    if (!allVoices)
    {
        endVoice (voiceIndex);
        return;
    }

    for (int i = 0; i < stateList.size(); ++i)
        endVoice (i);

    voiceStack.clear();
}

// Voices that are ringing off are included, as they keep isPlaying until they end.
int JavascriptEnvelopeModulator::getNumActiveVoices() const
{
    int n = 0;

    for (auto* s : stateList)
        n += static_cast<ScriptEnvelopeState*> (s)->isPlaying ? 1 : 0;

    return n;
}

bool JavascriptEnvelopeModulator::isPlaying (int voiceIndex) const
{
    auto* s = getState (voiceIndex);
    return s != nullptr && s->isPlaying;
}

// Called for one voice at a time. If there is no network, or it can't be used for this block, the
// values stay as they are and only the display value is updated.
void JavascriptEnvelopeModulator::calculateBlock (int startSample, int numSamples)
{
    auto* values = getCalculatedValues();

    {
        auto& lock = getNetworkLock();
        ReadLock sl (lock);
        auto* n = getActiveNetworkForAudio();

        if (n != nullptr && mayUseNetwork (sl) && n->isInitialised())
        {
            internalBuffer.setNotClear();
            juce::FloatVectorOperations::clear (values + startSample, numSamples);
            // Has to stay in scope around the processing, so that the network runs with the state
            // of the voice being calculated.
            radedodade::PolyHandler::ScopedVoiceSetter svs (*n->getPolyHandler(), getCurrentVoice());
            processMono (*n, values + startSample, numSamples);
        }
    }

    setDisplayValue (values[startSample]);
}

juce::ValueTree JavascriptEnvelopeModulator::exportAsValueTree() const
{
    auto v = EnvelopeModulator::exportAsValueTree();
    saveContentAndScript (v);
    return v;
}

// The base class restores its part first, then the script and its content, the same order in which
// exportAsValueTree writes them.
void JavascriptEnvelopeModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    EnvelopeModulator::restoreFromValueTree (v);
    restoreScriptAndContent (v);
}

} // namespace vezu
