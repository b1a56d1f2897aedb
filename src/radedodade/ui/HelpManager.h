// The comment of one node: its markdown text from "Comment", the room it takes beside (or, in a
// serial container laid out left to right, below) the node, its box drawn in the node's colour,
// and the speech-bubble button it collapses to while the network hides comments.
//
// The markdown is rendered by the interface layer, which installs the renderer factory; without
// one the text is laid out plainly. Message thread only; the property listener is asynchronous.
//
// The text is edited in the node's property editor ("Comment"); the graph opens no editor of its
// own, so there is none to hide and forget before the graph is laid out again.

#pragma once

#include "control/ControlledObject.h"
#include "runtime/gui/PathFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace radedodade
{

class NodeBase;

class HelpManager : public vezu::ControlledObject, public vezu::PathFactory
{
public:
    /** The icon source of the comment button: the comment icon, whatever the name. */
    juce::Path createPath (const juce::String&) const override { return getCommentIcon(); }

    /** Told when the comment's room changes (not while it is collapsed) or its look does. */
    struct Listener
    {
        virtual ~Listener();
        virtual void helpChanged (float newWidth, float newHeight) = 0;
        virtual void repaintHelp() = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    /** A laid-out comment. */
    struct Renderer
    {
        virtual ~Renderer() = default;
        virtual float getHeightForWidth (float width) = 0;
        virtual void draw (juce::Graphics& g, juce::Rectangle<float> area) = 0;
    };

    using RendererFactory =
        std::function<std::unique_ptr<Renderer> (const juce::String& markdown, juce::Colour headline, float fontSize)>;

    /** Installed by the interface layer (markdown); null lays the text out as plain text. */
    static RendererFactory rendererFactory;

    /** Installed by the interface layer: lays out the graph that shows the component again. */
    static std::function<void (juce::Component&)> relayoutGraph;

    /** Installed by the interface layer: the engine's icon button named "comment", with the
        manager as its path factory. Null gives a plain shape button with the same colours. */
    static std::function<std::unique_ptr<juce::ShapeButton> (const vezu::PathFactory&)> commentButtonFactory;

    static constexpr juce::uint32 defaultHighlight = 0xFF90FFB1;
    static constexpr float maxWidth = 300.0f;

    HelpManager (NodeBase& node, juce::ValueTree data);
    ~HelpManager();

    NodeBase& getNode() const noexcept { return node; }
    juce::ValueTree getValueTree() const { return data; }

    float getHelpWidth() const noexcept { return helpWidth; }

    /** 0 until help text is shown. */
    float getHelpHeight() const noexcept { return helpHeight; }
    bool isCollapsed() const noexcept { return collapsed; }

    void setHelpSize (float width, float height) noexcept;
    void setCollapsed (bool shouldBeCollapsed) noexcept { collapsed = shouldBeCollapsed; }

    juce::String getHelpText() const { return helpText; }
    juce::Colour getHighlightColour() const noexcept { return highlightColour; }

    /** Collapsed: 30 x 30 while there is anything to show; expanded: the text plus its margins. */
    juce::Rectangle<float> getHelpSize() const;

    /** True below a serial container laid out left to right. The help's own description names it
        so; the graph editor's summary calls it isHelpBelow. */
    bool showsBelowNode() const;

    /** The box (expanded) or the button's place (collapsed) in the area the graph reserves. */
    void render (juce::Graphics& g, juce::Rectangle<float> area);

    /** Moves the button onto the node's component; the network's "ShowComments" decides whether
        the comment is collapsed to it. Nothing stays on the component without a comment. */
    void initCommentButton (juce::Component& nodeComponent);
    juce::Button* getCommentButton() const noexcept { return helpButton.get(); }

    void addHelpListener (Listener* l);
    void removeHelpListener (Listener* l);

    /** The comment icon, a speech bubble. */
    static juce::Path getCommentIcon();

    /** Applies a changed "Comment" or "NodeColour" (the listener's callback). */
    void update (const juce::Identifier& id, const juce::var& value);

private:
    void rebuildHelp();
    void updateButtonTooltip();

    NodeBase& node;
    juce::ValueTree data;
    bool collapsed = false;
    juce::String helpText;
    juce::Colour highlightColour{ defaultHighlight };
    float helpWidth = maxWidth;
    float helpHeight = 0.0f;
    juce::Array<juce::WeakReference<Listener>> listeners;
    std::unique_ptr<Renderer> helpRenderer;
    struct CommentListener;
    std::unique_ptr<CommentListener> commentListener;
    std::unique_ptr<juce::ShapeButton> helpButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HelpManager)
};

} // namespace radedodade
