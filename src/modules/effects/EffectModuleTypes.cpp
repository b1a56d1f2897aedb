/*
 * Fills the ProcessorCreators catalogue with one small factory function per effect class, keyed by
 * the class's static getClassType. Registering builds no effect; a creator constructs one only
 * when it is called with its arguments. Two helper templates cover the two constructor shapes,
 * with and without a voice count.
 */
#include "modules/effects/EffectModuleTypes.h"

#include "modules/effects/AnalyserEffect.h"
#include "modules/effects/ChorusEffect.h"
#include "modules/effects/ConvolutionEffect.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/DelayEffect.h"
#include "modules/effects/DynamicsEffect.h"
#include "modules/effects/EmptyFX.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/HarmonicFilter.h"
#include "modules/effects/MidiMetronome.h"
#include "modules/effects/NoiseGrainPlayer.h"
#include "modules/effects/PhaseFX.h"
#include "modules/effects/PolyFilterEffect.h"
#include "modules/effects/PolyshapeFX.h"
#include "modules/effects/RouteEffect.h"
#include "modules/effects/SaturatorEffect.h"
#include "modules/effects/SendEffect.h"
#include "modules/effects/ShapeFX.h"
#include "modules/effects/SimpleReverbEffect.h"
#include "modules/effects/SlotFX.h"
#include "modules/effects/StereoEffect.h"
#include "processors/factory/ProcessorCreators.h"

namespace vezu
{

namespace
{
// For classes constructed from controller and id. The lambda captures nothing, as the type is
// fixed by the template argument, and it returns a raw pointer from new, so the caller has to take
// ownership.
template <typename EffectType> void addCreator()
{
    ProcessorCreators::add (EffectType::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new EffectType (a.mainController, a.id); });
}

// Same as addCreator, but forwards numVoices as the third constructor argument.
template <typename EffectType> void addVoiceCreator()
{
    ProcessorCreators::add (EffectType::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new EffectType (a.mainController, a.id, a.numVoices); });
}
} // namespace

// A new effect needs a line here, with the helper that matches its constructor, and a static
// getClassType that no other entry uses.
void registerEffectModuleTypes()
{
    addCreator<GainEffect>();
    addCreator<RouteEffect>();
    addCreator<DynamicsEffect>();
    addCreator<ConvolutionEffect>();
    addCreator<CurveEq>();
    addCreator<SimpleReverbEffect>();
    addCreator<EmptyFX>();
    addCreator<DelayEffect>();
    addCreator<ChorusEffect>();
    addCreator<PhaseFX>();
    addCreator<ShapeFX>();
    addCreator<SaturatorEffect>();
    addCreator<MidiMetronome>();
    addCreator<SlotFX>();
    addCreator<SendEffect>();
    addCreator<AnalyserEffect>();

    // Takes no voice count, unlike HarmonicFilter further down, and so goes through the plain
    // helper.
    addCreator<HarmonicMonophonicFilter>();

    // A voice effect keeps state per voice of its synth.
    addVoiceCreator<StereoEffect>();
    addVoiceCreator<PolyFilterEffect>();
    addVoiceCreator<HarmonicFilter>();
    addVoiceCreator<PolyshapeFX>();
    addVoiceCreator<NoiseGrainPlayer>();
}

} // namespace vezu
