/*
 * Gives scripts handles to the tables, slider packs and audio files that a holder keeps by type
 * and index. The base class gets the data object from its holder, listens to that object's updater
 * and hands the events to two script callbacks through the message loop. The derived constructors
 * register script functions that fetch the data object anew on every call, so a handle that linkTo
 * has redirected works on the new object. Without a data object, reads give a neutral value and
 * writes to the data do nothing. callbackLock guards the callback slots and the state that filters
 * repeated positions.
 */
#include "scripting/api/data/ScriptComplexDataReference.h"

#include "runtime/containers/VariantBuffer.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cmath>
#include <limits>
#include <memory>

namespace vezu::ScriptingObjects
{

namespace
{
using Base = ScriptComplexDataReferenceBase;

// The data object as a T, or null when there is none or it is of another class. Callers must test
// for null and should not keep the pointer, since linkTo can change the object between two calls.
template <class T> T* dataOf (ApiClass* o)
{
    return dynamic_cast<T*> (ApiClass::as<Base> (o).getDataObject());
}
} // namespace

// Base ---------------------------------------------------------------------------------------------

Base::ScriptComplexDataReferenceBase (JavascriptProcessor* p, int i, DataType t, diza::ExternalDataHolder* h)
    : ConstScriptingObject (p, 0), dataType (t),
      holder (h != nullptr ? h : dynamic_cast<diza::ExternalDataHolder*> (p)), index (i),
      displayCallback (p, this, juce::var::undefined(), 1), contentCallback (p, this, juce::var::undefined(), 1)
{
    // With no holder passed in, the processor itself serves as one if it implements the interface.
    // If neither does, the handle stays without data.
    if (auto* hd = holder.get())
        follow (hd->getComplexBaseType (dataType, index));
}

Base::~ScriptComplexDataReferenceBase()
{
    // Stop listening first, so that no new event reaches an object whose callbacks are being
    // cleared. It also happens before callbackLock is taken: events arrive under the updater's
    // lock and then take callbackLock, and nesting the two the other way round could deadlock.
    if (auto* d = dataObject.get())
        d->getUpdater().removeEventListener (this);

    const juce::ScopedLock sl (callbackLock);
    displayCallback.clear();
    contentCallback.clear();
}

// Only adds the listener. A caller that replaces an earlier object must remove the listener from
// that one first, as linkTo does, or its events would keep arriving here.
void Base::follow (ComplexDataUIBase* newObject)
{
    dataObject = newObject;

    if (newObject != nullptr)
        newObject->getUpdater().addEventListener (this);
}

// Example with lastPosition at 0.5: a content event sets afterContentEvent, the 0.5 that follows
// is dropped and clears the flag, and a further 0.5 with no content event in between gets through.
// Flag and position are updated before the isValid test, so they stay current while no callback is
// set.
void Base::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value)
{
    const juce::ScopedLock sl (callbackLock);
    const bool isPosition = t == ComplexDataUIUpdaterBase::EventType::DisplayPosition;

    if (isPosition)
    {
        // The updater repeats the position after every content change: a position the display
        // callback already had is no news, and a display callback that writes its own data would
        // otherwise be called again by its own write, without end.
        const auto position = (double) value;
        const bool repeated = afterContentEvent && position == lastPosition;
        afterContentEvent = false;

        if (repeated)
            return;

        lastPosition = position;
    }
    else
        afterContentEvent = true;

    if (!(isPosition ? displayCallback : contentCallback).isValid())
        return;

    // The updater tells its listeners under its own lock, and a script callback takes the script
    // lock, which scripts hold while they touch the data: the call goes through the message loop,
    // with a copy of the callback taken there, so no lock is held around it.
    juce::WeakReference<ConstScriptingObject> weak (this);
    juce::MessageManager::callAsync (
        [weak, isPosition, value]
        {
            // Null when the handle was deleted between the event and this message, in which case
            // the event is dropped.
            auto* asScriptComplexDataReference = dynamic_cast<Base*> (weak.get());

            if (asScriptComplexDataReference == nullptr)
                return;

            std::unique_ptr<WeakCallbackHolder> cb;

            {
                // The slot is read at delivery, not at the time of the event: a callback replaced
                // in the meantime receives the event in place of the old one. The lock ends with
                // this block, before the script is called.
                const juce::ScopedLock sl2 (asScriptComplexDataReference->callbackLock);
                const auto& slot = isPosition ? asScriptComplexDataReference->displayCallback
                                              : asScriptComplexDataReference->contentCallback;

                if (slot.isValid())
                    cb = std::make_unique<WeakCallbackHolder> (slot);
            }

            if (cb != nullptr)
                cb->callWithVar (value);
        });
}

