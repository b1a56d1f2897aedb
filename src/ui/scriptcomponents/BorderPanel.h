// The on-screen panel of a script panel: it replays the drawing its paint routine recorded, or,
// without one, fills its area (less half the border) with its two colours and draws the border.
//
// Threads: message thread; new drawing is announced by the handler on the message thread.
#pragma once

#include "scripting/drawing/DrawActions.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class BorderPanel : public juce::Component, public DrawActions::Handler::Listener
{
public:
    /** The handler may be null (nothing recorded ever shows). */
    explicit BorderPanel (DrawActions::Handler* handler);
    ~BorderPanel() override;

    void setColours (juce::Colour first, juce::Colour second, juce::Colour border);
    void setBorder (float size, float radius);

    /** Off: the built-in look even when drawing was recorded. */
    void setDrawsRecordedActions (bool b);

    /** The area the built-in look fills: the bounds less half the border on each side. */
    juce::Rectangle<float> getFillArea() const;

    void paint (juce::Graphics& g) override;
    void newPaintActionsAvailable (juce::uint64 flushCount) override;

private:
    DrawActions::Handler* handler;
    juce::Colour c1, c2, borderColour;
    float borderSize = 0.0f, borderRadius = 0.0f;
    bool drawsRecordedActions = true;
};

} // namespace vezu
