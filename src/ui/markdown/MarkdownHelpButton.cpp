/*
 * Shows a small "?" button that follows another component and opens a call-out box with rendered
 * markdown. The text goes into a renderer that is built on first use and kept by the button; a
 * click wraps that renderer in fresh popup content and hands it to the box, which owns it from
 * then on. The popup and the owner are held only through weak pointers, since either can go before
 * the button does. The position is worked out again each time the owner reports a move or resize,
 * so attaching also runs that step once by hand.
 */
#include "ui/markdown/MarkdownHelpButton.h"

#include "runtime/gui/OpenGLWindow.h"

namespace vezu
{

namespace
{
MarkdownStyleData createHelpStyle()
{
    MarkdownStyleData s;
    s.fontSize = 15.0f;
    return s;
}
} // namespace

//==============================================================================
MarkdownHelpButton::MarkdownHelp::MarkdownHelp (MarkdownRenderer* r) : renderer (r)
{
    setWantsKeyboardFocus (false);
}

void MarkdownHelpButton::MarkdownHelp::mouseDown (const juce::MouseEvent&)
{
    // The search climbs through the parents, so it also finds the box when the help sits inside a
    // viewport.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void MarkdownHelpButton::MarkdownHelp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff333333));

    // The renderer belongs to the button, which can be deleted while the box is still open. The
    // weak reference is then null and only the dark ground is painted.
    if (auto* r = renderer.get())
        r->draw (g,
                 { 10.0f, 10.0f, (float) juce::jmax (0, getWidth() - 20), (float) juce::jmax (0, getHeight() - 20) });
}

//==============================================================================
MarkdownHelpButton::MarkdownHelpButton()
    : juce::ShapeButton ("?", juce::Colour (0xb2ffffff), juce::Colours::white, juce::Colours::white),
      styleData (createHelpStyle())
{
    // The shape is not allowed to resize the button, so the icon's 47.6 units are scaled down, in
    // proportion, to the size set next.
    setShape (createHelpIconPath(), false, true, true);
    setSize (buttonSize, buttonSize);
    setWantsKeyboardFocus (false);
    // The button listens to itself, so its own clicks arrive in buttonClicked.
    addListener (this);
}

MarkdownHelpButton::~MarkdownHelpButton()
{
    if (auto* o = owner.get())
        o->removeComponentListener (this);

    removeListener (this);
    renderer.reset();
}

void MarkdownHelpButton::attachTo (juce::Component* newOwner, Placement where)
{
    // Leaving the old owner first keeps a button that is attached twice from following two
    // components.
    if (auto* old = owner.get())
        old->removeComponentListener (this);

    owner = newOwner;
    placement = where;

    if (newOwner == nullptr)
        return;

    if (auto* p = newOwner->getParentComponent())
    {
        setVisible (true);
        p->addChildComponent (this);
        // addChildComponent leaves visibility as it is, so the button takes over the owner's state
        // here; later changes come through componentVisibilityChanged.
        setVisible (newOwner->isVisible());
    }

    newOwner->addComponentListener (this);
    // The listener reports only future changes, so the first placement is made directly.
    componentMovedOrResized (*newOwner, true, true);
}

std::unique_ptr<MarkdownHelpButton> MarkdownHelpButton::createAndAttach (juce::Component* c,
                                                                         const juce::String& markdown)
{
    auto b = std::make_unique<MarkdownHelpButton>();
    b->attachTo (c, TopRightOutside);
    b->setHelpText (markdown);
    b->popupWidth = 400;
    return b;
}

void MarkdownHelpButton::setHelpText (const juce::String& markdown)
{
    helpText = markdown;

    // An existing renderer is reused, so an open popup that refers to it keeps a live document.
    if (renderer == nullptr)
        createRenderer();

    renderer->setNewText (markdown);
    renderer->setImageProvider (new MarkdownParser::ImageProvider (renderer.get()));
    // styleData is public and may have changed since the renderer was made, so it is applied again
    // with each text.
    renderer->setStyleData (styleData);
}

void MarkdownHelpButton::createRenderer()
{
    renderer = std::make_unique<MarkdownRenderer> ("");
    auto s = renderer->getStyleData();
    s.textColour = juce::Colours::white;
    s.fontSize = fontSize;
    renderer->setStyleData (s);
    renderer->setStyleData (styleData);
}

std::unique_ptr<juce::Component> MarkdownHelpButton::createPopupContent()
{
    if (renderer == nullptr)
        return {};

    auto help = std::make_unique<MarkdownHelp> (renderer.get());
    // The extra 20 pairs with the inset of 10 on each side in paint. With a popupWidth of 400 the
    // help is 420 wide and its text is drawn 400 wide, the width it was measured for.
    const auto height = (int) (renderer->getHeightForWidth ((float) popupWidth) + 20.0f);
    help->setSize (popupWidth + 20, height);

    // The margin counts towards the limit: a text 680 high gives 700 and is shown directly, while
    // 681 gives 701 and scrolls.
    if (help->getHeight() <= maxPopupHeight)
        return help;

    auto viewport = std::make_unique<juce::Viewport>();
    // The scroll bar gets its own strip, so it doesn't cover the right side of the text.
    const auto width = help->getWidth() + viewport->getScrollBarThickness();
    // The viewport takes ownership of the help and deletes it along with itself.
    viewport->setViewedComponent (help.release(), true);
    viewport->setSize (width, maxPopupHeight);
    viewport->setScrollBarsShown (true, false, true, false);
    return viewport;
}

void MarkdownHelpButton::buttonClicked (juce::Button* b)
{
    if (b != this || renderer == nullptr)
        return;

    // A click while the box is open closes it. Dismissing finishes later on the message loop, so
    // the pointer is cleared by hand and the next click opens a new box at once.
    if (auto* box = dynamic_cast<juce::CallOutBox*> (currentPopup.getComponent()))
    {
        box->dismiss();
        currentPopup = nullptr;
        return;
    }

    auto* window = dynamic_cast<juce::Component*> (TopLevelWindowWithOptionalOpenGL::findParent (this));

    if (window == nullptr)
        return;

    auto content = createPopupContent();
    // The box becomes a child of the window, so the area it points at must be in the window's
    // coordinates.
    const auto target = window->getLocalArea (this, getLocalBounds());
    // The box deletes itself once dismissed. currentPopup only watches it and turns null by
    // itself.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), target, window);
    currentPopup = &box;
    box.setAlwaysOnTop (true);

    if (!popupWithoutFocus)
        box.grabKeyboardFocus();
}

void MarkdownHelpButton::componentMovedOrResized (juce::Component& c, bool, bool)
{
    auto b = c.getBounds();

    // getBounds leaves the component's own transform out, so the area it really covers in the
    // parent is computed here.
    if (c.isTransformed())
        b = b.transformedBy (c.getTransform());

    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    // The edge placements centre the button in a strip of up to 20 pixels. For an owner at x 100,
    // y 50, 200 wide and 30 high, LeftEdge gives (102, 57) and RightEdge (282, 57). An owner
    // narrower than 16 lets the button stick out on both sides.
    const auto edge = juce::jmin (w, 20);
    juce::Point<int> p;

    switch (placement)
    {
    case Overlay:
        p = { x + (w - buttonSize) / 2, y + (h - buttonSize) / 2 };
        break;
    case LeftEdge:
        p = { x + (edge - buttonSize) / 2, y + (h - buttonSize) / 2 };
        break;
    case RightEdge:
        p = { x + w - edge + (edge - buttonSize) / 2, y + (h - buttonSize) / 2 };
        break;
    case TopRightOutside:
        p = { x + w - buttonSize, y - buttonSize };
        break;
    case LeftOutside:
        p = { x - 20, y + 2 };
        break;
    case CustomOffset:
        // An offset that isn't set counts as 0. New values take effect only at the owner's next
        // move or resize, or on attaching again.
        p = { c.getX() + (int) c.getProperties()["helpOffsetX"], c.getY() + (int) c.getProperties()["helpOffsetY"] };
        break;
    default:
        return;
    }

    setBounds (p.x, p.y, buttonSize, buttonSize);
}

void MarkdownHelpButton::componentVisibilityChanged (juce::Component& c)
{
    setVisible (c.isVisible());
}

void MarkdownHelpButton::componentBeingDeleted (juce::Component& c)
{
    // The button belongs to whoever created it (createAndAttach hands it over, the settings
    // windows keep theirs in a list): deleting itself here would have them delete it a second
    // time, so it only lets go of the owner and hides.
    c.removeComponentListener (this);
    // With the reference cleared, neither the destructor nor a later attachTo touches the dying
    // component.
    owner = nullptr;

    if (auto* p = getParentComponent())
        p->removeChildComponent (this);

    setVisible (false);
}

//==============================================================================
juce::Path MarkdownHelpButton::createHelpIconPath()
{
    constexpr float size = 47.6f, centre = size / 2.0f;
    juce::Path p;
    // With non-zero winding, overlapping parts of the stroked hook stay filled. Inside the ring
    // the two opposite circles add up to 0, so the hook and the dot fill whichever way they run.
    p.setUsingNonZeroWinding (true);

    // The ring: the inner circle runs the other way round, so it cuts a hole.
    p.addCentredArc (centre, centre, centre, centre, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
    p.closeSubPath();
    p.addCentredArc (centre, centre, centre - 4.5f, centre - 4.5f, 0.0f, juce::MathConstants<float>::twoPi, 0.0f, true);
    p.closeSubPath();

    // The hook of the question mark, stroked into an outline.
    juce::Path hook;
    // Angles run clockwise from the top, so the arc goes from 99 degrees left of it to 108 degrees
    // right of it. The curve's control point lies straight above its end, which makes the stem
    // arrive vertically.
    hook.addCentredArc (centre, 18.0f, 7.0f, 7.0f, 0.0f, -juce::MathConstants<float>::halfPi * 1.1f,
                        juce::MathConstants<float>::halfPi * 1.2f, true);
    hook.quadraticTo (centre, 25.5f, centre, 30.0f);
    juce::Path hookOutline;
    // The butt end stops the stem at y 30, leaving a gap of 3.5 units above the dot.
    juce::PathStrokeType (4.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
        .createStrokedPath (hookOutline, hook);
    p.addPath (hookOutline);

    // The dot.
    p.startNewSubPath (centre - 2.6f, 33.5f);
    p.lineTo (centre + 2.6f, 33.5f);
    p.lineTo (centre + 2.6f, 38.7f);
    p.lineTo (centre - 2.6f, 38.7f);
    p.closeSubPath();
    return p;
}

} // namespace vezu
