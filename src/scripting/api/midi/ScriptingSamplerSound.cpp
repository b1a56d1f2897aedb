/*
 * Gives scripts index and name access to one sampler sound, and lets them read, overwrite and copy
 * its audio. The list from getPropertyIds ties the class together: script constants, get, set,
 * getRange, name lookup and the debugger's children all use positions in it. The sound is held by
 * a counted pointer and the sampler by a weak reference, so the sampler may vanish while this
 * object lives. Methods that need the sound test it first, mostly through checkSound, which
 * records an error and lets the caller return early. Replacing audio validates everything before
 * writing, and duplicating suspends playback before it changes the sample map.
 */
#include "scripting/api/midi/ScriptingSamplerSound.h"

#include "control/LockHelpers.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "control/ModuleHost.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

namespace
{
constexpr int numConstantSlots = 27;
} // namespace

// A position in this list is the index scripts use, so reordering the ids or inserting one changes
// what an existing script's number refers to. The list is built once, on the first call, and then
// shared by all objects.
const juce::Array<juce::Identifier>& ScriptingSamplerSound::getPropertyIds()
{
    static const juce::Array<juce::Identifier> ids = []
    {
        auto all = SampleIds::getAllIds();
        // This drops whatever comes last, so it relies on NumQuarters staying the final entry of
        // getAllIds.
        all.removeLast(); // NumQuarters is the Sampler object's, not the sample's
        return all;
    }();
    return ids;
}

// Registers the property constants and the script functions. The lambdas capture nothing and get
// the object as an argument, which they cast back to this class.
ScriptingSamplerSound::ScriptingSamplerSound (JavascriptProcessor* p, ModulatorSampler* s,
                                              ModulatorSamplerSound::Ptr soundToUse)
    : ConstScriptingObject (p, numConstantSlots), sampler (s), sound (std::move (soundToUse))
{
    const auto& ids = getPropertyIds();

    // Starts at 1, so index 0 gets no constant; it can still be reached by number or through
    // getIndexForKey.
    for (int i = 1; i < ids.size(); ++i)
        addConstant (ids[i].toString(), i);

    addFunction1 ("setFromJSON",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      ApiClass::as<ScriptingSamplerSound> (o).setFromJSON (v);
                      return juce::var::undefined();
                  });
    addFunction1 ("get", [] (ApiClass* o, const juce::var& i)
                  { return ApiClass::as<ScriptingSamplerSound> (o).get ((int) i); });
    addFunction2 ("set",
                  [] (ApiClass* o, const juce::var& i, const juce::var& v)
                  {
                      ApiClass::as<ScriptingSamplerSound> (o).set ((int) i, v);
                      return juce::var::undefined();
                  });
    addFunction1 ("getRange", [] (ApiClass* o, const juce::var& i)
                  { return ApiClass::as<ScriptingSamplerSound> (o).getRange ((int) i); });
    addFunction0 ("deleteSample", [] (ApiClass*) { return juce::var::undefined(); });
    addFunction0 ("duplicateSample",
                  [] (ApiClass* o) { return ApiClass::as<ScriptingSamplerSound> (o).duplicateSample(); });
    addFunction0 ("loadIntoBufferArray",
                  [] (ApiClass* o) { return ApiClass::as<ScriptingSamplerSound> (o).loadIntoBufferArray(); });
    addFunction1 ("replaceAudioFile", [] (ApiClass* o, const juce::var& data)
                  { return juce::var (ApiClass::as<ScriptingSamplerSound> (o).replaceAudioFile (data)); });
    addFunction1 ("refersToSameSample", [] (ApiClass* o, const juce::var& other)
                  { return juce::var (ApiClass::as<ScriptingSamplerSound> (o).refersToSameSample (other)); });
    addFunction0 ("getSampleRate",
                  [] (ApiClass* o) { return ApiClass::as<ScriptingSamplerSound> (o).getSampleRate(); });
    addFunction0 ("getCustomProperties",
                  [] (ApiClass* o) { return ApiClass::as<ScriptingSamplerSound> (o).getCustomProperties(); });
}

