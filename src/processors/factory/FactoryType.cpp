/*
 * Filters, lists and creates module types for the concrete catalogues, which supply their table
 * through getTypeNames. Two kinds of index run through it: a position in the full list, which
 * getProcessorTypeIndex returns and createFromRow takes, and a position in the allowed rows, which
 * the menu ids carry. The two agree only while the constrainer removes no row in front.
 */
#include "processors/factory/FactoryType.h"

#include "processors/core/Processor.h"

namespace vezu
{

FactoryType::FactoryType (Processor* o) : owner (o) {}

FactoryType::~FactoryType()
{
    constrainer = nullptr;
    ownedConstrainer.reset();
    owner = nullptr;
}

// Rows remember their unsorted position, so an id does not depend on the menu order. With startId
// 1 and the rows "Sampler", "Sine Wave Generator" and "Container", the menu shows Container (3),
// Sampler (1), Sine Wave Generator (2), and the result is 4.
int FactoryType::fillPopupMenu (juce::PopupMenu& m, int startId)
{
    auto rows = getAllowedTypes();

    for (int i = 0; i < rows.size(); ++i)
        rows.getReference (i).index = i;

    std::stable_sort (rows.begin(), rows.end(),
                      [] (const ProcessorEntry& a, const ProcessorEntry& b)
                      { return a.name.compareNatural (b.name) < 0; });

    for (const auto& r : rows)
        m.addItem (startId + r.index, r.name, true, false);

    return startId + rows.size();
}

// Type ids match exactly: "Hardcoded Master FX" is a type, "HardcodedMasterFX" only its name.
int FactoryType::getProcessorTypeIndex (const juce::Identifier& type) const
{
    const auto& list = getTypeNames();

    for (int i = 0; i < list.size(); ++i)
        if (list[i].type == type)
            return i;

    return -1;
}

int FactoryType::getNumProcessors() const
{
    return getAllowedTypes().size();
}

bool FactoryType::allowType (const juce::Identifier& type) const
{
    if (constrainer != nullptr && !constrainer->allowType (type))
        return false;

    for (const auto& e : getTypeNames())
        if (e.type == type)
            return true;

    return false;
}

juce::Array<FactoryType::ProcessorEntry> FactoryType::getAllowedTypes() const
{
    juce::Array<ProcessorEntry> allowed;

    for (const auto& e : getTypeNames())
        if (allowType (e.type))
            allowed.add (e);

    return allowed;
}

void FactoryType::setConstrainer (Constrainer* c, bool ownConstrainer)
{
    constrainer = c;

    // Resetting a unique_ptr to the object it already holds would delete that object, hence the
    // comparison. Without ownership the constrainer owned before stays alive, only out of force.
    if (ownConstrainer && ownedConstrainer.get() != c)
        ownedConstrainer.reset (c);
}

Processor* FactoryType::createFromRow (const juce::Array<ProcessorEntry>& list, int typeIndex, const juce::String& id,
                                       int numVoices, int modulationMode) const
{
    if (!juce::isPositiveAndBelow (typeIndex, list.size()))
        return nullptr;

    auto* o = owner.get();

    ProcessorCreationArgs args;
    // An absent or deleted owner gives a null host, and the creator is still called.
    args.mainController = o != nullptr ? o->getModuleHost() : nullptr;
    args.id = id;
    args.numVoices = numVoices;
    args.modulationMode = modulationMode;
    args.owner = o;

    return ProcessorCreators::create (list.getReference (typeIndex).type, args);
}

juce::Array<FactoryType::ProcessorEntry>
FactoryType::makeList (std::initializer_list<std::pair<const char*, const char*>> rows)
{
    juce::Array<ProcessorEntry> list;

    for (const auto& r : rows)
        list.add ({ juce::Identifier (r.first), juce::String (r.second) });

    return list;
}

} // namespace vezu
