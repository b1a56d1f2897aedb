// A script reference to one display buffer of a module: the read copy the displays show, the
// active flag and the writer's properties. Like the other data references it follows the
// buffer weakly, so a buffer that has gone is never touched.
#pragma once

#include "scripting/api/data/ScriptComplexDataReference.h"

namespace vezu::ScriptingObjects
{

class ScriptRingBuffer final : public ScriptComplexDataReferenceBase
{
public:
    /** Without a holder the processor's own display buffer of the index. */
    ScriptRingBuffer (JavascriptProcessor* p, int index, diza::ExternalDataHolder* holder = nullptr);
    ~ScriptRingBuffer() override;
    VEZU_SCRIPT_OBJECT_TYPE (ScriptRingBuffer)

    /** The display buffer, or null once it has gone. */
    SimpleRingBuffer* getRingBuffer() const;

    /** The first channel of the read copy at that many samples: the copy itself at its own
        length, an empty buffer below 1; downsampling takes the middle of each window's range. */
    juce::var getResizedBuffer (int numDestSamples) const;

    /** A path object drawn from the read copy into the area: sourceRange's x and y are the value
        range (within -1 ... 1), its width the first sample; empty without a buffer. */
    juce::var createPath (const juce::var& area, const juce::var& sourceRange, double startValue) const;

    /** Copies the read copy into a buffer of its length (the first channel) or into an array of
        one such buffer per channel (entries of another size are skipped). */
    void copyReadBuffer (const juce::var& target) const;
};

} // namespace vezu::ScriptingObjects
