/*
 * Draws the global routing viewer and the inline editors of the routing nodes. The viewer keeps
 * one list of rows for cables and one for signals; a list is rebuilt whole when the manager's
 * broadcaster announces it, and the timer repaints the rows. The node editors share a template
 * base whose slotValue refers to the node's "Connection" property. The selector and the name
 * prompt write to that value, and its listener copies the text back without notification, so no
 * loop arises. The base constructor runs before a derived editor's overrides exist, so an editor
 * with its own filter must refresh the list again.
 */
#include "ui/radedodade/displays/GlobalRoutingEditors.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/SlotColour.h"
#include "ui/markdown/MarkdownRenderer.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/ParameterSlider.h"
#include "runtime/updaters/SafeLambda.h"

#include <functional>

namespace radedodade::routing
{

namespace
{

void fillDisplayBox (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0xff262626));
    g.fillRect (area);
    g.setColour (juce::Colour (0xff060609));
    g.drawRect (area, 1.0f);
}

} // namespace

using Manager = GlobalRoutingManager;

//==============================================================================
Manager::DebugComponent::Item::Item (SlotBase::Ptr s) : slot (std::move (s)), gotoButton ("goto", nullptr, icons)
{
    addAndMakeVisible (gotoButton);
}

// Without a slot the id is empty and the count 0, which gives " (no connection)" with its leading
// space.
juce::String Manager::DebugComponent::Item::getText() const
{
    // The target list is copied under the slot's lock: other threads add and remove targets.
    const auto n = slot != nullptr ? slot->getTargetList().size() : 0;
    return (slot != nullptr ? slot->id.toString() : juce::String()) + " " + getConnectionText (n);
}

// The button sits in a square at the right end, inset by 5: a row of 300 by 28 puts it at x 277
// with a size of 18 by 18. Rows lower than 10 pixels give it a size of 0, not a negative one.
void Manager::DebugComponent::Item::resized()
{
    const auto s = juce::jmin (getWidth(), getHeight());
    gotoButton.setBounds (getWidth() - s + 5, 5, juce::jmax (0, s - 10), juce::jmax (0, getHeight() - 10));
}

// The left square of side s holds a ring and a filled dot, and the text starts right after it. In
// a row 28 high the ring is 14 wide at 7 and the dot 8 wide at 10.
void Manager::DebugComponent::Item::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto s = juce::jmin (w, h);

    vezu::RadedodadeComboBoxLookAndFeel::drawDarkBackground (g, juce::Rectangle<int> (1, 1, w - 2, h - 2).toFloat(),
                                                             true);

    const auto colour = getSlotColour (slot != nullptr ? slot->id.toString() : juce::String());
    g.setColour (colour);
    g.drawEllipse (juce::Rectangle<int> (7, 7, s - 14, h - 14).toFloat(), 1.0f);
    g.fillEllipse (juce::Rectangle<int> (10, 10, s - 20, h - 20).toFloat());
    g.drawText (getText(), juce::Rectangle<int> (s, 0, w - s, h), juce::Justification::centredLeft, true);
}

// The width left between the dot's square and the button's square is l, and the bar takes at most
// 100 of it, at its right end. For 300 by 28 and a value of 0.5, l is 244, m 100, t 82 and o 10.
// The outline is then (181, 9, 82, 10), and the fill starts at (184, 12), 38 wide and 4 high.
std::pair<juce::Rectangle<float>, juce::Rectangle<float>> Manager::DebugComponent::CableItem::getValueBar (int w, int h,
                                                                                                           double value)
{
    const auto l = juce::jmax (w - 2 * h, 0);
    const auto m = juce::jmin (l, 100);
    const auto t = juce::jmax (m - 18, 0);
    const auto o = juce::jmax (h - 18, 0);
    const auto x = h + l - m + 9;
    const auto a = (float) juce::jmax (o - 6, 0);
    const auto v = (float) juce::jmax (t - 6, 0);

    // NaN never reaches a cable (it stores 0), but a bar must not take it for a width.
    const auto shown = std::isfinite (value) ? (float) value : 0.0f;
    // The fill is at least as wide as it is high, unless v itself is narrower, so 0 or a negative
    // value still shows as a round dot. Values above 1 stop at v: in a row of 300 by 28 the fill
    // runs from 4 to 76.
    const auto barWidth = juce::jmin (v, juce::jmax (v * shown, a));

    return { juce::Rectangle<int> (x, 9, t, o).toFloat(), { (float) x + 3.0f, 12.0f, barWidth, a } };
}

