/*
 * Draws popup menus, menu bars, combo boxes and tooltips, and measures and places the menus. The
 * constructor sets one font and the menu colours; menu text then goes through getPopupMenuFont,
 * which may change the height of that shared font, so measuring an item and drawing it start from
 * the same font. The device type decides between touch and desktop sizes and where a menu is
 * parented. The static painters keep no state and take their colours from the component passed in
 * or from fixed values, so other widgets can call them without an instance.
 */
#include "ui/look/PopupLookAndFeel.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "runtime/converters/DeviceSimulator.h"
#include "ui/look/CustomColourIds.h"
#include "runtime/gui/PathFactory.h"

namespace vezu
{

namespace
{
bool isMobile()
{
    // Every type other than Desktop counts as mobile, the two AUv3 types included.
    return DeviceSimulator::getDeviceType() != DeviceSimulator::Desktop;
}

bool isAUv3()
{
    const auto t = DeviceSimulator::getDeviceType();
    return t == DeviceSimulator::iPadAUv3 || t == DeviceSimulator::iPhoneAUv3;
}

juce::Colour brighter (juce::Colour c, float factor)
{
    // A factor below 1 darkens: the menu background runs from 1.1 at the top to 0.9 at the bottom.
    return c.withMultipliedBrightness (factor);
}
} // namespace

PopupLookAndFeel::PopupLookAndFeel() : comboBoxFont (EmbeddedTypefaces::getUIBold())
{
    comboBoxFont.setHeight (14.0f);
    comboBoxFont.setHorizontalScale (1.0f);
    comboBoxFont.setExtraKerningFactor (0.0f);

    // The first highlight colour is replaced at once; the order is kept as the menus were set up.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFF90FFB1));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF333333));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFAAAAAA));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFFAAAAAA));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFF333333));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xFFAAAAAA));
}

PopupLookAndFeel::~PopupLookAndFeel() = default;

std::function<void (const juce::Font&)> PopupLookAndFeel::createGlobalFontReceiver()
{
    // The weak reference is to the JUCE base class, which is why the callback has to cast back; a
    // deleted look gives null, the cast then gives null too, and the font is ignored.
    juce::WeakReference<juce::LookAndFeel> weak (this);

    return [weak] (const juce::Font& f)
    {
        if (auto* laf = dynamic_cast<PopupLookAndFeel*> (weak.get()))
            laf->setComboBoxFont (f);
    };
}

// Popup menus ----------------------------------------------------------------------------------

void PopupLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto b = findColour (juce::PopupMenu::backgroundColourId);
    g.setGradientFill (
        juce::ColourGradient (brighter (b, 1.1f), 0.0f, 0.0f, brighter (b, 0.9f), 0.0f, (float) height, false));
    g.fillAll();
    g.setColour (juce::Colour (0xff555555));
    g.drawRect (0, 0, width, height, 1);
}

void PopupLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                          bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                          const juce::String& text, const juce::String& shortcutKeyText,
                                          const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // A separator 10 high gets its line at offset 4, one unit thick.
        const int h = juce::jmax (0, area.getHeight());
        const int offset = juce::jmin (h, h / 2 - 1);
        g.setColour (juce::Colour (0x55999999));
        g.fillRect (area.getX(), area.getY() + offset, area.getWidth(), juce::jmin (1, h - offset));
        return;
    }

    // A colour passed by the caller applies only while the item is not highlighted; the
    // highlighted state uses its own text colour.
    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);

    auto r = area.reduced (1);

    if (isHighlighted)
    {
        const auto hl = findColour (juce::PopupMenu::highlightedBackgroundColourId);
        g.setGradientFill (juce::ColourGradient (brighter (hl, 1.4f), 0.0f, 0.0f, brighter (hl, 1.1f), 0.0f,
                                                 (float) r.getHeight(), false));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour);
    }

    // Must follow the colour choice above, since it changes the alpha of the current colour. The
    // tick, arrow, path icons and text drawn later are all dimmed by it.
    if (!isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    // Caps the font so that it fits the row: an item 26 high allows at most 20, so a 24 high font
    // shrinks and a 16 high one stays.
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The slot is cut off even without an icon or tick, so the texts of all items line up. In an
    // item 26 high, the reduced row is 24 high, the slot 30 wide, and the icon gets 24 by 18.
    auto iconArea = r.removeFromLeft ((r.getHeight() * 5) / 4).reduced (3).toFloat();

    if (icon != nullptr)
    {
        // Path icons are filled with the current text colour and so follow the highlighted and
        // disabled states; other drawables keep their own colours and are only ever shrunk.
        if (auto* dp = dynamic_cast<const juce::DrawablePath*> (icon))
        {
            // This is a copy, so scaling it leaves the menu's drawable untouched.
            auto p = dp->getPath();
            PathFactory::scalePathToArea (p, iconArea);
            g.fillPath (p);
        }
        else
        {
            icon->drawWithin (g, iconArea,
                              juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        }
    }
    else if (isTicked)
    {
        // Reached only without an icon: an item that has both shows the icon and no tick.
        auto tick = getTickShape (1.0f);
        PathFactory::scalePathToArea (tick, iconArea);
        g.fillPath (tick);
    }

    if (hasSubMenu)
    {
        // The arrow's size comes from the uncapped menu font. An ascent of 15 gives 9, so a strip
        // 9 wide is taken from the right, and the triangle in it is 9 high and 5.4 wide.
        const auto a = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) a).getX();
        const auto c = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, c - a * 0.5f, x, c + a * 0.5f, x + 0.6f * a, c);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // Works on the capped font, so the shortcut shrinks with the row: 16 becomes 12. It shares
        // the text's rectangle and is set against its right edge.
        auto f2 = font;
        f2.setHeight (f2.getHeight() * 0.75f);
        f2.setHorizontalScale (0.95f);
        g.setFont (f2);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void PopupLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   const juce::String& sectionName)
{
    g.setFont (getPopupMenuFont());
    g.setColour (juce::Colours::white);
    // The text sits on a line at four fifths of the height, indented 12 on the left with 4 left
    // free on the right.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::Font PopupLookAndFeel::getPopupMenuFont()
{
    // Only this typeface gets fixed heights by device type; any other font keeps the height it was
    // given through setComboBoxFont.
    if (comboBoxFont.getTypefaceName() == "Oxygen")
        return comboBoxFont.withHeight (isMobile() ? 24.0f : 16.0f);

    return comboBoxFont;
}

void PopupLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                  int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // This test comes before the separator test, so on mobile devices separators are 28 high as
    // well and the standard height is ignored.
    if (isMobile())
    {
        idealHeight = 28;
        idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 50;
        return;
    }

    if (isSeparator)
        return getIdealSeparatorSize (standardMenuItemHeight, idealWidth, idealHeight);

    const auto font = getPopupMenuFontForItemHeight (standardMenuItemHeight);
    // Without a standard height, a 14 high font gives 18.2, rounded to 18, and the width is the
    // text plus 36. With a standard height of 26 the text gets 52 extra.
    const int h = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.3f);
    idealHeight = juce::jmax (h, 18);
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

void PopupLookAndFeel::getIdealSeparatorSize (int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    idealWidth = 50;
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
}

juce::Font PopupLookAndFeel::getPopupMenuFontForItemHeight (int standardMenuItemHeight)
{
    auto font = getPopupMenuFont();

    // Uses the same 1.3 ratio as drawPopupMenuItem, so the width is measured with the font size
    // that a row of this height will be drawn in.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    return font;
}

void PopupLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    const juce::Colour top (0xff282828), bottom (0xff232323);
    // The two edge rows are limited by the height so that the parts never overlap: 24 splits into
    // 1, 22 and 1, and a height of 1 leaves only the top row.
    const int topRows = juce::jmin (1, height);
    const int bottomRows = juce::jmin (1, height - topRows);

    g.setColour (top);
    g.fillRect (0, 0, width, topRows);
    g.fillRect (0, height - bottomRows, width, bottomRows);

    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) height, false));
    g.fillRect (0, topRows, width, height - topRows - bottomRows);

    g.setColour (juce::Colour (0xff959595));
    g.drawLine (0.0f, (float) height, (float) width, (float) height);
}

void PopupLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                        bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    // Disabled is tested first, so a disabled bar shows no highlight under the mouse or with an
    // open menu.
    if (!menuBar.isEnabled())
    {
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        const auto hl = findColour (juce::PopupMenu::highlightedBackgroundColourId);
        g.setGradientFill (
            juce::ColourGradient (brighter (hl, 1.4f), 0.0f, 0.0f, brighter (hl, 1.1f), 0.0f, (float) height, false));
        g.fillRect (0, 0, width, height);
        g.setColour (juce::Colour (0xff444444));
    }
    else
    {
        g.setColour (juce::Colour (0xffbdbdbd));
    }

    g.setFont (getPopupMenuFont());
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

juce::Component* PopupLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // In an AUv3 the menu becomes a child of the target's top-level component rather than a
    // desktop window of its own. A parent set by the caller wins, and without a target the result
    // stays null.
    if (isAUv3() && options.getParentComponent() == nullptr)
        if (auto* target = options.getTargetComponent())
            return target->getTopLevelComponent();

    return options.getParentComponent();
}

// Combo boxes ----------------------------------------------------------------------------------

juce::Path PopupLookAndFeel::createComboBoxArrows()
{
    juce::Path p;
    p.setUsingNonZeroWinding (true);
    // The first triangle points down and the second up, with a gap of 5 between their bases.
    // Callers rescale the path, so only the proportions matter.
    p.addTriangle (260.0f, 387.362f, 280.0f, 387.362f, 270.0f, 397.362f);
    p.addTriangle (260.0f, 382.362f, 280.0f, 382.362f, 270.0f, 372.362f);
    return p;
}

void PopupLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                     juce::ComboBox& box)
{
    const auto text = box.findColour (textColourId, true);
    // Copied onto the box under JUCE's own id, so that code reading that id gets the same colour
    // as the arrows.
    box.setColour (juce::ComboBox::textColourId, text);

    drawBackgroundBox (g, 0.0f, 0.0f, (float) width, (float) height - 2.0f, &box, isButtonDown);

    auto arrows = createComboBoxArrows();
    // The 12 by 12 arrow square ends 8 before the right edge and is centred vertically: at a
    // height of 32 it starts at y 10.
    PathFactory::scalePathToArea (arrows, { (float) width - 20.0f, (float) (height - 12) * 0.5f, 12.0f, 12.0f });
    g.setColour (text);
    g.fillPath (arrows);
}

juce::Rectangle<int> PopupLookAndFeel::getComboBoxTextArea (const juce::ComboBox& box)
{
    // Low boxes get a smaller vertical inset to keep room for the text: a height of 20 leaves 10,
    // while 19 leaves 15. The 25 taken from the width is 5 on the left and 20 for the arrows.
    if (box.getHeight() >= 20)
        return { 5, 5, box.getWidth() - 25, box.getHeight() - 10 };

    return { 5, 2, box.getWidth() - 25, box.getHeight() - 4 };
}

void PopupLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (getComboBoxTextArea (box));
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options PopupLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    auto options = juce::LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label);
    const auto alignment = box.getProperties()["popupAlignment"].toString();

    // A missing property reads as an empty string and keeps JUCE's default placement.
    if (alignment.isEmpty())
        return options;

    auto area = options.getTargetScreenArea().toDouble();
    const auto s = (double) juce::Component::getApproximateScaleFactorForComponent (&box);
    // The target area is in screen units and the box size in its own, so the size is scaled first.
    // A box of 100 by 28 at scale 1.5 with "topRight" moves the area 150 right and 42 up.
    const auto w = (double) box.getWidth() * s, h = (double) box.getHeight() * s;

    if (alignment == "topRight")
        area.translate (w, -h);
    else if (alignment == "bottomRight")
        area.translate (w, 0.0);
    else if (alignment == "top")
        area.translate (0.0, -h);

    return options.withTargetScreenArea ({ juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                                           juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()) });
}

void PopupLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    const auto c = box.findColour (textColourId);
    // Halves the colour's own alpha instead of setting a fixed one, so 0.8 becomes 0.4.
    g.setColour (c.withAlpha (c.getFloatAlpha() * 0.5f));
    g.setFont (comboBoxFont);
    g.drawFittedText (box.getTextWhenNothingSelected(), getComboBoxTextArea (box), label.getJustificationType(), 1);
}

// Tooltips and property panels -----------------------------------------------------------------

void PopupLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (juce::Colour (0xff444444));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.drawRect (0, 0, width, height, 1);

    juce::Font f (EmbeddedTypefaces::getUIBold());
    f.setHeight (14.0f);
    g.setFont (f);
    g.drawText (text, 0, 0, width, height, juce::Justification::centred, true);
}

juce::Rectangle<int> PopupLookAndFeel::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    const int w = component.getWidth(), h = component.getHeight();
    // The label takes a third of the width up to 200. For 300 by 30 the content starts at 100 and
    // is 168 wide, which leaves a strip of 32, the height plus 2, free on the right.
    const int t = juce::jmin (200, w / 3);
    return { t, 1, w - h - t - 2, h - 3 };
}

// Shared painters ------------------------------------------------------------------------------

void PopupLookAndFeel::drawBackgroundBox (juce::Graphics& g, float x, float y, float width, float height,
                                          const juce::Component* c, bool pressed)
{
    const auto upper = c != nullptr ? c->findColour (itemColour1Id, true) : juce::Colour (0x66333333);
    const auto lower = c != nullptr ? c->findColour (itemColour2Id, true) : juce::Colour (0xfb111111);

    const auto top = upper.withMultipliedBrightness (pressed ? 1.6f : 1.1f);
    const auto bottom = lower.withMultipliedBrightness (pressed ? 1.9f : 1.0f);

    // The gradient runs from y 8 to 32 past the height, whatever x and y are. A box at y 0 with a
    // height of 40 therefore ends halfway between the two colours.
    g.setGradientFill (juce::ColourGradient (top, 64.0f, 8.0f, bottom, 64.0f, height + 32.0f, false));
    g.fillRect (x, y, width, height);

    if (width > 0.0f && height > 0.0f)
    {
        g.setColour (c != nullptr ? c->findColour (bgColourId, true)
                                  : juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
        g.drawRect (x, y, width, height, 1.0f);
    }
}

void PopupLookAndFeel::drawBevelOverlay (juce::Graphics& g, juce::Rectangle<int> area)
{
    // Unlike drawBackgroundBox, the gradient is tied to the area's own top and bottom, so the
    // finish looks the same at any position.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x06ffffff), 0.0f, (float) area.getY(),
                                             juce::Colour (0x10000000), 0.0f, (float) area.getBottom(), false));
    g.fillRect (area);

    if (area.getWidth() > 0)
    {
        g.setColour (juce::Colour (0x10ffffff));
        g.fillRect (area.getX(), area.getY(), area.getWidth(), 1);
        g.setColour (juce::Colour (0x58000000));
        g.fillRect (area.getX(), area.getBottom() - 1, area.getWidth(), 1);
    }
}

int PopupLookAndFeel::showAtComponent (juce::PopupMenu& menu, juce::Component* component, bool alignToBounds)
{
    auto options = juce::PopupMenu::Options().withTargetComponent (component);

    if (component != nullptr)
        options = options.withTargetScreenArea (component->getScreenBounds());

    // Replaces the component's bounds set above with an empty rectangle at the mouse, so the order
    // of these two steps matters.
    if (!alignToBounds)
        options =
            options.withTargetScreenArea (juce::Rectangle<int>{}.withPosition (juce::Desktop::getMousePosition()));

#if JUCE_MODAL_LOOPS_PERMITTED
    return menu.showMenu (options);
#else
    // Without modal loops the call returns 0 at once, before anything is chosen, so the return
    // value cannot tell a caller what was picked.
    menu.showMenuAsync (options);
    return 0;
#endif
}

} // namespace vezu
