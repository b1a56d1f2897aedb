// The editor's view of one DSP network: the component of the node shown as root (the network's
// root node, or a container the user entered), kept in step with the network's tree, with the
// bar of breadcrumbs and root undo buttons above it while a container is shown. Root changes
// have an undo history of their own, apart from the network's edits.
//
// Message thread only.

#pragma once

#include "ui/radedodade/NodeComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade
{

/** A component that takes dragged nodes (the container boxes). */
class NodeDropTarget
{
public:
    virtual ~NodeDropTarget();

    /** Places the insert marker at the point (own coordinates); (0, 0) clears it. */
    virtual void setDropTarget (juce::Point<int> position) = 0;

    /** A child leaves this container for a drag: the container gives up owning it (the graph
        owns it until the drop). */
    virtual void removeDraggedNode (NodeComponent* c) = 0;

    /** Drops the dragged node at the marker, moved or copied. */
    virtual void insertDraggedNode (NodeComponent* c, bool copy) = 0;

    /** Clears the marker here and in every container inside. */
    virtual void clearDropTarget() = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NodeDropTarget)
};

class DspNetworkGraph : public juce::Component,
                        public juce::AsyncUpdater,
                        public juce::DragAndDropContainer,
                        public DspNetwork::SelectionListener
{
public:
    class RootUndoButtons;
    class BreadcrumbButton;
    /** The editing and view actions (GraphActions.h). */
    struct Actions;
    /** The network editor: this graph under its toolbar (NetworkEditorToolbar.h). */
    class WrapperWithMenuBar;
    class ActionButton;

    /** Fades the graph while a modulation source is dragged (30 ms steps of 0.1). */
    class DragOverlay : private juce::Timer
    {
    public:
        explicit DragOverlay (DspNetworkGraph& g) : graph (g) {}

        void setEnabled (bool shouldBeEnabled);
        float getAlpha() const noexcept { return alpha; }

    private:
        void timerCallback() override;

        DspNetworkGraph& graph;
        bool enabled = false;
        float alpha = 0.0f;
    };

    DragOverlay dragOverlay{ *this };

    explicit DspNetworkGraph (DspNetwork* network);
    ~DspNetworkGraph() override;

    /** Node comments are rendered as markdown, and their buttons lay the graph out again. */
    static void registerFactories();

    DspNetwork* getNetwork() const noexcept { return network.get(); }

    /** The container shown as root; the network's root node when none is set or it is gone. */
    NodeBase* getCurrentRootNode() const;
    bool isShowingRootNode() const;

    /** Null (or the network's root) goes back to the network root. With undo the change is a
        step of the root undo manager ("show <id> as root"); with animate the view zooms through
        a snapshot and the change finishes 350 ms later. */
    void setCurrentRootNode (NodeBase* node, bool useUndo, bool animate);
    juce::UndoManager& getRootUndoManager() noexcept { return rootUndoManager; }

    void rebuildNodes();
    void resizeNodes();

    void paint (juce::Graphics& g) override;
    /** The cables (CablePainting.h). */
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& k) override;

    void handleAsyncUpdate() override { rebuildNodes(); }
    void selectionChanged (const juce::Array<juce::WeakReference<NodeBase>>&) override {}

    juce::Component* getRootComponent() const noexcept { return root.get(); }
    const juce::OwnedArray<BreadcrumbButton>& getBreadcrumbs() const noexcept { return breadcrumbs; }
    RootUndoButtons& getRootUndoButtons() noexcept { return *rootUndoButtons; }

    /** The node boxes show their load after the title while this is on. */
    /** The network's profiling switch. */
    bool isProfiling() const noexcept;
    void setProfiling (bool shouldProfile);

    //==============================================================================
    // A node dragged by its header to another place.

    /** The component is taken for the drag; false for the shown root. */
    bool startNodeDrag (NodeComponent* c);
    /** Moves the insert marker to the container under the position (graph coordinates). */
    void updateDragging (juce::Point<int> position, bool copy);

    /** Ends the drag on the message loop's next turn: it replaces every node component, the
        header that reports the drop included. */
    void finishNodeDrag();

    /** Drops into the container that shows the marker (nothing without one), then rebuilds. */
    void dropDraggedNode();
    NodeDropTarget* getDropTarget() const { return dropTarget.get(); }
    NodeComponent* getDraggedComponent() const noexcept { return draggedComponent.get(); }
    bool isCopyDrag() const noexcept { return copyDrag; }

    static void checkDragScroll (const juce::MouseEvent& e, bool isMouseUp);

    /** False draws the cables faint. */
    bool isShowingCables() const noexcept { return showCables; }
    bool hasSelectedNodes() const;

    /** While on, a click on a knob lists or unlists its parameter. */
    bool isParameterListMode() const noexcept { return parameterListMode; }
    bool isParameterPopupShown() const noexcept { return parameterPopupShown; }

    //==============================================================================
    // Drags of connections, for the cables that follow the mouse.

    /** The containers inside the graph report their drags here too. */
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details) override;
    void addDragSource (juce::Component* container, juce::Component* source);
    void removeDragSource (juce::Component* container, juce::Component* source);

    /** The source components of the drags whose images are shown now. */
    juce::Array<juce::Component*> getDragSources() const;

    /** The smoothed mouse position of the live drag cable (graph coordinates). */
    juce::Point<float> getLastDragPoint() const noexcept { return lastDragPoint; }
    void setLastDragPoint (juce::Point<float> p) noexcept { lastDragPoint = p; }

