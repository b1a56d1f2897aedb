/*
 * Paints a script panel from the first source that applies, in the order animation, recorded
 * drawing, style sheet, built-in fill and border. The setters store a value and repaint, and the
 * handler's announcements repaint too, so paint() alone decides what shows. Popup mode also
 * affects the layout, which is why it goes through resized(). The animation and the handler belong
 * to others and are held weakly, and the OpenGL registration is renewed when the panel moves to
 * another window.
 */
#include "ui/scriptcomponents/BorderPanel.h"

#include "scripting/content/ScriptPanel.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"

namespace vezu
{

namespace
{
constexpr float popupMargin = 12.0f;
constexpr int closeButtonSize = 24;

juce::Image makeCloseIcon()
{
    juce::Image img (juce::Image::ARGB, 48, 48, true);
    juce::Graphics g (img);
    juce::Path cross;
    cross.addLineSegment ({ 14.0f, 14.0f, 34.0f, 34.0f }, 4.0f);
    cross.addLineSegment ({ 34.0f, 14.0f, 14.0f, 34.0f }, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.fillPath (cross);
    return img;
}
} // namespace

// The close button is added hidden, and resized() shows it for a popup. hadHandler lets paint()
// tell a panel made without a handler, which still gets the built-in look, from one whose handler
// has gone.
BorderPanel::BorderPanel (DrawActions::Handler* h) : handler (h), hadHandler (h != nullptr)
{
    if (handler != nullptr)
        handler->addDrawActionListener (this);

    static const auto icon = makeCloseIcon();
    closeButton.setImages (false, true, true, icon, 1.0f, juce::Colours::transparentBlack, icon, 1.0f,
                           juce::Colours::white.withAlpha ((juce::uint8) 13), icon, 1.0f,
                           juce::Colours::white.withAlpha ((juce::uint8) 26));
    closeButton.addListener (this);
    addChildComponent (closeButton);
}

BorderPanel::~BorderPanel()
{
    // Unregistered while the renderer is whole: the context may still call it until then.
    openGlRegistration = nullptr;
    closeButton.removeListener (this);

    if (auto* h = handler.get())
        h->removeDrawActionListener (this);
}

void BorderPanel::setColours (juce::Colour first, juce::Colour second, juce::Colour border)
{
    c1 = first;
    c2 = second;
    borderColour = border;
    repaint();
}

void BorderPanel::setBorder (float size, float radius)
{
    borderSize = size;
    borderRadius = juce::jmax (0.0f, radius);
    repaint();
}

void BorderPanel::setUsePaintRoutine (bool b)
{
    usePaintRoutine = b;
    repaint();
}

void BorderPanel::setIsPopupPanel (bool b)
{
    popupPanel = b;
    resized();
    repaint();
}

void BorderPanel::setAnimation (RLottieAnimation* a)
{
    animation = a;
    repaint();
}

juce::Rectangle<float> BorderPanel::getFillArea() const
{
    const auto b = juce::jmax (0.0f, borderSize);
    // At 200 x 100 with a border of 2 the area is (1, 1, 198, 98), and for a popup (13, 13, 174,
    // 74). The clamps give an empty area, not a negative one, when the border or margin outgrows
    // the panel.
    juce::Rectangle<float> area (b * 0.5f, b * 0.5f, juce::jmax (0.0f, (float) getWidth() - b),
                                 juce::jmax (0.0f, (float) getHeight() - b));

    if (popupPanel)
        area = { area.getX() + popupMargin, area.getY() + popupMargin,
                 juce::jmax (0.0f, area.getWidth() - 2.0f * popupMargin),
                 juce::jmax (0.0f, area.getHeight() - 2.0f * popupMargin) };

    return area;
}

void BorderPanel::paint (juce::Graphics& g)
{
    if (auto* a = animation.get(); a != nullptr && a->isValid())
    {
        g.drawImage (a->renderCurrentFrame(), getLocalBounds().toFloat());
        return;
    }

    // The handler goes with its script panel, which a rebuild can delete first: then there is
    // nothing left to show.
    if (hadHandler && handler == nullptr)
        return;

    if (usePaintRoutine)
    {
        // An opaque component must cover all its pixels, and a recording may leave some unpainted.
        if (isOpaque())
            g.fillAll (juce::Colours::black);

        if (auto* h = handler.get())
            h->draw (g, *this);

        return;
    }

    if (auto* css = simple_css::StyleSheetLookAndFeel::of (getLookAndFeel());
        css != nullptr && css->drawStyledComponent (g, *this, getLocalBounds().toFloat()))
        return;

    const auto area = getFillArea();

    if (area.isEmpty())
        return;

    if (c1 == c2)
        g.setColour (c1);
    else
        g.setGradientFill (juce::ColourGradient (c1, 0.0f, 0.0f, c2, 0.0f, (float) getHeight(), false));

    if (borderSize <= 0.0f)
    {
        if (borderRadius == 0.0f)
            g.fillRect (getLocalBounds());
        else
            g.fillRoundedRectangle (area, borderRadius);

        return;
    }

    if (borderRadius == 0.0f)
        g.fillRect (area);
    else
        g.fillRoundedRectangle (area, borderRadius);

    // Drawn after the fill, with the stroke centred on the area's edge: a border of 2 reaches 1
    // pixel outwards, just to the bounds of a panel that is no popup, and covers 1 pixel of the
    // fill.
    g.setColour (borderColour);
    g.drawRoundedRectangle (area, borderRadius, borderSize);
}

void BorderPanel::resized()
{
    closeButton.setVisible (popupPanel);

    if (popupPanel)
        closeButton.setBounds (getWidth() - closeButtonSize, 0, closeButtonSize, closeButtonSize);
}

void BorderPanel::newPaintActionsAvailable (int)
{
    repaint();
}

void BorderPanel::parentHierarchyChanged()
{
    MouseCallbackComponent::parentHierarchyChanged();

    auto* window = TopLevelWindowWithOptionalOpenGL::findParent (this);

    // A move within the same window keeps its registration. If that window gave none before, each
    // later change of the hierarchy tries again.
    if (window == openGlWindow && (window == nullptr || openGlRegistration != nullptr))
        return;

    // The old registration is released before the new one is made, so the panel is not held by two
    // contexts at once.
    openGlRegistration = nullptr;
    openGlWindow = window;
    openGlRegistration = TopLevelWindowWithOptionalOpenGL::registerAtParent (this);
}

void BorderPanel::buttonClicked (juce::Button*)
{
    // The click is resolved through the enclosing content, which maps this component to its script
    // panel; outside such a content it does nothing.
    auto* content = findParentComponentOfClass<ScriptContentComponent>();

    if (content == nullptr)
        return;

    if (auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (content->getScriptComponentFor (this)))
        sp->closeAsPopup();
}

} // namespace vezu
