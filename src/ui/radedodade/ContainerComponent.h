// The box of a container node in the graph: one component per shown child (laid out by the serial
// and parallel subclasses), the container's parameter area under the header, the insert marker
// while a node is dragged over it or the mouse hovers, the lasso of shift-drags, and the button
// that shows the container as the graph's root. Tree changes arrive coalesced through the pooled
// updater; the pooled timer repaints for the moving signal arrows.
//
// Message thread only.

#pragma once

#include "radedodade/core/NodeContainer.h"
#include "radedodade/ui/HelpManager.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/ParameterSlider.h"

#include <functional>

namespace radedodade
{

class DuplicateComponent;

class ContainerComponent : public NodeComponent,
                           public NodeDropTarget,
                           public juce::DragAndDropContainer,
                           public HelpManager::Listener,
                           public juce::Value::Listener,
                           public vezu::PooledUIUpdater::SimpleTimer,
                           public juce::LassoSource<juce::WeakReference<NodeBase>>
{
public:
    static constexpr int headerHeight = 24;
    static constexpr int parameterHeight = 106;
    static constexpr int childGap = 10;

    /** The name dialog of the toolbar's "add" button (prefilled text, message) → the answer,
        empty when cancelled. Tests replace it. */
    static std::function<juce::String (const juce::String& prefilled, const juce::String& message)> askForName;
    /** The message window (title, text) the toolbar shows for a name already in use. */
    static std::function<void (const juce::String& title, const juce::String& message)> showMessage;

    class MacroToolbar : public juce::Component, public juce::Button::Listener
    {
    public:
        struct Factory : public vezu::PathFactory
        {
            juce::String getId() const override { return "ParameterEditIcons"; }
            juce::Path createPath (const juce::String& id) const override;
        };

        MacroToolbar();

        void setFixedParameters (bool isFixed);
        bool hasFixedParameters() const noexcept { return fixedParameters; }

        void buttonClicked (juce::Button* b) override;
        void resized() override;

        Factory factory;
        vezu::VezuShapeButton dragButton, addButton;

    private:
        bool fixedParameters = false;
    };

    class ParameterComponent : public juce::Component, private juce::ValueTree::Listener, private juce::AsyncUpdater
    {
    public:
        explicit ParameterComponent (ContainerComponent& parent);
        ~ParameterComponent() override;

        void rebuildParameters();
        void resized() override;
        void paint (juce::Graphics& g) override;

        juce::Component* getLeftComponent() const noexcept { return leftComponent.get(); }
        /** Plain knobs for fixed parameters, else macro knobs. */
        const juce::OwnedArray<juce::Component>& getSliders() const noexcept { return sliders; }

    private:
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override;
        void valueTreeChildAdded (juce::ValueTree& p, juce::ValueTree&) override { treeChildrenChanged (p); }
        void valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree&, int) override { treeChildrenChanged (p); }
        void valueTreeChildOrderChanged (juce::ValueTree& p, int, int) override { treeChildrenChanged (p); }
        void handleAsyncUpdate() override { rebuildParameters(); }
        void treeChildrenChanged (const juce::ValueTree& parentTree);
        bool isFixed() const;

        ContainerComponent& parent;
        juce::ValueTree parameterTree;
        std::unique_ptr<juce::Component> leftComponent;
        juce::OwnedArray<juce::Component> sliders;
    };

    /** Coalesces the container tree's changes into one rebuild or repaint per pooled tick. */
    class Updater : public vezu::SafeChangeBroadcaster,
                    public vezu::SafeChangeListener,
                    private juce::ValueTree::Listener
    {
    public:
        Updater (ContainerComponent& parent, vezu::PooledUIUpdater* updater);
        ~Updater() override;

        void changeListenerCallback (vezu::SafeChangeBroadcaster*) override;
        int getPendingKind() const noexcept { return pending; }

    private:
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override;

        ContainerComponent& parent;
        juce::ValueTree tree;
        int pending = 0;
        bool pooled = false;
    };

    ~ContainerComponent() override;

    /** The left component of a container's parameter area: a macro toolbar for most, the clone
        options, the block size selector of fix_blockx, nothing for the oversampling
        containers. */
    static std::unique_ptr<juce::Component> createLeftTabComponent (NodeBase* container);

    /** Deletes and creates the child components (none while folded). */
    void rebuildNodeComponents();

    void resized() override;

    /** The node's container colour, or the node's header colour while that is transparent. */
    juce::Colour getHeaderColour() const override;

