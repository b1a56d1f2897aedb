// The data slots with behaviour of their own: slider packs sized by "NumParameters", audio files
// with the pooled loader and their sample range in "MinValue"/"MaxValue", display buffers
// whose property object takes the slot tree's properties, and the slider bank's pack, sized by
// its outputs.
#pragma once

#include "radedodade/data/DynamicSlot.h"

namespace radedodade::data::dynamic
{

/** A slider pack slot; its own pack starts with 16 sliders. */
class sliderpack : public pimpl::dynamicT<vezu::SliderPackData>
{
public:
    sliderpack (data::base& consumer, int slotIndex = 0);
    ~sliderpack() override;

    /** Then follows "NumParameters" (counts below 1 change nothing). */
    void bindToNode (NodeBase* node) override;

protected:
    void applySliderCount (const juce::Identifier& id, const juce::var& value);

private:
    vezu::valuetree::PropertyListener sliderCountListener;
};

/** An audio file slot. Its own buffer loads through the host's pool and offers the "SampleMap"
    and "SFZ" sets; the range of the buffer in use is kept in "MinValue" and "MaxValue" both
    ways once the slot is bound. */
class audiofile : public pimpl::dynamicT<vezu::MultiChannelAudioBuffer>, public vezu::ComplexDataUIBase::SourceListener
{
public:
    audiofile (data::base& consumer, int slotIndex = 0);
    ~audiofile() override;

    void bindToNode (NodeBase* node) override;
    void onComplexDataEvent (EventType t, juce::var value) override;
    void onSourceChanged (vezu::ComplexDataUIBase* oldSource, vezu::ComplexDataUIBase* newSource) override;

protected:
    void applySampleRange (const juce::Identifier& id, const juce::var& value);

private:
    bool boundToNode = false;
    vezu::valuetree::PropertyListener sampleRangeListener;
};

/** A display buffer slot: the properties of the buffer's property object found in the slot tree
    (a "BufferLength", say) are handed to it; the list of ids is the one at binding time. */
class displaybuffer : public pimpl::dynamicT<vezu::SimpleRingBuffer>
{
public:
    using dynamicT::dynamicT;
    ~displaybuffer() override;

    void bindToNode (NodeBase* node) override;

protected:
    void applyRingBufferProperty (const juce::Identifier& id, const juce::var& value);

private:
    vezu::valuetree::PropertyListener ringPropertyListener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (displaybuffer)
};

} // namespace radedodade::data::dynamic

namespace radedodade::control
{

/** The slider bank's pack: as many sliders as the node has "SwitchTargets" (outputs). Without
    outputs the pack keeps its size. */
class sliderbank_pack : public data::dynamic::sliderpack
{
public:
    using sliderpack::sliderpack;
    ~sliderbank_pack() override;

    void bindToNode (NodeBase* node) override;

    /** The node the pack belongs to (a sliderbank). */
    data::base& getConsumer() const noexcept { return consumer; }

private:
    void updateSliderCount();

    juce::ValueTree switchTargets;
    vezu::valuetree::ChildListener outputListener;
};

} // namespace radedodade::control
