#include "ui/floatingtiles/MarkdownPreviewPanel.h"

#include "engine/MainController.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/markdown/ProjectDocDatabaseHolder.h"

namespace vezu
{

void VezuMarkdownPreview::rebuildDatabase()
{
    if (!showsCustomContent)
        getHolder().rebuildDatabase();
}

MarkdownPreviewPanel::MarkdownPreviewPanel (FloatingTile* parent) : FloatingTileContent (parent)
{
    const juce::uint32 colours[] = { 0x00000000, 0xffffffff, 0xff90ffb1, 0xff708090, 0xff222222 };
    auto& holder = getColourHolder();

    for (int i = 0; i < ColourHolder::numColourIds; ++i)
    {
        holder.setColour (i, juce::Colour (colours[i]));
        holder.setDefaultColour (i, juce::Colour (colours[i]));
    }
}

MarkdownPreviewPanel::~MarkdownPreviewPanel()
{
    preview = nullptr;
}

juce::var MarkdownPreviewPanel::toDynamicObject() const
{
    auto obj = FloatingTileContent::toDynamicObject();
    storePropertyUnlessDefault (obj, ShowBack, showBack);
    storePropertyUnlessDefault (obj, ShowSearch, showSearch);
    storePropertyUnlessDefault (obj, ShowToc, showToc);
    storePropertyUnlessDefault (obj, BoldFontName, boldFontName);
    storePropertyUnlessDefault (obj, FixTocWidth, fixTocWidth);
    storePropertyUnlessDefault (obj, StartURL, startURL);
    storePropertyUnlessDefault (obj, ServerUpdateURL, serverUpdateURL);
    storePropertyUnlessDefault (obj, CustomContent, customContent);
    return obj;
}

void MarkdownPreviewPanel::fromDynamicObject (const juce::var& object)
{
    FloatingTileContent::fromDynamicObject (object);

    serverUpdateURL = getPropertyWithDefault (object, ServerUpdateURL).toString();
    showSearch = (bool) getPropertyWithDefault (object, ShowSearch);
    showBack = (bool) getPropertyWithDefault (object, ShowBack);
    showToc = (bool) getPropertyWithDefault (object, ShowToc);
    startURL = getPropertyWithDefault (object, StartURL).toString();
    customContent = getPropertyWithDefault (object, CustomContent).toString();
    boldFontName = getPropertyWithDefault (object, BoldFontName).toString();

    style.font = getFont();
    style.fontSize = style.font.getHeight();

    if (boldFontName.isNotEmpty())
    {
        style.useSpecialBoldFont = true;

        if (auto* mc = getMainController())
            style.boldFont = mc->getFontFromString (boldFontName, style.fontSize);
    }

    const auto& colours = getColourHolder();
    style.bgColour = colours.getColour (ColourHolder::bgColour);
    style.textColour = colours.getColour (ColourHolder::textColour);
    style.headlineColour = colours.getColour (ColourHolder::itemColour1);
    style.linkColour = colours.getColour (ColourHolder::itemColour2);

    fixTocWidth = (int) getPropertyWithDefault (object, FixTocWidth);
    initPreview();
}

juce::var MarkdownPreviewPanel::getDefaultPropertyValue (int index) const
{
    switch (index)
    {
    case ShowToc:
    case ShowSearch:
    case ShowBack:
        return true;
    case BoldFontName:
    case ServerUpdateURL:
    case CustomContent:
        return "";
    case FixTocWidth:
        return -1;
    case StartURL:
        return "/";
    default:
        return index < FloatingTileContent::numPropertyIds ? FloatingTileContent::getDefaultPropertyValue (index)
                                                           : juce::var();
    }
}

juce::Identifier MarkdownPreviewPanel::getDefaultPropertyIdAt (int index) const
{
    switch (index)
    {
    case ShowToc:
        return "ShowToc";
    case ShowSearch:
        return "ShowSearch";
    case ShowBack:
        return "ShowBack";
    case BoldFontName:
        return "BoldFontName";
    case FixTocWidth:
        return "FixTocWidth";
    case StartURL:
        return "StartURL";
    case ServerUpdateURL:
        return "ServerUpdateURL";
    case CustomContent:
        return "CustomContent";
    default:
        return index < FloatingTileContent::numPropertyIds ? FloatingTileContent::getDefaultPropertyIdAt (index)
                                                           : juce::Identifier();
    }
}

int MarkdownPreviewPanel::getViewOptions() const
{
    auto options = (int) MarkdownPreview::ShowEditButtons;

    if (showSearch || showBack)
        options |= MarkdownPreview::ShowTopbar;

    if (showSearch)
        options |= MarkdownPreview::ShowSearchField;

    if (showBack)
        options |= MarkdownPreview::ShowNavigation;

    if (showToc)
        options |= MarkdownPreview::ShowTocTree;

    return options;
}

void MarkdownPreviewPanel::initPreview()
{
    if (preview != nullptr)
        return;

    auto* mc = getMainController();
    auto* holder = mc != nullptr ? mc->getProjectDocHolder() : nullptr;

    if (holder == nullptr)
        return;

    preview = std::make_unique<VezuMarkdownPreview> (*holder);
    preview->showsCustomContent = customContent.isNotEmpty();
    addAndMakeVisible (*preview);

    preview->viewOptions = getViewOptions();
    preview->toc.fixedWidth = fixTocWidth;
    preview->toc.setBackgroundColour (getColourHolder().getColour (ColourHolder::itemColour3));

    preview->renderer.setCreateFooter (holder->getDatabase().createFooter);
    preview->internalComponent.styleData = style;
    preview->renderer.setStyleData (style);

    if (customContent.isNotEmpty())
        preview->setNewText (customContent, true);
    else
    {
        holder->rebuildDatabase();
        preview->renderer.gotoLink (MarkdownLink (holder->getDatabaseRootDirectory(), startURL));
    }

    visibilityChanged();
    resized();
}

void MarkdownPreviewPanel::visibilityChanged()
{
    if (!isVisible() || preview == nullptr || serverUpdateURL.isEmpty())
        return;

    if (auto* projectHolder = dynamic_cast<ProjectDocDatabaseHolder*> (&preview->getHolder()))
        projectHolder->addDocumentationSource (serverUpdateURL);
}

void MarkdownPreviewPanel::paint (juce::Graphics& g)
{
    g.fillAll (getColourHolder().getColour (ColourHolder::bgColour));
}

void MarkdownPreviewPanel::resized()
{
    if (preview == nullptr)
        return;

    auto* tile = getParentShell();

    if (tile != nullptr && tile->isFolded())
        preview->setBounds ({});
    else if (showTitleBar())
        preview->setBounds (getLocalBounds().withTrimmedTop (18));
    else
        preview->setBounds (getLocalBounds());
}

} // namespace vezu
