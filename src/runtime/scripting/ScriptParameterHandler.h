// Indexed access to the parameters a script-driven module shows the host: its own script
// controls, or the root parameters of the DSP network it runs.

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vezu
{

class ScriptParameterHandler
{
public:
    virtual ~ScriptParameterHandler() = default;

    /** Only called with indexes below getNumParameters. */
    virtual juce::Identifier getParameterId (int index) const = 0;

    /** -1 when no parameter has the id. */
    virtual int getParameterIndexForId (const juce::Identifier& id) const = 0;

    virtual int getNumParameters() const = 0;

    /** Out-of-range indexes change nothing. */
    virtual void setParameter (int index, float newValue) = 0;

    /** 0 for out-of-range indexes. */
    virtual float getParameter (int index) const = 0;

    /** The values the parameter may take; none where the handler does not know them. Any
        thread but the audio one. */
    virtual std::optional<juce::Range<double>> getParameterRange (int /*index*/) const { return std::nullopt; }
};

} // namespace vezu
