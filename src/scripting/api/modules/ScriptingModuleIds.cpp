/*
 * Builds a set of constants from the module types that a synth's internal chains allow.
 * getTypeList walks the chains, collects the types from their factories and sorts them, and the
 * constructor turns each type into a constant.
 */
#include "scripting/api/modules/ScriptingModuleIds.h"

#include "processors/chains/Chain.h"
#include "processors/factory/FactoryType.h"
#include "processors/synth/ModulatorSynth.h"

#include <algorithm>
#include <cstring>

namespace vezu::ScriptingApi
{

juce::Array<juce::Identifier> ModuleIds::getTypeList (ModulatorSynth* owner)
{
    juce::Array<juce::Identifier> ids;

    if (owner == nullptr)
        return ids;

    // Children that are not chains, and chains without a factory, contribute nothing.
    for (int i = 0; i < owner->getNumInternalChains(); ++i)
        if (auto* chain = dynamic_cast<Chain*> (owner->getChildProcessor (i)))
            if (auto* factory = chain->getFactoryType())
                for (const auto& entry : factory->getAllowedTypes())
                    ids.addIfNotAlreadyThere (entry.type);

    // By code point: upper-case names before lower-case ones.
    std::sort (ids.begin(), ids.end(),
               [] (const juce::Identifier& a, const juce::Identifier& b)
               { return std::strcmp (a.getCharPointer().getAddress(), b.getCharPointer().getAddress()) < 0; });
    return ids;
}

// The base class needs the number of constants before the body runs, so the list is built twice.
ModuleIds::ModuleIds (ModulatorSynth* owner) : ApiClass (getTypeList (owner).size())
{
    for (const auto& id : getTypeList (owner))
        addConstant (id.toString(), id.toString());
}

juce::Identifier ModuleIds::getObjectTypeName() const
{
    static const juce::Identifier id ("ModuleIds");
    return id;
}

} // namespace vezu::ScriptingApi
