#include "ui/radedodade/displays/EnvelopeDisplays.h"
#include "engine/fonts/EmbeddedTypefaces.h"

#include <cmath>

namespace radedodade::envelope::dynamic
{

namespace
{
parameter::dynamic_list* outputsOf (pimpl::envelope_base* e)
{
    return e != nullptr ? &e->getOutputs() : nullptr;
}
} // namespace

//==============================================================================
envelope_display_base::envelope_display_base (pimpl::envelope_base* envelope, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (envelope, updater), cvHandle (outputsOf (envelope), 0),
      gateHandle (outputsOf (envelope), 1)
{
    const auto label = [] (int index) { return juce::String (index == 0 ? "CV" : "GT"); };

    for (auto* h : { &cvHandle, &gateHandle })
    {
        h->textFunction = label;
        addAndMakeVisible (*h);
    }
}

void envelope_display_base::layoutGraphAndHandles (juce::Component& graph)
{
    const int w = getWidth(), h = getHeight();
    const int c = juce::jmin (w, 100);
    const int a = h - juce::jmin (h, 10);

    graph.setBounds (0, 0, w - c - juce::jmin (w - c, 10), a);
    cvHandle.setBounds (w - c, 0, c, juce::jmin (a, 32));

    const int g = juce::jmin (a - juce::jmin (a, 32), 32);
    gateHandle.setBounds (w - c, a - g, c, g);
}

//==============================================================================
template <class Editor> void envelope_graph<Editor>::resized()
{
    const int w = this->getWidth(), h = this->getHeight();
    const int a = juce::jmin (w, 28), b = juce::jmin (h, 28);

    this->slotButton.setBounds (juce::Rectangle<int> (w - a, h - b, a, b).reduced (3));

    if (this->dragSource != nullptr)
        this->dragSource->setVisible (false);

    if (this->editorComponent != nullptr)
        this->editorComponent->setBounds (0, 0, w - a, h);

    this->updateFrameOutline();
}

template class envelope_graph<data::ui::pimpl::ahdsr_editor>;
template class envelope_graph<data::ui::pimpl::flex_ahdsr_editor>;

void ahdsr_display_graph::paintOverChildren (juce::Graphics& g)
{
    auto* slot = getObject();

    if (slot == nullptr || getCurrentData() == nullptr || !slot->getSlotTree().isValid())
        return;

    const int index = slot->readIndexProperty();

    if (index == -1)
        return;

    g.setColour (getFrameColour());
    g.fillPath (outlinePath);
    g.setFont (vezu::EmbeddedTypefaces::getUIFont (true, 14.0f));

    const auto area = editorComponent != nullptr ? editorComponent->getBounds() : juce::Rectangle<int>();
    g.drawText ("#" + juce::String (index + 1), area.reduced (5), juce::Justification::topRight, true);
}

//==============================================================================

//==============================================================================
env_display::visualiser::visualiser (env_display& owner, vezu::PooledUIUpdater* updater)
    : simple_visualiser (updater), parent (owner)
{
}

void env_display::visualiser::rebuildPath (juce::Path& p)
{
    auto* envelope = parent.getObject();
    auto* rb = parent.getRingBuffer();

    if (envelope == nullptr || rb == nullptr)
        return;

    const double v = envelope->getOutputs().getLastValue (0);

    int first = 0, last = 0;
    bool foundFirst = false;

    p.startNewSubPath (0.0f, 1.0f);

    {
        const juce::ScopedLock sl (rb->getReadBufferLock());
        const auto& b = rb->getReadBuffer();

        if (b.getNumChannels() > 0)
        {
            const auto* s = b.getReadPointer (0);

            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                p.lineTo ((float) i, 1.0f - s[i]);

                // At the top the curve stays within reach of v for a while: take where it rose
                // last instead.
                if (v > 0.999)
                {
                    if (i > 0 && s[i] > s[i - 1])
                        first = last = i;
                }
                else if (std::abs ((double) s[i] - v) < 0.01)
                {
                    if (!foundFirst)
                        first = i;

                    foundFirst = true;
                    last = i;
                }
            }
        }
    }

    if (v > 0.0 && last != 0)
    {
        // The gate is open while the buffer's value is: the value is on its way up.
        const int m = rb->getUpdater().getLastDisplayPosition() > 0.5f ? first : last;
        p.startNewSubPath ((float) m, (float) (1.0 - v));
        p.lineTo ((float) m, 1.0f);
    }
}

env_display::env_display (pimpl::envelope_base* envelope, data::pimpl::dynamic_base* s, vezu::PooledUIUpdater* updater)
    : envelope_display_base (envelope, updater), slot (s), curve (*this, updater)
{
    // The curve is read from the buffer's own copy, which the updater's ticks keep current.
    if (auto* rb = getRingBuffer(); rb != nullptr && updater != nullptr)
        rb->setGlobalUIUpdater (updater);

    addAndMakeVisible (curve);
    setSize (300, 84);
}

vezu::SimpleRingBuffer* env_display::getRingBuffer() const
{
    auto* s = slot.get();
    return s != nullptr ? dynamic_cast<vezu::SimpleRingBuffer*> (s->getLinkedData()) : nullptr;
}

void env_display::resized()
{
    const int w = getWidth(), h = getHeight();
    const int c = juce::jmin (w, 100);
    const int a = h - juce::jmin (h, 10);
    const int gap = juce::jmin (c, 10);

    curve.setBounds (0, 0, w - c, a);

    const int cvHeight = juce::jmin (a, 32);
    cvHandle.setBounds (w - c + gap, 0, c - gap, cvHeight);

    const int gtTop = cvHeight + juce::jmin (10, a - cvHeight);
    gateHandle.setBounds (w - c + gap, gtTop, c - gap, juce::jmin (32, a - gtTop));
}

//==============================================================================
void registerEnvelopeDisplays()
{
    pimpl::displays::ahdsrFactory = [] (pimpl::envelope_base* e, data::pimpl::dynamic_base* s,
                                        vezu::PooledUIUpdater* u) -> juce::Component*
    { return new ahdsr_display (e, s, u); };
    pimpl::displays::flexAhdsrFactory = [] (pimpl::envelope_base* e, data::pimpl::dynamic_base* s,
                                            vezu::PooledUIUpdater* u) -> juce::Component*
    { return new flex_ahdsr_display (e, s, u); };
    pimpl::displays::arFactory = [] (pimpl::envelope_base* e, data::pimpl::dynamic_base* s,
                                     vezu::PooledUIUpdater* u) -> juce::Component*
    { return new env_display (e, s, u); };
}

} // namespace radedodade::envelope::dynamic
