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
        return "x";
    default:
        return nullptr;
    }
}

juce::Image drawIcon (const char* glyph)
{
    // One light green serif glyph, lighter at the top, with a soft shadow; nothing else on the
    // transparent ground.
    juce::Image image (juce::Image::ARGB, iconWidth, iconHeight, true);
    juce::Graphics g (image);

    const juce::Font font (juce::Font::getDefaultSerifFontName(), 64.0f, juce::Font::bold);
    // A fixed baseline, so a lower-case glyph stays lower than a tall one.
    constexpr float baseline = 64.0f;
    juce::GlyphArrangement ga;
    ga.addLineOfText (font, glyph, ((float) iconWidth - font.getStringWidthFloat (glyph)) * 0.5f, baseline);
    juce::Path p;
    ga.createPath (p);

    juce::DropShadow (juce::Colours::black.withAlpha (0.45f), 6, { 0, 2 }).drawForPath (g, p);

    const auto area = p.getBounds();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd6ffe1), 0.0f, area.getY(), juce::Colour (0xff90ffb1),
                                             0.0f, area.getBottom(), false));
    g.fillPath (p);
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