ScriptingSamplerSound::~ScriptingSamplerSound()
{
    // JUCE weak references need this in the destructor: it turns those still pointing here to null
    // before the object is gone.
    masterReference.clear();
}

// Turns an index from a script into a property name. Negative or too large values give the empty
// identifier instead of reading outside the list.
juce::Identifier ScriptingSamplerSound::idForIndex (int index)
{
    const auto& ids = getPropertyIds();
    return juce::isPositiveAndBelow (index, ids.size()) ? ids[index] : juce::Identifier();
}

// Guard for methods that need the sound. It reports the error itself, so callers only have to
// return their empty result.
bool ScriptingSamplerSound::checkSound() const
{
    if (sound != nullptr)
        return true;

    reportScriptError ("Sound does not exist");
    return false;
}

juce::var ScriptingSamplerSound::get (int propertyIndex) const
{
    if (!checkSound())
        return {};

    const auto id = idForIndex (propertyIndex);
    const auto v = sound->getSampleProperty (id);

    if (id == SampleIds::FileName)
        return v;

    // Fractions are cut off here: a stored 0.75 reaches the script as 0.
    return static_cast<int> (v);
}

void ScriptingSamplerSound::set (int propertyIndex, const juce::var& newValue)
{
    if (!checkSound())
        return;

    // The empty identifier names no property; value trees refuse it as a name.
    if (const auto id = idForIndex (propertyIndex); id.isValid())
        sound->setSampleProperty (id, newValue, true);
}

// Applies the object's properties one by one, in their stored order. Names go to the sound as
// given, without a check against getPropertyIds, and a value that is not an object changes nothing
// and reports nothing.
void ScriptingSamplerSound::setFromJSON (const juce::var& object)
{
    if (!checkSound())
        return;

    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            sound->setSampleProperty (p.name, p.value, true);
}

juce::var ScriptingSamplerSound::getRange (int propertyIndex) const
{
    if (!checkSound())
        return {};

    const auto r = sound->getPropertyRange (idForIndex (propertyIndex));
    return juce::Array<juce::var>{ r.getStart(), r.getEnd() };
}

juce::var ScriptingSamplerSound::getSampleRate() const
{
    if (!checkSound())
        return {};

    // Only the first microphone position is asked; without one the result is void.
    if (auto* s = sound->getReferenceToSound (0))
        return s->getSampleRate();

    return {};
}

juce::var ScriptingSamplerSound::getCustomProperties()
{
    if (!customObject.isObject())
        customObject = juce::var (new juce::DynamicObject());

    // Copying the var shares the same dynamic object, so what a script writes into the result is
    // still there on the next call.
    return customObject;
}

bool ScriptingSamplerSound::refersToSameSample (const juce::var& otherSample)
{
    // Compares the sound pointers, not the properties: two script objects around one sound match,
    // while a duplicate does not match its source.
    if (auto* other = dynamic_cast<ScriptingSamplerSound*> (otherSample.getObject()))
        return other->sound == sound;

    reportScriptError ("refersToSampleSample: otherSample parameter is not a sample object");
    return false;
}

// Buffers follow the order of the microphone positions, left before right. A stereo file followed
// by a mono one gives three entries: left, right, mono. Without a sound the array is empty and no
// error is reported.
juce::var ScriptingSamplerSound::loadIntoBufferArray() const
{
    juce::Array<juce::var> result;

    if (sound == nullptr)
        return result;

    for (int i = 0; i < sound->getNumMultiMicSamples(); ++i)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (sound->createAudioReader (i));

        // A file that can't be opened, is empty or is too long is skipped without a placeholder,
        // so later buffers move up in the result.
        if (reader == nullptr || reader->lengthInSamples <= 0 ||
            reader->lengthInSamples > VariantBuffer::maxScriptSamples)
            continue;

        const auto length = static_cast<int> (reader->lengthInSamples);
        // Files with more than two channels count as stereo, and just their first two channels are
        // read.
        const bool stereo = reader->numChannels > 1;
        VariantBuffer::Ptr l (new VariantBuffer (length));
        VariantBuffer::Ptr r (stereo ? new VariantBuffer (length) : nullptr);
        float* channels[]{ l->getWritePointer(), stereo ? r->getWritePointer() : nullptr };

        reader->read (channels, stereo ? 2 : 1, 0, length);

        // The var takes its own reference, which keeps the buffer alive after l goes out of scope.
        result.add (juce::var (l.get()));

        if (stereo)
            result.add (juce::var (r.get()));
    }

    return result;
}

