// What some containers show beside their children: the body of a locked container (with the
// connections that leave it), the clone container's show/add/remove buttons, the stack of
// hidden clones with the range of displayed clones, and the block size of fix_blockx.
//
// Message thread only.

#pragma once

#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/radedodade/ComboBoxWithModeProperty.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"

#include <functional>

namespace radedodade
{

class CloneNode;
class FixedBlockXNode;

/** The icons of the container extras: "goto", "lock", "hide", "duplicate" and "delete". */
class ContainerExtraIcons : public vezu::PathFactory
{
public:
    juce::String getId() const override { return "ContainerExtras"; }
    juce::Path createPath (const juce::String& id) const override;
};

class LockedContainerExtraComponent : public RadedodadeExtraComponent<NodeBase>, public ContainerExtraIcons
{
public:
    explicit LockedContainerExtraComponent (NodeBase* container);
    ~LockedContainerExtraComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override {}

    NodeBase* getNode() const { return object.get(); }

    /** The "Connection" trees outside the container that drive parameters inside it. */
    const juce::Array<juce::ValueTree>& getExternalConnections() const noexcept { return connections; }

    /** Whether the container holds a locked modulation source (then the box is larger). */
    bool hasModulationSource() const noexcept { return hasModSource; }

    /** The text drawn when it fits: "Locked " and the factory path. */
    juce::String getText() const;
    juce::Rectangle<int> getTextArea() const;

    vezu::VezuShapeButton gotoButton;

    /** The bar of the locked modulation source; null without one. */
    ModulationSourceBaseComponent* getDragSource() const noexcept { return dragSource.get(); }

private:
    std::unique_ptr<ModulationSourceBaseComponent> dragSource;
    juce::Array<juce::ValueTree> connections;
    juce::Path lockPath;
    bool hasModSource = false;
};

/** The graph editor's own description gives it icons "hide", "duplicate" and "delete" (their
    shapes left open); the clone container's description leaves its path factory at the empty
    defaults. The component is the graph editor's, so its description holds: the buttons have
    shapes. */
class CloneOptionComponent : public juce::Component, public ContainerExtraIcons, public juce::Button::Listener
{
public:
    /** The answer to "Enter the number of clones you want to create"; tests replace it. */
    static std::function<juce::String()> askForNumberOfClones;

    explicit CloneOptionComponent (CloneNode* clone);
    ~CloneOptionComponent() override;

    void resized() override;
    void buttonClicked (juce::Button* b) override;

    vezu::VezuShapeButton hideButton, duplicateButton, deleteButton;

private:
    juce::WeakReference<NodeBase> cloneNode;
};

class DuplicateComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** The answer to the range dialog (message, prefilled text); empty when cancelled. Tests
        replace it. */
    static std::function<juce::String (const juce::String& message, const juce::String& prefilled)> askForRange;

    DuplicateComponent (CloneNode* clone, int numHiddenClones);

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    int getNumHiddenClones() const noexcept { return numHidden; }

    /** The card rectangles of the stack, as drawn. */
    juce::Array<juce::Rectangle<float>> getCardAreas() const;

private:
    juce::WeakReference<NodeBase> cloneNode;
    int numHidden;
};

class FixBlockXComponent : public juce::Component
{
public:
    explicit FixBlockXComponent (FixedBlockXNode* node);

    void resized() override;

    ComboBoxWithModeProperty selector{ "64", PropertyIds::BlockSize };
};

} // namespace radedodade
