// The inline editor of a compiled node's data slots: one data editor per slot, stacked when
// their number is odd, in pairs of 220 pixels side by side when it is even, and a modulation
// drag source below them for a node with a modulation output.
//
// Message thread only.
#pragma once

#include "radedodade/data/OpaqueNodeDataHolder.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"

#include <vector>

namespace radedodade
{

class OpaqueNodeDataHolder::Editor : public RadedodadeExtraComponent<OpaqueNodeDataHolder>
{
public:
    static constexpr int pairedWidth = 220;

    Editor (OpaqueNodeDataHolder* holder, vezu::PooledUIUpdater* updater, bool withDragger);
    ~Editor() override;

    int getNumEditors() const noexcept { return editors.size(); }
    juce::Component* getEditor (int i) const noexcept { return editors[i]; }
    juce::Component* getDragger() const noexcept { return dragger.get(); }

    void timerCallback() override {}
    void resized() override;

private:
    void addEditor (data::pimpl::dynamic_base* slot);

    juce::OwnedArray<juce::Component> editors;
    std::vector<int> ownHeights;
    vezu::PooledUIUpdater* updater;
    int totalHeight = 0, totalWidth = 0;
    bool paired = false;
    std::unique_ptr<juce::Component> dragger;
};

} // namespace radedodade