bool ScriptingSamplerSound::replaceAudioFile (const juce::var& audioData)
{
    if (!checkSound())
        return false;

    const auto* data = audioData.getArray();

    if (data == nullptr)
    {
        reportScriptError ("You need to pass in an array of buffers.");
        return false;
    }

    // First pass: counts the channels the script must supply. One monolithic reference rejects the
    // whole call, before any other file is touched.
    int numChannels = 0;

    for (int i = 0; i < sound->getNumMultiMicSamples(); ++i)
    {
        auto* s = sound->getReferenceToSound (i);

        if (s == nullptr)
            continue;

        if (s->isMonolithic())
        {
            reportScriptError ("Can't write to monolith files");
            return false;
        }

        numChannels += s->isStereo() ? 2 : 1;
    }

    if (data->size() != numChannels)
    {
        reportScriptError ("Channel amount doesn't match.");
        return false;
    }

    // Every buffer is checked before the first write, so a bad one rewrites no file.
    juce::Array<VariantBuffer*> buffers;
    // -1 means no length is known yet; the first buffer sets it and the later ones must match.
    // Lengths 1000, 1000, 900 fail at the third.
    int expectedLength = -1;

    for (int i = 0; i < data->size(); ++i)
    {
        auto* b = VariantBuffer::fromVar (data->getReference (i));

        if (b == nullptr)
        {
            reportScriptError ("Invalid channel data at index " + juce::String (i));
            return false;
        }

        if (expectedLength < 0)
            expectedLength = b->size();

        if (b->size() != expectedLength)
        {
            reportScriptError ("channel length mismatch: " + juce::String (b->size()) +
                               ", Expected: " + juce::String (expectedLength));
            return false;
        }

        buffers.add (b);
    }

    // Position of the next unused buffer. With a stereo and then a mono reference, the first takes
    // buffers 0 and 1 and the second takes buffer 2. Null references are skipped just as in the
    // counting pass, which keeps this within the array.
    int channel = 0;

    for (int i = 0; i < sound->getNumMultiMicSamples(); ++i)
    {
        auto* s = sound->getReferenceToSound (i);

        if (s == nullptr)
            continue;

        const int n = s->isStereo() ? 2 : 1;
        float* channels[2]{};

        for (int c = 0; c < n; ++c)
            channels[c] = const_cast<float*> (buffers[channel + c]->getReadPointer()); // only read

        channel += n;

        // Refers to the script buffers' memory without copying it, so those buffers must stay
        // alive during the write.
        const juce::AudioBuffer<float> content (channels, n, expectedLength);

        // A failure ends the loop at once; files written in earlier rounds keep their new content.
        if (!s->replaceFileContent (content))
        {
            reportScriptError ("Error writing sample " + s->getFileName (true));
            return false;
        }
    }

    return true;
}

