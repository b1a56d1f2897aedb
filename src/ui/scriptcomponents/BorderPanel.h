// The on-screen panel of a script panel: it replays the drawing its paint routine recorded, or,
// without one, fills its area (less half the border) with its two colours and draws the border.
// Its mouse and file events go to the panel's callbacks through the mouse-callback base.
//
// Threads: message thread; new drawing is announced by the handler on the message thread.
#pragma once

#include "scripting/drawing/DrawActions.h"
#include "ui/scriptcomponents/MouseCallbackComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class BorderPanel : public MouseCallbackComponent, public DrawActions::Handler::Listener
{
public:
    /** The handler may be null (nothing recorded ever shows); once it is gone the panel draws
        nothing. */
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
    juce::WeakReference<DrawActions::Handler> handler;
    const bool hadHandler;
    juce::Colour c1, c2, borderColour;
    float borderSize = 0.0f, borderRadius = 0.0f;
    bool drawsRecordedActions = true;
};

} // namespace vezu