juce::Component* Base::createDebugPopupComponent (juce::Component*)
{
    auto* editor = dataObject != nullptr ? ComplexDataUIBase::createEditor (dataObject.get()) : nullptr;

    if (editor != nullptr)
        editor->setSize (600, 300);

    return editor;
}

double Base::getCurrentlyDisplayedIndex() const
{
    auto* d = dataObject.get();
    return d != nullptr ? (double) d->getUpdater().getLastDisplayPosition() : 0.0;
}

void Base::setDisplayCallback (const juce::var& f)
{
    setCallback (displayCallback, f);
}

void Base::setContentCallback (const juce::var& f)
{
    setCallback (contentCallback, f);
}

// Something that cannot be called is ignored and the earlier callback stays, so passing undefined
// does not remove one. The new holder is set up completely under callbackLock, so an event on
// another thread sees the slot either before or after the change.
void Base::setCallback (WeakCallbackHolder& slot, const juce::var& f)
{
    if (dynamic_cast<WeakCallbackHolder::CallableObject*> (f.getObject()) == nullptr)
        return;

    const juce::ScopedLock sl (callbackLock);
    slot = WeakCallbackHolder (getScriptProcessor(), this, f, 1);
    slot.incRefCount();
    slot.setThisObject (this);
    slot.addAsSource (this, "onComplexDataEvent");
}

// Makes this handle's slot in its own holder refer to the other handle's data. The types must
// match and the other holder must have an object at that index; all of this is tested before the
// listener is removed, so a refused link leaves the handle listening as before.
void Base::linkTo (const juce::var& otherValue)
{
    auto* other = dynamic_cast<Base*> (otherValue.getObject());

    if (other == nullptr || other->dataType != dataType)
        return;

    auto* ownHolder = holder.get();
    auto* otherHolder = other->holder.get();

    if (ownHolder == nullptr || otherHolder == nullptr ||
        otherHolder->getComplexBaseType (dataType, other->index) == nullptr)
        return;

    if (auto* d = dataObject.get())
        d->getUpdater().removeEventListener (this);

    // The link is made in the holder, so the object is fetched from there again afterwards instead
    // of being taken from the other handle.
    ownHolder->linkTo (dataType, *otherHolder, other->index, index);
    follow (ownHolder->getComplexBaseType (dataType, index));
}

// Each derived constructor calls this after adding its own functions. The comma expressions run a
// void method and then yield undefined as the script's return value.
void Base::addCommonFunctions()
{
    addFunction0 ("getCurrentlyDisplayedIndex",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<Base> (o).getCurrentlyDisplayedIndex()); });
    addFunction1 ("setDisplayCallback", [] (ApiClass* o, const juce::var& f)
                  { return ApiClass::as<Base> (o).setDisplayCallback (f), juce::var::undefined(); });
    addFunction1 ("setContentCallback", [] (ApiClass* o, const juce::var& f)
                  { return ApiClass::as<Base> (o).setContentCallback (f), juce::var::undefined(); });
    addFunction1 ("linkTo", [] (ApiClass* o, const juce::var& other)
                  { return ApiClass::as<Base> (o).linkTo (other), juce::var::undefined(); });
}

