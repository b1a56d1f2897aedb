#include "modules/effects/EffectModuleTypes.h"

#include "modules/effects/ConvolutionEffect.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/DynamicsEffect.h"
#include "modules/effects/EmptyFX.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/RouteEffect.h"
#include "modules/effects/SimpleReverbEffect.h"
#include "processors/factory/ProcessorCreators.h"

namespace vezu
{

namespace
{
template <typename EffectType> void addCreator()
{
    ProcessorCreators::add (EffectType::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new EffectType (a.mainController, a.id); });
}
} // namespace

void registerEffectModuleTypes()
{
    addCreator<GainEffect>();
    addCreator<RouteEffect>();
    addCreator<DynamicsEffect>();
    addCreator<ConvolutionEffect>();
    addCreator<CurveEq>();
    addCreator<SimpleReverbEffect>();
    addCreator<EmptyFX>();
}

} // namespace vezu
