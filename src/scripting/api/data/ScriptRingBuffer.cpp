/*
 * Lets scripts read a ring buffer's display data: as its live read buffer, as a copy at another
 * length, as a drawn path, or copied into their own buffers. They can also change its property
 * object, whose state goes in and out as Base64 text with optional undo. The ring buffer is looked
 * up anew on each call through getRingBuffer(), and without one the functions change nothing and
 * give an empty result. The native methods that read samples hold the read buffer's lock
 * throughout, so the length and the pointers they use belong together.
 */
#include "scripting/api/data/ScriptRingBuffer.h"

#include "runtime/containers/SimpleRingBuffer.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/core/VarConversions.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "scripting/drawing/PathObject.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

namespace
{
// The cast is unchecked: the lambdas are registered on the ScriptRingBuffer itself, so o is one.
// The result may be null, which the callers test.
SimpleRingBuffer* bufferOf (ApiClass* o)
{
    return static_cast<ScriptRingBuffer*> (o)->getRingBuffer();
}

/** One state import of a property object, undone by importing what it exported before. */
class PropertyStateChange : public juce::UndoableAction
{
public:
    PropertyStateChange (SimpleRingBuffer::PropertyObject::Ptr p, juce::String before, juce::String after)
        : properties (std::move (p)), oldState (std::move (before)), newState (std::move (after))
    {
    }

    bool perform() override { return restore (newState); }
    bool undo() override { return restore (oldState); }

private:
    bool restore (const juce::String& state)
    {
        // A false result tells the undo manager that the action failed, so it is not kept in the
        // history.
        if (properties == nullptr)
            return false;

        properties->restoreStateFromBase64 (state);
        return true;
    }

    // Held here and not looked up again through the script object, so undo reaches the same
    // property object the import changed, even if the handle refers to other data by then.
    SimpleRingBuffer::PropertyObject::Ptr properties;
    juce::String oldState, newState;
};

// Null as soon as one link from script processor to host is missing; the import is then made
// without undo.
juce::UndoManager* undoManagerOf (ApiClass* o)
{
    auto* p = static_cast<ScriptRingBuffer*> (o)->getScriptProcessor();
    auto* mc = p != nullptr ? p->getScriptMainController() : nullptr;
    auto* host = mc != nullptr ? hostOf (mc) : nullptr;
    return host != nullptr ? host->getControlUndoManager() : nullptr;
}
} // namespace

ScriptRingBuffer::ScriptRingBuffer (JavascriptProcessor* p, int i, diza::ExternalDataHolder* h)
    : ScriptComplexDataReferenceBase (p, i, DataType::DisplayBuffer, h)
{
    // The first channel of the read copy, by reference: later writes show through it.
    addFunction0 ("getReadBuffer",
                  [] (ApiClass* o)
                  {
                      if (auto* rb = bufferOf (o))
                      {
                          const auto channels = rb->getReadBufferObjects();

                          if (!channels.isEmpty())
                              return channels.getFirst();
                      }

                      return juce::var();
                  });
    addFunction2 ("getResizedBuffer", [] (ApiClass* o, const juce::var& numSamples, const juce::var&)
                  { return static_cast<ScriptRingBuffer*> (o)->getResizedBuffer ((int) numSamples); });
    addFunction3 ("createPath", [] (ApiClass* o, const juce::var& area, const juce::var& range, const juce::var& start)
                  { return static_cast<ScriptRingBuffer*> (o)->createPath (area, range, (double) start); });
    addFunction1 ("copyReadBuffer",
                  [] (ApiClass* o, const juce::var& target)
                  {
                      static_cast<ScriptRingBuffer*> (o)->copyReadBuffer (target);
                      return juce::var::undefined();
                  });
    addFunction1 ("setActive",
                  [] (ApiClass* o, const juce::var& active)
                  {
                      if (auto* rb = bufferOf (o))
                          rb->setActive ((bool) active);

                      return juce::var::undefined();
                  });
    addFunction1 ("setRingBufferProperties",
                  [] (ApiClass* o, const juce::var& data)
                  {
                      auto* rb = bufferOf (o);
                      auto* object = data.getDynamicObject();

                      // The properties are set one at a time. An argument that is no object, or a
                      // ring buffer without a property object, changes nothing.
                      if (rb != nullptr && object != nullptr)
                          if (auto props = rb->getPropertyObject())
                              for (const auto& nv : object->getProperties())
                                  props->setProperty (nv.name, nv.value);

                      return juce::var::undefined();
                  });
    addFunction0 ("toBase64",
                  [] (ApiClass* o)
                  {
                      auto* rb = bufferOf (o);
                      auto props = rb != nullptr ? rb->getPropertyObject() : nullptr;
                      return juce::var (props != nullptr ? props->getStateAsBase64() : juce::String());
                  });
    addFunction2 ("fromBase64",
                  [] (ApiClass* o, const juce::var& text, const juce::var& useUndoManager)
                  {
                      auto* rb = bufferOf (o);
                      auto props = rb != nullptr ? rb->getPropertyObject() : nullptr;

                      if (props == nullptr)
                          return juce::var::undefined();

                      auto* um = (bool) useUndoManager ? undoManagerOf (o) : nullptr;

                      if (um != nullptr)
                      {
                          // Opens a new transaction, so one undo step takes back this import and
                          // nothing done before it.
                          um->beginNewTransaction();
                          // The undo manager takes ownership of the action and calls its perform()
                          // at once, which is what imports the text. The old state is exported
                          // while the action is being built, before that happens.
                          um->perform (new PropertyStateChange (props, props->getStateAsBase64(), text.toString()));
                      }
                      else
                      {
                          props->restoreStateFromBase64 (text.toString());
                      }

                      return juce::var::undefined();
                  });
}

