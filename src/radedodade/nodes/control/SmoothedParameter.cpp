/*
 * Carries setter calls from any thread to the smoother through atomics and reports each changed
 * output once. The setters only store requests; takeRequests, called by step and reset, applies
 * them in the order time, value, enable. step then advances the smoother and marks a changed
 * output, and handleModulation clears that mark when it hands the value over.
 */
#include "radedodade/nodes/control/SmoothedParameter.h"

#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade::control
{

template <int NV, typename S, bool IsScaled> juce::Identifier smoothed_parameter_pimpl<NV, S, IsScaled>::getNodeTypeId()
{
    static const juce::Identifier nodeId (IsScaled ? "smoothed_parameter" : "smoothed_parameter_unscaled");
    return nodeId;
}

template <int NV, typename S, bool IsScaled>
smoothed_parameter_pimpl<NV, S, IsScaled>::smoothed_parameter_pimpl()
    : templated_mode (getNodeTypeId(), smoothers::dynamic_base::modeNamespace), polyphonic_base (getNodeTypeId())
{
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::TemplateArgumentIsPolyphonic);

    if constexpr (!IsScaled)
    {
        NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::UseUnnormalisedModulation);
        NodePropertyRegistry::addUnscaledParameter (getNodeTypeId(), "Value");
    }
}

template <int NV, typename S, bool IsScaled> void smoothed_parameter_pimpl<NV, S, IsScaled>::reset()
{
    // Comes before the reset so that the jump goes to the target asked for last.
    takeRequests();
    value.reset();
    modValue = value.get();
    modChanged = 1;
}

template <int NV, typename S, bool IsScaled> void smoothed_parameter_pimpl<NV, S, IsScaled>::takeRequests() noexcept
{
    // The plain load spares the exchange while nothing waits. The flag is cleared before the time
    // is read, so a time stored in between raises it again and is taken by the next call.
    if (timePending.load (std::memory_order_relaxed) && timePending.exchange (false, std::memory_order_acquire))
    {
        const double t = requestedTime.load (std::memory_order_relaxed);

        if (t != value.smoothingTime)
        {
            value.smoothingTime = t;
            value.refreshVoices (-1);
        }
    }

    const auto version = valueVersion.load (std::memory_order_acquire);

    // One counter spares the scan over up to 256 voices while no value has arrived. It is noted
    // before the scan, so a value that comes in during the scan causes another one at the next
    // call.
    if (version != seenValueVersion)
    {
        seenValueVersion = version;

        for (int v = 0; v < NV; ++v)
        {
            auto& p = pendingValues[v];
            const auto slotVersion = p.version.load (std::memory_order_acquire);

            if (slotVersion != p.seen)
            {
                p.seen = slotVersion;
                // Several values written to a voice between two calls collapse into the latest.
                // With a single voice, -1 addresses all there is.
                value.setVoices (p.value.load (std::memory_order_relaxed), NV == 1 ? -1 : v);
            }
        }
    }

    const int e = requestedEnabled.load (std::memory_order_relaxed) < 0
                      ? -1
                      : requestedEnabled.exchange (-1, std::memory_order_acquire);

    // Handled after the targets: when Value 0.7 and Enabled 1 are taken in the same call, the jump
    // lands on 0.7 and not on the previous target.
    if (e >= 0)
    {
        value.enabled = e > 0;

        if (value.enabled)
            value.resetVoices (-1);
    }
}

template <int NV, typename S, bool IsScaled> void smoothed_parameter_pimpl<NV, S, IsScaled>::step() noexcept
{
    takeRequests();
    const float v = value.advance();

    if (!(v == modValue))
    {
        modValue = v;
        modChanged = 1;
    }
}

template <int NV, typename S, bool IsScaled>
bool smoothed_parameter_pimpl<NV, S, IsScaled>::handleModulation (double& v) noexcept
{
    if (modChanged == 0)
        return false;

    modChanged = 0;
    v = (double) modValue;
    return true;
}

template <int NV, typename S, bool IsScaled>
void smoothed_parameter_pimpl<NV, S, IsScaled>::setValue (double v) noexcept
{
    pendingValues.forEachAddressed (
        [v] (PendingValue& p)
        {
            // The value goes in before its version, whose release pairs with the acquire in
            // takeRequests, so a version seen as new never comes with an older value.
            p.value.store (v, std::memory_order_relaxed);
            p.version.fetch_add (1, std::memory_order_release);
        });

    valueVersion.fetch_add (1, std::memory_order_release);
}

template <int NV, typename S, bool IsScaled>
void smoothed_parameter_pimpl<NV, S, IsScaled>::setSmoothingTime (double milliseconds) noexcept
{
    requestedTime.store (milliseconds, std::memory_order_relaxed);
    timePending.store (true, std::memory_order_release);
}

template <int NV, typename S, bool IsScaled>
void smoothed_parameter_pimpl<NV, S, IsScaled>::setEnabled (double v) noexcept
{
    requestedEnabled.store (v > 0.5 ? 1 : 0, std::memory_order_release);
}

template <int NV, typename S, bool IsScaled>
void smoothed_parameter_pimpl<NV, S, IsScaled>::createParameters (ParameterDataList& list)
{
    using Self = smoothed_parameter_pimpl;
    list.add (createParameterData<&Self::setValue> (*this, 0, "Value"));
    list.add (createParameterData<&Self::setSmoothingTime> (*this, 1, "SmoothingTime",
                                                            ParameterRange (0.1, 1000.0, 0.1), 100.0));
    list.add (createParameterData<&Self::setEnabled> (*this, 2, "Enabled", ParameterRange (0.0, 1.0, 1.0), 1.0));
}

// The member templates are defined in this .cpp, so a further voice count or smoother type needs
// its own line here to link.
template class smoothed_parameter_pimpl<1, smoothers::dynamic<1>, true>;
template class smoothed_parameter_pimpl<256, smoothers::dynamic<256>, true>;
template class smoothed_parameter_pimpl<1, smoothers::dynamic<1>, false>;
template class smoothed_parameter_pimpl<256, smoothers::dynamic<256>, false>;

} // namespace radedodade::control