// Table --------------------------------------------------------------------------------------------

ScriptTableData::ScriptTableData (JavascriptProcessor* p, int i, diza::ExternalDataHolder* h)
    : Base (p, i, DataType::Table, h)
{
    addFunction0 ("reset",
                  [] (ApiClass* o)
                  {
                      if (auto* t = dataOf<Table> (o))
                          t->reset();

                      return juce::var::undefined();
                  });
    addFunction2 ("addTablePoint",
                  [] (ApiClass* o, const juce::var& x, const juce::var& y)
                  {
                      if (auto* t = dataOf<Table> (o))
                          t->addTablePoint ((float) (double) x, (float) (double) y, 0.5f);

                      return juce::var::undefined();
                  });
    addFunction4 ("setTablePoint",
                  [] (ApiClass* o, const juce::var& i, const juce::var& x, const juce::var& y, const juce::var& c)
                  {
                      if (auto* t = dataOf<Table> (o))
                          t->setTablePoint ((int) i, (float) (double) x, (float) (double) y, (float) (double) c);

                      return juce::var::undefined();
                  });
    addFunction1 ("getTableValueNormalised",
                  [] (ApiClass* o, const juce::var& position)
                  {
                      // Needs a SampleLookupTable, not just a Table: a table of another class
                      // reads as 0.0 here although the other functions work on it.
                      if (auto* t = dataOf<SampleLookupTable> (o))
                          return juce::var (
                              (double) t->getInterpolatedValue ((double) position, juce::sendNotificationAsync));

                      return juce::var (0.0);
                  });
    addFunction1 ("setTablePointsFromArray",
                  [] (ApiClass* o, const juce::var& list)
                  {
                      if (auto* t = dataOf<Table> (o))
                          setTablePointsFromArray (*t, list);

                      return juce::var::undefined();
                  });
    addFunction0 ("getTablePointsAsArray",
                  [] (ApiClass* o)
                  {
                      auto* t = dataOf<Table> (o);
                      return t != nullptr ? t->getPointsAsVar() : juce::var();
                  });
    addCommonFunctions();
}

Table* ScriptTableData::getTable() const
{
    return dynamic_cast<Table*> (getDataObject());
}

// Replaces the points by a list of [x, y, curve] arrays, in the order given. Entries that are not
// arrays are skipped. An entry [0.5, 2.0] becomes 0.5, 1.0, 0.0: values are limited to 0..1 and
// missing ones count as 0.
void ScriptTableData::setTablePointsFromArray (Table& table, const juce::var& pointList)
{
    auto* list = pointList.getArray();

    if (list == nullptr)
        return;

    juce::Array<Table::CurvePoint> points;

    for (const auto& entry : *list)
    {
        auto* p = entry.getArray();

        if (p == nullptr)
            continue;

        auto element = [p] (int i)
        {
            // NaN needs its own test, since it fails every comparison and jlimit would hand it
            // through unchanged.
            const auto v = i < p->size() ? (double) p->getReference (i) : 0.0;
            return juce::jlimit (0.0f, 1.0f, std::isnan (v) ? 0.0f : (float) v);
        };

        points.add ({ element (0), element (1), element (2) });
    }

    // Fewer than two usable points leave the table as it was; the two lines below also rely on
    // there being a first and a last one.
    if (points.size() < 2)
        return;

    // The ends are pinned whatever the script passed: x values of 0.2, 0.5 and 0.8 become 0, 0.5
    // and 1.
    points.getReference (0).x = 0.0f;
    points.getReference (points.size() - 1).x = 1.0f;
    // The table's own description names this setPoints; the script reference's description
    // calls it setGraphPoints.
    table.setPoints (points, list->size(), true);
}

// Slider pack --------------------------------------------------------------------------------------

