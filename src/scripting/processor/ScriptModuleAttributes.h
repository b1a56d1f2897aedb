// The attributes of the script modules that host a network, one set for all of them: the module
// kind's own attributes first (numOwn of them, kept by ModuleBase), then one per parameter. Values
// go through the chosen handler (a network that forwards the controls, else the interface), or,
// for the script modulators, through the active network whether it forwards them or not; names
// and the count through the active network, else the controls.
#pragma once

#include "scripting/processor/JavascriptContentProcessor.h"

#include <optional>

namespace vezu
{

/** Which handler the attribute values and their identifiers go through. */
enum class AttributeValues
{
    forwardedControls, // the network while it forwards the controls, else the interface
    activeNetwork      // the network whenever there is one, else the interface
};

/** Module is the script module deriving from this and from JavascriptContentProcessor. */
template <class Module, class ModuleBase, int numOwn = 0, AttributeValues values = AttributeValues::forwardedControls>
class ScriptModuleAttributes : public ModuleBase
{
public:
    using ModuleBase::ModuleBase;

    float getAttribute (int index) const override
    {
        if constexpr (numOwn > 0)
            if (index < numOwn)
                return ModuleBase::getAttribute (index);

        auto& h = valueHandler();
        const auto i = index - numOwn;
        return juce::isPositiveAndBelow (i, h.getNumParameters()) ? h.getParameter (i) : 0.0f;
    }

    juce::Identifier getIdentifierForParameterIndex (int index) const override
    {
        if constexpr (numOwn > 0)
            if (index < numOwn)
                return ModuleBase::getIdentifierForParameterIndex (index);

        auto& h = valueHandler();
        const auto i = index - numOwn;
        return juce::isPositiveAndBelow (i, h.getNumParameters()) ? h.getParameterId (i) : juce::Identifier();
    }

    /** The control's text, else the attribute's id (what MIDI learn lists show). A network's
        parameters have no control, so they show their id. */
    juce::String getParameterName (int index) const override
    {
        if constexpr (numOwn > 0)
            if (index < numOwn)
                return ModuleBase::getParameterName (index);

        const auto id = this->getIdentifierForParameterIndex (index);
        const auto i = index - numOwn;
        const auto text = scriptModule().getControlId (i) == id ? scriptModule().getControlText (i) : juce::String();
        return text.isNotEmpty() ? text : id.toString();
    }

    int getParameterIndexForIdentifier (const juce::Identifier& id) const override
    {
        if constexpr (numOwn == 0)
        {
            return scriptModule().getForwardedParameterIndex (id);
        }
        else
        {
            if (const auto own = ModuleBase::getParameterIndexForIdentifier (id);
                juce::isPositiveAndBelow (own, numOwn))
                return own;

            const auto i = scriptModule().getForwardedParameterIndex (id);
            return i >= 0 ? i + numOwn : -1;
        }
    }

    int getNumParameters() const override { return scriptModule().getNumForwardedParameters(); }

    int getNumAttributes() const override
    {
        if constexpr (numOwn == 0)
            return ModuleBase::getNumAttributes();
        else
            return numOwn + scriptModule().getChosenParameterHandler().getNumParameters();
    }

protected:
    void applyAttribute (int index, float value) override
    {
        if constexpr (numOwn > 0)
        {
            if (index < numOwn)
            {
                ModuleBase::applyAttribute (index, value);
                return;
            }
        }

        if (auto& h = valueHandler(); juce::isPositiveAndBelow (index - numOwn, h.getNumParameters()))
            h.setParameter (index - numOwn, value);
    }

    /** The range of a parameter's attribute, for the modules that tell attribute ranges. */
    std::optional<juce::Range<double>> getChosenParameterRange (int index) const
    {
        return valueHandler().getParameterRange (index - numOwn);
    }

private:
    const JavascriptContentProcessor& scriptModule() const noexcept { return static_cast<const Module&> (*this); }

    ScriptParameterHandler& valueHandler() const
    {
        if constexpr (values == AttributeValues::activeNetwork)
            return scriptModule().getActiveNetworkParameterHandler();
        else
            return scriptModule().getChosenParameterHandler();
    }
};

} // namespace vezu
