/*
 * Filters channel 0 through one vezu::Smoother per voice. Two relaxed atomics keep the settings:
 * prepare() hands the time to the smoothers, and reset() restarts them from the default value,
 * directly or through a note-on. Block and frame processing advance the same current smoother, so
 * its state carries on between them. prepare() comes first, since it connects the smoothers to the
 * voice index that later selects them.
 */
#include "radedodade/nodes/core/SmootherNode.h"

#include "runtime/events/VezuEvent.h"

namespace radedodade::core
{

template <int NV> juce::Identifier smoother<NV>::getNodeTypeId()
{
    static const juce::Identifier nodeId ("smoother");
    return nodeId;
}

template <int NV> smoother<NV>::smoother() : polyphonic_base (getNodeTypeId()) {}

template <int NV> void smoother<NV>::prepare (PrepareSpecs specs) noexcept
{
    smoothers.prepare (specs.voiceIndex);
    const double time = smoothingTime.load (std::memory_order_relaxed);

    smoothers.forEachAddressed (
        [&] (vezu::Smoother& s)
        {
            s.setSampleRate (specs.sampleRate);
            s.setSmoothingTime (time);
        });
}

template <int NV> void smoother<NV>::reset() noexcept
{
    // Read once, so the addressed voices restart at one common value even if a setter runs
    // meanwhile.
    const float v = defaultValue.load (std::memory_order_relaxed);
    smoothers.forEachAddressed ([v] (vezu::Smoother& s) { s.resetToValue (v); });
}

template <int NV> void smoother<NV>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    if (e.isNoteOn())
        reset();
}

template <int NV> void smoother<NV>::process (ProcessDataDyn& data) noexcept
{
    if (data.numChannels > 0)
        smoothers.getCurrent().smoothBuffer (data.channels[0], data.numSamples);
}

template <int NV> void smoother<NV>::processFrame (MonoFrame& frame) noexcept
{
    frame[0] = smoothers.getCurrent().smooth (frame[0]);
}

template <int NV> void smoother<NV>::processFrame (StereoFrame& frame) noexcept
{
    frame[0] = smoothers.getCurrent().smooth (frame[0]);
}

template <int NV> void smoother<NV>::setSmoothingTime (double milliseconds) noexcept
{
    // Stored as well as applied, because a later prepare() reads the time back.
    smoothingTime.store (milliseconds, std::memory_order_relaxed);
    smoothers.forEachAddressed ([milliseconds] (vezu::Smoother& s) { s.setSmoothingTime (milliseconds); });
}

template <int NV> void smoother<NV>::setDefaultValue (double value) noexcept
{
    const auto v = (float) value;
    defaultValue.store (v, std::memory_order_relaxed);

    // At 100 ms a new value of 0.5 is only stored and waits for reset(); at 0 ms the voices are
    // also asked to jump to it.
    if (smoothingTime.load (std::memory_order_relaxed) <= 0.0)
        smoothers.forEachAddressed ([v] (vezu::Smoother& s) { s.requestResetToValue (v); });
}

template <int NV> void smoother<NV>::createParameters (ParameterDataList& list)
{
    // Listed "DefaultValue" first; the holder sorts by index.
    ParameterData d ("DefaultValue", { 0.0, 1.0 });
    d.info.index = 1;
    d.info.defaultValue = 0.0f;
    d.callback.referTo (this, [] (void* o, double v) { static_cast<smoother*> (o)->setDefaultValue (v); });

    ParameterRange timeRange (0.0, 2000.0, 0.1);
    // Puts 100 ms at the middle of the control although the range runs to 2000.
    timeRange.setSkewForCentre (100.0);
    ParameterData t ("SmoothingTime", timeRange);
    t.info.index = 0;
    t.info.defaultValue = 100.0f;
    t.callback.referTo (this, [] (void* o, double v) { static_cast<smoother*> (o)->setSmoothingTime (v); });

    list.add (std::move (d));
    list.add (std::move (t));
}

// The template bodies live in this file, so a voice count not instantiated here would fail to
// link.
template class smoother<1>;
template class smoother<256>;

} // namespace radedodade::core
