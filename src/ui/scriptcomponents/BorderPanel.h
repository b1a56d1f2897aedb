// The on-screen panel of a script panel: it shows the panel's animation, else replays the
// drawing its paint routine recorded, else draws through a style sheet that has a rule for it,
// else fills its area (less half the border) with its two colours and draws the border. A popup
// panel keeps a margin for its close button. Its mouse and file events go to the panel's
// callbacks through the mouse-callback base. Inside a window that renders through OpenGL the
// panel is one of the context's renderers; it still paints as a component, so a context that
// never comes up changes nothing of its look.
//
// Threads: message thread; new drawing is announced by the handler on the message thread. The
// renderer callbacks (which do nothing) run on the context's thread.
#pragma once

#include "runtime/gui/OpenGLWindow.h"
#include "scripting/drawing/DrawActions.h"
#include "scripting/drawing/RLottieAnimation.h"
#include "ui/scriptcomponents/MouseCallbackComponent.h"
#include "ui/widgets/MacroControlledObject.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class BorderPanel : public MouseCallbackComponent,
                    public juce::SettableTooltipClient,
                    public DrawActions::Handler::Listener,
                    public juce::OpenGLRenderer,
                    public MacroControlledObject,
                    private juce::Button::Listener
{
public:
    /** The handler may be null (nothing recorded ever shows); once it is gone the panel draws
        nothing. */
    explicit BorderPanel (DrawActions::Handler* handler);
    ~BorderPanel() override;

    void setColours (juce::Colour first, juce::Colour second, juce::Colour border);
    void setBorder (float size, float radius);

    /** On when the script panel has a paint routine or a fixed image: its recording is shown
        in place of the built-in look. */
    void setUsePaintRoutine (bool b);
    bool isUsingPaintRoutine() const noexcept { return usePaintRoutine; }

    /** A popup panel draws inside a 12-pixel margin and shows a close button at its top right. */
    void setIsPopupPanel (bool b);
    bool isPopupPanel() const noexcept { return popupPanel; }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    /** Shown in place of everything else while it lives (the script panel owns it). */
    void setAnimation (RLottieAnimation* a);
    RLottieAnimation* getAnimation() const noexcept { return animation.get(); }

    /** The value range of "min", "max" and "stepSize". */
    void setRange (juce::NormalisableRange<double> r) noexcept { range = r; }
    const juce::NormalisableRange<double>& getRange() const noexcept { return range; }

    /** The area the built-in look fills: the bounds less half the border on each side, and for
        a popup panel less the close button's margin. */
    juce::Rectangle<float> getFillArea() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void newPaintActionsAvailable (int flags) override;

    /** Registers with the OpenGL context of the window the panel now sits in, if any. */
    void parentHierarchyChanged() override;
    bool isRegisteredForOpenGl() const noexcept { return openGlRegistration != nullptr; }

    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

protected:
    /** The script's paint routine shows the value; the panel itself draws nothing for it. */
    void showValue (double) override {}

private:
    void buttonClicked (juce::Button*) override;

    juce::WeakReference<DrawActions::Handler> handler;
    const bool hadHandler;
    juce::WeakReference<RLottieAnimation> animation;
    juce::Colour c1{ juce::Colours::white }, c2{ juce::Colours::white }, borderColour{ juce::Colours::black };
    float borderSize = 1.0f, borderRadius = 0.0f;
    bool usePaintRoutine = false, popupPanel = false;
    juce::NormalisableRange<double> range{ 0.0, 1.0 };
    juce::ImageButton closeButton;
    std::unique_ptr<GlContextHolder::Registration> openGlRegistration;
    TopLevelWindowWithOptionalOpenGL* openGlWindow = nullptr; // compared only, never followed
};

} // namespace vezu
