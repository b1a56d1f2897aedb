#include "radedodade/nodes/control/SmoothedParameter.h"

#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade::control
{

template <int NV, typename S, bool IsScaled> juce::Identifier smoothed_parameter_pimpl<NV, S, IsScaled>::getStaticId()
{
    static const juce::Identifier nodeId (IsScaled ? "smoothed_parameter" : "smoothed_parameter_unscaled");
    return nodeId;
}

template <int NV, typename S, bool IsScaled>
smoothed_parameter_pimpl<NV, S, IsScaled>::smoothed_parameter_pimpl()
    : templated_mode (getStaticId(), smoothers::dynamic_base::modeNamespace), polyphonic_base (getStaticId())
{
    NodePropertyRegistry::addNodeToProperty (getStaticId(), PropertyIds::TemplateArgumentIsPolyphonic);

    if constexpr (!IsScaled)
    {
        NodePropertyRegistry::addNodeToProperty (getStaticId(), PropertyIds::UseUnnormalisedModulation);
        NodePropertyRegistry::addUnscaledParameter (getStaticId(), "Value");
    }
}

template <int NV, typename S, bool IsScaled> void smoothed_parameter_pimpl<NV, S, IsScaled>::reset()
{
    value.reset();
    modValue = value.get();
    modChanged = 1;
}

template <int NV, typename S, bool IsScaled> void smoothed_parameter_pimpl<NV, S, IsScaled>::step() noexcept
{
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
void smoothed_parameter_pimpl<NV, S, IsScaled>::setSmoothingTime (double milliseconds)
{
    if (milliseconds != value.smoothingTime)
    {
        value.smoothingTime = milliseconds;
        value.refreshSmoothingTime();
    }
}

template <int NV, typename S, bool IsScaled> void smoothed_parameter_pimpl<NV, S, IsScaled>::setEnabled (double v)
{
    value.enabled = v > 0.5;

    if (value.enabled)
        value.reset();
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

template class smoothed_parameter_pimpl<1, smoothers::dynamic<1>, true>;
template class smoothed_parameter_pimpl<256, smoothers::dynamic<256>, true>;
template class smoothed_parameter_pimpl<1, smoothers::dynamic<1>, false>;
template class smoothed_parameter_pimpl<256, smoothers::dynamic<256>, false>;

} // namespace radedodade::control
