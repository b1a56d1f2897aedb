// The tile's background, title bar and overlays.

#include "ui/floatingtiles/FloatingTile.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "ui/floatingtiles/FloatingTileButtons.h"
#include "ui/floatingtiles/FloatingTileContainer.h"
#include "ui/floatingtiles/FloatingTilePopup.h"

namespace vezu
{

void FloatingTile::paint (juce::Graphics& g)
{
    // JUCE does not draw what lies behind an opaque component, so the background is only filled,
    // and has to be, in this case.
    if (isOpaque())
    {
        const bool inScriptOrPopup = hasAncestor (
            [] (juce::Component* c) {
                return dynamic_cast<ScriptContentHost*> (c) != nullptr ||
                       dynamic_cast<FloatingTilePopup*> (c) != nullptr;
            });

        if (inScriptOrPopup)
        {
            const auto* p = getCurrentFloatingPanel();
            // Without a panel the colour is the transparent default, which the opacity test below
            // replaces with dark grey, as it does any translucent panel colour.
            const auto bg = p != nullptr ? p->getColourHolder().getColour (FloatingTileContent::ColourHolder::bgColour)
                                         : juce::Colour();
            g.fillAll (bg.isOpaque() ? bg : juce::Colour (0xff222222));
        }
        else
        {
            const auto scheme = getColourScheme();

            if (scheme == 0 || scheme == 1)
                g.fillAll (isRoot() ? juce::Colour (0xff666666) : juce::Colour (scheme == 0 ? 0xff414141 : 0xff5e5e5e));
            else
                g.fillAll (juce::Colours::transparentBlack);
        }
    }

    // A folded tile in a horizontal container is just a narrow strip, so it shows its icon in a
    // square of 14 units in place of its content.
    if (isFolded() && getParentType() == ParentType::Horizontal)
    {
        // The true includes the children, so the highlight stays while the mouse is over one of
        // them. The cast selects the overload of withAlpha that takes 0 to 255, where 8 is a faint
        // tint.
        if (isMouseOver (true))
            g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 8));

        auto icon = getIcon();

        // An empty path has no bounds to scale from.
        if (!icon.isEmpty())
        {
            icon.applyTransform (icon.getTransformToScaleToFit ({ 1.0f, 19.0f, 14.0f, 14.0f }, true));
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
            g.fillPath (icon);
        }
    }

    if (showsTitleBar())
    {
        // A tile lower than the title bar gets a shorter bar. The jmax calls below keep the frame
        // from getting a negative size in a tile less than 4 pixels wide or high.
        const auto barHeight = juce::jmin (getHeight(), titleBarHeight);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff222222), 0.0f, 0.0f, juce::Colour (0xff151515), 0.0f,
                                                 16.0f, false));
        g.fillRect (0, 0, getWidth(), barHeight);

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 8));
        g.drawRect (2, 2, juce::jmax (0, getWidth() - 4), juce::jmax (0, barHeight - 4), 1);

        // The title is left out when 40 pixels or less remain between the two limits: from 30 to
        // 70 nothing is drawn, from 30 to 71 it is.
        if (titleRight - titleLeft > 40)
        {
            if (auto* p = getCurrentFloatingPanel())
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
                g.setFont (juce::Font (EmbeddedTypefaces::getUIBold()).withHeight (14.0f));
                g.drawText (p->getBestTitle(), titleLeft, 0, titleRight - titleLeft, titleBarHeight,
                            juce::Justification::centred, true);
            }
        }
    }
}

void FloatingTile::paintOverChildren (juce::Graphics& g)
{
    // The order protects the root, which has no parent container to ask.
    const bool editable = !vital && !isRoot() && parentContainer->isDynamic();

    // Containers are left out because this is painted over the children: a container would darken
    // tiles that have already darkened themselves.
    if (!isContainer() && (isRoot() || editable) && inLayoutMode())
    {
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));

        // The icon needs 40 by 40 pixels, so smaller tiles are only dimmed.
        if (getWidth() > 80 && getHeight() > 80)
        {
            auto icon = FloatingTileIcons::layoutMode();
            icon.applyTransform (
                icon.getTransformToScaleToFit (getLocalBounds().withSizeKeepingCentre (40, 40).toFloat(), true));
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
            g.fillPath (icon);
        }
    }

    if (closeButtonHovered)
    {
        g.fillAll (juce::Colours::red.withAlpha ((juce::uint8) 0x1a));
        g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 0x4c));
        g.drawRect (getLocalBounds(), 1);
    }

    if (isSwapSource())
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));

    // Marks the tiles that can be clicked as swap targets: green at rest, white under the mouse.
    // The conditions match those mouseDown checks, apart from containers, which are not marked
    // here.
    if (editable && isInSwapMode() && !isContainer())
    {
        if (isMouseOver (true))
        {
            g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 102));
        }
        else
        {
            g.fillAll (juce::Colour (0xff008000).withAlpha ((juce::uint8) 0x1a));
            g.setColour (juce::Colour (0xff008000).withAlpha ((juce::uint8) 51));
        }

        g.drawRect (getLocalBounds(), 1);
    }
}

} // namespace vezu
