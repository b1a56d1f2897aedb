/*
 * Writes the states of a list of chosen modules into one "Modules" tree and restores them from it.
 * An entry can name properties and child trees to keep out of the state, and records their values
 * when it is built. Export strips these parts; restore strips them from the incoming state too and
 * puts the recorded ones in, so a stored state cannot change them. Modules are looked up by id at
 * each use, and an entry whose module is gone is passed over. After the modules, a restore
 * connects pending global modulators and then refreshes the custom automation slots, which depend
 * on the restored values.
 */
#include "engine/ModuleStateManager.h"
#include "control/ModuleHost.h"
#include "engine/automation/CustomAutomationData.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/core/Processor.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/modulators/GlobalModulator.h"

namespace vezu
{

namespace
{
// Quoted parts (a type or property holding a colon) stay whole.
juce::StringArray splitPath (const juce::String& path)
{
    auto parts = juce::StringArray::fromTokens (path, ":", "\"");

    // The tokeniser leaves the quote marks on a part, and with them the name would match no type
    // or property.
    for (auto& part : parts)
        part = part.unquoted();

    return parts;
}

// Depth first, each tree before its children: every occurrence is moved out of the tree into
// the record, and a later tree on the same path replaces the earlier value.
void collectPropertyValues (juce::ValueTree node, const juce::String& pathSoFar, const juce::Identifier& property,
                            juce::Array<std::pair<juce::String, juce::var>>& target)
{
    // Paths are made of tree types joined by colons. A Gain property on a root Processor is
    // recorded as Processor:Gain, and one on its child Filter as Processor:Filter:Gain.
    const auto path = pathSoFar.isEmpty() ? node.getType().toString() : pathSoFar + ":" + node.getType().toString();

    if (node.hasProperty (property))
    {
        const auto name = path + ":" + property.toString();
        const auto value = node.getProperty (property);
        // The node is a handle to shared data, so this also takes the property out of the caller's
        // tree. The value has to be read before.
        node.removeProperty (property, nullptr);

        auto replaced = false;

        for (auto& entry : target)
            if (entry.first == name)
            {
                entry.second = value;
                replaced = true;
            }

        if (!replaced)
            target.add ({ name, value });
    }

    for (auto child : node)
        collectPropertyValues (child, path, property, target);
}

} // namespace

ModuleStateManager::StoredModuleData::StoredModuleData (const juce::var& description, Processor* module)
{
    if (module != nullptr)
        processor = static_cast<EngineModule*> (module);

    // A plain string is just the module's id: the entry filters nothing and its whole state is
    // stored.
    if (description.isString())
    {
        id = description.toString();
        return;
    }

    auto* obj = description.getDynamicObject();

    if (obj == nullptr)
        return;

    id = obj->getProperty ("ID").toString();
    const auto* propertyNames = obj->getProperty ("RemovedProperties").getArray();
    const auto* childTypes = obj->getProperty ("RemovedChildElements").getArray();

    // With nothing to keep out, or no module to read the values from, no state needs to be
    // exported and the entry holds only its id.
    if ((propertyNames == nullptr && childTypes == nullptr) || module == nullptr)
        return;

    auto state = module->exportAsValueTree();

    if (propertyNames != nullptr)
        for (const auto& n : *propertyNames)
        {
            const auto name = n.toString();

            // Checked first because an Identifier must not be built from an empty or malformed
            // name; such names are skipped.
            if (name.isNotEmpty() && juce::Identifier::isValidIdentifier (name))
                collectPropertyValues (state, {}, juce::Identifier (name), removedProperties);
        }

    // Taken after the properties, so the copies hold none of them.
    if (childTypes != nullptr)
        for (const auto& t : *childTypes)
        {
            const auto type = t.toString();

            if (type.isEmpty())
                continue;

            // Finds the first direct child of that type; deeper trees are not searched.
            const auto child = state.getChildWithName (type);

            // A copy has no parent and is not affected by later changes to the exported state.
            if (child.isValid())
                removedChildElements.add (child.createCopy());
        }

    // The module's own id always stays in its state; ids of nested modules may be kept out.
    for (int i = removedProperties.size(); --i >= 0;)
        if (removedProperties.getReference (i).first == "Processor:ID")
            removedProperties.remove (i);
}

// A path of two parts names a property of a node of that type; a longer one drops its first part
// and goes on with every child.
void ModuleStateManager::StoredModuleData::applyPropertyPath (juce::ValueTree node, const juce::StringArray& parts,
                                                              int first, const juce::var* value)
{
    // The number of path parts not yet used. Processor:Filter:Gain starts with three, so the root
    // passes it on to its children with two left; there Filter is compared with the child's type
    // and Gain is the property.
    const auto numLeft = parts.size() - first;

    if (numLeft == 2)
    {
        if (node.getType().toString() == parts[first])
        {
            const juce::Identifier property (parts[first + 1]);

            // A null value means remove, as stripValueTree asks for; restoreValueTree passes the
            // recorded value instead.
            if (value == nullptr)
                node.removeProperty (property, nullptr);
            else if (node.getProperty (property) != *value)
                node.setProperty (property, *value, nullptr);
        }

        return;
    }

    // Parts dropped on the way down only count levels, as the type is compared at the last step
    // alone. A path with fewer than two parts changes nothing.
    if (numLeft > 2)
        for (auto child : node)
            applyPropertyPath (child, parts, first + 1, value);
}
void ModuleStateManager::StoredModuleData::stripValueTree (juce::ValueTree& v) const
{
    for (const auto& [path, value] : removedProperties)
    {
        juce::ignoreUnused (value);
        applyPropertyPath (v, splitPath (path), 0, nullptr);
    }

    // If the state has no such child, the lookup gives an invalid tree and removeChild does
    // nothing.
    for (const auto& c : removedChildElements)
        v.removeChild (v.getChildWithName (c.getType()), nullptr);
}

void ModuleStateManager::StoredModuleData::restoreValueTree (juce::ValueTree& v) const
{
    // Without this step, a state that still carries an excluded child tree would hold it twice
    // once the recorded copy is appended.
    stripValueTree (v);

    for (const auto& [path, value] : removedProperties)
        applyPropertyPath (v, splitPath (path), 0, &value);

    // Copied again, because a tree can have only one parent and the record must stay usable for
    // the next restore.
    for (const auto& c : removedChildElements)
        v.appendChild (c.createCopy(), nullptr);
}

ModuleStateManager::ModuleStateManager (MainController* mc) : ControlledObject (mc) {}

int ModuleStateManager::indexOfModule (const juce::String& id) const
{
    for (int i = 0; i < storedModules.size(); ++i)
        if (storedModules[i]->id == id)
            return i;

    return -1;
}

bool ModuleStateManager::removeModule (const juce::String& id)
{
    const auto index = indexOfModule (id);

    if (index < 0)
        return false;

    // Later entries move down by one, so an index from indexOfModule is not valid past this call.
    storedModules.remove (index);
    return true;
}

Processor* ModuleStateManager::findModule (const juce::String& moduleId) const
{
    auto* mc = const_cast<MainController*> (getMainController());
    auto* rootModule = mc != nullptr ? hostOf (mc)->getMainSynthChainModule() : nullptr;
    auto* root = rootModule != nullptr ? rootModule->getProcessor() : nullptr;
    // Null when the controller, the main chain or the module itself is absent; callers treat that
    // as a module to skip.
    return root != nullptr ? ProcessorHelpers::findProcessorById (root, moduleId) : nullptr;
}

juce::ValueTree ModuleStateManager::exportAsValueTree() const
{
    // An empty list gives an invalid tree, which createStateChunk tests for before adding it. A
    // list whose modules are all gone still gives a valid, empty "Modules" tree.
    if (storedModules.isEmpty())
        return {};

    juce::ValueTree v ("Modules");

    for (auto* m : storedModules)
    {
        if (auto* p = findModule (m->id))
        {
            auto state = p->exportAsValueTree();
            // Editor states are left out for every module, whatever its entry excludes.
            state.removeChild (state.getChildWithName ("EditorStates"), nullptr);
            m->stripValueTree (state);
            v.appendChild (state, nullptr);
        }
    }

    return v;
}

juce::String ModuleStateManager::createTestReport() const
{
    if (storedModules.isEmpty())
        return {};

    juce::String report ("| ============== Module State Information ================== |\n");

    for (auto* m : storedModules)
    {
        report << "Module State for " << m->id << "\n";

        if (auto* p = findModule (m->id))
        {
            auto state = p->exportAsValueTree();
            // Filtered like an export, except that editor states stay in the report. A module that
            // is not found still gets its heading line.
            m->stripValueTree (state);
            report << state.toXmlString() << "\n";
        }
    }

    return report;
}

void ModuleStateManager::restoreFromValueTree (const juce::ValueTree& v)
{
    bool anyRegistered = false;

    for (const auto& child : v)
    {
        const auto childId = child.getProperty ("ID").toString();
        StoredModuleData* entry = nullptr;

        for (auto* m : storedModules)
            if (m->id == childId)
                entry = m;

        if (entry == nullptr)
            continue;

        // Set before the module is looked up, so a registered id is enough for the automation
        // slots to be refreshed at the end, even if its module is missing or of another type.
        anyRegistered = true;

        auto* p = findModule (childId);

        if (p == nullptr)
            continue;

        // The handle shares its data with the caller's tree, so filtering it directly would alter
        // the preset or host state being read.
        auto copy = child.createCopy();
        entry->restoreValueTree (copy);

        // A state of another module type would restore only half of it: leave the module alone.
        if (copy.getProperty ("Type").toString() != p->getType().toString())
            continue;

        p->restoreFromValueTree (copy);
        p->sendOtherChangeMessage (Processor::StateRestoredChange, juce::sendNotificationAsync);
    }

    // A preset may restore a global modulator before the container it names.
    auto* host = getModuleHost();
    auto* rootModule = host != nullptr ? host->getMainSynthChainModule() : nullptr;

    // Only after the loop, when every module has its state and the containers can be found in
    // whichever order they were stored.
    if (auto* root = rootModule != nullptr ? rootModule->getProcessor() : nullptr)
        GlobalModulator::connectPendingModulators (*root);

    // The slots of a custom data model take their values back from the module states just
    // restored (a preset's or the host's).
    if (host != nullptr && anyRegistered && host->getUserPresetHandler().isUsingCustomDataModel())
    {
        auto& presets = host->getUserPresetHandler();

        // Comes last, so that the slots read the final module values. Empty slots are passed over.
        for (int i = 0; i < presets.getNumCustomAutomationData(); ++i)
            if (auto slot = presets.getCustomAutomationDataAt (i))
                slot->updateFromConnectionValue (0);
    }
}

} // namespace vezu