ScriptSliderPackData::ScriptSliderPackData (JavascriptProcessor* p, int i, diza::ExternalDataHolder* h)
    : Base (p, i, DataType::SliderPack, h)
{
    addFunction2 ("setValue",
                  [] (ApiClass* o, const juce::var& i, const juce::var& v)
                  {
                      if (auto* d = dataOf<SliderPackData> (o))
                          d->setValue ((int) i, (float) (double) v, juce::sendNotificationAsync, false);

                      return juce::var::undefined();
                  });
    addFunction2 ("setValueWithUndo",
                  [] (ApiClass* o, const juce::var& i, const juce::var& v)
                  {
                      if (auto* d = dataOf<SliderPackData> (o))
                          d->setValue ((int) i, (float) (double) v, juce::sendNotificationAsync, true);

                      return juce::var::undefined();
                  });
    addFunction1 ("getValue",
                  [] (ApiClass* o, const juce::var& i)
                  {
                      auto* d = dataOf<SliderPackData> (o);
                      return juce::var (d != nullptr ? (double) d->getValue ((int) i) : 0.0);
                  });
    addFunction1 ("setNumSliders",
                  [] (ApiClass* o, const juce::var& n)
                  {
                      if (auto* d = dataOf<SliderPackData> (o))
                          d->setNumSliders ((int) n);

                      return juce::var::undefined();
                  });
    addFunction0 ("getNumSliders",
                  [] (ApiClass* o)
                  {
                      auto* d = dataOf<SliderPackData> (o);
                      return juce::var (d != nullptr ? d->getNumSliders() : 0);
                  });
    addFunction3 ("setRange",
                  [] (ApiClass* o, const juce::var& lo, const juce::var& hi, const juce::var& step)
                  {
                      // An upper end below the lower one is raised to it, so setRange (1, 0, 0.1)
                      // passes on 1 to 1.
                      if (auto* d = dataOf<SliderPackData> (o))
                          d->setRange ((double) lo, juce::jmax ((double) lo, (double) hi), (double) step);

                      return juce::var::undefined();
                  });
    addFunction1 ("setUsePreallocatedLength",
                  [] (ApiClass* o, const juce::var& length)
                  {
                      if (auto* d = dataOf<SliderPackData> (o))
                          d->setPreallocatedLength ((int) length);

                      return juce::var::undefined();
                  });
    addFunction1 ("setAllValues",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      if (auto* d = dataOf<SliderPackData> (o))
                          setAllValues (*d, v, false);

                      return juce::var::undefined();
                  });
    addFunction1 ("setAllValuesWithUndo",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      if (auto* d = dataOf<SliderPackData> (o))
                          setAllValues (*d, v, true);

                      return juce::var::undefined();
                  });
    addFunction0 ("getDataAsBuffer",
                  [] (ApiClass* o)
                  {
                      auto* d = dataOf<SliderPackData> (o);
                      return d != nullptr ? d->getDataArray() : juce::var();
                  });
    addFunction1 ("setAssignIsUndoable",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      // Affects only writes by index, pack[i] = v, through assignByIndex. setValue
                      // and setValueWithUndo pass a fixed undo choice of their own.
                      static_cast<ScriptSliderPackData*> (o)->assignIsUndoable = (bool) v;
                      return juce::var::undefined();
                  });
    addFunction0 ("toBase64",
                  [] (ApiClass* o)
                  {
                      auto* d = dataOf<SliderPackData> (o);
                      return juce::var (d != nullptr ? d->toBase64String() : juce::String());
                  });
    addFunction1 ("fromBase64",
                  [] (ApiClass* o, const juce::var& b64)
                  {
                      if (auto* d = dataOf<SliderPackData> (o))
                          d->fromBase64String (b64.toString());

                      return juce::var::undefined();
                  });
    addCommonFunctions();
}

SliderPackData* ScriptSliderPackData::getSliderPack() const
{
    return dynamic_cast<SliderPackData*> (getDataObject());
}

