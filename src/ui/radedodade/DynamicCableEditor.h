// The inline editor of routing.send and routing.receive nodes: the level that flows through the
// cable, "Drag to receive" / "Drag to send" while unconnected, and connecting by dragging a send
// onto a receive (or back); a right or double click disconnects a receive. A red outline while
// dragging tells that the two ends run with different specs.

#pragma once

#include "radedodade/core/NetworkError.h"
#include "radedodade/routing/DynamicCable.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "ui/widgets/VuMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade::cable
{

class dynamic::editor : public juce::Component,
                        public vezu::PooledUIUpdater::SimpleTimer,
                        public juce::DragAndDropTarget
{
public:
    editor (routing::base* object, vezu::PooledUIUpdater* updater);
    ~editor() override;

    /** Makes send and receive nodes build this editor. */
    static void registerFactory();

    bool isSend() const;
    bool isConnected() const;

    /** Different editors, exactly one of them a send. */
    bool canConnect (const editor& other) const;

    /** The meter shows while the cable is in use. */
    void refresh();

    /** The send's cable of the pair. */
    static dynamic* getSendCable (const editor& a, const editor& b);

    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    /** Connects the receive of the pair to the send's cable. */
    static void connectPair (editor& a, editor& b);

    vezu::VuMeter& getMeter() noexcept { return meter; }
    Error getDragError() const noexcept { return dragError; }
    bool isHighlighted() const noexcept { return highlighted; }

private:
    routing::base* getObject() const;
    routing::send_base* getSendObject() const;
    routing::receive_base* getReceiveObject() const;
    dynamic* getOwnCable() const;
    void disconnectReceive();
    void highlightPartners (bool shouldHighlight);
    void repaintContainer();
    void repaintGraph();

    juce::WeakReference<mothernode> object;
    vezu::VuMeter meter;
    juce::Path icon;
    bool dragOver = false;
    bool highlighted = false;
    Error dragError;

    JUCE_DECLARE_WEAK_REFERENCEABLE (editor)
};

} // namespace radedodade::cable
