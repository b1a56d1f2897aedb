// What the interface shows of the global routing: the viewer that lists every global cable and
// signal with its connections, and the inline editors of the global cable, send and receive
// nodes (a slot selector, a "new" button, a "debug" button and a meter).
//
// Message thread only. The slot lists may change on other threads; what is shown is read from
// the slots under their locks and rebuilt on the message thread.

#pragma once

#include "control/ControlledObject.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "radedodade/routing/GlobalRoutingNodes.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/RadedodadeComboBoxLookAndFeel.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"
#include "ui/widgets/VuMeter.h"

namespace vezu
{
class MarkdownRenderer;
}

namespace radedodade::routing
{

/** "goto", "new" and "debug": the routing editors' buttons have no shapes of their own. */
struct GlobalRoutingManager::RoutingIcons : public vezu::PathFactory
{
    juce::Path createPath (const juce::String&) const override { return {}; }
};

struct GlobalRoutingManager::EditorBase
{
    explicit EditorBase (GlobalRoutingManager::Ptr m) : manager (std::move (m)) {}
    virtual ~EditorBase() = default;

    GlobalRoutingManager::Ptr manager;
    RoutingIcons icons;
};

class GlobalRoutingManager::DebugComponent : public juce::Component,
                                             public GlobalRoutingManager::EditorBase,
                                             public vezu::PooledUIUpdater::SimpleTimer,
                                             public vezu::ControlledObject
{
public:
    class Item : public juce::Component
    {
    public:
        explicit Item (SlotBase::Ptr s);

        void resized() override;
        void paint (juce::Graphics& g) override;

        /** The id and the connection count, as the item draws it. */
        juce::String getText() const;

        SlotBase::Ptr slot;
        RoutingIcons icons;
        vezu::VezuShapeButton gotoButton;
    };

    struct CableItem : public Item
    {
        using Item::Item;
        void paint (juce::Graphics& g) override;

        /** The value bar's outline and filled part for a width, height and value. */
        static std::pair<juce::Rectangle<float>, juce::Rectangle<float>> getValueBar (int width, int height,
                                                                                      double value);
    };

    struct SignalItem : public Item
    {
        using Item::Item;
    };

    explicit DebugComponent (vezu::MainController* mc);
    ~DebugComponent() override;

    /** "(no connection)", "(1 connection)" or "(n connections)". */
    static juce::String getConnectionText (int numConnections);

    void timerCallback() override { repaint(); }
    void resized() override;
    void paint (juce::Graphics& g) override;

    const juce::OwnedArray<Item>& getCableItems() const noexcept { return cableItems; }
    const juce::OwnedArray<Item>& getSignalItems() const noexcept { return signalItems; }

    /** Makes GlobalRoutingManager::createDebugComponent build this viewer. */
    static void registerFactory();

private:
    void rebuildItems (SlotType type, const juce::StringArray& ids);

    juce::OwnedArray<Item> signalItems, cableItems;
    juce::Rectangle<int> cableHeader, signalHeader;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DebugComponent)
};

//==============================================================================
/** The selector of the node's slot and what the cable and send/receive editors share. */
template <class T>
class SlotBaseEditor : public RadedodadeExtraComponent<T>,
                       public GlobalRoutingManager::EditorBase,
                       public juce::Value::Listener,
                       public juce::AsyncUpdater
{
public:
    using SlotType = GlobalRoutingManager::SlotType;

    explicit SlotBaseEditor (T* node);
    ~SlotBaseEditor() override;

    static constexpr SlotType getSlotType()
    {
        return std::is_same_v<T, GlobalCableNode> ? SlotType::Cable : SlotType::Signal;
    }

    /** Every slot in the base. */
    virtual bool isValidSlot (GlobalRoutingManager::SlotBase::Ptr slot);

    /** The selector shows the value's text. */
    void valueChanged (juce::Value& v) override;
    void handleAsyncUpdate() override { refreshSlotList(); }

    /** The manager's slots of the editor's kind that pass isValidSlot, the current one chosen. */
    void refreshSlotList();

    /** Asks for a name and connects to a slot of that name. */
    void createNewSlot();

    /** The answer of the name prompt: an empty one (a cancelled prompt) changes nothing. */
    void applyNewSlotName (const juce::String& name);

    juce::ComboBox& getSelector() noexcept { return selector; }
    vezu::VuMeter& getMeter() noexcept { return meter; }
    vezu::VezuShapeButton& getNewButton() noexcept { return newButton; }
    vezu::VezuShapeButton& getDebugButton() noexcept { return debugButton; }
    juce::Value& getSlotValue() noexcept { return slotValue; }

protected:
    /** The top row: "new" (when shown) at the left, "debug" at the right, the selector between. */
    void layoutTopRow (juce::Rectangle<int> row);

    juce::Value slotValue;
    vezu::RadedodadeComboBoxLookAndFeel comboLaf;
    juce::ComboBox selector;
    vezu::VezuShapeButton newButton, debugButton;
    vezu::VuMeter meter{ 0.0f, 0.0f, vezu::VuMeter::MonoHorizontal };
    vezu::valuetree::ParentListener parentListener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SlotBaseEditor)
};

class GlobalRoutingNodeBase::Editor : public SlotBaseEditor<GlobalRoutingNodeBase>
{
public:
    explicit Editor (GlobalRoutingNodeBase* node);
    ~Editor() override;

    /** A send lists every signal; a receive only those of its channels and rate, whose block
        size is at least its own. */
    bool isValidSlot (GlobalRoutingManager::SlotBase::Ptr slot) override;

    void valueChanged (juce::Value& v) override;
    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The node's status, else who the signal connects it to. */
    juce::String getStatusText() const;

private:
    std::unique_ptr<vezu::MarkdownRenderer> status;
    juce::String statusShown;
};

class GlobalCableNode::Editor : public SlotBaseEditor<GlobalCableNode>
{
public:
    explicit Editor (GlobalCableNode* node);

    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    ModulationSourceBaseComponent& getDragSource() noexcept { return dragSource; }

private:
    ModulationSourceBaseComponent dragSource{ nullptr };
};

/** The inline editor of a global routing node; null for other nodes. */
juce::Component* createGlobalRoutingEditor (NodeBase* node);

} // namespace radedodade::routing
