/*
 * Polls the voice resetter of the host on a UI timer and paints the outcome as one line of text on
 * a dark strip. The timer callback caches whether a resetter exists and how many voices are
 * active; the text and the brightness come from that cache, while a click on the button looks the
 * resetter up afresh.
 */
#include "ui/radedodade/VoiceManagerEditor.h"

#include "ui/look/RadedodadeComboBoxLookAndFeel.h"

namespace radedodade::envelope
{

voice_manager_base::editor::editor (voice_manager_base* o, vezu::PooledUIUpdater* updater)
    : SimpleTimer (updater, false), object (o), panicButton ("panic", this, *this)
{
    panicButton.setTooltip ("Send a reset message for all active voices");
    addAndMakeVisible (panicButton);
    setSize (256, 42);
    // Fills the cache once by hand, so the first paint already has a current count before the
    // timer runs.
    timerCallback();
    start();
}

voice_manager_base::editor::~editor()
{
    detachFromUpdater();
}

void voice_manager_base::editor::registerFactory()
{
    voice_manager_base::editorFactory = [] (voice_manager_base* o, vezu::PooledUIUpdater* u) -> juce::Component*
    { return new editor (o, u); };
}

juce::Path voice_manager_base::editor::createPath (const juce::String& name) const
{
    registerId (getIconKey (name));

    // A stop sign: an octagon with a bar across.
    juce::Path p;
    const float r = 10.0f;

    for (int i = 0; i < 8; ++i)
    {
        // Starting at 22.5 degrees and stepping by 45 gives the octagon flat sides at the top and
        // bottom. The first corner is at about (19.2, 13.8).
        const float a = juce::MathConstants<float>::pi * (0.125f + 0.25f * (float) i);
        const juce::Point<float> pt (r + r * std::cos (a), r + r * std::sin (a));

        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }

    p.closeSubPath();
    // With even-odd filling the bar, which lies wholly inside the octagon, becomes a hole.
    p.setUsingNonZeroWinding (false);
    p.addRectangle (4.0f, 8.5f, 12.0f, 3.0f);
    return p;
}

diza::Types::VoiceResetter* voice_manager_base::editor::getResetter() const
{
    // The node is held weakly, so a deleted node, another node type and a missing handler all end
    // in null.
    if (auto* o = dynamic_cast<voice_manager_base*> (object.get()))
        if (auto* h = o->getPolyHandler())
            return h->voiceResetter.get();

    return nullptr;
}

void voice_manager_base::editor::timerCallback()
{
    auto* r = getResetter();
    const bool hasResetter = r != nullptr;
    const int numVoices = hasResetter ? r->getNumActiveVoices() : 0;

    if (hasResetter != lastHadResetter || numVoices != lastNumVoices)
    {
        lastHadResetter = hasResetter;
        lastNumVoices = numVoices;
        repaint();
    }
}

void voice_manager_base::editor::resized()
{
    // At 256 by 42 this gives a 24 by 24 button: 32 - 8 wide and 42 - 10 - 8 high.
    const int w = juce::jmax (0, juce::jmin (getWidth(), 32) - 8);
    const int h = juce::jmax (0, getHeight() - juce::jmin (getHeight(), 10) - 8);
    panicButton.setBounds (4, 4, w, h);
}

juce::String voice_manager_base::editor::getText() const
{
    if (!lastHadResetter)
        return "    Add a RadedodadeVoiceKillerEnvelope.";

    return juce::String (lastNumVoices) + " active voice" + (lastNumVoices == 1 ? "" : "s");
}

void voice_manager_base::editor::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().withHeight (getHeight() - juce::jmin (getHeight(), 10));
    vezu::RadedodadeComboBoxLookAndFeel::drawDarkBackground (g, area.toFloat(), true);

    float alpha = isMouseOver() ? 0.5f : 0.4f;

    // Passing true counts the button as part of the editor, unlike the hover test above.
    if (isMouseButtonDownAnywhere() && isMouseOver (true))
        alpha += 0.1f;

    if (lastNumVoices > 0)
        alpha += 0.2f;

    g.setColour (
        juce::Colours::white.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f))));
    g.setFont (juce::Font (14.0f));
    g.drawText (getText(), area, juce::Justification::centred, true);
}

void voice_manager_base::editor::buttonClicked (juce::Button*)
{
    if (auto* r = getResetter())
        r->onVoiceReset (true, -1);
}

} // namespace radedodade::envelope