void Manager::DebugComponent::CableItem::paint (juce::Graphics& g)
{
    // Set before Item::paint(), which sets no font itself and draws the text with the current one.
    g.setFont (juce::Font (14.0f));
    Item::paint (g);

    double value = 0.0;

    // A null slot, or one that is not a Cable, leaves the value at 0 and the bar at its smallest.
    if (auto* c = dynamic_cast<Cable*> (slot.get()))
        value = c->getLastValue();

    const auto [outline, bar] = getValueBar (getWidth(), getHeight(), value);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xCC));
    g.drawRoundedRectangle (outline, outline.getHeight() * 0.5f, 1.0f);
    g.fillRoundedRectangle (bar, bar.getHeight() * 0.5f);
}

// rebuildItems() is reached only through this listener, so the rows of a type appear once the
// broadcaster has delivered its list. mc may be null: the timer base then gets a null updater.
Manager::DebugComponent::DebugComponent (vezu::MainController* mc)
    : EditorBase (Manager::getOrCreate (mc)),
      SimpleTimer (mc != nullptr ? vezu::hostOf (mc)->getGlobalUIUpdater() : nullptr), ControlledObject (mc)
{
    setName ("Global Routing Viewer");
    setSize (500, 300);

    if (manager != nullptr)
        manager->slotListBroadcaster.addListener (this, [] (DebugComponent& d, SlotType t, juce::StringArray ids)
                                                  { d.rebuildItems (t, ids); });
}

// The listener goes first, so that no broadcast can rebuild rows in a half-destroyed viewer. The
// manager pointer is still held here, because the EditorBase part is destroyed after this body.
Manager::DebugComponent::~DebugComponent()
{
    if (manager != nullptr)
        manager->slotListBroadcaster.removeListener (this);

    detachFromUpdater();
}

void Manager::DebugComponent::registerFactory()
{
    // The hook hands out a bare pointer from new, so whoever calls it has to take ownership.
    Manager::debugComponentFactory = [] (vezu::MainController* mc) -> juce::Component*
    { return new DebugComponent (mc); };
}

juce::String Manager::DebugComponent::getConnectionText (int n)
{
    if (n <= 0)
        return "(no connection)";

    if (n == 1)
        return "(1 connection)";

    return "(" + juce::String (n) + " connections)";
}

void Manager::DebugComponent::rebuildItems (SlotType type, const juce::StringArray& ids)
{
    // Only the announced type's list is replaced. Clearing the OwnedArray deletes its rows, and a
    // deleted component removes itself from its parent.
    auto& list = type == SlotType::Cable ? cableItems : signalItems;
    list.clear();

    if (manager == nullptr)
        return;

    for (auto& id : ids)
    {
        auto slot = manager->getSlotBase (id, type);
        Item* item = type == SlotType::Cable ? static_cast<Item*> (new CableItem (slot)) : new SignalItem (slot);
        addAndMakeVisible (list.add (item));
    }

    // The viewer's own size has not changed, so JUCE would not ask for a layout: without this call
    // the new rows would keep empty bounds.
    resized();
}

// Headers take 24 pixels and rows 28, cables before signals, until the height is used up. With ten
// cables in a height of 300, nine rows end at 276, the tenth gets the last 24 pixels, and the
// signals get a height of 0.
void Manager::DebugComponent::resized()
{
    auto area = getLocalBounds();
    // Both are reset first, so a list that has become empty leaves no old header area behind.
    cableHeader = {};
    signalHeader = {};

    if (!cableItems.isEmpty())
    {
        cableHeader = area.removeFromTop (juce::jmin (area.getHeight(), 24));

        for (auto* i : cableItems)
            i->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 28)));
    }

    if (!signalItems.isEmpty())
    {
        signalHeader = area.removeFromTop (juce::jmin (area.getHeight(), 24));

        for (auto* i : signalItems)
            i->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 28)));
    }
}

void Manager::DebugComponent::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (14.0f));
    g.setColour (juce::Colour (0x99FFFFFF));

    if (!cableItems.isEmpty())
        g.drawText ("Global Cables", cableHeader, juce::Justification::centred);

    if (!signalItems.isEmpty())
        g.drawText ("Global Signal Slots", signalHeader, juce::Justification::centred);
}

