// The "Sampler" script object: its method table and the methods. Group changes go through the
// sampler's group setters, which hand them whole to the audio thread; loading work goes to the
// sample-loading thread with the sampler's voices stopped.
#include "scripting/api/modules/ScriptingModuleReferences.h"

#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "engine/expansions/ExpansionHandler.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/SfzImporter.h"
#include "modules/sampler/TimestretchOptions.h"
#include "pools/compression/ZCompressor.h"
#include "pools/pools/PoolCollection.h"
#include "runtime/text/TextReaders.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/api/midi/ScriptMidiList.h"
#include "scripting/api/midi/ScriptingSamplerSound.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cmath>

namespace vezu::ScriptingApi
{

namespace
{
using V = const juce::var&;
using SoundObject = ScriptingObjects::ScriptingSamplerSound;

// This goes to the base class constructor, which runs before the sampleIds member exists, so the
// count cannot be read from that member there.
constexpr int numConstantSlots = 25;

// Shared by the four methods that need round robin to be off: setActiveGroupForEventId,
// setMultiGroupIndex, getRRGroupsForMessage and refreshRRMap.
const char* const roundRobinText =
    "Round Robin is not disabled. Call 'Synth.enableRoundRobin(false)' before calling this method.";
const char* const invalidCallText = "Invalid sampler call";

// The cast is unchecked. It holds because these lambdas are registered by Sampler::registerMethods
// on the Sampler itself, so use it only in entries of that table.
Sampler& self (ApiClass* o)
{
    return *static_cast<Sampler*> (o);
}

// The answer of table entries whose method returns void. It is JavaScript's undefined, not the
// empty var that several getters return when they have no result.
juce::var nothing()
{
    return juce::var::undefined();
}

// A negative or too large index gives a null Identifier, and the callers pass that on as it is.
// Index 0 is accepted here although the constructor publishes no constant for it.
juce::Identifier idAt (const juce::Array<juce::Identifier>& ids, int propertyIndex)
{
    return juce::isPositiveAndBelow (propertyIndex, ids.size()) ? ids[propertyIndex] : juce::Identifier();
}

// A sampler without a module host counts as not being on the audio thread.
bool isOnAudioThread (const ModulatorSampler& s)
{
    auto* host = s.getModuleHost();
    return host != nullptr && host->getCurrentThread() == KillStateTypes::AudioThread;
}

/** Runs f on the sample-loading thread once the sampler's voices are stopped (at once when the
    caller is that thread and the sampler is not on the air). */
void killAllVoicesAndCall (ModulatorSampler& s, std::function<void (ModulatorSampler&)> f)
{
    // The job holds its own copy of f, because it may run after this call has returned. What f
    // captures must therefore be held by value or by reference count, never by reference to the
    // caller's locals.
    auto job = [f] (Processor* p)
    {
        // The job receives a plain Processor, so the type is tested again. Anything but a
        // ModulatorSampler skips f, and the job still answers OK.
        if (auto* sampler = dynamic_cast<ModulatorSampler*> (p))
            f (*sampler);

        return SafeFunctionCall::OK;
    };

    // The sampler's own call: at once on the loading thread while it is off the air.
    s.callOnLoadingThread (job, true);
}

/** At once on the calling thread, unless loading work is queued for the sampler: then after
    it, on the loading thread. */
void callAsyncIfJobsPending (ModulatorSampler& s, std::function<void (ModulatorSampler&)> f)
{
    // As the work may be put off, f is copied into the lambda. The voices are not stopped here,
    // which is the difference from killAllVoicesAndCall.
    s.callWhenLoaded (
        [f] (Processor* p)
        {
            if (auto* sampler = dynamic_cast<ModulatorSampler*> (p))
                f (*sampler);

            return SafeFunctionCall::OK;
        });
}

// The returned array holds counted references, so its sounds stay alive and its length stays fixed
// even if the sampler's own list changes while a caller walks through it.
juce::Array<ModulatorSamplerSound::Ptr> snapshotOfSounds (const ModulatorSampler& s)
{
    juce::Array<ModulatorSamplerSound::Ptr> sounds;

    for (auto* sound : s.getSoundsForIteration())
        sounds.add (sound);

    return sounds;
}

/** A script File object's path, or a text that is an absolute path; empty otherwise. */
juce::File fileFromScriptValue (V value)
{
    // A script File object is tried first. Its path is taken as it is, and whether the file exists
    // is left to the caller.
    if (auto* f = dynamic_cast<ScriptingObjects::ScriptFile*> (value.getObject()))
        return f->getFile();

    // juce::File must not be built from a relative path, hence the test before the constructor. A
    // text like "kick.wav" falls through to the empty File.
    if (value.isString() && juce::File::isAbsolutePath (value.toString()))
        return juce::File (value.toString());

    return {};
}

// Counterpart of expandSampleMap. The text is in JUCE's own Base64 form (the byte count, a dot,
// then the data), so a general Base64 decoder will not read it. A failed compression gives an
// empty string.
juce::String compressSampleMap (const juce::ValueTree& tree)
{
    juce::MemoryBlock packed;

    if (zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compress (tree, packed).failed())
        return {};

    return packed.toBase64Encoding();
}

// Failures all end in an invalid tree, so the caller has just isValid() to test.
juce::ValueTree expandSampleMap (const juce::String& text)
{
    juce::MemoryBlock packed;
    juce::ValueTree tree;

    // The order matters: readBase64Block fills packed, which expand then reads, and the
    // short-circuit keeps expand from running on a block that could not be decoded.
    if (text.isEmpty() || !readBase64Block (text, packed) ||
        zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().expand (packed, tree).failed())
        return {};

    // Data that expands well but holds some other kind of tree is refused too. The type name must
    // match the one createSampleMapFromJSON gives its root.
    return tree.hasType ("samplemap") ? tree : juce::ValueTree();
}

// Walks from the script processor to its main controller to the project's file handler. The result
// is null as soon as one link is missing, a null jp included, so callers test it before use.
FileHandlerBase* projectHandlerOf (JavascriptProcessor* jp)
{
    auto* p = dynamic_cast<Processor*> (jp);
    auto* mc = p != nullptr ? p->getMainController() : nullptr;
    return mc != nullptr ? ExpansionHandler::getProjectFileHandler (mc) : nullptr;
}
} // namespace

// A module that is no ModulatorSampler leaves the sampler pointer null. The object is still built
// with its full method table, and each method then handles the missing sampler when it is called.
Sampler::Sampler (JavascriptProcessor* p, Processor* samplerModule)
    : ConstScriptingObject (p, numConstantSlots), sampler (dynamic_cast<ModulatorSampler*> (samplerModule)),
      sampleIds (SampleIds::getAllIds())
{
    if (auto* s = sampler.get())
        setName (s->getId());

    // Each constant's value is the id's position in sampleIds, so a script can hand it straight
    // back as a propertyIndex: the id at position 3 becomes a constant with value 3, and idAt
    // (sampleIds, 3) finds the same id again. Changing the order of the list changes these values.
    for (int i = 1; i < sampleIds.size(); ++i)
        addConstant (sampleIds[i].toString(), i);

    registerMethods();
}

Sampler::~Sampler() = default;

// The common entry check. The report is made here, so a caller that gets null only has to return
// its own neutral answer (0, false, -1 or an empty value).
ModulatorSampler* Sampler::samplerOrReport (const char* message) const
{
    auto* s = sampler.get();

    if (s == nullptr)
        report (message);

    return s;
}

// Round robin and groups ----------------------------------------------------------------------

void Sampler::enableRoundRobin (bool shouldUseRoundRobin)
{
    if (auto* s = samplerOrReport ("enableRoundRobin() only works with Samplers."))
        s->setRoundRobinEnabled (shouldUseRoundRobin);
}

// The event id -1 stands for no particular event, the same value that the script's setActiveGroup
// passes on the writing side.
int Sampler::getActiveRRGroup() const
{
    auto* s = samplerOrReport ("getActiveRRGroup() only works with Samplers.");
    return s != nullptr ? s->getActiveGroupForEvent (-1) : 0;
}

void Sampler::setActiveGroupForEventId (int eventId, int activeGroupIndex)
{
    auto* s = samplerOrReport ("setActiveGroup() only works with Samplers.");

    if (s == nullptr)
        return;

    // The active group can only be set by hand while the sampler's own round robin is off, so this
    // is refused before the other arguments are looked at.
    if (s->isRoundRobinEnabled())
        return report (roundRobinText);

    // A group per event only means something for the note the MIDI callback is handling.
    if (eventId != -1 && !isOnAudioThread (*s))
        return report ("This method is only available in the onNoteOnCallback");

    // Groups count from 1, so the amount itself is still a valid index: with 4 groups, 4 passes
    // and 5 is reported.
    if (activeGroupIndex > s->getRRGroupAmount())
        return report (activeGroupIndex, " is not a valid group index.");

    // The sampler takes the group first and the event id second, the reverse of this method's own
    // parameters. Both are ints, so the compiler would not notice a swap.
    s->setActiveGroup (activeGroupIndex, eventId);
}

int Sampler::getActiveRRGroupForEventId (int eventId) const
{
    auto* s = samplerOrReport ("getActiveRRGroup() only works with Samplers.");
    return s != nullptr ? s->getActiveGroupForEvent (eventId) : 0;
}

// The groupIndex argument may be a MidiList, an array of group numbers or a single number. The
// list replaces the state in one call, while the other two forms switch single groups on or off
// one after the other.
void Sampler::setMultiGroupIndex (int eventId, V groupIndex, bool enabled)
{
    auto* s = samplerOrReport ("setActiveGroup() only works with Samplers.");

    if (s == nullptr)
        return;

    if (s->isRoundRobinEnabled())
        return report (roundRobinText);

    const auto apply = [&] (int group)
    {
        s->setMultiGroupIndex (group, enabled, eventId);

        if (group - 1 >= s->getRRGroupAmount())
            report (group, " is not a valid group index.");
    };

    // For a MidiList the enabled argument plays no part: the list's 128 values and its count of
    // set values describe the state by themselves.
    if (auto* list = dynamic_cast<ScriptingObjects::MidiList*> (groupIndex.getObject()))
    {
        // This buffer is local, so the pointer handed to setMultiGroupState is good only until the
        // end of this branch.
        std::array<int, 128> values{};

        for (int i = 0; i < 128; ++i)
            values[(size_t) i] = list->getValue (i);

        s->setMultiGroupState (values.data(), list->getNumSetValues(), eventId);
    }
    else if (auto* a = groupIndex.getArray())
    {
        // The loop runs over a copy, so it does not depend on the script's array staying unchanged
        // while the groups are applied.
        const auto elements = *a;

        for (const auto& g : elements)
            apply ((int) g);
    }
    else
        apply ((int) groupIndex);
}

void Sampler::setRRGroupVolume (int groupIndex, int gainInDecibels)
{
    if (auto* s = samplerOrReport ("setRRGroupVolume() only works with Samplers."))
    {
        // Decibels become a linear factor by 10^(dB / 20): 0 gives 1.0, -6 gives about 0.501 and 6
        // gives about 1.995. From -100 downwards the factor is exactly 0, so the group is silent
        // rather than very quiet.
        const auto gain = gainInDecibels > -100 ? std::pow (10.0, (double) gainInDecibels * 0.05) : 0.0;
        s->setGroupVolume (groupIndex, (float) gain);
    }
}

// The answer 0 can also mean that there is no sampler or that round robin is on. The report, not
// the value, tells these cases apart.
int Sampler::getRRGroupsForMessage (int noteNumber, int velocity) const
{
    auto* s = samplerOrReport ("getRRGroupsForMessage() only works with Samplers.");

    if (s == nullptr)
        return 0;

    if (s->isRoundRobinEnabled())
    {
        report (roundRobinText);
        return 0;
    }

    return s->getRRGroupsForMessage (noteNumber, velocity);
}

// Tied to the same condition as getRRGroupsForMessage: with round robin on, the table is left as
// it is and the script gets the report.
void Sampler::refreshRRMap()
{
    auto* s = samplerOrReport ("refreshRRMap() only works with Samplers.");

    if (s == nullptr)
        return;

    if (s->isRoundRobinEnabled())
        return report (roundRobinText);

    s->rebuildRRGroupTable();
}

void Sampler::setSortByRRGroup (bool shouldSort)
{
    if (auto* s = samplerOrReport ("setSortByRRGroup() only works with Samplers."))
        s->setSortByRRGroup (shouldSort);
}

// False also covers the missing sampler, because the left side of && stops the call.
bool Sampler::setAllowReleaseStart (int eventId, bool shouldBeAllowed)
{
    auto* s = samplerOrReport ("setAllowReleaseStart() only works with Samplers.");
    return s != nullptr && s->setAllowReleaseStart (eventId, shouldBeAllowed);
}

// A false answer means either that no sound is mapped to the note or that the sampler is gone.
bool Sampler::isNoteNumberMapped (int noteNumber) const
{
    auto* s = samplerOrReport ("isNoteNumberMapped() only works with Samplers.");
    return s != nullptr && s->isNoteNumberMapped (noteNumber);
}

// Sound selection and sound properties --------------------------------------------------------

namespace
{
/** Runs the sampler's pattern selection on a set that starts as the given sounds. */
juce::Array<ModulatorSamplerSound::Ptr> selectByPattern (ModulatorSampler& s, const juce::String& pattern,
                                                         const juce::Array<ModulatorSamplerSound::Ptr>& start)
{
    // The working set holds raw pointers, the form selectSoundsByPattern takes. The counted
    // references in start keep its sounds alive meanwhile.
    juce::SelectedItemSet<ModulatorSamplerSound*> working;

    for (const auto& sound : start)
        working.addToSelection (sound.get());

    // The set goes in holding the start sounds and comes out holding the result, so one pattern
    // can give different results for different starting sets.
    selectSoundsByPattern (pattern, s, working);

    // The result is turned back into counted references before it leaves, so that the sounds are
    // held after the working set is gone.
    juce::Array<ModulatorSamplerSound::Ptr> result;

    for (auto* sound : working)
        result.add (sound);

    return result;
}

// Copies the set into an array of counted references. Later changes to the selection do not reach
// the copy, which lets deferred work keep the sounds that were selected at the time of the call.
juce::Array<ModulatorSamplerSound::Ptr>
itemsOf (const juce::SelectedItemSet<juce::ReferenceCountedObjectPtr<ModulatorSamplerSound>>& set)
{
    juce::Array<ModulatorSamplerSound::Ptr> items;

    for (const auto& sound : set)
        items.add (sound);

    return items;
}
} // namespace

void Sampler::selectSounds (const juce::String& pattern)
{
    auto* s = samplerOrReport ("selectSounds() only works with Samplers.");

    if (s == nullptr)
        return;

    // The present selection is the starting set for the pattern, so this must come before
    // deselectAll. With the two swapped, the pattern would start from an empty set.
    const auto selected = selectByPattern (*s, pattern, itemsOf (soundSelection));
    // The result replaces the old selection instead of being added to it. A sound that the pattern
    // dropped from the working set is therefore no longer selected afterwards.
    soundSelection.deselectAll();

    for (const auto& sound : selected)
        soundSelection.addToSelection (sound);
}

// -1 means that there is no sampler, while 0 means that a sampler is there with nothing selected.
int Sampler::getNumSelectedSounds() const
{
    auto* s = samplerOrReport ("getNumSelectedSounds() only works with Samplers.");
    return s != nullptr ? soundSelection.getNumSelected() : -1;
}

// Starts from an empty set and leaves soundSelection alone, so a script can build several lists
// side by side. Without a sampler the answer is an empty var, not an empty array.
juce::var Sampler::createSelection (const juce::String& pattern) const
{
    auto* s = samplerOrReport ("createSelection() only works with Samplers.");

    if (s == nullptr)
        return {};

    juce::Array<juce::var> result;

    // The new object passes straight into a juce::var, which holds it by reference count, so
    // nothing here has to delete it.
    for (const auto& sound : selectByPattern (*s, pattern, {}))
        result.add (new SoundObject (getScriptProcessor(), s, sound));

    return result;
}

// Takes an array of indexes or a single whole number. Other input, a single 2.0 included, gives an
// empty array, because only the two integer kinds of var are accepted outside an array.
juce::var Sampler::createSelectionFromIndexes (V indexData) const
{
    auto* s = samplerOrReport ("selectSounds() only works with Samplers.");

    if (s == nullptr)
        return {};

    juce::Array<juce::var> result;
    const auto add = [&] (int index)
    { result.add (new SoundObject (getScriptProcessor(), s, s->getSamplerSound (index))); };

    if (auto* a = indexData.getArray())
    {
        // Elements inside an array are converted instead of tested, so 2.7 counts as index 2.
        const auto elements = *a;

        for (const auto& index : elements)
            add ((int) index);
    }
    else if (indexData.isInt() || indexData.isInt64())
    {
        // As a single number, -1 asks for all sounds of the sampler. Inside an array it has no
        // such meaning and goes through add like any other index.
        if ((int) indexData == -1)
        {
            for (const auto& sound : snapshotOfSounds (*s))
                result.add (new SoundObject (getScriptProcessor(), s, sound));
        }
        else
            add ((int) indexData);
    }

    return result;
}

// Calls the script's function once per sound, with the sound object as "this" and without
// arguments, and keeps the sounds for which it answers something that is not zero.
juce::var Sampler::createSelectionWithFilter (V filterFunction) const
{
    auto* s = samplerOrReport ("createSelectionWithFilter() only works with Samplers.");

    if (s == nullptr)
        return {};

    juce::Array<juce::var> result;
    auto* jp = getScriptProcessor();
    auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr;

    // The filter cannot run without a script engine, and the answer is then an empty array, unlike
    // the empty var for a missing sampler.
    if (engine == nullptr)
        return result;

    // The filter is script code and may itself change what the sampler holds, so the loop goes
    // over a snapshot and not over the sampler's live list.
    for (const auto& sound : snapshotOfSounds (*s))
    {
        const juce::var object (new SoundObject (jp, s, sound));
        const juce::var::NativeFunctionArgs args (object, nullptr, 0);
        // A fresh result for each sound, so that a failed call drops only the sound it was made
        // for and the loop carries on with the next.
        juce::Result r = juce::Result::ok();

        // The call must stand on the left, as it fills r before wasOk() reads it. The answer is
        // cast to int: true becomes 1 and keeps the sound, while 0.5 becomes 0 and drops it.
        if ((int) engine->callExternalFunction (filterFunction, args, &r) != 0 && r.wasOk())
            result.add (object);
    }

    return result;
}

// Wraps the sounds chosen by the last selectSounds in script objects. The list is separate from
// then on: a later selectSounds does not change it.
juce::var Sampler::createListFromScriptSelection() const
{
    auto* s = samplerOrReport ("createListFromScriptSelection() only works with Samplers.");

    if (s == nullptr)
        return {};

    juce::Array<juce::var> result;

    for (const auto& sound : soundSelection)
        result.add (new SoundObject (getScriptProcessor(), s, sound));

    return result;
}

void Sampler::setSoundPropertyForSelection (int propertyIndex, V newValue)
{
    auto* s = samplerOrReport ("setSoundsProperty() only works with Samplers.");

    if (s == nullptr)
        return;

    const auto id = idAt (sampleIds, propertyIndex);
    // The sounds are fixed now, because the write may be put off until loading work is done. A
    // selectSounds call made in between does not change which sounds get the value.
    const auto sounds = itemsOf (soundSelection);

    // The lambda owns copies of the id, the sounds and the value. Although newValue is a reference
    // parameter, capturing it by name copies the var it refers to.
    callAsyncIfJobsPending (*s,
                            [id, sounds, newValue] (ModulatorSampler&)
                            {
                                for (const auto& sound : sounds)
                                    sound->setSampleProperty (id, newValue, false);
                            });
}

void Sampler::setSoundPropertyForAllSamples (int propertyIndex, V newValue)
{
    auto* s = samplerOrReport ("setSoundsProperty() only works with Samplers.");

    if (s == nullptr)
        return;

    // Only the id is settled now. The sounds are collected when the work runs, so sounds brought
    // in by loading work that was already queued get the value too, unlike in
    // setSoundPropertyForSelection.
    const auto id = idAt (sampleIds, propertyIndex);

    callAsyncIfJobsPending (*s,
                            [id, newValue] (ModulatorSampler& target)
                            {
                                for (const auto& sound : snapshotOfSounds (target))
                                    sound->setSampleProperty (id, newValue, false);
                            });
}

// The soundIndex counts within the selection made by selectSounds, not within the whole sampler.
// With 3 sounds selected, 0 to 2 are valid and 3 is reported.
juce::var Sampler::getSoundProperty (int propertyIndex, int soundIndex) const
{
    if (samplerOrReport ("getSoundProperty() only works with Samplers.") == nullptr)
        return {};

    if (!juce::isPositiveAndBelow (soundIndex, soundSelection.getNumSelected()))
    {
        report ("no sound with index ", soundIndex);
        return {};
    }

    return soundSelection.getSelectedItem (soundIndex)->getSampleProperty (idAt (sampleIds, propertyIndex));
}

// The sound index comes first here and the property index second, the reverse of getSoundProperty.
// Both are plain ints, so take care when calls are moved from one to the other.
void Sampler::setSoundProperty (int soundIndex, int propertyIndex, V newValue)
{
    if (samplerOrReport ("setSoundProperty() only works with Samplers.") == nullptr)
        return;

    if (!juce::isPositiveAndBelow (soundIndex, soundSelection.getNumSelected()))
        return report ("no sound with index ", soundIndex);

    // Writes in this call, on the calling thread, and to one sound only. The two bulk setters go
    // through callAsyncIfJobsPending instead.
    soundSelection.getSelectedItem (soundIndex)->setSampleProperty (idAt (sampleIds, propertyIndex), newValue, false);
}

// Sets the purge state of the whole sampler, not just of the sounds passed in: those in the array
// are purged and all others are brought back. With 10 sounds loaded and 3 in the array, 3 are
// purged and 7 are not. An empty array unpurges them all.
void Sampler::purgeSampleSelection (V selection)
{
    auto* s = sampler.get();

    if (s == nullptr)
        return;

    const auto sounds = snapshotOfSounds (*s);
    juce::Array<ModulatorSamplerSound::Ptr> toPurge;

    if (auto* a = selection.getArray())
    {
        const auto elements = *a;

        for (const auto& element : elements)
        {
            auto* object = dynamic_cast<SoundObject*> (element.getObject());

            if (object == nullptr)
            {
                report ("the array must contain only Sound objects");
                // An element that is no sound object is left out, and the remaining elements still
                // count.
                continue;
            }

            ModulatorSamplerSound::Ptr sound (object->getSound());
            const auto name =
                sound != nullptr ? sound->getSampleProperty (SampleIds::FileName).toString() : juce::String();

            if (!sounds.contains (sound))
                report ("the sound ", name, " is not loaded into the Sampler");

            if (toPurge.contains (sound))
                report ("the sound ", name, " exists more than once in the selection");

            toPurge.add (sound);
        }
    }

    // Both lists are copied into the job, so the sounds stay alive until it has run, even if the
    // script drops its objects at once.
    killAllVoicesAndCall (*s,
                          [sounds, toPurge] (ModulatorSampler& target)
                          {
                              // The loop goes over the sampler's sounds as they were at the time
                              // of the call and only asks whether each is in toPurge. A foreign
                              // sound in that list is therefore not touched, and a double entry
                              // has no further effect.
                              for (const auto& sound : sounds)
                                  sound->setPurged (toPurge.contains (sound));

                              // The two refresh calls come after the loop, so they run once, with
                              // the flags of all these sounds already set.
                              target.requestPreloadSizeRefresh();
                              target.refreshStreamingBuffers (false);
                          });
}

juce::var Sampler::loadSampleForAnalysis (int indexInSelection) const
{
    auto* s = samplerOrReport ("loadSampleForAnalysis() only works with Samplers.");

    // An index outside the selection is answered with an empty var and without a report, unlike in
    // getSoundProperty.
    if (s == nullptr || !juce::isPositiveAndBelow (indexInSelection, soundSelection.getNumSelected()))
        return {};

    // The script object is needed only for this one call. The counted pointer keeps it alive while
    // the buffers are loaded and deletes it on return if nothing else has taken hold of it.
    const juce::ReferenceCountedObjectPtr<SoundObject> object (
        new SoundObject (getScriptProcessor(), s, soundSelection.getSelectedItem (indexInSelection)));
    return object->loadIntoBufferArray();
}

void Sampler::refreshInterface()
{
    auto* s = samplerOrReport ("refreshInterface() only works with Samplers.");

    if (s == nullptr)
        return;

    s->sendOtherChangeMessage (Processor::CustomChange, juce::sendNotificationAsync);

    // The pool is reached through the sample map, so a sampler without a map sends only the
    // module's own message.
    if (auto* pool = s->getSampleMap() != nullptr ? s->getSampleMap()->getSoundPool() : nullptr)
        pool->sendAsyncChangeMessage();
}

// Sample maps -----------------------------------------------------------------------------------

void Sampler::loadSampleMap (const juce::String& fileName)
{
    auto* s = sampler.get();

    if (s == nullptr)
        return;

    if (fileName.isEmpty())
        report ("Trying to load a empty sample map...");

    // Without a project handler the reference is built with a null resolver, and the mode it then
    // reports decides whether loading goes on.
    auto* handler = projectHandlerOf (getScriptProcessor());
    const PoolEntryReference ref (handler != nullptr ? handler->getReferenceResolver() : nullptr, fileName,
                                  FileHandlerBase::SampleMaps);

    const auto mode = ref.getMode();
    // Only an absolute path is looked up on disk here. The project, expansion and embedded kinds
    // are accepted by their mode alone, so passing this test does not prove that such a map
    // exists. Other modes are refused.
    const bool valid = mode == PoolEntryReference::AbsolutePath
                           ? ref.getFile().existsAsFile()
                           : (mode == PoolEntryReference::ProjectPath || mode == PoolEntryReference::ExpansionPath ||
                              mode == PoolEntryReference::EmbeddedResource);

    if (fileName.isEmpty() || !valid)
        return report ("Samplemap ", ref.getReferenceString(), " is not valid");

    // The job gets its own copy of the reference. The method may return before the map is loaded,
    // so a script should not count on the new sounds being there on its next line.
    killAllVoicesAndCall (*s, [ref] (ModulatorSampler& target) { target.loadSampleMap (ref); });
}

// An empty string covers both a missing sampler and a sampler without a map. Neither is reported.
juce::String Sampler::getCurrentSampleMapId() const
{
    auto* s = sampler.get();
    auto* map = s != nullptr ? s->getSampleMap() : nullptr;
    return map != nullptr ? map->getId().toString() : juce::String();
}

juce::var Sampler::getSampleMapList() const
{
    juce::StringArray names;
    auto* handler = projectHandlerOf (getScriptProcessor());

    // The names stay empty when the handler, the pool collection or the sample map pool is
    // missing, and the script then gets an empty array.
    if (auto* pools = handler != nullptr ? handler->getPoolCollection() : nullptr)
        if (auto* pool = pools->getSampleMapPool())
            names = pool->getReferenceStrings();

    // The argument is ignoreCase, so false sorts by case: "Zither" comes before "alto".
    names.sort (false);

    juce::Array<juce::var> result;

    for (const auto& n : names)
        result.add (n);

    return result;
}

bool Sampler::clearSampleMap()
{
    auto* s = samplerOrReport ("clear() only works with Samplers.");

    if (s == nullptr)
        return false;

    killAllVoicesAndCall (*s,
                          [] (ModulatorSampler& target)
                          {
                              // The map is looked up when the job runs, not when it is queued, so
                              // the job works on the map the sampler has by then.
                              if (auto* map = target.getSampleMap())
                                  map->clear (juce::sendNotificationAsync);
                          });
    // True says that the clearing was handed over, not that it is finished.
    return true;
}

// Turns an array of script objects into a sample map tree, one "sample" child per element, with
// the object's properties copied under their own names. Used for loading from JSON and for
// building the one-sample map in getAudioWaveformContentAsBase64.
juce::ValueTree Sampler::createSampleMapFromJSON (V jsonSampleMap)
{
    juce::ValueTree tree ("samplemap");

    if (auto* a = jsonSampleMap.getArray())
    {
        for (const auto& element : *a)
        {
            juce::ValueTree child ("sample");

            if (auto* o = element.getDynamicObject())
                for (const auto& p : o->getProperties())
                    child.setProperty (p.name, p.value, nullptr);

            // The child is added even when the element was no object. It then starts without
            // properties and gets its key, velocity, root and group values from the defaults
            // below.
            tree.addChild (child, -1, nullptr);
        }
    }

    tree.setProperty ("ID", "CustomJSON", nullptr);
    tree.setProperty ("SaveMode", 0, nullptr);
    tree.setProperty ("RRGroupAmount", 1, nullptr);
    tree.setProperty ("MicPositions", ";", nullptr);

    // The loop variable is a copy, but a copied juce::ValueTree refers to the same node, so what
    // is set on child lands in tree.
    for (auto child : tree)
    {
        // Fills only what the element left out. An element that sets just SampleIds::LoKey to 60
        // keeps the 60 and gets HiKey 127, the full velocity range 0 to 127, root 64 and group 1.
        const auto setDefault = [&child] (const juce::Identifier& id, int value)
        {
            if (!child.hasProperty (id))
                child.setProperty (id, value, nullptr);
        };

        setDefault (SampleIds::LoVel, 0);
        setDefault (SampleIds::HiVel, 127);
        setDefault (SampleIds::LoKey, 0);
        setDefault (SampleIds::HiKey, 127);
        setDefault (SampleIds::Root, 64);
        setDefault (SampleIds::RRGroup, 1);
    }

    return tree;
}

void Sampler::loadSampleMapFromJSON (V jsonSampleMap)
{
    auto* s = samplerOrReport (invalidCallText);

    // A value that is no array is ignored without a report. An empty array does pass and loads a
    // map without samples.
    if (s == nullptr || !jsonSampleMap.isArray())
        return;

    // The script's objects are read here, on the calling thread, so the job only carries the
    // finished tree.
    const auto tree = createSampleMapFromJSON (jsonSampleMap);
    killAllVoicesAndCall (*s,
                          [tree] (ModulatorSampler& target)
                          {
                              if (auto* map = target.getSampleMap())
                                  map->loadFromTree (tree);
                          });
}

void Sampler::loadSampleMapFromBase64 (const juce::String& b64)
{
    auto* s = samplerOrReport (invalidCallText);

    if (s == nullptr)
        return;

    // Decoded here: text that holds no sample map must not reach the map, which would clear
    // (a damaged or mistyped text would throw away the loaded samples instead of failing).
    const auto tree = expandSampleMap (b64);

    // An empty text, a decoding error, a failed expansion and a tree of the wrong type all arrive
    // here as the same invalid tree and leave the loaded map as it was.
    if (!tree.isValid())
        return report ("The text is no compressed sample map");

    killAllVoicesAndCall (*s,
                          [tree] (ModulatorSampler& target)
                          {
                              if (auto* map = target.getSampleMap())
                                  map->loadFromTree (tree);
                          });
}

// Gives the text that loadSampleMapFromBase64 reads back. It is empty when there is no sampler, no
// map or the compression fails, and the loading side refuses an empty text.
juce::String Sampler::getSampleMapAsBase64() const
{
    auto* s = samplerOrReport (invalidCallText);
    auto* map = s != nullptr ? s->getSampleMap() : nullptr;
    return map != nullptr ? compressSampleMap (map->getValueTree()) : juce::String();
}

// Answers with a text when it fails and with an empty var when the map was handed over for
// loading, so a script tests for the absence of an answer to see success.
juce::var Sampler::loadSfzFile (V sfzFile)
{
    auto* s = sampler.get();
    const auto file = fileFromScriptValue (sfzFile);

    if (s == nullptr || !file.existsAsFile())
        return "Unknown error";

    // Both readings are unsigned 32-bit, so their difference stays right even if the counter wraps
    // during the import: from 4294967290 to 10 gives 16 ms.
    const auto start = juce::Time::getMillisecondCounter();
    juce::ValueTree tree;

    try
    {
        // The import runs here on the calling thread and only SfzParsingError is caught. Any other
        // exception passes on to the caller.
        tree = SfzImporter (file).importSfzFile();
    }
    catch (const SfzImporter::SfzParsingError&)
    {
        tree = {}; // the answer says it: no sample content
    }

    // Adds the time spent on the import to the script's time limit, so that a large file does not
    // use up the time meant for the script itself. This happens after a failed import too.
    if (auto* jp = getScriptProcessor())
        if (auto* engine = jp->getScriptEngine())
            engine->extendTimeout ((int) (juce::Time::getMillisecondCounter() - start));

    if (!tree.isValid() || tree.getNumChildren() == 0)
        return "No sample content";

    // Replaces an ID the importer may have set, so maps that come from SFZ files share this one.
    tree.setProperty ("ID", "CustomSFZ", nullptr);

    killAllVoicesAndCall (*s,
                          [tree] (ModulatorSampler& target)
                          {
                              if (auto* map = target.getSampleMap())
                                  map->loadFromTree (tree);

                              // These follow loadFromTree in the same job, so the preload and the
                              // streaming buffers are refreshed with the new map in place.
                              target.requestPreloadSizeRefresh();
                              target.refreshStreamingBuffers (false);
                          });
    return {};
}

juce::var Sampler::parseSampleFile (V sampleFile) const
{
    auto* s = samplerOrReport (invalidCallText);

    if (s == nullptr)
        return {};

    const auto file = fileFromScriptValue (sampleFile);

    if (file == juce::File())
        report ("not a valid file input");

    const auto tree = s->parseSampleFile (file);

    // A file that could not be parsed gives an empty var, which getAudioWaveformContentAsBase64
    // recognises by its missing dynamic object.
    if (!tree.isValid())
        return {};

    // The raw pointer has no owner until the return statement wraps it in a var, so do not add an
    // early return in between.
    auto* o = new juce::DynamicObject();

    // Copies only the tree's own properties. If the tree has children, they do not reach the
    // script object.
    for (int i = 0; i < tree.getNumProperties(); ++i)
        o->setProperty (tree.getPropertyName (i), tree.getProperty (tree.getPropertyName (i)));

    return juce::var (o);
}

// Builds a sample map with a single sample from the file named in "data", optionally limited to a
// range, and returns it in the same text form as getSampleMapAsBase64.
juce::String Sampler::getAudioWaveformContentAsBase64 (V presetObj) const
{
    if (samplerOrReport (invalidCallText) == nullptr)
        return {};

    const auto data = presetObj.getProperty ("data", "").toString();
    // Zero stands for "not given" for both ends. With rangeStart 1000 and rangeEnd 0, only
    // SampleStart is overwritten and the end stays as parseSampleFile found it.
    const auto rangeStart = (int) presetObj.getProperty ("rangeStart", 0);
    const auto rangeEnd = (int) presetObj.getProperty ("rangeEnd", 0);
    juce::Array<juce::var> list;

    // If "data" is no absolute path, or the file cannot be parsed, the list stays empty. The
    // result is then the text of a map without samples, not an empty string.
    if (juce::File::isAbsolutePath (data))
    {
        auto object = parseSampleFile (data);

        // The pointer leads into the same object that the var holds, so the range set here is part
        // of what is added to the list.
        if (auto* o = object.getDynamicObject())
        {
            if (rangeStart != 0)
                o->setProperty (SampleIds::SampleStart, rangeStart);

            if (rangeEnd != 0)
                o->setProperty (SampleIds::SampleEnd, rangeEnd);

            list.add (object);
        }
    }

    return compressSampleMap (createSampleMapFromJSON (list));
}

juce::var Sampler::importSamples (const juce::var& fileNameList, bool skipExistingSamples)
{
    juce::ignoreUnused (fileNameList, skipExistingSamples);
    return {};
}

bool Sampler::saveCurrentSampleMap (const juce::String& relativePathWithoutXml)
{
    auto* s = samplerOrReport ("setAttribute() only works with Samplers.");

    if (s == nullptr || s->getNumSounds() == 0 || s->getSampleMap() == nullptr)
        return false;

    // This system does not write sample maps from scripts: only the target's folder is made.
    if (auto* handler = projectHandlerOf (getScriptProcessor()))
    {
        const auto target = handler->getSubDirectory (FileHandlerBase::SampleMaps)
                                .getChildFile (relativePathWithoutXml)
                                .withFileExtension ("xml");
        // For "Keys/Piano" this makes the folder Keys below the sample map folder, while Piano.xml
        // itself is not written.
        target.getParentDirectory().createDirectory();
    }

    return false;
}

// Mic positions, attributes, time stretching and release start ----------------------------------

void Sampler::purgeMicPosition (const juce::String& micName, bool shouldBePurged)
{
    // Tested first, so that an empty name can never match a channel whose suffix is empty.
    if (micName.isEmpty())
        return report ("Mic position name must not be empty.");

    auto* s = samplerOrReport ("purgeMicPosition() only works with Samplers.");

    if (s == nullptr)
        return;

    // A sampler with a single mic position is refused unless it uses the static matrix, where one
    // position may still be switched.
    if (s->getNumMicPositions() == 1 && !s->isUsingStaticMatrix())
        return report ("purgeMicPosition() only works with multi mic Samplers.");

    for (int i = 0; i < s->getNumMicPositions(); ++i)
    {
        // The comparison is exact, case included, and the first match ends the search.
        if (s->getChannelData (i).suffix == micName)
        {
            // The job carries the channel's index, not its name. The flag is turned round, because
            // the sampler stores whether a mic is enabled and the script says whether it is
            // purged.
            callAsyncIfJobsPending (*s, [i, shouldBePurged] (ModulatorSampler& target)
                                    { target.setMicEnabled (i, !shouldBePurged); });
            return;
        }
    }

    report ("Channel not found. Use getMicPositionName()");
}

juce::String Sampler::getMicPositionName (int channelIndex) const
{
    auto* s = samplerOrReport ("getMicPositionName() only works with Samplers.");

    if (s == nullptr)
        return {};

    // The same condition as in purgeMicPosition, so a sampler that gives out names is also one
    // whose mics can be purged.
    if (!s->isUsingStaticMatrix() && s->getNumMicPositions() == 1)
    {
        report ("getMicPositionName() only works with multi mic Samplers.");
        return {};
    }

    return s->getChannelData (channelIndex).suffix;
}

int Sampler::getNumMicPositions() const
{
    auto* s = samplerOrReport ("getNumMicPositions() only works with Samplers.");
    return s != nullptr ? s->getNumMicPositions() : 0;
}

// An index out of range answers false instead of reporting. The range is tested before
// getChannelData is asked for the channel.
bool Sampler::isMicPositionPurged (int micIndex) const
{
    auto* s = samplerOrReport ("isMicPositionPurged() only works with Samplers.");
    return s != nullptr && juce::isPositiveAndBelow (micIndex, s->getNumMicPositions()) &&
           !s->getChannelData (micIndex).enabled;
}

void Sampler::setUseStaticMatrix (bool shouldUseStaticMatrix)
{
    // The switch is stored as a module attribute, where 1.0 means on and 0.0 off. It is set
    // without a notification, while the script's setAttribute sends one.
    if (auto* s = samplerOrReport ("setAttribute() only works with Samplers."))
        s->setAttribute (ModulatorSampler::UseStaticMatrix, shouldUseStaticMatrix ? 1.0f : 0.0f,
                         juce::dontSendNotification);
}

int Sampler::getNumAttributes() const
{
    // checkValidObject() has to come first, because sampler is used directly afterwards without a
    // null test of its own.
    return checkValidObject() ? sampler->getNumAttributes() : 0;
}

juce::var Sampler::getAttribute (int index) const
{
    auto* s = samplerOrReport ("getAttribute() only works with Samplers.");

    // An unknown index gives an empty var, which a script can tell from an attribute whose value
    // is 0.
    if (s == nullptr || !juce::isPositiveAndBelow (index, s->getNumAttributes()))
        return {};

    return (double) s->getAttribute (index);
}

juce::String Sampler::getAttributeId (int index) const
{
    if (!checkValidObject() || !juce::isPositiveAndBelow (index, sampler->getNumAttributes()))
        return {};

    return sampler->getIdentifierForParameterIndex (index).toString();
}

// Searches the ids in index order for an exact match, case included. The answer for an unknown
// name is -1, which getAttribute and setAttribute both reject as an index, so the result can be
// passed on untested.
int Sampler::getAttributeIndex (const juce::String& id) const
{
    if (checkValidObject() && id.isNotEmpty())
        for (int i = 0; i < sampler->getNumAttributes(); ++i)
            if (sampler->getIdentifierForParameterIndex (i).toString() == id)
                return i;

    return -1;
}

void Sampler::setAttribute (int index, V newValue)
{
    // The value is tested after its conversion to double: infinity and NaN are dropped, while a
    // text that is no number converts to 0 and is written as 0.
    auto* s = samplerOrReport ("setAttribute() only works with Samplers.");

    // Modules index their storage with it: an index they have no attribute for writes nothing.
    if (s != nullptr && juce::isPositiveAndBelow (index, s->getNumAttributes()) && std::isfinite ((double) newValue))
        s->setAttribute (index, (float) (double) newValue, juce::sendNotificationAsync);
}

void Sampler::setTimestretchRatio (double newRatio)
{
    // The ratio is held between 1/16 and 2: a request for 3.0 sets 2.0, and one for 0 sets 0.0625.
    if (auto* s = samplerOrReport (invalidCallText))
        s->setTimestretchRatio (juce::jlimit (0.0625, 2.0, newRatio));
}

void Sampler::setTimestretchOptions (V newOptions)
{
    if (auto* s = samplerOrReport (invalidCallText))
    {
        // Starts from a new options object and not from the sampler's current one, so settings
        // that newOptions leaves out are not carried over. To change a single value, a script
        // should read the options, edit them and pass them back whole.
        ModulatorSampler::TimestretchOptions options;
        options.fromJSON (newOptions);
        s->setTimestretchOptions (options);
    }
}

juce::var Sampler::getTimestretchOptions() const
{
    auto* s = samplerOrReport (invalidCallText);
    return s != nullptr ? s->getTimestretchOptions().toJSON() : juce::var();
}

juce::var Sampler::getReleaseStartOptions() const
{
    auto* s = samplerOrReport (invalidCallText);

    // The options are only given out while the sampler has a sample map, the same condition under
    // which setReleaseStartOptions accepts them.
    if (s == nullptr || s->getSampleMap() == nullptr)
        return {};

    auto options = s->getReleaseStartOptions();
    return options != nullptr ? options->toJSON() : juce::var();
}

void Sampler::setReleaseStartOptions (V newOptions)
{
    auto* s = samplerOrReport (invalidCallText);

    if (s == nullptr || s->getSampleMap() == nullptr)
        return;

    // A new object is filled first and then handed over as a whole. The one in use is not edited,
    // so whoever still holds it keeps its old values.
    StreamingHelpers::ReleaseStartOptions::Ptr options (new StreamingHelpers::ReleaseStartOptions());
    options->fromJSON (newOptions);
    s->setReleaseStartOptions (options);
}

// The method table ----------------------------------------------------------------------------

void Sampler::registerMethods()
{
    // Each entry pairs the name a script uses with a lambda that converts the arguments and calls
    // the method. The number in addFunctionN is the count of script arguments, without the object
    // itself.
    addFunction1 ("enableRoundRobin",
                  [] (ApiClass* o, V b)
                  {
                      self (o).enableRoundRobin ((bool) b);
                      return nothing();
                  });
    // The form without an event id: -1 takes its place, which also skips the audio thread test in
    // setActiveGroupForEventId.
    addFunction1 ("setActiveGroup",
                  [] (ApiClass* o, V g)
                  {
                      self (o).setActiveGroupForEventId (-1, (int) g);
                      return nothing();
                  });
    addFunction0 ("getActiveRRGroup", [] (ApiClass* o) { return juce::var (self (o).getActiveRRGroup()); });
    addFunction2 ("setActiveGroupForEventId",
                  [] (ApiClass* o, V e, V g)
                  {
                      self (o).setActiveGroupForEventId ((int) e, (int) g);
                      return nothing();
                  });
    addFunction1 ("getActiveRRGroupForEventId",
                  [] (ApiClass* o, V e) { return juce::var (self (o).getActiveRRGroupForEventId ((int) e)); });
    // The group argument is passed on as a var, because setMultiGroupIndex tells a MidiList, an
    // array and a number apart itself. Converting it to int here would lose the first two.
    addFunction3 ("setMultiGroupIndexForEventId",
                  [] (ApiClass* o, V e, V g, V b)
                  {
                      self (o).setMultiGroupIndex ((int) e, g, (bool) b);
                      return nothing();
                  });
    // The gain is cut to whole decibels on the way in, so -6.5 acts as -6.
    addFunction2 ("setRRGroupVolume",
                  [] (ApiClass* o, V g, V db)
                  {
                      self (o).setRRGroupVolume ((int) g, (int) db);
                      return nothing();
                  });
    // Leads to the same method as setMultiGroupIndexForEventId, with -1 in place of the event id.
    addFunction2 ("setMultiGroupIndex",
                  [] (ApiClass* o, V g, V b)
                  {
                      self (o).setMultiGroupIndex (-1, g, (bool) b);
                      return nothing();
                  });
    addFunction2 ("getRRGroupsForMessage",
                  [] (ApiClass* o, V n, V v) { return juce::var (self (o).getRRGroupsForMessage ((int) n, (int) v)); });
    addFunction0 ("refreshRRMap",
                  [] (ApiClass* o)
                  {
                      self (o).refreshRRMap();
                      return nothing();
                  });
    addFunction1 ("selectSounds",
                  [] (ApiClass* o, V p)
                  {
                      self (o).selectSounds (p.toString());
                      return nothing();
                  });
    addFunction0 ("getNumSelectedSounds", [] (ApiClass* o) { return juce::var (self (o).getNumSelectedSounds()); });
    addFunction2 ("setSoundPropertyForSelection",
                  [] (ApiClass* o, V i, V v)
                  {
                      self (o).setSoundPropertyForSelection ((int) i, v);
                      return nothing();
                  });
    addFunction2 ("setSoundPropertyForAllSamples",
                  [] (ApiClass* o, V i, V v)
                  {
                      self (o).setSoundPropertyForAllSamples ((int) i, v);
                      return nothing();
                  });
    // Here the script passes the property first and the sound second. The setter below takes them
    // the other way round.
    addFunction2 ("getSoundProperty",
                  [] (ApiClass* o, V p, V s) { return self (o).getSoundProperty ((int) p, (int) s); });
    addFunction3 ("setSoundProperty",
                  [] (ApiClass* o, V s, V p, V v)
                  {
                      self (o).setSoundProperty ((int) s, (int) p, v);
                      return nothing();
                  });
    addFunction2 ("purgeMicPosition",
                  [] (ApiClass* o, V name, V b)
                  {
                      self (o).purgeMicPosition (name.toString(), (bool) b);
                      return nothing();
                  });
    addFunction1 ("purgeSampleSelection",
                  [] (ApiClass* o, V selection)
                  {
                      self (o).purgeSampleSelection (selection);
                      return nothing();
                  });
    addFunction1 ("getMicPositionName",
                  [] (ApiClass* o, V i) { return juce::var (self (o).getMicPositionName ((int) i)); });
    addFunction0 ("getNumMicPositions", [] (ApiClass* o) { return juce::var (self (o).getNumMicPositions()); });
    addFunction1 ("isMicPositionPurged",
                  [] (ApiClass* o, V i) { return juce::var (self (o).isMicPositionPurged ((int) i)); });
    addFunction0 ("refreshInterface",
                  [] (ApiClass* o)
                  {
                      self (o).refreshInterface();
                      return nothing();
                  });
    addFunction1 ("loadSampleMap",
                  [] (ApiClass* o, V name)
                  {
                      self (o).loadSampleMap (name.toString());
                      return nothing();
                  });
    addFunction0 ("getCurrentSampleMapId", [] (ApiClass* o) { return juce::var (self (o).getCurrentSampleMapId()); });
    addFunction0 ("getSampleMapList", [] (ApiClass* o) { return self (o).getSampleMapList(); });
    addFunction0 ("getNumAttributes", [] (ApiClass* o) { return juce::var (self (o).getNumAttributes()); });
    addFunction1 ("getAttribute", [] (ApiClass* o, V i) { return self (o).getAttribute ((int) i); });
    addFunction1 ("getAttributeId", [] (ApiClass* o, V i) { return juce::var (self (o).getAttributeId ((int) i)); });
    addFunction1 ("getAttributeIndex",
                  [] (ApiClass* o, V id) { return juce::var (self (o).getAttributeIndex (id.toString())); });
    // The value stays a var, so that setAttribute can test it as a double before narrowing it to
    // float.
    addFunction2 ("setAttribute",
                  [] (ApiClass* o, V i, V v)
                  {
                      self (o).setAttribute ((int) i, v);
                      return nothing();
                  });
    addFunction1 ("isNoteNumberMapped",
                  [] (ApiClass* o, V n) { return juce::var (self (o).isNoteNumberMapped ((int) n)); });
    addFunction1 ("loadSampleForAnalysis", [] (ApiClass* o, V i) { return self (o).loadSampleForAnalysis ((int) i); });
    // The argument is not turned into text, because fileFromScriptValue accepts both a script File
    // object and an absolute path. The same goes for parseSampleFile.
    addFunction1 ("loadSfzFile", [] (ApiClass* o, V f) { return self (o).loadSfzFile (f); });
    addFunction1 ("setUseStaticMatrix",
                  [] (ApiClass* o, V b)
                  {
                      self (o).setUseStaticMatrix ((bool) b);
                      return nothing();
                  });
    addFunction1 ("setSortByRRGroup",
                  [] (ApiClass* o, V b)
                  {
                      self (o).setSortByRRGroup ((bool) b);
                      return nothing();
                  });
    addFunction1 ("createSelection", [] (ApiClass* o, V p) { return self (o).createSelection (p.toString()); });
    addFunction1 ("createSelectionFromIndexes",
                  [] (ApiClass* o, V d) { return self (o).createSelectionFromIndexes (d); });
    addFunction1 ("createSelectionWithFilter",
                  [] (ApiClass* o, V f) { return self (o).createSelectionWithFilter (f); });
    addFunction0 ("createListFromGUISelection", [] (ApiClass*) { return juce::var(); });
    addFunction0 ("createListFromScriptSelection",
                  [] (ApiClass* o) { return self (o).createListFromScriptSelection(); });
    addFunction1 ("saveCurrentSampleMap",
                  [] (ApiClass* o, V p) { return juce::var (self (o).saveCurrentSampleMap (p.toString())); });
    addFunction1 ("parseSampleFile", [] (ApiClass* o, V f) { return self (o).parseSampleFile (f); });
    addFunction2 ("importSamples",
                  [] (ApiClass* o, V list, V skip) { return self (o).importSamples (list, (bool) skip); });
    addFunction0 ("clearSampleMap", [] (ApiClass* o) { return juce::var (self (o).clearSampleMap()); });
    addFunction2 ("setGUISelection", [] (ApiClass*, V, V) { return nothing(); });
    addFunction1 ("loadSampleMapFromJSON",
                  [] (ApiClass* o, V list)
                  {
                      self (o).loadSampleMapFromJSON (list);
                      return nothing();
                  });
    addFunction1 ("loadSampleMapFromBase64",
                  [] (ApiClass* o, V text)
                  {
                      self (o).loadSampleMapFromBase64 (text.toString());
                      return nothing();
                  });
    addFunction0 ("getSampleMapAsBase64", [] (ApiClass* o) { return juce::var (self (o).getSampleMapAsBase64()); });
    // The method's answer is passed back, so a script can see whether the sampler accepted the
    // request for that event.
    addFunction2 ("setAllowReleaseStart",
                  [] (ApiClass* o, V e, V b) { return juce::var (self (o).setAllowReleaseStart ((int) e, (bool) b)); });
    addFunction1 ("getAudioWaveformContentAsBase64",
                  [] (ApiClass* o, V p) { return juce::var (self (o).getAudioWaveformContentAsBase64 (p)); });
    addFunction1 ("setTimestretchRatio",
                  [] (ApiClass* o, V r)
                  {
                      self (o).setTimestretchRatio ((double) r);
                      return nothing();
                  });
    addFunction1 ("setTimestretchOptions",
                  [] (ApiClass* o, V options)
                  {
                      self (o).setTimestretchOptions (options);
                      return nothing();
                  });
    addFunction0 ("getTimestretchOptions", [] (ApiClass* o) { return self (o).getTimestretchOptions(); });
    addFunction0 ("getReleaseStartOptions", [] (ApiClass* o) { return self (o).getReleaseStartOptions(); });
    addFunction1 ("setReleaseStartOptions",
                  [] (ApiClass* o, V options)
                  {
                      self (o).setReleaseStartOptions (options);
                      return nothing();
                  });
}

} // namespace vezu::ScriptingApi
