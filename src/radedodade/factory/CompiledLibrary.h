// Libraries of compiled node types, as the "project" family offers them: the interface a
// library answers through, and the static form whose entries the product's generated library
// registers in its constructor. (A host for libraries loaded at run time is not built: nothing
// would verify the native code it loads.)

#pragma once

#include "radedodade/core/NetworkError.h"

#include <functional>
#include <memory>

namespace radedodade
{
class OpaqueNode;
}

namespace radedodade::dll
{

class FactoryBase
{
public:
    virtual ~FactoryBase();

    virtual int getNumNodes() const = 0;

    /** The node name of the entry; empty for an index outside the list. */
    virtual juce::String getId (int index) const = 0;

    /** Builds the entry's node in the record; false (the record untouched) when it cannot. */
    virtual bool initOpaqueNode (OpaqueNode* node, int index, bool polyphonic) = 0;

    virtual int getNumDataObjects (int index, int dataType) const = 0;

    /** 1 for an entry with a modulation output, else 0. */
    virtual int getWrapperType (int index) const = 0;

    virtual int getHash (int index) const = 0;
    virtual Error getError() const = 0;
    virtual void clearError() = 0;
    virtual bool isThirdPartyNode (int index) const = 0;

    /** Releases what initOpaqueNode built; called before the node's object goes. */
    virtual void deinitOpaqueNode (OpaqueNode* node) = 0;
};

/** The generated description object of a network a project carries as data, not as code. */
class InterpretedNetworkData
{
public:
    virtual ~InterpretedNetworkData() = default;
    virtual juce::String getId() const = 0;
    virtual bool isModNode() const = 0;
    virtual juce::String getNetworkData() const = 0;
};

class StaticLibraryHostFactory : public FactoryBase
{
public:
    static constexpr int numDataTypes = 5;
    using InitFunction = std::function<void (OpaqueNode*)>;

    /** Laid out as the compiled-network host's own description gives it (the network core owns
        the factory): network data, id, flag, the two initialisers and five data counts; the node
        set-up's summary lists a description text, four node properties and a further field. */
    struct Entry
    {
        /** The serialised description of an embedded network; empty for a compiled node. */
        juce::String networkData;
        juce::String id;
        bool modulationOutput = false;
        InitFunction monophonic, polyphonic;
        int numDataObjects[numDataTypes] = {};
    };

    ~StaticLibraryHostFactory() override;

    int getNumNodes() const override { return entries.size(); }
    juce::String getId (int index) const override { return getEntry (index).id; }

    /** The polyphonic form when asked for and present, else the monophonic one. */
    bool initOpaqueNode (OpaqueNode* node, int index, bool polyphonic) override;

    int getNumDataObjects (int index, int dataType) const override;
    int getWrapperType (int index) const override { return getEntry (index).modulationOutput ? 1 : 0; }
    int getHash (int) const override { return -1; }
    Error getError() const override { return {}; }
    void clearError() override {}
    bool isThirdPartyNode (int) const override { return false; }
    void deinitOpaqueNode (OpaqueNode*) override {}

    juce::String getNetworkData (int index) const { return getEntry (index).networkData; }

    /** A copy of the entry; an empty one outside the list. */
    Entry getEntry (int index) const;

protected:
    void addEntry (Entry e) { entries.add (std::move (e)); }

private:
    juce::Array<Entry> entries;
};

/** The library modules take compiled networks from. The frontend installs the product's
    generated library at start-up (the modules cannot see it), tests install their own; without a
    creator the modules list no networks. Any thread; the creator runs outside the lock. */
using LibraryCreator = std::function<std::unique_ptr<FactoryBase>()>;
void setProjectLibraryCreator (LibraryCreator creator);
std::unique_ptr<FactoryBase> createProjectLibrary();

} // namespace radedodade::dll
