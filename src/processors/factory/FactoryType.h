// The module catalogue of one chain: which module types it may hold, their display names, the
// menu for adding one, and creation from a type index and an id.
//
// Creation by type index never asks the constrainer, so a saved tree restores every listed type
// wherever it was saved; a constrainer only narrows what is offered (allowed rows and menus).
#pragma once

#include "processors/factory/ProcessorCreators.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace vezu
{

class Processor;

class FactoryType
{
public:
    /** One row of a type list. */
    struct ProcessorEntry
    {
        ProcessorEntry() = default;
        ProcessorEntry (const juce::Identifier& t, const juce::String& n) : type (t), name (n) {}

        bool operator== (const ProcessorEntry& other) const noexcept { return type == other.type; }

        /** The "Type" property of the module's state tree. */
        juce::Identifier type;

        /** The display name. */
        juce::String name;

        /** -1 in the lists; a position in the allowed rows while a menu is built. */
        int index = -1;
    };

    /** Narrows what a factory offers in one particular place. */
    class Constrainer
    {
    public:
        virtual ~Constrainer() = default;
        virtual bool allowType (const juce::Identifier& type) = 0;

        /** The rule in a few words. */
        virtual juce::String getDescription() const = 0;
    };

    /** The owner must outlive the factory; its main controller goes to every created module. */
    explicit FactoryType (Processor* owner);
    virtual ~FactoryType();

    /** Adds the allowed rows sorted by display name with the ids startId + their position in
        the allowed rows; returns startId plus the number of rows. */
    virtual int fillPopupMenu (juce::PopupMenu& m, int startId);

    /** A new module of the row at the index of the full list (constrainer ignored), or null for
        an index outside the list or a type without a registered creator. */
    virtual Processor* createProcessor (int typeIndex, const juce::String& id) = 0;

    /** The position of the type in the full list, constrainer ignored; -1 when absent. A type
        is found under its row's spelling and under the type id its module writes. */
    virtual int getProcessorTypeIndex (const juce::Identifier& type) const;

    /** The number of allowed rows. */
    virtual int getNumProcessors() const;

    virtual bool allowType (const juce::Identifier& type) const;

    /** The allowed rows in list order. */
    virtual juce::Array<ProcessorEntry> getAllowedTypes() const;

    /** Makes the constrainer the one in force; with ownership the factory deletes it (and the
        constrainer it owned before, when that is another object). */
    virtual void setConstrainer (Constrainer* c, bool ownConstrainer = true);

    virtual const juce::Array<ProcessorEntry>& getTypeNames() const = 0;

    Constrainer* getConstrainer() const noexcept { return constrainer; }
    Processor* getOwner() const noexcept { return owner.get(); }

protected:
    /** Builds the row's module through its registered creator with the owner's main controller. */
    Processor* createFromRow (const juce::Array<ProcessorEntry>& list, int typeIndex, const juce::String& id,
                              int numVoices, int modulationMode) const;

    /** Fills a list from a table of { type string, display name } pairs. */
    static juce::Array<ProcessorEntry> makeList (std::initializer_list<std::pair<const char*, const char*>> rows);

private:
    juce::WeakReference<Processor> owner;
    std::unique_ptr<Constrainer> ownedConstrainer;
    Constrainer* constrainer = nullptr;

    JUCE_DECLARE_NON_COPYABLE (FactoryType)
};

} // namespace vezu
