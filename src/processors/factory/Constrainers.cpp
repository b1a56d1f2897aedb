/*
 * Each rule answers yes or no for a module's type id, and FactoryType::allowType asks it before
 * looking in its own list. Three of the rules compare whole ids with a list of forbidden types;
 * the other two also match part of the id's text, so they cover later types with a fitting name.
 * Lists kept as members are filled in the constructor and only read after it.
 */
#include "processors/factory/Constrainers.h"

#include "processors/factory/FactoryTypes.h"

namespace vezu
{

namespace
{
bool contains (const juce::Array<FactoryType::ProcessorEntry>& list, const juce::Identifier& type)
{
    for (const auto& e : list)
        if (e.type == type)
            return true;

    return false;
}
} // namespace

SynthGroupConstrainer::SynthGroupConstrainer()
{
    for (auto* t : { "SynthChain", "GlobalModulatorContainer", "SynthGroup", "MacroModulationSource" })
        forbiddenModules.add ({ juce::Identifier (t), juce::String (t) });
}

bool SynthGroupConstrainer::allowType (const juce::Identifier& type)
{
    return !contains (forbiddenModules, type);
}

// "PolyphonicFilter" and "HardcodedPolyphonicFX" pass, "HarmonicFilter" does not.
bool SynthGroupFXConstrainer::allowType (const juce::Identifier& type)
{
    static const juce::Identifier stereoFX ("StereoFX");

    return type == stereoFX || type.toString().toLowerCase().contains ("poly");
}

NoMidiInputConstrainer::NoMidiInputConstrainer()
{
    for (auto* t : { "HarmonicFilter", "StereoFX", "PolyshapeFX" })
        forbiddenModules.add ({ juce::Identifier (t), juce::String (t) });

    // Built without owner only to copy their lists, so the rule follows those tables.
    EnvelopeModulatorFactoryType envelopes (1, 0, nullptr);
    VoiceStartModulatorFactoryType voiceStart (1, 0, nullptr);

    // With the three effects above this makes 3 + 11 + 9 = 23 entries; time-variant types such as
    // "LFO" are not among them and stay allowed.
    forbiddenModules.addArray (envelopes.getAllowedTypes());
    forbiddenModules.addArray (voiceStart.getAllowedTypes());
}

bool NoMidiInputConstrainer::allowType (const juce::Identifier& type)
{
    return !contains (forbiddenModules, type);
}

bool SlotFXConstrainer::allowType (const juce::Identifier& type)
{
    for (auto* t :
         { "PolyphonicFilter", "PolyshapeFX", "HarmonicFilter", "HarmonicFilterMono", "StereoFX", "RouteFX", "SlotFX" })
        if (type == juce::StringRef (t))
            return false;

    return true;
}

// Stops "GlobalEnvelopeModulator" but lets "GlobalTimeVariantModulator" through.
bool NoGlobalEnvelopeConstrainer::allowType (const juce::Identifier& type)
{
    return !type.toString().startsWith ("GlobalEnvelope");
}

} // namespace vezu