    /** Drags started here are reported to the graph, which draws their cables. */
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details) override;

    /** Shift starts the lasso; a plain click opens the node creation popup at the hovered place. */
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& k) override;

    void helpChanged (float, float) override;
    void repaintHelp() override { repaint(); }
    void valueChanged (juce::Value&) override;
    void timerCallback() override { repaint(); }

    void findLassoItemsInArea (juce::Array<juce::WeakReference<NodeBase>>& items,
                               const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<juce::WeakReference<NodeBase>>& getLassoSelection() override;

    void setDropTarget (juce::Point<int> position) override;
    void removeDraggedNode (NodeComponent* c) override;
    void insertDraggedNode (NodeComponent* c, bool copy) override;
    void clearDropTarget() override;

    /** Width of the signal arrows at full level. */
    virtual float getMaxSignalThickness() const = 0;
    /** The insert index of a point (local coordinates). */
    virtual int getInsertPosition (juce::Point<int> position) const = 0;
    /** Where the marker of an insert index is drawn. */
    virtual juce::Rectangle<int> getInsertRuler (int index) const = 0;

    /** The horizontal offset of a channel's signal line from the middle (24 pixels apart). */
    float getChannelXOffset (int channel) const;
    float getChannelXOffset (int channel, int numChannels) const;

    /** The arrow width for the container (-1) or child index, from its last peak. */
    float getSignalThickness (int source, int channel, bool output) const;

    /** Where the first child goes: below the parameter area when it shows. */
    juce::Point<int> getStartPosition() const;

    /** The child's help area size: the text box or the button, nothing without help. */
    static juce::Point<int> getHelpAreaSize (NodeBase* n);

    void paintHelpAreas (juce::Graphics& g);

    NodeContainer* getContainer() const;
    const juce::OwnedArray<NodeComponent>& getChildComponents() const noexcept { return childNodeComponents; }
    ParameterComponent& getParameterComponent() noexcept { return *parameterComponent; }
    DuplicateComponent* getDuplicateDisplay() const noexcept { return duplicateDisplay.get(); }
    vezu::VezuShapeButton& getWorkspaceButton() noexcept { return workspaceButton; }
    int getDropIndex() const noexcept { return dropIndex; }
    int getHoverInsertPosition() const noexcept { return hoverInsertPosition; }
    bool isLassoActive() const noexcept { return lasso.isVisible(); }

protected:
    explicit ContainerComponent (NodeBase* node);

    /** Marker, drop ruler and child help texts over the stripes and signal. */
    void paintMarkers (juce::Graphics& g, juce::Colour dropRulerColour);

    /** The node's colour darkened for the signal lines; grey without one. */
    juce::Colour getSignalColour() const;

    static void addArrowLine (juce::Path& p, juce::Line<float> l, float thickness, float time);

    NodeComponentFactory iconFactory;
    juce::Value orientationValue;
    juce::OwnedArray<NodeComponent> childNodeComponents;
    int dropIndex = -1;
    int hoverInsertPosition = -1;
    std::unique_ptr<DuplicateComponent> duplicateDisplay;
    float animationTime = 0.0f;
    vezu::VezuShapeButton workspaceButton;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<ParameterComponent> parameterComponent;
    juce::LassoComponent<juce::WeakReference<NodeBase>> lasso;

public:
    /** The pooled UI updater of the network's main controller; null without one. */
    static vezu::PooledUIUpdater* findUpdater (NodeBase* n);

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ContainerComponent)
};

/** Children stacked top to bottom, the signal flowing down through them. */
class SerialNodeComponent : public ContainerComponent
{
public:
    explicit SerialNodeComponent (NodeBase* node);

    void paint (juce::Graphics& g) override;
    void resized() override;

    float getMaxSignalThickness() const override { return 4.0f; }
    int getInsertPosition (juce::Point<int> position) const override;
    juce::Rectangle<int> getInsertRuler (int index) const override;

    /** The path of one channel's signal (lines with arrowheads, not yet stroked). */
    juce::Path createSignalPath (int channel) const;
};

/** Children side by side: the signal fans out from one input (or runs from child to child for a
    serial container laid out horizontally). */
class ParallelNodeComponent : public ContainerComponent
{
public:
    explicit ParallelNodeComponent (NodeBase* node);

    void paint (juce::Graphics& g) override;
    void resized() override;

    float getMaxSignalThickness() const override { return 6.0f; }
    int getInsertPosition (juce::Point<int> position) const override;
    juce::Rectangle<int> getInsertRuler (int index) const override;

    /** The path of one channel's signal (filled lines and arrowheads). */
    juce::Path createSignalPath (int channel) const;
};

/** The hexagon that marks where the signal enters or leaves a container. */
juce::Path createContainerMarkerPath();

} // namespace radedodade
