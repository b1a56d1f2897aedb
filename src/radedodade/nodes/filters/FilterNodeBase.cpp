// The filter nodes of the "filters" family: one multi-channel filter per voice behind six
// parameters, and the filter data object through which displays draw the node's response.
#include "radedodade/nodes/filters/FilterNodeBase.h"

#include "dsp/filters/LadderSubType.h"
#include "dsp/filters/LinkwitzRiley.h"
#include "dsp/filters/MoogFilterSubType.h"
#include "dsp/filters/PhaseAllpassSubType.h"
#include "dsp/filters/RingmodFilterSubType.h"
#include "dsp/filters/SimpleOnePoleSubType.h"
#include "dsp/filters/StateVariableEqSubType.h"
#include "dsp/filters/StateVariableFilterSubType.h"
#include "dsp/filters/StaticBiquadSubType.h"
#include "radedodade/core/OpaqueNode.h"

#include <cmath>
#include <stdexcept>

namespace radedodade::filters
{

template <class FilterType, int NV> FilterNodeBase<FilterType, NV>::FilterNodeBase() : polyphonic_base (getNodeTypeId())
{
}

template <class FilterType, int NV> FilterNodeBase<FilterType, NV>::~FilterNodeBase()
{
    // Turns weak references to the node null before its members are destroyed.
    masterReference.clear();
}

template <class FilterType, int NV> void FilterNodeBase<FilterType, NV>::prepare (PrepareSpecs specs)
{
    // Goes first, because the loop below picks its filters by the voice index handed over here.
    voiceFilters.prepare (specs.voiceIndex);
    sampleRate.store (specs.sampleRate, std::memory_order_relaxed);

    forEachAddressed (
        [&specs] (FilterType& f)
        {
            f.setNumChannels (specs.numChannels);
            f.setSampleRate (specs.sampleRate);
        });

    // Covers data connected before the first prepare, when setExternalData() had no valid rate to
    // pass on.
    if (auto* fd = getFilterDataObject())
        fd->setSampleRate (specs.sampleRate);
}

template <class FilterType, int NV> void FilterNodeBase<FilterType, NV>::reset()
{
    // During voice rendering this clears one voice and leaves the state of the others alone;
    // outside it, all voices are reset.
    forEachAddressed ([] (FilterType& f) { f.reset(); });
}

template <class FilterType, int NV> void FilterNodeBase<FilterType, NV>::process (ProcessDataDyn& data)
{
    // Processing is in place, so returning early passes the input through unchanged.
    if (!isEnabled())
        return;

    // Refers to the block's own channels, no more than a filter keeps (so the view never
    // allocates); the channels past them pass unchanged.
    const int numChannels = juce::jlimit (0, FilterType::maxChannels, data.numChannels);
    juce::AudioBuffer<float> view (data.channels, numChannels, data.numSamples);
    vezu::FilterBlock block (view, 0, data.numSamples);
    voiceFilters.getCurrent().process (block);
}

template <class FilterType, int NV> void FilterNodeBase<FilterType, NV>::processFrame (MonoFrame& frame)
{
    if (isEnabled())
        voiceFilters.getCurrent().processFrame (frame.data(), 1);
}

template <class FilterType, int NV> void FilterNodeBase<FilterType, NV>::processFrame (StereoFrame& frame)
{
    if (isEnabled())
        voiceFilters.getCurrent().processFrame (frame.data(), 2);
}

template <class FilterType, int NV> void FilterNodeBase<FilterType, NV>::setFrequency (double hz)
{
    forEachAddressed ([hz] (FilterType& f) { f.setFrequency (hz); });
    postDisplayUpdate();
}

template <class FilterType, int NV> void FilterNodeBase<FilterType, NV>::setQ (double q)
{
    forEachAddressed ([q] (FilterType& f) { f.setQ (q); });
    postDisplayUpdate();
}

template <class FilterType, int NV> void FilterNodeBase<FilterType, NV>::setGain (double decibels)
{
    // Decibels to a linear factor: 0 gives 1, 6 about 2, -18 about 0.126. At -100 and below the
    // factor is exactly 0 instead of a tiny remainder such as 0.00001; the Gain parameter's
    // declared range stops well above that.
    const double g = decibels > -100.0 ? std::pow (10.0, 0.05 * decibels) : 0.0;
    forEachAddressed ([g] (FilterType& f) { f.setGain (g); });
    postDisplayUpdate();
}

template <class FilterType, int NV> void FilterNodeBase<FilterType, NV>::setSmoothing (double seconds)
{
    // Posts no display update: smoothing changes how fast a filter reaches its targets, while the
    // display draws the targets themselves.
    forEachAddressed ([seconds] (FilterType& f) { f.setSmoothingTime (seconds); });
}

template <class FilterType, int NV> void FilterNodeBase<FilterType, NV>::setMode (double mode)
{
    // The cast drops the fraction, so 1.9 still selects mode 1.
    const int m = static_cast<int> (mode);
    forEachAddressed ([m] (FilterType& f) { f.setMode (m); });
    postDisplayUpdate();
}

template <class FilterType, int NV> void FilterNodeBase<FilterType, NV>::setEnabled (double value)
{
    // One flag for the whole node, not one per voice: a change made during voice rendering
    // switches all voices. Relaxed order is enough, as no other data is published through the
    // flag.
    enabled.store (value > 0.5, std::memory_order_relaxed);
    postDisplayUpdate();
}

template <class FilterType, int NV> void FilterNodeBase<FilterType, NV>::createParameters (ParameterDataList& list)
{
    using Self = FilterNodeBase<FilterType, NV>;

    ParameterRange frequencyRange (20.0, 20000.0);
    // Half of the control's travel covers 20 to 1000 Hz; unskewed, the middle would be 10010 Hz.
    frequencyRange.setSkewForCentre (1000.0);
    auto frequency = createParameterData<&Self::setFrequency> (*this, Frequency, "Frequency", frequencyRange, 1000.0);
    frequency.setTextMode ("Frequency");
    list.add (frequency);

    ParameterRange qRange (0.3, 9.9);
    qRange.setSkewForCentre (1.0);
    list.add (createParameterData<&Self::setQ> (*this, Q, "Q", qRange, 1.0));

    list.add (createParameterData<&Self::setGain> (*this, Gain, "Gain", ParameterRange (-18.0, 18.0), 0.0));

    ParameterRange smoothingRange (0.0, 1.0);
    // Gives the first half of the travel to times up to 0.1 s; the default of 0.01 s lies within
    // it.
    smoothingRange.setSkewForCentre (0.1);
    list.add (createParameterData<&Self::setSmoothing> (*this, Smoothing, "Smoothing", smoothingRange, 0.01));

    auto mode = createParameterData<&Self::setMode> (*this, Mode, "Mode", ParameterRange (0.0, 1.0), 0.0);
    // The names come from the filter type, so each node type offers its own modes.
    mode.setValueNames (SubType::getModeNames());
    list.add (mode);

    auto enabledParameter =
        createParameterData<&Self::setEnabled> (*this, Enabled, "Enabled", ParameterRange (0.0, 1.0, 1.0), 1.0);
    enabledParameter.setValueNames ({ "Off", "On" });
    list.add (enabledParameter);
}

template <class FilterType, int NV>
void FilterNodeBase<FilterType, NV>::setExternalData (const diza::ExternalData& d, int index)
{
    // Leaves through the weak reference, which is null if the old object has been deleted
    // meanwhile.
    if (auto* old = listenedTo.get())
        old->getUpdater().removeEventListener (this);

    // Cleared before connecting, so that a null object, one of another kind or a failed
    // registration leaves nothing to unregister next time.
    listenedTo = nullptr;
    // Must precede the cast below, which reads the externalData this call updates.
    data::filter_base::setExternalData (d, index);

    if (auto* fd = dynamic_cast<vezu::FilterDataObject*> (externalData.obj))
    {
        // The node hears nothing it acts on; a full listener table must not stop the connection.
        try
        {
            fd->getUpdater().addEventListener (this);
            listenedTo = fd;
        }
        catch (const std::length_error&)
        {
        }

        // The rate is -1 until prepare() has run; prepare() then passes it on itself.
        if (const double sr = getSampleRate(); sr > 0.0)
            fd->setSampleRate (sr);
    }
}

template <class FilterType, int NV>
vezu::FilterDataObject::CoefficientRecord FilterNodeBase<FilterType, NV>::getDisplayCoefficients() const
{
    if (!isEnabled())
        return {};

    // Fixed at voice 0 instead of the current voice, so the drawn curve does not jump between
    // voices. The const_cast is needed because the access to voiceFilters is non-const.
    return const_cast<FilterNodeBase*> (this)->voiceFilters[0].getDisplayCoefficients();
}

// The member functions are defined in this source file, so each filter type and voice count used
// elsewhere needs a line here or it fails to link. Types come in pairs: 1 voice for monophonic
// use, 256 for polyphonic.
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::SimpleOnePoleSubType>, 1>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::SimpleOnePoleSubType>, 256>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::StateVariableFilterSubType>, 1>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::StateVariableFilterSubType>, 256>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::StateVariableEqSubType>, 1>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::StateVariableEqSubType>, 256>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::StaticBiquadSubType>, 1>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::StaticBiquadSubType>, 256>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::LadderSubType>, 1>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::LadderSubType>, 256>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::LinkwitzRiley>, 1>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::LinkwitzRiley>, 256>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::MoogFilterSubType>, 1>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::MoogFilterSubType>, 256>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::PhaseAllpassSubType>, 1>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::PhaseAllpassSubType>, 256>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::RingmodFilterSubType>, 1>;
template class FilterNodeBase<vezu::MultiChannelFilter<vezu::RingmodFilterSubType>, 256>;

} // namespace radedodade::filters
