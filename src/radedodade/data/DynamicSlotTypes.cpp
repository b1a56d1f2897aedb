/*
 * Keeps the linked data object in step with the node's tree through listeners added on top of the
 * generic slot. Each bindToNode runs the base binding, which creates the slot tree and links an
 * object, before it attaches its own synchronous listener. The callbacks ask for the linked object
 * when they run, so they act on the one in use at that moment. Slider counts and ring buffer
 * properties go from tree to object, while the audio range goes both ways.
 */
#include "radedodade/data/DynamicSlotTypes.h"

#include "control/ModuleHost.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade::data::dynamic
{

sliderpack::sliderpack (data::base& c, int slotIndex) : dynamicT (c, slotIndex)
{
    internalData->setNumSliders (16);
}

sliderpack::~sliderpack()
{
    // The callback captures this, so it is detached before the object is torn down.
    sliderCountListener.stopListening();
}

void sliderpack::bindToNode (NodeBase* node)
{
    // Must come first: the slot tree is invalid until the base binding has created or found it.
    dynamicT::bindToNode (node);

    sliderCountListener.setCallback (
        getSlotTree(), { PropertyIds::NumParameters }, vezu::valuetree::DeliveryMode::Synchronous,
        [this] (const juce::Identifier& id, const juce::var& v) { applySliderCount (id, v); });
}

void sliderpack::applySliderCount (const juce::Identifier&, const juce::var& value)
{
    // The count goes to the pack in use, which may be the host's and not the slot's own.
    if (auto* sp = dynamic_cast<vezu::SliderPackData*> (getLinkedData()))
        sp->setNumSliders (static_cast<int> (value));
}

//==============================================================================
audiofile::audiofile (data::base& c, int slotIndex) : dynamicT (c, slotIndex)
{
    getSourceAnnouncer().addSourceListener (this);
}

audiofile::~audiofile()
{
    // The announcer lives in the base and outlasts this part of the object, so it must not keep
    // this listener.
    getSourceAnnouncer().removeSourceListener (this);
    sampleRangeListener.stopListening();
}

void audiofile::bindToNode (NodeBase* node)
{
    if (node != nullptr)
    {
        if (auto* network = node->getRootNetwork())
        {
            // Set before the base binding, whose listener loads "EmbeddedData" into this buffer.
            if (auto* host = network->getModuleHost())
                host->setAudioFileProvider (*internalData);

            if (auto* holder = network->getParentHolder())
                holder->registerAudioFileProviders();
        }
    }

    dynamicT::bindToNode (node);
    // Until this is set, onSourceChanged returns early, so a source announced during the base
    // binding does not overwrite the stored range with the buffer's own.
    boundToNode = true;

    // With one last value for both properties, "MaxValue" changing to 500 just after "MinValue"
    // did would pass for a repeat and be dropped.
    sampleRangeListener.keepLastValuePerProperty (true);
    sampleRangeListener.setCallback (
        getSlotTree(), { PropertyIds::MinValue, PropertyIds::MaxValue }, vezu::valuetree::DeliveryMode::Synchronous,
        [this] (const juce::Identifier& id, const juce::var& v) { applySampleRange (id, v); });
}

void audiofile::applySampleRange (const juce::Identifier&, const juce::var&)
{
    auto* af = dynamic_cast<vezu::MultiChannelAudioBuffer*> (getLinkedData());
    auto tree = getSlotTree();

    if (af == nullptr || !tree.isValid())
        return;

    const int start = static_cast<int> (tree[PropertyIds::MinValue]);
    // An end below the start is raised to it, and an empty range is not applied: 100 and 500 set
    // 100 to 500, but 1000 and 400 give 1000 twice and leave the buffer alone.
    const int end = juce::jmax (start, static_cast<int> (tree[PropertyIds::MaxValue]));

    if (end != start)
        af->setRange ({ start, end });
}

void audiofile::onSourceChanged (vezu::ComplexDataUIBase*, vezu::ComplexDataUIBase* newSource)
{
    auto* af = dynamic_cast<vezu::MultiChannelAudioBuffer*> (newSource);
    auto tree = getSlotTree();

    if (!boundToNode || af == nullptr || !tree.isValid())
        return;

    // Both ends first: writing "MinValue" applies the range with the old "MaxValue".
    const auto range = af->getCurrentRange();
    auto* um = af->getUndoManager (true);
    // Each write runs applySampleRange at once. Going from a stored 0 to 500 to a range of 200 to
    // 800, the first write sets the buffer to 200 to 500 and the second to 200 to 800.
    tree.setProperty (PropertyIds::MinValue, range.getStart(), um);
    tree.setProperty (PropertyIds::MaxValue, range.getEnd(), um);
}

void audiofile::onComplexDataEvent (EventType t, juce::var value)
{
    dynamicT::onComplexDataEvent (t, value);

    // A moving display position leaves the range as it is, so it causes no tree writes. Other
    // events write the range back; the old source is not used there and can be null.
    if (t != EventType::DisplayPosition)
        onSourceChanged (nullptr, getLinkedData());
}

//==============================================================================
displaybuffer::~displaybuffer()
{
    ringPropertyListener.stopListening();
}

void displaybuffer::bindToNode (NodeBase* node)
{
    dynamicT::bindToNode (node);

    auto* rb = dynamic_cast<vezu::SimpleRingBuffer*> (getLinkedData());
    const auto ids = rb != nullptr ? rb->getPropertyList() : juce::Array<juce::Identifier>();

    // An empty list would watch every property of the slot tree.
    if (ids.isEmpty() || !getSlotTree().isValid())
        return;

    ringPropertyListener.keepLastValuePerProperty (true);
    ringPropertyListener.setCallback (getSlotTree(), ids, vezu::valuetree::DeliveryMode::Synchronous,
                                      [this] (const juce::Identifier& id, const juce::var& v)
                                      { applyRingBufferProperty (id, v); });
}

void displaybuffer::applyRingBufferProperty (const juce::Identifier& id, const juce::var& value)
{
    // A property that is absent or was removed reads as void; the buffer then keeps the value it
    // has.
    if (value.isVoid())
        return;

    if (auto* rb = dynamic_cast<vezu::SimpleRingBuffer*> (getLinkedData());
        rb != nullptr && rb->getPropertyObject() != nullptr)
        rb->setProperty (id, value);
}

} // namespace radedodade::data::dynamic

namespace radedodade::control
{

sliderbank_pack::~sliderbank_pack()
{
    outputListener.stopListening();
}

void sliderbank_pack::bindToNode (NodeBase* node)
{
    sliderpack::bindToNode (node);

    if (node == nullptr)
        return;

    // Looked up without creating it, so a node that has no such child leaves this tree invalid and
    // no listener is attached.
    switchTargets = node->getValueTree().getChildWithName (PropertyIds::SwitchTargets);

    if (switchTargets.isValid())
        outputListener.setCallback (switchTargets, vezu::valuetree::DeliveryMode::Synchronous,
                                    [this] (juce::ValueTree, bool) { updateSliderCount(); });

    // Sizes the pack for the outputs already there, after the base binding has run: three switch
    // targets give three sliders.
    updateSliderCount();
}

// Counts the children afresh on each call, so adding and removing an output take the same path.
void sliderbank_pack::updateSliderCount()
{
    // Without outputs there is no count to follow: the pack stays as it is.
    if (auto* sp = dynamic_cast<vezu::SliderPackData*> (getLinkedData()))
        sp->setNumSliders (switchTargets.isValid() ? switchTargets.getNumChildren() : 0);
}

} // namespace radedodade::control
