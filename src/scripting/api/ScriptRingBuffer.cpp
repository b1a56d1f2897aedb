/*
 * Gives scripts access to one display buffer through functions registered by name in the
 * constructor. Each function receives the object as its base class, casts it back and looks the
 * buffer up again through the weakly held module. When the lookup gives null, reads return an
 * empty value or text and writes do nothing, so scripts get no error.
 */
#include "scripting/api/ScriptRingBuffer.h"

#include "processors/data/ProcessorWithExternalData.h"
#include "runtime/containers/SimpleRingBuffer.h"

namespace vezu::ScriptingObjects
{

namespace
{
SimpleRingBuffer* bufferOf (ApiClass* o)
{
    // The static cast relies on the functions that call this being registered in
    // ScriptRingBuffer's constructor, so the object passed in is one.
    return static_cast<ScriptRingBuffer*> (o)->getRingBuffer();
}
} // namespace

ScriptRingBuffer::ScriptRingBuffer (JavascriptProcessor* p, int i, ProcessorWithExternalData* h)
    : ConstScriptingObject (p, 0), index (i), holder (h)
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

                      // A value that isn't an object changes nothing, and only the members it
                      // names are set, one by one.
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
                      // Both the buffer and its property object may be null; either case yields an
                      // empty string.
                      auto props = rb != nullptr ? rb->getPropertyObject() : nullptr;
                      return juce::var (props != nullptr ? props->getStateAsBase64() : juce::String());
                  });
    addFunction2 ("fromBase64",
                  [] (ApiClass* o, const juce::var& text, const juce::var&)
                  {
                      auto* rb = bufferOf (o);

                      if (auto props = rb != nullptr ? rb->getPropertyObject() : nullptr)
                          props->restoreStateFromBase64 (text.toString());

                      return juce::var::undefined();
                  });
}

ScriptRingBuffer::~ScriptRingBuffer() = default;

SimpleRingBuffer* ScriptRingBuffer::getRingBuffer() const
{
    auto* h = holder.get();

    // The holder is tested first because the count is asked of it. The count is read anew on each
    // call: with 2 display buffers, indexes 0 and 1 pass while -1 and 2 give null.
    if (h == nullptr ||
        !juce::isPositiveAndBelow (index, h->getNumDataObjects (diza::ExternalData::DataType::DisplayBuffer)))
        return nullptr;

    return h->getDisplayBuffer (index);
}

} // namespace vezu::ScriptingObjects