void ScriptSliderPackData::assignByIndex (int i, const juce::var& newValue)
{
    if (auto* d = getSliderPack())
        d->setValue (i, (float) (double) newValue, juce::sendNotificationAsync, assignIsUndoable);
}

juce::var ScriptSliderPackData::getByIndex (int i) const
{
    auto* d = getSliderPack();
    return d != nullptr ? (double) d->getValue (i) : 0.0;
}

// Turns the script value into a list of floats. A buffer or an array keeps its own length,
// whatever numSliders is; any other value is converted to one number and repeated, so 0.5 for four
// sliders gives four times 0.5. The last else belongs to the array test, not to the loop.
juce::Array<float> ScriptSliderPackData::collectValues (const juce::var& source, int numSliders)
{
    juce::Array<float> values;

    if (auto* b = VariantBuffer::fromVar (source))
        values.addArray (b->getReadPointer(), b->size());
    else if (auto* list = source.getArray())
        for (const auto& v : *list)
            values.add ((float) (double) v);
    else
        values.insertMultiple (0, (float) (double) source, juce::jmax (0, numSliders));

    return values;
}

void ScriptSliderPackData::setAllValues (SliderPackData& data, const juce::var& source, bool useUndo)
{
    data.setFromFloatArray (collectValues (source, data.getNumSliders()), juce::sendNotificationAsync, useUndo);
}

// Audio file ---------------------------------------------------------------------------------------

ScriptAudioFile::ScriptAudioFile (JavascriptProcessor* p, int i, diza::ExternalDataHolder* h)
    : Base (p, i, DataType::AudioFile, h)
{
    addFunction1 ("loadFile",
                  [] (ApiClass* o, const juce::var& path)
                  {
                      if (auto* b = dataOf<MultiChannelAudioBuffer> (o))
                          b->fromBase64String (path.toString());

                      return juce::var::undefined();
                  });
    addFunction3 ("loadBuffer", [] (ApiClass* o, const juce::var& data, const juce::var& sr, const juce::var& loop)
                  { return static_cast<ScriptAudioFile*> (o)->loadBuffer (data, (double) sr, loop), juce::var(); });
    addFunction2 ("setRange", [] (ApiClass* o, const juce::var& lo, const juce::var& hi)
                  { return static_cast<ScriptAudioFile*> (o)->setRange ((int) lo, (int) hi), juce::var(); });
    addFunction0 ("update",
                  [] (ApiClass* o)
                  {
                      // The handle listens to this updater itself, and onComplexDataEvent treats
                      // every type except DisplayPosition as content, so this also triggers the
                      // handle's own content callback.
                      if (auto* b = dataOf<MultiChannelAudioBuffer> (o))
                          b->getUpdater().postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::ValueChange, -1,
                                                                juce::sendNotificationAsync);

                      return juce::var::undefined();
                  });
    addFunction0 ("getContent",
                  [] (ApiClass* o)
                  {
                      juce::Array<juce::var> channels;

                      // The loop has no channel count: it relies on getChannelBuffer returning
                      // undefined for the first channel that does not exist.
                      if (auto* b = dataOf<MultiChannelAudioBuffer> (o))
                          for (int c = 0;; ++c)
                          {
                              auto channel = b->getChannelBuffer (c, false);

                              if (channel.isUndefined())
                                  break;

                              channels.add (channel);
                          }

                      return juce::var (channels);
                  });
    addFunction0 ("getNumSamples",
                  [] (ApiClass* o)
                  {
                      auto* b = dataOf<MultiChannelAudioBuffer> (o);
                      // The length of the current range, so it shrinks when setRange narrows the
                      // range, even though the loaded buffer stays the same.
                      return juce::var (b != nullptr ? b->getCurrentRange().getLength() : 0);
                  });
    addFunction0 ("getSampleRate",
                  [] (ApiClass* o)
                  {
                      auto* b = dataOf<MultiChannelAudioBuffer> (o);
                      return juce::var (b != nullptr ? b->getSampleRate() : 0.0);
                  });
    addFunction0 ("getCurrentlyLoadedFile",
                  [] (ApiClass* o)
                  {
                      auto* b = dataOf<MultiChannelAudioBuffer> (o);
                      return juce::var (b != nullptr ? b->toBase64String() : juce::String());
                  });
    addCommonFunctions();
}

