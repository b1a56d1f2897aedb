// The small live displays inside the boxes of the control nodes without a mode: the toggle's
// two lamps, the transport's play state, the tempo's period with a lamp blinking at it, the
// resetter's fading dot and the xy pad. Each refreshes on the pooled UI timer and reads the
// node's atomics; each carries the drag source of the node's output (the pad two, "X" and "Y").
//
// Message thread only.

#pragma once

#include "radedodade/nodes/control/ClockNodes.h"
#include "radedodade/nodes/control/FaderNodes.h"
#include "radedodade/nodes/control/ValueNodes.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/MultiOutputEditor.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"

#include <complex>
#include <vector>

namespace radedodade::control
{

/** Gives the control node types without a display of their own theirs; also the ones with a
    mode selector (ModeNodeEditors.h). */
void registerControlNodeEditors();

/** The colour of the first enclosing node box's node; fallback without a box or colour. */
juce::Colour getNodeColourOr (const juce::Component& c, juce::Colour fallback);

class input_toggle_editor : public RadedodadeExtraComponent<mothernode>
{
public:
    input_toggle_editor (mothernode* node, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater);

    /** The middle (value 1) and right (value 2) boxes. */
    juce::Rectangle<float> getBox (int index) const;

    void timerCallback() override { repaint(); }
    void paint (juce::Graphics& g) override;
    void resized() override;

    ModulationSourceBaseComponent dragger;
};

class TransportDisplay : public juce::Component, public vezu::PooledUIUpdater::SimpleTimer
{
public:
    explicit TransportDisplay (vezu::PooledUIUpdater* updater);
    ~TransportDisplay() override;

    static juce::Component* createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater);

    /** Follows the master clock of the enclosing main controller's window. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isPlaying() const noexcept { return playing; }
    juce::Rectangle<float> getIconArea() const noexcept { return iconArea; }

    ModulationSourceBaseComponent dragger;

private:
    bool playing = false;
    juce::Rectangle<float> iconArea;
};

/** The whole display is the drag source. */
class TempoDisplay : public ModulationSourceBaseComponent
{
public:
    /** A node that is no tempo node leaves the display without one. */
    TempoDisplay (mothernode* node, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater);

    /** Takes the node's period; flips the lamp once a period has passed since the last flip. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    double getShownPeriod() const noexcept { return shownPeriod; }
    bool isFlashing() const noexcept { return flash; }
    bool hasNode() const noexcept { return node != nullptr; }

    /** The time source of the blink (tests). */
    std::function<double()> now = [] { return juce::Time::getMillisecondCounterHiRes(); };

private:
    double shownPeriod = 0.0;
    bool flash = false;
    double lastToggle = 0.0;
    juce::WeakReference<mothernode> node;
};

class resetter_editor : public RadedodadeExtraComponent<mothernode>
{
public:
    resetter_editor (mothernode* node, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater);

    /** A new reset lights the dot at 0.7; it then fades by 0.8 a tick down to 0.1. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    float getFlashAlpha() const noexcept { return flashAlpha; }

    ModulationSourceBaseComponent dragger;

private:
    juce::Rectangle<float> dotArea;
    int lastResetMarker = 0;
    float flashAlpha = 0.1f;
};

class xy_editor : public RadedodadeExtraComponent<mothernode>
{
public:
    static constexpr int maxTrail = 19;

    xy_editor (mothernode* node, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater);

    /** The pad inside the component: (1, 1, W, H). */
    juce::Rectangle<float> getPadArea() const;

    /** Reads the node's first two outputs; the previous position joins the trail. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override { mouseDrag (e); }
    void mouseDrag (const juce::MouseEvent& e) override;

    /** Writes the point as "X" and "Y" into the enclosing box's node; nothing while the pad is
        24 pixels or less in either direction (no room to move the dot). */
    void writePosition (juce::Point<float> mousePosition);

    const std::vector<std::complex<float>>& getTrail() const noexcept { return trail; }
    std::complex<float> getPosition() const noexcept { return { x, y }; }

    parameter::ui::dynamic_list_editor::DragComponent* getHandle (int index) const noexcept
    {
        return handles[index].get();
    }

private:
    std::vector<std::complex<float>> trail;
    float x = 0.0f, y = 0.0f;
    std::unique_ptr<parameter::ui::dynamic_list_editor::DragComponent> handles[2];
};

} // namespace radedodade::control
