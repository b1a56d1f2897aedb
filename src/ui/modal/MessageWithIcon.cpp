#include "ui/modal/MessageWithIcon.h"

namespace vezu
{

namespace
{
constexpr int iconWidth = 74, iconHeight = 82;

const char* iconGlyph (int type)
{
    switch (type)
    {
    case MessageWithIcon::Information:
        return "i";
    case MessageWithIcon::Warning:
        return "!";
    case MessageWithIcon::Question:
        return "?";
    case MessageWithIcon::Error:
        return "X";
    default:
        return nullptr;
    }
}

juce::Image drawIcon (const char* glyph)
{
    // A pale green glyph in a light ring, on a transparent ground.
    juce::Image image (juce::Image::ARGB, iconWidth, iconHeight, true);
    juce::Graphics g (image);
    const auto ring = juce::Rectangle<float> (7.0f, 11.0f, 60.0f, 60.0f);

    g.setColour (juce::Colour (0xff90ffb1).withAlpha (0.12f));
    g.fillEllipse (ring);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawEllipse (ring.reduced (1.5f), 2.0f);

    juce::GlyphArrangement ga;
    ga.addLineOfText (MarkdownFonts::getBold (40.0f), glyph, 0.0f, 0.0f);
    juce::Path p;
    ga.createPath (p);
    p.applyTransform (p.getTransformToScaleToFit (ring.reduced (18.0f), true));

    g.setColour (juce::Colour (0xff90ffb1));
    g.fillPath (p);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.strokePath (p, juce::PathStrokeType (1.0f));
    return image;
}
} // namespace

void MessageWithIcon::LookAndFeelMethods::paintMessage (MessageWithIcon& m, juce::Graphics& g)
{
    // Asked again at every paint: a look-and-feel that paints its icons (a script's) shows its
    // current drawing, not the one it made when the message was built.
    const auto image = createIcon (m.getIconType());

    if (image.isValid())
        g.drawImageAt (image, 0, 0);

    g.setColour (juce::Colour (0xff999999));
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
    const auto* glyph = iconGlyph (type);

    if (glyph == nullptr)
        return {};

    // Drawn once per kind and shared: every paint of a message asks for its icon.
    const auto hash = (juce::int64) 0x4d736749636f6e00 + type;

    if (auto cached = juce::ImageCache::getFromHashCode (hash); cached.isValid())
        return cached;

    auto image = drawIcon (glyph);
    juce::ImageCache::addImageToCache (image, hash);
    return image;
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