//==============================================================================
template <class T>
SlotBaseEditor<T>::SlotBaseEditor (T* node)
    : RadedodadeExtraComponent<T> (node, ContainerComponent::findUpdater (node)),
      EditorBase (node != nullptr ? node->getManager() : nullptr), newButton ("new", nullptr, icons),
      debugButton ("debug", nullptr, icons)
{
    this->addAndMakeVisible (newButton);
    this->addAndMakeVisible (selector);
    this->addAndMakeVisible (debugButton);
    selector.setLookAndFeel (&comboLaf);

    selector.setTextWhenNoChoicesAvailable ("No Slots available");
    selector.setTextWhenNothingSelected ("No slot selected");
    selector.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    selector.setColour (0xff123536, juce::Colours::white);

    // The meter only displays, so clicks pass through it to whatever lies beneath.
    meter.setInterceptsMouseClicks (false, false);
    meter.setLinearMode();
    meter.setColour (vezu::VuMeter::backgroundColour, juce::Colour (0x00000000));
    meter.setOpaque (false);
    meter.setColour (vezu::VuMeter::ledColour, juce::Colour (0xffaaaaaa));
    this->addAndMakeVisible (meter);

    // The broadcast only posts an update. Several broadcasts in a row therefore end in a single
    // refreshSlotList().
    if (manager != nullptr)
        manager->slotListBroadcaster.addListener (this,
                                                  [] (SlotBaseEditor& e, SlotType t, juce::StringArray)
                                                  {
                                                      if (t == getSlotType())
                                                          e.triggerAsyncUpdate();
                                                  });

    if (node != nullptr)
    {
        // After this, slotValue shares the property's storage: setting it anywhere in this class
        // changes the node, and a change made elsewhere arrives in valueChanged().
        slotValue.referTo (node->getNodePropertyAsValue ("Connection"));
        slotValue.addListener (this);
        selector.setText (slotValue.toString(), juce::dontSendNotification);
    }

    // The text is written, not the item's number, because numbers are only places in the current
    // list and can change with a refresh.
    selector.onChange = [this] { slotValue.setValue (selector.getText()); };
    // The prompt runs a modal loop, which must not run inside the click.
    newButton.onClick = [this]
    { vezu::SafeAsyncCall::callAsync<SlotBaseEditor> (*this, [] (SlotBaseEditor& e) { e.createNewSlot(); }); };
    debugButton.onClick = [] {};

    this->start();

    if (node != nullptr)
        parentListener.setCallback (node->getValueTree(), vezu::valuetree::DeliveryMode::Asynchronous,
                                    [this] { refreshSlotList(); });

    refreshSlotList();
}

template <class T> SlotBaseEditor<T>::~SlotBaseEditor()
{
    // A posted refresh must not arrive once the members are being destroyed. The listeners go
    // next, and last the selector's pointer to comboLaf, while both still exist.
    cancelPendingUpdate();

    if (manager != nullptr)
        manager->slotListBroadcaster.removeListener (this);

    slotValue.removeListener (this);
    selector.setLookAndFeel (nullptr);
}

// Null passes too, so an id without a slot object is still listed.
template <class T> bool SlotBaseEditor<T>::isValidSlot (GlobalRoutingManager::SlotBase::Ptr)
{
    return true;
}

template <class T> void SlotBaseEditor<T>::valueChanged (juce::Value&)
{
    selector.setText (slotValue.toString(), juce::dontSendNotification);
}

// Rebuilds the items without notification, since onChange would write the selector's text into the
// node's connection. If the current id is absent or filtered out, nothing is selected and
// slotValue stays as it is.
template <class T> void SlotBaseEditor<T>::refreshSlotList()
{
    selector.clear (juce::dontSendNotification);

    if (manager == nullptr)
        return;

    auto ids = manager->getIdList (getSlotType());
    // The comparison respects case, so "a" and "A" remain two slots.
    ids.removeDuplicates (false);

    const auto current = slotValue.toString();
    // ComboBox keeps the number 0 for "nothing selected", so items start at 1. If "a", "" and "b"
    // are all valid, the items are 1 and 3; a slot refused by isValidSlot() uses up no number.
    int number = 1;

    for (auto& id : ids)
    {
        if (!isValidSlot (manager->getSlotBase (id, getSlotType())))
            continue;

        // An empty id takes its number but gives no item.
        if (id.isNotEmpty())
        {
            selector.addItem (id, number);

            if (id == current)
                selector.setSelectedId (number, juce::dontSendNotification);
        }

        ++number;
    }
}