ScriptRingBuffer::~ScriptRingBuffer() = default;

// Reduces or stretches the first channel to the wanted length. A length below 1 gives an empty
// buffer.
juce::var ScriptRingBuffer::getResizedBuffer (int numDestSamples) const
{
    auto* rb = getRingBuffer();

    if (numDestSamples < 1 || rb == nullptr)
        return juce::var (new VariantBuffer (0));

    // Held until the return, because src points straight into the read buffer.
    const juce::ScopedLock sl (rb->getReadBufferLock());
    const auto& read = rb->getReadBuffer();
    const auto length = read.getNumSamples();

    // At equal length the script gets the live channel object and no copy, so its contents go on
    // changing; other lengths give a new buffer.
    if (numDestSamples == length)
    {
        const auto channels = rb->getReadBufferObjects();
        return channels.isEmpty() ? juce::var (new VariantBuffer (0)) : channels.getFirst();
    }

    auto* result = new VariantBuffer (numDestSamples);

    // An empty source still gives a buffer of the length asked for.
    if (length == 0 || read.getNumChannels() == 0)
        return juce::var (result);

    // Downsampling keeps the middle of each window's extremes, so peaks stay visible.
    const auto* src = read.getReadPointer (0);
    auto* dst = result->getWritePointer();
    const auto ratio = (float) length / (float) numDestSamples;
    float p = 0.0f;

    // The test on p keeps the accumulated float position from reading past the end. Destination
    // samples not reached by then keep the values the buffer was created with.
    for (int i = 0; i < numDestSamples && p < (float) length; ++i, p += ratio)
    {
        const auto start = (int) p;

        // Below 2 source samples per step there is no window worth searching, so the sample is
        // taken as it is. Stretching 100 samples to 200 gives a ratio of 0.5 and reads indices 0,
        // 0, 1, 1 and so on.
        if (ratio < 2.0f)
        {
            dst[i] = src[start];
            continue;
        }

        // The window is cut at the end of the source. Reducing 1000 samples to 250 gives a ratio
        // of 4, so i = 1 looks at samples 4 to 7; extremes of -0.2 and 0.8 give -0.2 + 1.0 * 0.5 =
        // 0.3.
        const auto w = juce::jmin (juce::roundToInt (ratio), length - start);
        const auto range = juce::FloatVectorOperations::findMinAndMax (src + start, w);
        dst[i] = range.getStart() + range.getLength() * 0.5f;
    }

    return juce::var (result);
}

juce::var ScriptRingBuffer::createPath (const juce::var& area, const juce::var& sourceRange, double startValue) const
{
    auto* path = new PathObject (getScriptProcessor());
    // The var owns the path from here on, so the early return also hands the script a valid, empty
    // path.
    juce::var result (path);
    auto* rb = getRingBuffer();

    if (rb == nullptr)
        return result;

    const auto dst = VarConversions::toRectangleFloat (area);
    const auto src = VarConversions::toRectangleFloat (sourceRange);

    // x and y of the source range are the value range, its width the first sample.
    const auto low = juce::jmax (-1.0f, src.getX());
    // Both ends are limited to -1 ... 1, and the upper end never lies below the lower: x = -2 and
    // y = 0.5 give -1 ... 0.5, while x = 0.4 and y = 0.1 give the empty range at 0.4.
    const juce::Range<float> values (low, juce::jmax (low, juce::jmin (1.0f, src.getY())));

    // Covers the length as well as the path creation, so the sample range fits the data being
    // drawn.
    const juce::ScopedLock sl (rb->getReadBufferLock());
    const auto length = rb->getReadBuffer().getNumSamples();
    const auto first = juce::jmax (0, (int) src.getWidth());
    // A first sample beyond the end gives an empty range, not a reversed one: width 100 with 80
    // samples gives 100 ... 100.
    const juce::Range<int> samples (first, juce::jmax (first, length));

    if (auto props = rb->getPropertyObject())
        path->getPath() = props->createPath (samples, values, dst, startValue);

    return result;
}

void ScriptRingBuffer::copyReadBuffer (const juce::var& target) const
{
    auto* rb = getRingBuffer();

    if (rb == nullptr)
        return;

    const juce::ScopedLock sl (rb->getReadBufferLock());
    const auto& read = rb->getReadBuffer();

    auto copyChannel = [&read] (VariantBuffer* b, int channel)
    {
        // Copies only when the lengths match exactly; a null target, another length or a missing
        // channel is skipped without a message.
        if (b != nullptr && b->size() == read.getNumSamples() && channel < read.getNumChannels())
            juce::FloatVectorOperations::copy (b->getWritePointer(), read.getReadPointer (channel), b->size());
    };

    // A single Buffer receives channel 0. An array must have one entry per channel, but its
    // entries are checked separately, so an unsuitable one does not stop the others.
    if (auto* b = VariantBuffer::fromVar (target))
        copyChannel (b, 0);
    else if (auto* list = target.getArray(); list != nullptr && list->size() == read.getNumChannels())
        for (int c = 0; c < list->size(); ++c)
            copyChannel (VariantBuffer::fromVar (list->getReference (c)), c);
}

SimpleRingBuffer* ScriptRingBuffer::getRingBuffer() const
{
    // Null when there is no data object or it is of another type, so callers must test the result.
    return dynamic_cast<SimpleRingBuffer*> (getDataObject());
}

} // namespace vezu::ScriptingObjects
