// The project's compiled network factory: the DSP networks the product exports as compiled code
// or as network data. This product exports one network, "script_fx1", as data.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace project
{

namespace generated
{
extern const char* const script_fx1_networkdata;
}

/** The generated description object of a network carried as data. */
class InterpretedNetworkData
{
public:
    virtual ~InterpretedNetworkData() = default;
    virtual juce::String getId() const = 0;
    virtual bool isModNode() const = 0;
    virtual juce::String getNetworkData() const = 0;
};

class script_fx1_networkdata final : public InterpretedNetworkData
{
public:
    juce::String getId() const override { return "script_fx1"; }
    bool isModNode() const override { return false; }
    juce::String getNetworkData() const override { return generated::script_fx1_networkdata; }
};

class Factory
{
public:
    using CreateFunction = std::function<void (void* opaqueNode)>;
    static constexpr int numDataTypes = 5;

    struct Entry
    {
        juce::String networkData;
        juce::String id;
        bool modulationOutput = false;
        CreateFunction monophonic, polyphonic;
        int numDataObjects[numDataTypes] = {};
    };

    /** Prepares the tempo-sync table, then lists the entries. */
    Factory();

    int getNumNodes() const noexcept { return entries.size(); }
    juce::String getId (int index) const;
    bool hasModulationOutput (int index) const;
    int getNumDataObjects (int index, int dataType) const;
    juce::String getNetworkData (int index) const;

    /** Builds the compiled node of the entry into the opaque node; false when the entry has no
        create function for the request (networks carried as data). */
    bool initOpaqueNode (void* opaqueNode, int index, bool polyphonic) const;

private:
    void addEntry (Entry e) { entries.add (std::move (e)); }

    juce::Array<Entry> entries;
};

/** The network tree of a data text, or an invalid tree when the text is not such a form. */
juce::ValueTree decodeNetworkData (const juce::String& text);

} // namespace project
