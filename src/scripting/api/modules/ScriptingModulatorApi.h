// The "Modulator" API class of the script modulators: their script changes the module's own
// modulation intensity and bypass state.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

namespace vezu
{
class Modulation;
class Processor;
} // namespace vezu

namespace vezu::ScriptingApi
{

class ModulatorApi final : public ScriptingObject, public ApiClass
{
public:
    /** The module is the modulator whose script registers the object, seen as both its parts. */
    ModulatorApi (JavascriptProcessor* processor, Processor& module, Modulation& modulation);
    ~ModulatorApi() override;

    VEZU_SCRIPT_OBJECT_TYPE (ModulatorApi)

    /** The intensity ramps to the value over the modulator's smoothing steps; the thread of
        the calling callback. */
    void setIntensity (float newIntensity);

    /** Without a change notification. */
    void setBypassed (bool shouldBeBypassed);

private:
    Processor& module;
    Modulation& modulation;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulatorApi)
};

} // namespace vezu::ScriptingApi
