// The Synth object's reach into the module tree: typed lookups below the owner synth (root first,
// depth first, collected under the iterator lock), lookups in the whole tree, lists, adding and
// removing modules, and the owner's attributes, modulators, macros, voices and clock.

#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "processors/chains/Chain.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/updaters/UpdateDispatcher.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/api/midi/ScriptingSynth.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

#include <regex>

namespace vezu::ScriptingApi
{

namespace
{
// Serves error texts only. Every id other than 1 is named as pitch, so the id must have been
// checked before, as getModulatorChain does for setModulatorAttribute.
const char* chainName (int chainId)
{
    return chainId == 1 ? "GainModulation" : "PitchModulation";
}
} // namespace

// The engine's compiling flag stands for onInit here. Without a script module or engine the answer
// is false, so the lookups tied to onInit are refused.
bool Synth::isInOnInit() const
{
    auto* engine = scriptModule != nullptr ? scriptModule->getScriptEngine() : nullptr;
    return engine != nullptr && engine->isCompiling;
}

// The owner is worked out anew on each call and may be null, so callers must test it and should
// not store it.
ModulatorSynth* Synth::getOwner() const
{
    if (midiProcessor != nullptr)
        return midiProcessor->getOwnerSynth();

    // A modulator's owner is the synth whose chains hold it, found where it sits now.
    return module != nullptr ? dynamic_cast<ModulatorSynth*> (
                                   const_cast<Processor*> (ProcessorHelpers::findParentSynth (module, true)))
                             : nullptr;
}

// Lookups ---------------------------------------------------------------------------------------

Processor* Synth::findModule (const juce::String& id, const std::function<bool (Processor*)>& isKind,
                              const char* onInitOnlyName, bool reportMissing) const
{
    if (module == nullptr)
        return nullptr;

    // A null name lifts the onInit restriction; otherwise the name appears in the error text.
    if (onInitOnlyName != nullptr && !isInOnInit())
    {
        reportScriptError ("Call of ", onInitOnlyName, " outside of onInit callback");
        return nullptr;
    }

    ProcessorIterator<Processor> it (getOwner());

    // Kind and id must both match, so a module with the right id but the wrong kind does not end
    // the search. With duplicate ids the first match in iteration order wins.
    while (auto* p = it.getNextProcessor())
        if (isKind (p) && p->getId() == id)
            return p;

    // Callers that search again or word their own error turn this off.
    if (reportMissing)
        reportScriptError (id, " was not found. ");

    return nullptr;
}

Processor* Synth::findInWholeTree (const juce::String& id, const std::function<bool (Processor*)>& isKind,
                                   const juce::String& wrongTypeText) const
{
    auto* mc = getModuleMainController();
    auto* root = mc != nullptr ? hostOf (mc)->getMainSynthChain() : nullptr;
    // A missing controller or root chain falls through to null, so the script gets the same "was
    // not found" error as for an unknown id.
    auto* p = root != nullptr ? ProcessorHelpers::findProcessorById (root, id) : nullptr;

    if (p == nullptr)
    {
        reportScriptError (id, " was not found");
        return nullptr;
    }

    // Only the first module of that id counts, even when a later one has the right type.
    if (!isKind (p))
    {
        reportScriptError (wrongTypeText);
        return nullptr;
    }

    return p;
}

juce::var Synth::getIdList (const juce::String& typeName) const
{
    // Undefined marks a refused call; a type without modules gives an empty array instead.
    if (module == nullptr || !isInOnInit())
        return juce::var::undefined();

    juce::Array<juce::var> ids;
    ProcessorIterator<Processor> it (getOwner());

    // The calling module is left out, so a script asking for its own type gets just the others.
    while (auto* p = it.getNextProcessor())
        if (p != module && p->getName() == typeName)
            ids.add (p->getId());

    return ids;
}

juce::Array<Processor*> Synth::findAllMatching (const juce::String& pattern, bool effectsBelowOwner) const
{
    juce::Array<Processor*> found;

    if (module == nullptr)
        return found;

    // Starts with the owner synth, which also stays the root for modulators when there is no main
    // controller.
    Processor* root = getOwner();

    if (!effectsBelowOwner)
        if (auto* mc = getModuleMainController())
            root = hostOf (mc)->getMainSynthChain();

    // An invalid pattern matches nothing.
    std::regex re;

    // The pattern is compiled before the iterator exists, so a bad one leaves before the tree is
    // walked.
    try
    {
        re = std::regex (pattern.toStdString());
    }
    catch (const std::regex_error&)
    {
        return found;
    }

    ProcessorIterator<Processor> it (root);

    while (auto* p = it.getNextProcessor())
    {
        const bool isKind =
            effectsBelowOwner ? dynamic_cast<EffectProcessor*> (p) != nullptr : dynamic_cast<Modulator*> (p) != nullptr;

        // regex_search accepts a match anywhere in the id: "LFO" finds both "LFO1" and "MyLFO",
        // while "^LFO$" finds only "LFO".
        if (isKind && std::regex_search (p->getId().toStdString(), re))
            found.add (p);
    }

    return found;
}

int Synth::getNumChildSynths() const
{
    // A null owner fails the cast as well, so it ends in the same error and -1 as a synth that is
    // not a chain.
    if (auto* chain = dynamic_cast<Chain*> (getOwner()))
        return chain->getHandler()->getNumProcessors();

    reportScriptError ("getNumChildSynths() can only be called on Chains!");
    return -1;
}

Processor* Synth::getChildSynthByIndex (int index) const
{
    if (!isInOnInit())
    {
        reportScriptError ("Call of getChildSynth() outside of onInit callback");
        return nullptr;
    }

    auto* chain = dynamic_cast<Chain*> (getOwner());

    // Valid indexes run from 0 to the count minus one: with three children, 2 is the last and 3
    // gives null without an error.
    if (chain == nullptr || !juce::isPositiveAndBelow (index, chain->getHandler()->getNumProcessors()))
        return nullptr;

    return chain->getHandler()->getProcessor (index);
}

// Adding and removing ---------------------------------------------------------------------------

// The scripting objects' own description names the module handler ModuleTreeHelper; the Synth
// object's description calls it ModuleHandler. The helper belongs to the scripting objects.
Processor* Synth::addModule (Chain* chain, const juce::String& type, const juce::String& id, int index)
{
    // Callers pass a null chain on purpose when there is no owner, so this test is part of their
    // error path.
    if (chain == nullptr || module == nullptr)
        return nullptr;

    // The helper is a temporary that lives for this one call.
    return ScriptingObjects::ModuleTreeHelper (module, scriptModule).addModule (chain, type, id, index);
}

bool Synth::removeModule (Processor* toRemove)
{
    if (module == nullptr)
        return false;

    return ScriptingObjects::ModuleTreeHelper (module, scriptModule).removeModule (toRemove);
}

// Null has two meanings: a wrong id, which is reported, or a missing owner, which is not.
ModulatorChain* Synth::getModulatorChain (int chainId) const
{
    if (chainId != 1 && chainId != 2)
    {
        reportScriptError ("No valid chainType - 1= GainModulation, 2=PitchModulation");
        return nullptr;
    }

    auto* owner = getOwner();

    if (owner == nullptr)
        return nullptr;

    return chainId == 1 ? owner->getGainChain() : owner->getPitchChain();
}

// Owner settings --------------------------------------------------------------------------------

void Synth::setOwnerAttribute (int index, float value)
{
    // The synchronous notification asks for listeners to be told before the call returns.
    if (auto* owner = getOwner())
        owner->setAttribute (index, value, juce::sendNotificationSync);
}

float Synth::getOwnerAttribute (int index) const
{
    auto* owner = getOwner();
    return owner != nullptr ? owner->getAttribute (index) : -1.0f;
}

void Synth::setModulatorAttribute (int chainId, int modulatorIndex, int attributeIndex, float value)
{
    auto* chain = getModulatorChain (chainId);

    if (chain == nullptr)
        return;

    auto* p = chain->getHandler()->getProcessor (modulatorIndex);

    if (!juce::isPositiveAndBelow (modulatorIndex, chain->getHandler()->getNumProcessors()) || p == nullptr)
    {
        reportScriptError ("No Modulator found in ", chainName (chainId), " at index ", modulatorIndex);
        return;
    }

    // These two negative indexes are handled here and never reach setAttribute.
    if (attributeIndex == -12)
    {
        // Pitch intensity comes in as semitones and is stored as a ratio: 12 gives 2^(12/12) = 2.0
        // and -12 gives 0.5, while 24 would give 4.0 and is limited to 2.0. Gain intensity is
        // passed on as it is. A processor that is no Modulation is skipped.
        if (auto* m = dynamic_cast<Modulation*> (p))
            m->setIntensity (chainId == 2 ? juce::jlimit (0.5f, 2.0f, std::pow (2.0f, value / 12.0f)) : value);
    }
    else if (attributeIndex == -13)
    {
        // Only exactly 1.0 bypasses; 0 and 0.5 both switch the modulator on.
        p->setBypassed (value == 1.0f);
    }
    else
    {
        // Sent without notification, unlike setOwnerAttribute, so listeners are not told of this
        // change.
        p->setAttribute (attributeIndex, value, juce::dontSendNotification);
    }
}

int Synth::getModulatorIndex (int chainId, const juce::String& id) const
{
    auto* chain = getModulatorChain (chainId);

    if (chain == nullptr)
        return -1;

    // Stops at the first modulator with that id, so a later duplicate cannot be reached by name.
    for (int i = 0; i < chain->getHandler()->getNumProcessors(); ++i)
        if (auto* p = chain->getHandler()->getProcessor (i); p != nullptr && p->getId() == id)
            return i;

    reportScriptError ("Modulator ", id, " was not found in ", chain->getId());
    return -1;
}

void Synth::restartUpdateDispatcher() const
{
    // Both the script processor and its content may be missing; then nothing is restarted.
    if (auto* content = scriptProcessor != nullptr ? scriptProcessor->getContent() : nullptr)
        content->startUpdateDispatcher();
}

void Synth::setMacroControl (int macroIndex, float value)
{
    // An ordinary chain is not enough: the macros belong to ModulatorSynthChain, and a null owner
    // ends in the same error.
    auto* chain = dynamic_cast<ModulatorSynthChain*> (getOwner());

    if (chain == nullptr)
        return reportScriptError ("setMacroControl() can only be called on ModulatorSynthChains");

    if (macroIndex < 1 || macroIndex > 8)
        return reportScriptError ("macroIndex must be between 1 and 8!");

    // Scripts count macros from 1 and the chain from 0, so macro 8 is entry 7.
    if (auto* macro = chain->getMacroControlData (macroIndex - 1))
    {
        macro->setValue (value);
        // Must follow setValue, so that receivers of the message read the new value.
        chain->sendMacroChangeMessage();
    }
}

void Synth::setVoiceValue (int voiceIndex, double value, bool isPitch)
{
    auto* owner = getOwner();

    if (owner == nullptr || voiceIndex >= owner->getNumVoices())
        return;

    // Only the gain is narrowed to float; the pitch factor keeps its double precision.
    if (isPitch)
        owner->setPerVoicePitchValue (voiceIndex, value);
    else
        owner->setPerVoiceGainValue (voiceIndex, (float) value);
}

void Synth::setClockSpeed (int clockSpeed)
{
    switch (clockSpeed)
    {
    // Zero is accepted too, although the error text lists only the values from 1 up. The values
    // are passed on unchanged, so 3 or 64 ends in the error and the owner keeps its speed.
    case 0:
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
        if (auto* owner = getOwner())
            owner->setClockSpeed (clockSpeed);
        break;
    default:
        reportScriptError ("Unknown clockspeed. Use 1,2,4,8,16 or 32");
        break;
    }
}

} // namespace vezu::ScriptingApi