juce::var ScriptingSamplerSound::duplicateSample()
{
    // The weak reference gives null once the module has been deleted, and the cast gives null for
    // any other kind of processor.
    auto* s = dynamic_cast<ModulatorSampler*> (sampler.get());

    if (s == nullptr)
    {
        reportScriptError ("Can't find sampler");
        return {};
    }

    if (sound == nullptr)
        return {};

    auto* mc = s->getMainController();
    auto& ksh = hostOf (mc)->getKillStateHandler();

    if (ksh.getCurrentThread() == KillStateTypes::TargetThread::AudioThread)
    {
        reportScriptError ("Can't duplicate a sample on the audio thread");
        return {};
    }

    // The new sound's amount change reaches the listeners once the copy is in place.
    const SampleMap::ScopedNotificationDelay delay (*s->getSampleMap());

    // Declared after the notification delay and therefore destroyed before it: the suspension ends
    // first, then the held-back notifications are released.
    KillStateHandler::ScopedPendingCall suspension (mc);

    if (ksh.isEngineActive())
    {
        // Waiting is needed only while the engine is active. The loop below adds at most 50 sleeps
        // of 100 ms, about five seconds, and stops as soon as no voice is running.
        hostOf (mc)->getJavascriptThreadPool().waitForVoicesAndExtendTimeout (getScriptProcessor());

        // The thread pool's wait only works on its own threads; others poll. The audio thread
        // may never come round again (a host that stopped calling it), so the polling ends.
        for (int i = 0; i < 50 && ksh.isEngineActive() && ksh.voicesAreRunning(); ++i)
            juce::Thread::sleep (100);
    }

    ModulatorSamplerSound::Ptr newSound;

    {
        // One lock spans both the append and the search. It is released before the preload refresh
        // is requested.
        LockHelper sl (mc, LockHelpers::Type::SampleLock);

        auto mapTree = s->getSampleMap()->getValueTree();
        // A deep copy without a parent, which can join the map as a new child while the original
        // keeps its place.
        const auto copy = sound->getData().createCopy();
        mapTree.appendChild (copy, hostOf (mc)->getControlUndoManager());

        // The map makes the sound while the child is added.
        for (int i = s->getNumSounds(); --i >= 0;)
            if (auto* candidate = s->getSamplerSound (i); candidate != nullptr && candidate->getData() == copy)
            {
                // Value trees compare equal only when they share the same underlying node, so the
                // source sound is not picked despite its identical properties. The search runs
                // from the end of the sound list.
                newSound = candidate;
                break;
            }
    }

    s->requestPreloadSizeRefresh();
    // The new object starts without custom properties; those of this object are not carried over.
    return juce::var (new ScriptingSamplerSound (getScriptProcessor(), s, newSound));
}

// Lets scripts write a property by name or number: "ID" gives 0 and "Reversed" gives 23. An
// unknown name is reported and gives -1, which idForIndex turns into the empty identifier. Other
// keys are converted to an integer.
int ScriptingSamplerSound::getIndexForKey (const juce::var& key) const
{
    if (key.isString())
    {
        const auto index = getPropertyIds().indexOf (juce::Identifier (key.toString()));

        if (index < 0)
            reportScriptError ("Can't find property " + key.toString());

        return index;
    }

    return static_cast<int> (key);
}

juce::String ScriptingSamplerSound::getDebugValue() const
{
    return sound != nullptr ? sound->getSampleProperty (SampleIds::FileName).toString() : juce::String();
}

// The custom properties count only once getCustomProperties has created them: 24 children before,
// 25 after. getChildElement must keep to the same numbering.
int ScriptingSamplerSound::getNumChildElements() const
{
    return getPropertyIds().size() + (customObject.isObject() ? 1 : 0);
}

DebugInformationBase::Ptr ScriptingSamplerSound::getChildElement (int index)
{
    const auto& ids = getPropertyIds();

    if (juce::isPositiveAndBelow (index, ids.size()))
    {
        // A debugger entry can outlive the sound. The weak reference avoids prolonging the sound's
        // life, and the entry shows void once it is gone.
        const juce::WeakReference<ModulatorSamplerSound> weakSound (sound.get());
        const auto id = ids[index];

        return new LambdaValueInformation (
            [weakSound, id]() -> juce::var
            {
                if (auto* s = weakSound.get())
                    return s->getSampleProperty (id);

                return {};
            },
            "%PARENT%." + id.toString(), 2);
    }

    // The custom properties sit just behind the last property, at index 24. The captured var
    // shares the object, so the entry shows later changes too.
    if (index == ids.size() && customObject.isObject())
    {
        const auto captured = customObject;
        return new LambdaValueInformation ([captured]() { return captured; }, "CustomProperties", 2);
    }

    return nullptr;
}

} // namespace vezu::ScriptingObjects
