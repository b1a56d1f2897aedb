// The inline editor of routing.local_cable and routing.local_cable_unscaled: a selector of the
// network's local cable ids bound to "LocalId", a button that names a new id while the cable has
// none and one that selects every cable of its id once it has one. Beside it, the two graph
// operations on local cables: selecting all cables of an id, and replacing a parameter or
// modulation connection by a pair of cables that share one id.
//
// Message thread only.

#pragma once

#include "radedodade/core/PropertyIds.h"
#include "radedodade/routing/LocalCable.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/radedodade/ComboBoxWithModeProperty.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/displays/GlobalRoutingEditors.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace radedodade
{
class DspNetwork;
}

namespace radedodade::routing
{

class local_cable_base::editor : public RadedodadeExtraComponent<mothernode>,
                                 public GlobalRoutingManager::RoutingIcons,
                                 public juce::Button::Listener
{
public:
    /** Asks for a name: the text the field starts with and the message. Empty for cancel. */
    using NamePrompt = std::function<juce::String (const juce::String& defaultText, const juce::String& message)>;

    /** The engine's name prompt. */
    static juce::String askWithAlertWindow (const juce::String& defaultText, const juce::String& message);

    editor (local_cable_base* object, vezu::PooledUIUpdater* updater);
    ~editor() override;

    /** Makes the local cable nodes build this editor. */
    static void registerFactory();

    /** Sets the selector up once inside a node box, refreshes its ids now and then and shows the
        button that fits the current id. */
    void timerCallback() override;

    void resized() override;
    void buttonClicked (juce::Button* b) override;

    /** The "LocalId" the selector shows (the cable's own before the selector is set up). */
    juce::String getCurrentId() const;

    ComboBoxWithModeProperty& getSelector() noexcept { return selector; }
    vezu::VezuShapeButton& getNewButton() noexcept { return newButton; }
    vezu::VezuShapeButton& getShowButton() noexcept { return showButton; }
    ModulationSourceBaseComponent& getDragSource() noexcept { return dragSource; }

    /** What the "new" button asks with. */
    NamePrompt namePrompt = askWithAlertWindow;

    /** Selects every local cable of the id alone, unfolding the nodes above them. */
    static void selectAllWithId (DspNetwork* network, const juce::String& id);

    /** Replaces a parameter or modulation connection by two local cables of a name the prompt
        gives: one the source drives and one that drives the former target (only the latter when
        cables of that name exist already). A cancelled prompt changes nothing. One undo step.
        The local cables' own description names it so; the editors' summary calls it
        replaceConnectionWithLocalCable. */
    static void createFromConnection (DspNetwork* network, juce::ValueTree connection,
                                      const NamePrompt& prompt = askWithAlertWindow);

    /** The name createFromConnection proposes for a connection. */
    static juce::String getDefaultCableName (const juce::ValueTree& connection);

private:
    NodeBase* findNode() const;
    void createNewId();
    void refreshIds();

    ComboBoxWithModeProperty selector{ "", PropertyIds::LocalId };
    vezu::VezuShapeButton newButton, showButton;
    ModulationSourceBaseComponent dragSource{ nullptr };
    bool selectorReady = false;
    int tickCounter = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (editor)
};

} // namespace radedodade::routing