MultiChannelAudioBuffer* ScriptAudioFile::getBuffer() const
{
    return dynamic_cast<MultiChannelAudioBuffer*> (getDataObject());
}

// Sets the part of the loaded buffer in use. With 1000 samples loaded, -20 to 5000 becomes 0 to
// 1000. Limits are taken from the total range, so an earlier, narrower range has no influence.
void ScriptAudioFile::setRange (int min, int max)
{
    auto* b = getBuffer();

    if (b == nullptr)
        return;

    if (b->getBuffer().getNumChannels() == 0)
    {
        b->fromBase64String ({});
        return;
    }

    // The ends are positions in the loaded buffer: clamping the end to the current range's
    // length would mix a position with a length, so that narrowing a range that does not start
    // at 0 to a stretch inside it (100..200 to 150..180) gave an empty range, and a narrowed
    // range could never be widened again. The end is clamped to the loaded length instead.
    min = juce::jmax (0, min);
    max = juce::jmin (max, b->getTotalRange().getLength());

    // Compared after the clamping, so a range that starts at the loaded end, such as 1000 to 2000
    // with 1000 samples, counts as empty too.
    if (min == max)
        b->fromBase64String ({});
    else
        b->setRange ({ min, juce::jmax (min, max) });
}

void ScriptAudioFile::loadBuffer (const juce::var& bufferData, double sampleRate, const juce::var& loopRange)
{
    juce::Range<int> loop;

    // Only an array of exactly two values sets a loop; anything else leaves the range empty. An
    // end before the start is raised to it: [100, 50] gives 100 to 100.
    if (auto* l = loopRange.getArray(); l != nullptr && l->size() == 2)
    {
        const auto start = (int) l->getReference (0);
        loop = { start, juce::jmax (start, (int) l->getReference (1)) };
    }

    auto* b = getBuffer();

    if (b == nullptr)
        return;

    // The channels are read up to the shortest buffer, so none is read past its end.
    constexpr int maxChannels = 16;
    // A fixed array on the stack, so collecting the channels allocates nothing. Buffers after the
    // sixteenth are ignored by addChannel.
    float* channels[maxChannels] = {};
    int numChannels = 0;
    // Starts at the largest int so that the first buffer sets the length; buffers of 1000 and 800
    // samples then give 800.
    int numSamples = std::numeric_limits<int>::max();

    auto addChannel = [&] (const juce::var& v)
    {
        // Entries that are not buffers are skipped without leaving a gap: the channels are
        // numbered by the buffers found, not by their place in the list.
        if (auto* vb = VariantBuffer::fromVar (v); vb != nullptr && numChannels < maxChannels)
        {
            channels[numChannels++] = vb->getWritePointer();
            numSamples = juce::jmin (numSamples, vb->size());
        }
    };

    if (auto* list = bufferData.getArray())
        for (const auto& entry : *list)
            addChannel (entry);
    else
        addChannel (bufferData);

    // Has to come before the AudioBuffer is made, because without a channel numSamples still holds
    // its start value.
    if (numChannels == 0)
        return;

    // This AudioBuffer refers to the script buffers' own memory and copies nothing, so bufferData
    // must stay alive until loadBuffer returns.
    const juce::AudioBuffer<float> samples (channels, numChannels, numSamples);
    b->loadBuffer (samples, sampleRate, loop);
}

} // namespace vezu::ScriptingObjects