template <class T> void SlotBaseEditor<T>::createNewSlot()
{
    applyNewSlotName (vezu::AlertHelpers::askForName ("Slot"));
}

template <class T> void SlotBaseEditor<T>::applyNewSlotName (const juce::String& name)
{
    // The dialog answers an empty text for Cancel too: taking it would disconnect the node.
    if (name.isNotEmpty())
        slotValue.setValue (name);
}

// The buttons get squares as wide as the row is high. A row of 256 by 32 puts "new" at (5, 5) and
// "debug" at (229, 5), both 22 by 22, and the selector at (34, 2) with 188 by 28. With "new"
// hidden, the selector starts at 2 and is 220 wide.
template <class T> void SlotBaseEditor<T>::layoutTopRow (juce::Rectangle<int> row)
{
    const auto c = row.getHeight();

    if (newButton.isVisible())
        newButton.setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), c)).reduced (5));

    debugButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), c)).reduced (5));
    selector.setBounds (row.reduced (2));
}

// The template's members are defined in this source file, so another node type needs its own line
// here to link.
template class SlotBaseEditor<GlobalCableNode>;
template class SlotBaseEditor<GlobalRoutingNodeBase>;

//==============================================================================
GlobalRoutingNodeBase::Editor::Editor (GlobalRoutingNodeBase* node) : SlotBaseEditor (node)
{
    // This has to come before setSize(), because the layout it triggers reads the button's
    // visibility.
    newButton.setVisible (node == nullptr || node->isSendNode());
    setSize (256, 130);

    // The base's refresh ran before this editor's filter existed, and its listener call could
    // not reach this editor's meter set-up. Left to the next "Connection" change, an editor
    // opened on a mono or unconnected signal would show a stereo or live meter until then.
    valueChanged (slotValue);
    refreshSlotList();
}

GlobalRoutingNodeBase::Editor::~Editor() = default;

bool GlobalRoutingNodeBase::Editor::isValidSlot (GlobalRoutingManager::SlotBase::Ptr slot)
{
    auto* node = getObject();
    auto* signal = dynamic_cast<GlobalRoutingManager::Signal*> (slot.get());

    if (node == nullptr || signal == nullptr)
        return false;

    if (node->isSendNode())
        return true;

    const auto own = node->getLastSpecs();
    const auto specs = signal->getSpecs();
    // The rates must be exactly equal. A receive with 2 channels, 44100 Hz and blocks of 512 takes
    // a matching signal with blocks of 1024, but not one with 256.
    return specs.numChannels == own.numChannels && std::equal_to<double>() (specs.sampleRate, own.sampleRate) &&
           specs.blockSize >= own.blockSize;
}

void GlobalRoutingNodeBase::Editor::valueChanged (juce::Value& v)
{
    SlotBaseEditor::valueChanged (v);

    if (auto* node = getObject())
    {
        if (auto signal = node->getSignal())
        {
            const auto mono = signal->getSpecs().numChannels == 1;
            meter.setType (mono ? vezu::VuMeter::MonoHorizontal : vezu::VuMeter::StereoHorizontal);

            // Clears the peaks shown so far; timerCallback() sets new ones while the signal is
            // connected.
            if (mono)
                meter.setPeak (0.0f, 0.0f);

            meter.setVisible (signal->isConnected());
        }
    }
}

// The repaint comes even without a signal: paint() asks for the status text again, so a changed
// status shows on the next tick without a listener.
void GlobalRoutingNodeBase::Editor::timerCallback()
{
    if (auto* node = getObject())
    {
        if (auto signal = node->getSignal(); signal != nullptr && signal->isConnected())
        {
            const auto gain = node->getDisplayGain();
            meter.setPeak (signal->getPeak (0) * gain, signal->getPeak (1) * gain);
        }
    }

    repaint();
}

void GlobalRoutingNodeBase::Editor::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto c = juce::jmin (h, 32);

    // Below the row the meter is normally 14 high. With less than 30 pixels left it shrinks to
    // what remains after two margins of 8; at exactly 30 both rules give 14, so it does not jump.
    meter.setBounds (8, c + 8, juce::jmax (0, w - 16), h - c < 30 ? juce::jmax (0, h - c - 16) : 14);
    layoutTopRow ({ 0, 0, w, c });
}

