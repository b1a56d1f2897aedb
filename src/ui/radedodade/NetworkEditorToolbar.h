// The network editor as the user sees it: the graph of one network in a zoomable viewport
// under a toolbar of icon buttons, each bound by its icon id to one graph action, with the
// bookmark chooser. And the two floating-tile panels that show a script module's networks:
// the editor, and the network's properties.
//
// Message thread only.

#pragma once

#include "ui/floatingtiles/PanelWithProcessorConnection.h"
#include "ui/floatingtiles/WrapperWithMenuBarBase.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/NodeIcons.h"

namespace radedodade
{

class DspNetworkGraph::ActionButton
    : public vezu::WrapperWithMenuBarBase::ActionButtonBase<DspNetworkGraph, DspNetworkPathFactory>,
      public DspNetwork::SelectionListener
{
public:
    ActionButton (DspNetworkGraph* graph, const juce::String& iconId);
    ~ActionButton() override;

    void selectionChanged (const juce::Array<juce::WeakReference<NodeBase>>&) override { repaint(); }

private:
    juce::WeakReference<DspNetwork> network;
};

class DspNetworkGraph::WrapperWithMenuBar : public vezu::WrapperWithMenuBarBase
{
public:
    /** Takes ownership of the graph. */
    explicit WrapperWithMenuBar (DspNetworkGraph* graph);
    ~WrapperWithMenuBar() override;

    void rebuildToolbar() override;
    bool refreshButtonStates() override { return hasNetwork(); }
    bool hasNetwork() const noexcept { return network != nullptr; }

    int getCurrentBookmarkIndex() override;
    void applyBookmark (const juce::StringArray& ids) override;
    void getBookmarkTree (juce::ValueTree& tree) override;
    // The network toolbar's description calls this addToolbarButton; the wrapper base's name
    // holds, as the base declares the operation that every toolbar fills.
    void addButton (const juce::String& iconId) override;

    DspNetworkGraph* getGraph() const;
    ActionButton* getButton (const juce::String& iconId) const;

private:
    DspNetwork::Ptr network;
};

/** A panel that shows one network of the connected script module, chosen by its index among
    the module's networks. */
class DspNetworkPanel : public vezu::PanelWithProcessorConnection
{
public:
    explicit DspNetworkPanel (vezu::FloatingTile* parent);

    juce::Identifier getAcceptedModuleType() const override { return "ScriptProcessor"; }
    /** The network content; null (the empty content) past the module's networks. */
    juce::Component* buildContent (int index) override;
    void listSelectableModules (juce::StringArray& ids) override;
    void listSelectableIndexes (juce::StringArray& ids) override;
    bool usesIndexList() const override { return true; }
    void paint (juce::Graphics& g) override;

    /** The network at the index of the connected module's holder, or null. */
    DspNetwork* getNetworkForIndex (int index) const;

protected:
    virtual juce::Component* createNetworkContent (DspNetwork& network) = 0;
};

/** The graph editor with its toolbar. */
class DspNetworkGraphPanel : public DspNetworkPanel
{
public:
    explicit DspNetworkGraphPanel (vezu::FloatingTile* parent) : DspNetworkPanel (parent) {}

    static juce::Identifier getPanelId() { return "DspNetworkGraph"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

private:
    juce::Component* createNetworkContent (DspNetwork& network) override;
};

/** The property editors of the network's selected nodes. */
class DspNetworkPropertyPanel : public DspNetworkPanel
{
public:
    explicit DspNetworkPropertyPanel (vezu::FloatingTile* parent) : DspNetworkPanel (parent) {}

    static juce::Identifier getPanelId() { return "DspNetworkProperties"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

private:
    juce::Component* createNetworkContent (DspNetwork& network) override;
};

} // namespace radedodade
