// A target that fans one source value out to several targets: the plain chain sends the value
// unchanged, the scaling chain normalises it with its own (the source's) range and maps it
// into each target's range, except for targets marked unscaled, which get the value itself.

#pragma once

#include "radedodade/core/DynamicParameter.h"

#include <array>

namespace radedodade::parameter
{

template <int Scaled> struct dynamic_chain : public dynamic_base
{
    using Ptr = juce::ReferenceCountedObjectPtr<dynamic_chain>;

    ~dynamic_chain() override { send_scope::addConnections (-targets.size()); }

    /** The flag table is a fixed part of the chain, so sending never allocates. */
    static constexpr int maxTargets = 32;

    /** Appends the target with the range values are mapped into (sources rebuild when a
        target's range changes); false, and nothing added, when the chain is full. Message or
        scripting thread. */
    bool addParameter (dynamic_base::Ptr target, bool unscaled, const ParameterRange& targetRange)
    {
        if (target == nullptr || targets.size() == maxTargets)
            return false;

        const auto index = targets.size();
        unscaledFlags[(size_t) index] = unscaled;
        targetRanges[(size_t) index] = targetRange;
        targets.add (std::move (target));
        send_scope::addConnections (1);
        return true;
    }

    bool addParameter (dynamic_base::Ptr target, bool unscaled)
    {
        const auto r = target != nullptr ? target->getRange() : ParameterRange();
        return addParameter (std::move (target), unscaled, r);
    }

    /** Any thread, the audio thread included: each target in list order, as far as the send's
        budget goes. */
    void call (double value) override
    {
        const send_scope send;
        lastValue = value;

        if constexpr (Scaled == 0)
        {
            for (auto* t : targets)
                if (send.deliver())
                    t->call (value);
        }
        else
        {
            const auto normalised = range.convertTo0to1 (value, true);

            for (int i = 0; i < targets.size(); ++i)
            {
                auto* t = targets.getObjectPointerUnchecked (i);

                if (!send.deliver())
                    continue;

                if (unscaledFlags[(size_t) i])
                    t->call (value);
                else
                    t->call (targetRanges[(size_t) i].convertFrom0to1 (normalised, true));
            }
        }
    }

    int getNumTargets() const noexcept { return targets.size(); }
    dynamic_base* getTarget (int index) const noexcept { return targets[index].get(); }
    bool isUnscaled (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, maxTargets) && unscaledFlags[(size_t) index];
    }

private:
    juce::ReferenceCountedArray<dynamic_base> targets;
    std::array<bool, maxTargets> unscaledFlags{};
    std::array<ParameterRange, maxTargets> targetRanges;
};

} // namespace radedodade::parameter