private:
    void finishRootChange();
    void rebuildBreadcrumbs();

    std::unique_ptr<RootUndoButtons> rootUndoButtons;
    juce::UndoManager rootUndoManager{ 30000, 30 };
    juce::WeakReference<NodeBase> currentRoot;
    juce::OwnedArray<BreadcrumbButton> breadcrumbs;
    bool showCables = true;
    bool parameterListMode = false;
    bool parameterPopupShown = false;
    bool copyDrag = false;
    juce::Point<float> lastDragPoint;

    struct DragSource
    {
        juce::Component::SafePointer<juce::Component> container, source;
    };

    juce::Array<DragSource> dragSources;
    juce::ValueTree networkTree;
    vezu::valuetree::RecursivePropertyListener lockListener, bypassListener, foldListener;
    vezu::valuetree::ChildListener nodeListener;
    vezu::valuetree::RecursiveTypedChildListener parameterListener;
    std::unique_ptr<juce::Component> root;
    juce::WeakReference<NodeDropTarget> dropTarget;
    std::unique_ptr<NodeComponent> draggedComponent;
    juce::ReferenceCountedObjectPtr<DspNetwork> network;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DspNetworkGraph)
};

/** Undo and redo of root changes; their tooltips name the steps. */
class DspNetworkGraph::RootUndoButtons : public juce::Component, public vezu::PathFactory, public juce::Button::Listener
{
public:
    explicit RootUndoButtons (DspNetworkGraph& graph);
    ~RootUndoButtons() override;

    juce::Path createPath (const juce::String& id) const override;
    void buttonClicked (juce::Button* b) override;
    void resized() override;

    /** Enabled states and tooltips from the root undo manager. */
    void refresh();

    /** The mouse's back and forward buttons anywhere in the graph. */
    void mouseDown (const juce::MouseEvent& e) override;

    vezu::VezuShapeButton undoButton, redoButton;

private:
    DspNetworkGraph& graph;
};

/** One step of the path from the shown container up to the network root. */
class DspNetworkGraph::BreadcrumbButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    BreadcrumbButton (DspNetworkGraph& graph, NodeBase* node, bool isCurrentRoot);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    NodeBase* getNode() const { return node.get(); }
    bool isCurrentRoot() const noexcept { return currentRoot; }

private:
    DspNetworkGraph& graph;
    juce::WeakReference<NodeBase> node;
    bool currentRoot;
    juce::Path icon, arrow;
    juce::Font font;
};

} // namespace radedodade
