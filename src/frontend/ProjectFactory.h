// The project's compiled network library: the DSP networks the product exports as compiled code
// or as network data. This product exports one network, "script_fx1", as data.
#pragma once

#include "radedodade/factory/CompiledLibrary.h"

#include <juce_data_structures/juce_data_structures.h>

namespace project
{

namespace generated
{
extern const char* const script_fx1_networkdata;
}

class script_fx1_networkdata final : public radedodade::dll::InterpretedNetworkData
{
public:
    juce::String getId() const override { return "script_fx1"; }
    bool isModNode() const override { return false; }
    juce::String getNetworkData() const override { return generated::script_fx1_networkdata; }
};

/** The static library host the "project" node family offers: its entries are registered here. */
class Factory : public radedodade::dll::StaticLibraryHostFactory
{
public:
    /** Prepares the tempo-sync table, then lists the entries. */
    Factory();
};

/** The network tree of a data text, or an invalid tree when the text is not such a form. */
juce::ValueTree decodeNetworkData (const juce::String& text);

} // namespace project
