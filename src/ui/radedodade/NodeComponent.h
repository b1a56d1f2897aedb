// The box the graph editor draws for one node: a 24-pixel header (name, power, parameter and
// close buttons, "Auto Fix" for errors one click can fix) over a body that derived classes fill.
// The header is also the handle to select, drag, rename and fold the node.
//
// Message thread only.

#pragma once

#include "radedodade/core/DspNetwork.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "ui/markdown/ComponentWithDocumentation.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/radedodade/NodeIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace radedodade
{

class DspNetworkGraph;

class NodeComponent : public juce::Component,
                      public DspNetwork::SelectionListener,
                      public vezu::ComponentWithDocumentation
{
public:
    class Header : public juce::Component,
                   public juce::Button::Listener,
                   public juce::SettableTooltipClient,
                   public juce::DragAndDropTarget
    {
    public:
        explicit Header (NodeComponent& parent);
        ~Header() override;

        void buttonClicked (juce::Button* b) override;
        void resized() override;
        void paint (juce::Graphics& g) override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        bool keyPressed (const juce::KeyPress& k) override;

        bool isInterestedInDragSource (const SourceDetails& details) override;
        void itemDragEnter (const SourceDetails& details) override;
        void itemDragMove (const SourceDetails& details) override;
        void itemDragExit (const SourceDetails& details) override;
        void itemDropped (const SourceDetails& details) override;

        /** Opens or closes the rename editor; Return, Escape and leaving it all store the text. */
        void showRenameEditor (bool shouldShow);
        juce::TextEditor* getRenameEditor() const noexcept { return renameEditor.get(); }

        /** The title as drawn: the name, " [poly]", and the load while the graph profiles. */
        juce::String getTitle() const;

        juce::Colour getNodeColourOrWhite() const;
        bool isDragging() const noexcept { return dragging; }

        /** Shown while the node has an error one click can fix. */
        void updateAutoFixButton (NodeBase* node, Error e);

        NodeComponentFactory factory;
        vezu::VezuShapeButton powerButton, closeButton, parameterButton;
        juce::TextButton autoFixButton{ "Auto Fix" };

    private:
        void updateTooltip();
        void updatePowerButtonForBypassSource();
        void commitRename();

        /** The graph; a drag near the viewport's edge scrolls it first (mouse up stops that). */
        DspNetworkGraph* scrollGraphForDrag (const juce::MouseEvent& e, bool isMouseUp) const;

        NodeComponent& parent;
        std::unique_ptr<juce::TextEditor> renameEditor;
        juce::Colour nodeColour;
        vezu::valuetree::RecursiveTypedChildListener networkListeners[3];
        vezu::valuetree::PropertyListener bypassListener, parameterButtonListener, colourListener, tooltipListener;
        bool dragging = false;
        bool dropHighlight = false;
        juce::ComponentDragger dragger;
    };

    explicit NodeComponent (NodeBase* node);
    ~NodeComponent() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& k) override;

    void selectionChanged (const juce::Array<juce::WeakReference<NodeBase>>& selection) override;

    /** A node-menu entry: the command handleNodeMenuCommand receives, and its text. */
    struct MenuItem
    {
        int command;
        const char* text;
    };

    /** The section header (none when empty), then the items; the node menu, the graph's wrap
        menu and the node action popup are all built from such sections. */
    static void addMenuSection (juce::PopupMenu& m, const juce::String& header, std::initializer_list<MenuItem> items,
                                bool enabled = true);

    virtual void fillNodeMenu (juce::PopupMenu& m);
    /** Command 6 ("Edit Properties") opens the node's property editor in the viewport; the
        others do nothing here. */
    virtual void handleNodeMenuCommand (int command);
    virtual juce::Colour getHeaderColour() const;

    NodeBase* getNode() const noexcept { return node.get(); }
    Header& getHeader() noexcept { return header; }

    /** Used in place of the node's own colour while it is not fully transparent (previews of
        node types take the colour of their family). */
    void setColourOverride (juce::Colour c);
    juce::Colour getColourOverride() const noexcept { return colourOverride; }

    /** The error text of the node, empty without one. */
    juce::String getErrorMessage() const;

    /** True for the node the enclosing graph shows as its root. */
    bool isGraphRoot() const;
    bool isDraggedAsCopy() const;

    /** The enclosing graph, null outside one. */
    DspNetworkGraph* findGraph() const;

    /** "radedodade/list/<factory path with slashes>/"; empty without a node. */
    juce::String getDocumentationLink() const;

    /** The node's documentation page, as a link without a root. */
    vezu::MarkdownLink getLink() const override;

    /** 1 for a plain chain, 2 for a code node (a compiled or expression node, or an optional
        compiled node set to "Custom"), 0 otherwise: what "Wrap into DSP Network" may offer. */
    static int getNetworkWrapMode (NodeBase* node);

    /** The node processes events and gets MIDI: below a MIDI chain (or in a polyphonic
        network) and not below a container that blocks MIDI. */
    static bool receivesMidi (NodeBase* node);

protected:
    bool selected = false;
    juce::ValueTree dataReference;
    NodeBase::Ptr node;
    Header header;

private:
    vezu::valuetree::PropertyListener treeListener;
    juce::Colour colourOverride;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NodeComponent)
};

/** Opens the content (owned from now) as the modal window of the nearest zoomable viewport
    around the anchor, at the anchor's bounds in the viewport's coordinates (through every
    position and transform on the way). False, and the content deleted, without a viewport.
    The node base's helper, kept here since the node base's layer knows no viewport. */
bool showModalInViewport (juce::Component* anchor, std::unique_ptr<juce::Component> content);

/** The grey placeholder a container shows where a child being dragged away was. */
class DeactivatedComponent : public NodeComponent
{
public:
    explicit DeactivatedComponent (NodeBase* node);

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override {}
};

} // namespace radedodade
