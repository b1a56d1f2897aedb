/*
 * Sizes and paints the body of an alert window. The constructor takes style and icon from the
 * look-and-feel it is given and fixes the size from them, while painting looks the methods up
 * again on the enclosing alert window. Both fall back to the default methods when the
 * look-and-feel doesn't implement its own.
 */
#include "ui/modal/MessageWithIcon.h"

#include "ui/modal/AlertIconImages.h"

namespace vezu
{

void MessageWithIcon::LookAndFeelMethods::paintMessage (MessageWithIcon& m, juce::Graphics& g)
{
    // Asked again at every paint: a look-and-feel that paints its icons (a script's) shows its
    // current drawing, not the one it made when the message was built.
    const auto image = createIcon (m.getIconType());

    if (image.isValid())
        g.drawImageAt (image, 0, 0);

    g.setColour (juce::Colour (0xff999999));
    // Capped at the component's width so the text area can't go negative: a 64 pixel icon in a 40
    // pixel component gives x = 40 and a text width of 0.
    const auto x = juce::jmin (m.getWidth(), image.isValid() ? image.getWidth() : 0);
    m.getRenderer().draw (g, juce::Rectangle<int> (x, 0, m.getWidth() - x, m.getHeight()).toFloat());
}

MarkdownStyleData MessageWithIcon::LookAndFeelMethods::getAlertWindowMarkdownStyleData()
{
    MarkdownStyleData s;
    s.fontSize = 14.0f;
    s.textColour = juce::Colour (0xccffffff);
    return s;
}

juce::Image MessageWithIcon::LookAndFeelMethods::createIcon (int type)
{
    const auto icon = AlertIconImages::get (type);

    if (icon.data == nullptr)
        return {};

    // Decoded once per kind and shared: every paint of a message asks for its icon.
    return juce::ImageCache::getFromMemory (icon.data, (int) icon.size);
}

MessageWithIcon::MessageWithIcon (int type, juce::LookAndFeel* laf, const juce::String& m)
    : iconType (type), message (m), renderer (m)
{
    DefaultMethods defaults;
    auto style = defaults.getAlertWindowMarkdownStyleData();

    if (auto* alertMethods = dynamic_cast<juce::AlertWindow::LookAndFeelMethods*> (laf))
    {
        style.font = alertMethods->getAlertWindowFont();
        style.boldFont = alertMethods->getAlertWindowTitleFont();
    }

    // Comes after the fonts above because it replaces the whole style, those fonts included.
    if (auto* own = dynamic_cast<LookAndFeelMethods*> (laf))
    {
        style = own->getAlertWindowMarkdownStyleData();
        icon = own->createIcon (type);
    }
    else
    {
        icon = defaults.createIcon (type);
    }

    renderer.setStyleData (style);

    // Measured as unwrapped text plus 30: 200 gives 230, while 900 is capped at 600 and the
    // renderer's height for that width sets the rest.
    const auto textWidth =
        juce::jmin ((float) maxTextWidth, style.font.withHeight (style.fontSize).getStringWidthFloat (message) + 30.0f);
    const auto textHeight = renderer.getHeightForWidth (textWidth);
    const auto iconW = icon.isValid() ? icon.getWidth() : 0;
    const auto iconH = icon.isValid() ? icon.getHeight() : 0;

    setSize (iconW + (int) std::ceil (textWidth), (int) std::ceil (juce::jmax (textHeight, (float) iconH)));
}

void MessageWithIcon::paint (juce::Graphics& g)
{
    DefaultMethods defaults;
    LookAndFeelMethods* methods = &defaults;

    if (auto* window = findParentComponentOfClass<juce::AlertWindow>())
        if (auto* own = dynamic_cast<LookAndFeelMethods*> (&window->getLookAndFeel()))
            methods = own;

    methods->paintMessage (*this, g);
}

} // namespace vezu
