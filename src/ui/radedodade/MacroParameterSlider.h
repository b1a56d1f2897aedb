// The knob of a container parameter in the container's parameter area: a parameter knob with a
// drag handle below it that starts a connection drag, an edit mode (the container toolbar's
// "drag" button) with a delete button, a warning when a target's range differs from its own,
// and a sticker naming the host's external modulation of the root parameter with its index.
//
// Message thread only.

#pragma once

#include "radedodade/core/NodeContainer.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/radedodade/ParameterSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade
{

class DspNetwork;

class MacroParameterSlider : public juce::Component, public vezu::PathFactory, public juce::Button::Listener
{
public:
    class Dragger : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit Dragger (MacroParameterSlider& parent);

        void paint (juce::Graphics& g) override;
        void resized() override;
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override { repaint(); }
        void mouseDown (const juce::MouseEvent&) override { repaint(); }
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        const juce::Path& getIcon() const noexcept { return icon; }

    private:
        MacroParameterSlider& parent;
        juce::Path icon;
    };

    /** Which external modulation of the hosting module feeds the root parameter with this
        slider's index; drawn by the slider. */
    class ExternalModulationSticker : public vezu::PathFactory
    {
    public:
        ExternalModulationSticker (MacroParameterSlider& parent, DspNetwork* network, int parameterIndex);

        juce::Path createPath (const juce::String& name) const override;

        /** Reads the modulation table and the network again; returns the slot, -1 for none. */
        int update();

        void paint (juce::Graphics& g, juce::Rectangle<float> area);

        int getMode() const noexcept { return mode; }
        int getSlot() const noexcept { return slot; }
        juce::Colour getColour() const noexcept { return colour; }
        const juce::Path& getIcon() const noexcept { return icon; }

    private:
        MacroParameterSlider& parent;
        int index;
        juce::WeakReference<DspNetwork> network;
        vezu::valuetree::ChildListener connectionListener;
        vezu::valuetree::PropertyListener modeListener;
        juce::Path icon;
        juce::Colour colour{ 0x66FFFFFF };
        uint8_t mode = 0;
        int slot = -1;
    };

    MacroParameterSlider (NodeBase* containerNode, int parameterIndex);
    ~MacroParameterSlider() override;

    juce::Path createPath (const juce::String& name) const override;

    /** The "drag" icon of the knob's handle, also shown by other drag sources. */
    static juce::Path createDragIcon();

    void setEditEnabled (bool shouldBeEnabled);
    bool isEditEnabled() const noexcept { return editEnabled; }

    Parameter* getParameter() const { return knob.getParameter(); }
    ParameterSlider& getKnob() noexcept { return knob; }
    Dragger& getDragger() noexcept { return dragger; }
    ExternalModulationSticker& getSticker() noexcept { return *sticker; }
    vezu::VezuShapeButton& getWarningButton() noexcept { return warningButton; }
    vezu::VezuShapeButton& getDeleteButton() noexcept { return deleteButton; }
    bool isDragging() const noexcept { return dragging; }

    /** What the handle drags: this container's parameter as a connection source. */
    juce::var createDragDescription() const;

    /** Shows the warning when a connection to this tree's parameter sees another range. */
    void checkTargetRange (const juce::ValueTree& parameterTree);
    void checkAllTargetRanges();

    /** Asks, then gives this parameter the range of its first target. */
    void copyFirstTargetRange();

    /** Removes the parameter, posted: the removal deletes this slider. */
    void removeParameter();

    /** The OK/Cancel question of the range copy (title, markdown text, answer). Tests replace it. */
    static std::function<void (const juce::String& title, const juce::String& text, std::function<void (bool)> answer)>
        askToCopyRange;

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* b) override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

private:
    friend class Dragger;

    void onExternalModulationChanged (const juce::ValueTree& changed);
    juce::ValueTree getConnectionsTree() const;
    DspNetwork* getNetwork() const;

    bool editEnabled = false;
    bool dragging = false;
    ParameterSlider knob;
    vezu::VezuShapeButton warningButton, deleteButton;
    Dragger dragger;
    vezu::valuetree::RecursivePropertyListener networkRangeListener;
    vezu::valuetree::PropertyListener ownRangeListener;
    vezu::valuetree::ChildListener connectionsListener;
    vezu::valuetree::RecursivePropertyListener externalModulationListener;
    std::unique_ptr<ExternalModulationSticker> sticker;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MacroParameterSlider)
    JUCE_DECLARE_NON_COPYABLE (MacroParameterSlider)
};

} // namespace radedodade