juce::String GlobalRoutingNodeBase::Editor::getStatusText() const
{
    auto* node = getObject();

    if (node == nullptr)
        return {};

    if (auto s = node->getStatusText(); s.isNotEmpty())
        return s;

    auto signal = node->getSignal();

    if (signal == nullptr || !signal->isConnected())
        return {};

    // The list is copied under the signal's lock; each entry is a live node or empty.
    juce::StringArray receives;
    juce::String sender;

    for (auto& t : signal->getTargetList())
    {
        if (auto* other = dynamic_cast<GlobalRoutingNodeBase*> (t.get()))
        {
            if (other->isSendNode())
                sender = other->getId();
            else
                receives.add (other->getId());
        }
    }

    // The backticks make the Markdown renderer set the id as code.
    if (!node->isSendNode())
        return "Connected to `" + sender + "`";

    if (receives.size() == 1)
        return "Connected to `" + receives[0] + "`";

    return "Connected to " + juce::String (receives.size()) + " targets";
}

void GlobalRoutingNodeBase::Editor::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto c = juce::jmin (h, 32);

    fillDisplayBox (g, juce::Rectangle<int> (5, c + 5, w - 10, h - c - 10).toFloat());

    const auto text = getStatusText();

    // paint() runs on each tick, so the text is parsed again only when it changes. The null check
    // is needed for the first paint: an empty text equals the initial statusShown, yet no renderer
    // exists.
    if (text != statusShown || status == nullptr)
    {
        statusShown = text;
        status = std::make_unique<vezu::MarkdownRenderer> (text);
        auto style = status->getStyleData();
        style.fontSize = 13.0f;
        status->setStyleData (style);
        status->parse();
    }

    // The text starts below the meter. At 256 by 130, r is 78 and a is 30, so it gets (10, 62,
    // 236, 48), while the meter ends at 54.
    const auto r = juce::jmax (h - c - 20, 0);
    const auto a = juce::jmin (r, 30);
    const auto width = (float) (w - 20);
    status->getHeightForWidth (width);
    status->draw (g, juce::Rectangle<int> (10, c + a, w - 20, r - a).toFloat());
}

//==============================================================================
GlobalCableNode::Editor::Editor (GlobalCableNode* node) : SlotBaseEditor (node)
{
    addAndMakeVisible (dragSource);
    setSize (256, 114);
}

void GlobalCableNode::Editor::timerCallback()
{
    if (auto* node = getObject())
    {
        // The knob stands in for the modulation output until that drives something.
        if (auto* box = findParentComponentOfClass<NodeComponent>())
        {
            for (auto* child : box->getChildren())
            {
                // Only the first ParameterSlider among the box's direct children is switched, then
                // the search ends.
                if (auto* slider = dynamic_cast<ParameterSlider*> (child))
                {
                    slider->setVisible (node->getModulationTargetTree().getNumChildren() == 0);
                    break;
                }
            }
        }

        const auto cable = node->getCable();
        meter.setPeak (cable != nullptr ? (float) cable->getLastValue() : 0.0f, 0.0f);
    }

    repaint();
}

// At 256 by 114 the meter is at (10, 52) with 236 by 14, and the drag source fills the bottom from
// y 86, 28 high. In a lower editor the lower parts lose their height first.
void GlobalCableNode::Editor::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto c = juce::jmin (h, 32);
    const auto gap = juce::jmin (h - c, 10);
    const auto e = juce::jmin (h - c - gap, 34);

    meter.setBounds (10, c + gap + 10, juce::jmax (0, w - 20), juce::jmax (0, e - 20));
    layoutTopRow ({ 0, 0, w, c });

    const auto top = c + gap + e;
    const auto dragGap = juce::jmin (h - top, 10);
    dragSource.setBounds (0, top + dragGap, w, h - top - dragGap);
}

void GlobalCableNode::Editor::paint (juce::Graphics& g)
{
    fillDisplayBox (g, meter.getBounds().expanded (5).toFloat());
}

//==============================================================================
juce::Component* createGlobalRoutingEditor (NodeBase* node)
{
    // A null node fails both casts and gives null. Otherwise the caller receives a bare pointer
    // from new and has to own it.
    if (auto* cable = dynamic_cast<GlobalCableNode*> (node))
        return new GlobalCableNode::Editor (cable);

    if (auto* signalNode = dynamic_cast<GlobalRoutingNodeBase*> (node))
        return new GlobalRoutingNodeBase::Editor (signalNode);

    return nullptr;
}

} // namespace radedodade::routing
