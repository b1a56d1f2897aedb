/*
 * Maps each sample linearly from an input span to an output span and holds it at the output ends.
 * Each setter goes through store, which also derives the input width and the scale, so the audio
 * side needs no division. process and both processFrame versions take one snapshot with load and
 * run Mapping::apply on it.
 */
#include "radedodade/nodes/math/Map.h"

namespace radedodade::math
{

map::DisplayFactory map::displayFactory = nullptr;

juce::Identifier map::getNodeTypeId()
{
    static const juce::Identifier nodeId ("map");
    return nodeId;
}

void map::store (std::atomic<float>& field, double v) noexcept
{
    // Written first, because the spans below are read back from the members and have to include
    // the new end point.
    field.store ((float) v, std::memory_order_relaxed);

    // Input 0.2 to 0.6 with output 0 to 1 gives d = 0.4 and a scale of 2.5, so a sample of 0.4
    // becomes 0.5. With d = 0 the scale is 0 and every finite sample gives the output start.
    const float d = inputEnd.load (std::memory_order_relaxed) - inputStart.load (std::memory_order_relaxed);
    const float outputSpan = outputEnd.load (std::memory_order_relaxed) - outputStart.load (std::memory_order_relaxed);

    inputRange.store (d > 0.0f ? d : -d, std::memory_order_relaxed);
    // The math nodes' own description divides the spans; the oscillator and math pieces'
    // description multiplies by the reciprocal of d (a last bit apart for some ranges).
    scale.store (d != 0.0f ? outputSpan / d : 0.0f, std::memory_order_relaxed);
}

map::Mapping map::load() const noexcept
{
    return { inputStart.load (std::memory_order_relaxed), outputStart.load (std::memory_order_relaxed),
             scale.load (std::memory_order_relaxed), inputRange.load (std::memory_order_relaxed) };
}

void map::process (ProcessDataDyn& data) noexcept
{
    const auto m = load();

    for (int c = 0; c < data.numChannels; ++c)
        for (auto* s = data.channels[c]; s != data.channels[c] + data.numSamples; ++s)
            *s = m.apply (*s);
}

void map::processFrame (MonoFrame& frame) noexcept
{
    frame[0] = load().apply (frame[0]);
}

void map::processFrame (StereoFrame& frame) noexcept
{
    const auto m = load();
    frame[0] = m.apply (frame[0]);
    frame[1] = m.apply (frame[1]);
}

void map::createParameters (ParameterDataList& list)
{
    using Setter = void (*) (void*, double);

    // The setters capture nothing, so they convert to plain function pointers; the void pointer
    // they cast back to map is the this given to referTo.
    auto add = [&] (const char* name, int index, float defaultValue, Setter f)
    {
        ParameterData p (name, { 0.0, 1.0 });
        p.info.index = index;
        p.info.defaultValue = defaultValue;
        p.callback.referTo (this, f);
        list.add (std::move (p));
    };

    add ("InputStart", 0, 0.0f, [] (void* o, double v) { static_cast<map*> (o)->setInputStart (v); });
    add ("InputEnd", 1, 1.0f, [] (void* o, double v) { static_cast<map*> (o)->setInputEnd (v); });
    add ("OutputStart", 2, 0.0f, [] (void* o, double v) { static_cast<map*> (o)->setOutputStart (v); });
    add ("OutputEnd", 3, 1.0f, [] (void* o, double v) { static_cast<map*> (o)->setOutputEnd (v); });
}

} // namespace radedodade::math
