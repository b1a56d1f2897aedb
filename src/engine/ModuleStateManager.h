// Stores the complete state of selected modules in user presets, under the key "Modules".
//
// Each registered module may keep some properties and child elements out of presets: they are
// stripped when a preset is written, and on load the module keeps the values it has now.
#pragma once

#include "control/ControlledObject.h"
#include "control/Dispatchable.h"
#include "processors/core/UserPresetStateManager.h"

namespace vezu
{

class Processor;

class ModuleStateManager : public UserPresetStateManager, public ControlledObject
{
public:
    struct StoredModuleData : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<StoredModuleData>;

        /** For the module (may be null), from its id as text, or from an object with "ID",
            "RemovedProperties" (property names) and "RemovedChildElements" (child types). Every
            occurrence of a listed property in the module's state is recorded by its path
            ("Type:ChildType:property", the last tree on a path giving the value), except the
            module's own "ID"; the first root child of each listed type is copied without the
            listed properties. */
        StoredModuleData (const juce::var& description, Processor* module);

        /** Removes the recorded property paths and, per recorded child, the first root child of
            its type from a state tree. */
        void stripValueTree (juce::ValueTree& v) const;

        /** Strips a state tree, then writes the recorded values and child elements into it. */
        void restoreValueTree (juce::ValueTree& v) const;

        /** Sets (or, without a value, removes) the property that the path parts from first on
            name: two parts are a node type and its property, a longer path goes on with every
            child. */
        static void applyPropertyPath (juce::ValueTree node, const juce::StringArray& parts, int first,
                                       const juce::var* value);

        juce::String id;
        juce::WeakReference<Dispatchable> processor;
        juce::Array<std::pair<juce::String, juce::var>> removedProperties;
        juce::Array<juce::ValueTree> removedChildElements;
    };

    explicit ModuleStateManager (MainController* mc);

    /** "Modules" with one full state per registered module that exists; invalid when none is
        registered. */
    juce::ValueTree exportAsValueTree() const override;

    /** Sample-loading thread, during a preset load. Children without a registered entry, or
        whose module or type does not match, are left alone. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** The module-state part of the user-preset test report: empty without registered modules,
        else a header line and, per entry, "Module State for " + its id and its stripped state as
        XML (a module that is gone shows its id alone). */
    juce::String createTestReport() const;

    juce::Identifier getUserPresetStateId() const override { return "Modules"; }
    void resetUserPresetState() override {}

    void addModule (StoredModuleData::Ptr data) { storedModules.add (data); }

    /** Removes the entry with that id (false when there is none). */
    bool removeModule (const juce::String& id);
    int indexOfModule (const juce::String& id) const;
    juce::String getModuleId (int index) const
    {
        return storedModules[index] != nullptr ? storedModules[index]->id : juce::String();
    }
    void clearModules() { storedModules.clear(); }
    int getNumModules() const { return storedModules.size(); }

private:
    Processor* findModule (const juce::String& id) const;

    juce::ReferenceCountedArray<StoredModuleData> storedModules;
};

} // namespace vezu
