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

private:
    const int index;
    juce::WeakReference<ProcessorWithExternalData> holder;
};

} // namespace vezu::ScriptingObjects
