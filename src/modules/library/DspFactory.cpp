/*
 * Gives scripts their calls on a DSP library and turns a module id into a running module. The base
 * constructor binds script methods that find their factory again through the call's this object.
 * createModule() wraps each request in a DspInstance tied to the factory, while compiled-in
 * factories answer createModuleObject() from two parallel lists, filled once at construction for
 * the core library.
 */
#include "modules/library/DspFactory.h"

#include "modules/library/DspInstance.h"
#include "modules/library/ScriptingDspFilters.h"
#include "modules/library/ScriptingDspGain.h"
#include "modules/library/ScriptingDspGenerators.h"
#include "modules/library/ScriptingDspMeters.h"
#include "modules/library/ScriptingDspStereo.h"
#include "processors/core/Processor.h"

namespace vezu
{

namespace
{
using Args = juce::var::NativeFunctionArgs;

// Null when a script calls the method on some other object; the callers then return undefined.
DspFactory* factoryOf (const Args& a)
{
    return dynamic_cast<DspFactory*> (a.thisObject.getDynamicObject());
}
} // namespace

DspFactory::DspFactory()
{
    setMethod ("createModule",
               [] (const Args& a) -> juce::var
               {
                   if (auto* f = factoryOf (a))
                       return f->createModule (a.numArguments > 0 ? a.arguments[0].toString() : juce::String());

                   return juce::var::undefined();
               });
    setMethod ("getModuleList",
               [] (const Args& a) -> juce::var
               {
                   if (auto* f = factoryOf (a))
                       return f->getModuleList();

                   return juce::var::undefined();
               });
    setMethod ("getErrorCode",
               [] (const Args& a) -> juce::var
               {
                   if (auto* f = factoryOf (a))
                       return f->getErrorCode();

                   return juce::var::undefined();
               });
}

DspFactory::~DspFactory() = default;

Processor* DspFactory::getOwningProcessor() const
{
    return owningProcessor.get();
}

void DspFactory::setOwningProcessor (Processor* p)
{
    owningProcessor = p;
}

juce::var DspFactory::createModule (const juce::String& moduleName)
{
    // The refusal is thrown as a juce::String before an instance exists, so nothing has to be
    // undone.
    if (const auto refusal = getCreationRefusal(); refusal.isNotEmpty())
        throw refusal;

    // Ptr owns the instance from the start, so it is freed if a later step throws. The processor
    // is set before initialise(), and the returned var takes its own reference before this one
    // ends.
    DspInstance::Ptr instance (new DspInstance (this, moduleName));
    instance->setProcessor (getOwningProcessor());
    instance->initialise();
    return juce::var (instance.get());
}

// StaticDspFactory -------------------------------------------------------------------------------

void StaticDspFactory::registerModule (const juce::Identifier& id, std::function<DspBaseObject*()> creator)
{
    // Both lists grow together: an id and its creator share one index.
    ids.push_back (id);
    creators.push_back (std::move (creator));
}

DspBaseObject* StaticDspFactory::createModuleObject (const juce::String& moduleName)
{
    // The first match wins, so an id registered twice keeps its earlier creator. The comparison is
    // case-sensitive: "stereo", registered fourth in the core library, is found at index 3,
    // "Stereo" nowhere.
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i].toString() == moduleName)
            return creators[i]();

    return nullptr;
}

juce::var StaticDspFactory::getModuleList() const
{
    juce::Array<juce::var> list;

    for (const auto& id : ids)
        list.add (id.toString());

    return list;
}

// VezuCoreDspFactory -----------------------------------------------------------------------------

VezuCoreDspFactory::VezuCoreDspFactory()
{
    // A virtual call in a constructor reaches this class's own version, which is why the call sits
    // here and not in the base, where registerModules() is still pure.
    registerModules();
}

void VezuCoreDspFactory::registerModules()
{
    using namespace ScriptingDsp;

    // The order here is the order getModuleList() reports.
    registerModule<Delay> ("delay");
    registerModule<SignalSmoother> ("smoother");
    registerModule<SmoothedGainer> ("smoothed_gainer");
    registerModule<StereoWidener> ("stereo");
    registerModule<SineGenerator> ("sine");
    registerModule<NoiseGenerator> ("noise");
    registerModule<Allpass> ("allpass");
    registerModule<MidSideEncoder> ("ms_encoder");
    registerModule<PeakMeter> ("peak_meter");
    registerModule<AdditiveSynthesiser> ("additive_synth");
    registerModule<GlitchCreator> ("glitch_creator");
    registerModule<Biquad> ("biquad");
}

} // namespace vezu
