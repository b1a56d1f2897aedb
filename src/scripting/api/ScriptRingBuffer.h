// A script reference to one display buffer of a module: the read copy the displays show, the
// active flag and the writer's properties. It holds the module weakly and asks it for the
// buffer on every call, so a module that has gone (or replaced the buffer) is never touched.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

namespace vezu
{
class ProcessorWithExternalData;
class SimpleRingBuffer;
} // namespace vezu

namespace vezu::ScriptingObjects
{

class ScriptRingBuffer final : public ConstScriptingObject
{
public:
    ScriptRingBuffer (JavascriptProcessor* p, int index, ProcessorWithExternalData* holder);
    ~ScriptRingBuffer() override;
    VEZU_SCRIPT_OBJECT_TYPE (ScriptRingBuffer)

    bool objectExists() const override { return getRingBuffer() != nullptr; }
    bool objectDeleted() const override { return getRingBuffer() == nullptr; }

    /** The module's display buffer at the index, or null once the module has gone. */
    SimpleRingBuffer* getRingBuffer() const;

    int getIndex() const noexcept { return index; }

    /** The first channel of the read copy at that many samples: the copy itself at its own
        length, an empty buffer below 1; downsampling takes the middle of each window's range. */
    juce::var getResizedBuffer (int numDestSamples) const;

    /** A path object drawn from the read copy into the area: sourceRange's x and y are the value
        range (within -1 ... 1), its width the first sample; empty without a buffer. */
    juce::var createPath (const juce::var& area, const juce::var& sourceRange, double startValue) const;

    /** Copies the read copy into a buffer of its length (the first channel) or into an array of
        one such buffer per channel (entries of another size are skipped). */
    void copyReadBuffer (const juce::var& target) const;

private:
    const int index;
    juce::WeakReference<ProcessorWithExternalData> holder;
};

} // namespace vezu::ScriptingObjects
