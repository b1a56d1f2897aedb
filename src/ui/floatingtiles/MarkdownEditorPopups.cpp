/*
 * Builds the property pages behind the editor's insert popups and turns what the user set on them
 * into markdown. A derived constructor fills the property panel from the browser's data and then
 * calls finishConstructor, which sizes the page to those properties. Return, F5 and a click all
 * end in buttonClicked, which asks the derived class for its text, inserts it in the editor and
 * closes the popup. Most properties write into juce::Value members that the text is built from,
 * while the icon, size and file choosers are read directly.
 */
#include "ui/floatingtiles/MarkdownEditorPopups.h"

#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/floatingtiles/MarkdownEditorPanel.h"
#include "ui/markdown/MarkdownPreview.h"
#include "ui/markdown/MarkdownProviders.h"

namespace vezu::MarkdownEditorPopupComponents
{

Base::Base (MarkdownEditorPanel* p) : panel (p)
{
    addAndMakeVisible (propertyPanel);
    addAndMakeVisible (insertButton);
    insertButton.addListener (this);

    // First in its popup's focus order: the popup hands its focus on to this, not to its close
    // button, so that Return inserts rather than closes.
    setWantsKeyboardFocus (true);
    setExplicitFocusOrder (1);
}

// Both look and feels are members, and the component base class outlives them. The pointers are
// cleared here so that neither the page nor its button still refers to a look and feel that is
// being destroyed.
Base::~Base()
{
    insertButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

// The height comes from the properties added so far, so this has to follow addProperties. Content
// of 50 pixels gives a page of 90: the extra 40 are the title strip and the button that resized
// sets aside.
void Base::finishConstructor (int width)
{
    setLookAndFeel (&propertyLaf);
    setSize (width, propertyPanel.getTotalContentHeight() + 40);
    insertButton.setLookAndFeel (&alertLaf);
    insertButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

// The panel is asked again on each call, as it may have no browser yet. Callers have to handle
// null.
MarkdownPreview* Base::getPreview() const
{
    if (panel == nullptr || !panel->initMarkdownPreview())
        return nullptr;

    return panel->getPreview();
}

MarkdownParser::GlobalPathProvider* Base::getGlobalPathProvider() const
{
    if (auto* p = getPreview())
        for (auto* provider : p->renderer.getImageProviders())
            if (auto* g = dynamic_cast<MarkdownParser::GlobalPathProvider*> (provider))
                return g;

    return nullptr;
}

// The creators use these ids both as the labels of a choice and as the values it stores, so a
// stored choice can be matched against getId later. Without a provider the list is empty.
juce::StringArray Base::getPathFactoryIds() const
{
    juce::StringArray ids;

    if (auto* g = getGlobalPathProvider())
        for (auto* f : g->getFactories().list)
            ids.add (f->getId());

    return ids;
}

void Base::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222222));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText (getTitle(), juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), 20)),
                juce::Justification::centred);
}

// The button takes the bottom 20 pixels and the title drawn in paint keeps the top 20. The limits
// stop a small page from giving negative heights: at a height of 30 the button gets 20, the title
// strip 10 and the properties 0.
void Base::resized()
{
    auto area = getLocalBounds();
    const auto b = juce::jmin (getHeight(), 20);
    insertButton.setBounds (area.removeFromBottom (b));
    area.removeFromTop (juce::jmin (area.getHeight(), 20));
    propertyPanel.setBounds (area);
}

bool Base::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isCommandDown() && !mods.isAltDown();

    if (plain && (key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::F5Key))
    {
        // The click is posted, not run here, so the popup is deleted only after this key handler
        // has returned.
        insertButton.triggerClick();
        return true;
    }

    return false;
}

void Base::buttonClicked (juce::Button* b)
{
    if (b != &insertButton)
        return;

    // Built before anything is closed, while the page's widgets still exist. An empty text is no
    // error here: the popup closes all the same.
    const auto text = getTextToInsert();

    if (panel != nullptr)
    {
        if (auto* e = panel->getTextEditor())
            e->insert (text);

        // Deferred because the popup is still open at this point and goes away only below.
        panel->focusEditorLater();
    }

    // Closing deletes this popup: nothing may follow.
    if (auto* popup = findParentComponentOfClass<FloatingTilePopup>())
        popup->deleteAndClose();
}

//==============================================================================
namespace
{
juce::String getCustomImageFolderPath()
{
    return "images/custom/";
}
} // namespace

ImageCreator::FileDropper::FileDropper (const juce::File& startFolder)
    : juce::PropertyComponent ("File", 32),
      fileComponent ("File", {}, true, false, false, "*.png;*.PNG;*.jpg;*.JPG;*.gif;*.GIF;*.svg;*.SVG", {},
                     "Select image file")
{
    // This sets only where the file dialog opens. The current file stays empty, which
    // getTextToInsert reads as no file chosen.
    fileComponent.setDefaultBrowseTarget (startFolder);
    addAndMakeVisible (fileComponent);
}

void ImageCreator::FileDropper::resized()
{
    fileComponent.setBounds (getLookAndFeel().getPropertyComponentContentPosition (*this));
}

ImageCreator::IconSelector::Content::Content()
{
    addAndMakeVisible (iconSelector);
    addAndMakeVisible (sizeSelector);
    iconSelector.setTextWhenNothingSelected ("Select a icon factory");
    iconSelector.setTextWhenNoChoicesAvailable ("Select a icon factory");
    // Item ids start at 1 because a combo box keeps 0 for no selection, so id 1 below makes "32px"
    // the default.
    sizeSelector.addItemList ({ "32px", "48px", "64px", "full" }, 1);
    sizeSelector.setSelectedId (1, juce::dontSendNotification);
    // The size box needs no listener: it doesn't change the preview, and its text is read when the
    // link is made.
    iconSelector.addListener (this);
}

ImageCreator::IconSelector::Content::~Content()
{
    iconSelector.removeListener (this);
}

// The list is cleared without a notification, so comboBoxChanged doesn't run and the path has to
// be emptied here. Otherwise the preview would go on showing an icon of the previous factory. A
// null factory leaves an empty list.
void ImageCreator::IconSelector::Content::setFactory (PathFactory* f)
{
    factory = f;
    iconSelector.clear (juce::dontSendNotification);

    if (factory != nullptr)
        iconSelector.addItemList (factory->getIdList(), 1);

    currentPath = {};
    repaint();
}

void ImageCreator::IconSelector::Content::comboBoxChanged (juce::ComboBox*)
{
    currentPath = factory != nullptr ? factory->createPath (iconSelector.getText()) : juce::Path();
    PathFactory::scalePathToArea (currentPath, previewArea);
    repaint();
}

void ImageCreator::IconSelector::Content::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff333333));
    g.setColour (juce::Colours::white);
    g.fillPath (currentPath);
}

void ImageCreator::IconSelector::Content::resized()
{
    auto area = getLocalBounds();
    iconSelector.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 24)));
    sizeSelector.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 24)));

    // At most 5 pixels, and never more than half of either side, so that the preview area can't
    // turn negative: a remaining height of 8 gives an inset of 4 and a height of 0.
    const auto inset = juce::jmin (5, area.getWidth() / 2, area.getHeight() / 2);
    previewArea = area.reduced (juce::jmax (0, inset)).toFloat();
}

// A copied juce::Value shares its source with the original, so a choice made in the "Icon Factory"
// property arrives in valueChanged through this member.
ImageCreator::IconSelector::IconSelector (MarkdownParser::GlobalPathProvider* p, juce::Value& value)
    : juce::PropertyComponent ("Icon", 120), provider (p), factoryValue (value)
{
    addAndMakeVisible (content);
    factoryValue.addListener (this);
}

ImageCreator::IconSelector::~IconSelector()
{
    factoryValue.removeListener (this);
}

void ImageCreator::IconSelector::resized()
{
    content.setBounds (getLookAndFeel().getPropertyComponentContentPosition (*this));
}

void ImageCreator::IconSelector::valueChanged (juce::Value& v)
{
    factoryId = v.toString();
    refresh();
}

// The search starts from the current factory, so an id that matches none keeps it. Even then
// setFactory runs and clears the selected icon.
void ImageCreator::IconSelector::refresh()
{
    PathFactory* chosen = content.factory;

    if (provider != nullptr)
        for (auto* f : provider->getFactories().list)
            if (f->getId() == factoryId)
                chosen = f;

    content.setFactory (chosen);
}

ImageCreator::ImageCreator (MarkdownEditorPanel* p) : Base (p)
{
    if (auto* preview = getPreview())
    {
        auto* dropper = new FileDropper (preview->getHolder().getDatabaseRootDirectory());
        fileDropper = dropper;

        juce::Array<juce::var> values;
        const auto ids = getPathFactoryIds();

        for (const auto& id : ids)
            values.add (id);

        auto* selector = new IconSelector (getGlobalPathProvider(), iconFactory);
        iconSelector = selector;

        auto* nameProperty = new juce::TextPropertyComponent (customFileName, "Custom file name", 255, false);
        nameProperty->setPreferredHeight (25);
        auto* factoryProperty = new juce::ChoicePropertyComponent (iconFactory, "Icon Factory", ids, values);
        factoryProperty->setPreferredHeight (25);

        // The property panel owns these components from here on. The two safe pointers only
        // observe them and turn null if the panel deletes them.
        propertyPanel.addProperties ({ dropper, nameProperty, factoryProperty, selector });
    }

    finishConstructor (300);
}

// The icon "home" at "48px" links to /images/icon_home:48px, and at "full" to /images/icon_home.
juce::String ImageCreator::createIconLink (const juce::String& iconName, const juce::String& sizeText)
{
    const auto size = sizeText == "full" ? juce::String() : ":" + sizeText;
    return "![" + iconName + "](/images/icon_" + iconName + size + ")";
}

// With the root /docs, the picture /tmp/Pic.png and the custom name "logo", the file is copied to
// /docs/images/custom/logo.png. The link is made from /images/custom/logo.png and its text is
// "logo". The extension comes from the source file, so the custom name is typed without one.
juce::String ImageCreator::createImageLink (const juce::File& root, const juce::File& imageFile,
                                            const juce::String& customName)
{
    if (imageFile == juce::File() || root == juce::File())
        return {};

    const auto imageFolder = root.getChildFile (getCustomImageFolderPath());
    auto target = imageFile;

    // A picture already below the folder, at any depth, is linked where it lies, and the custom
    // name is ignored.
    if (!imageFile.isAChildOf (imageFolder))
    {
        // The typed name is a file name: a path that ends up anywhere but in the folder (a
        // parent step, an absolute path) is refused rather than written to.
        target = customName.isNotEmpty() ? imageFolder.getChildFile (customName + imageFile.getFileExtension())
                                         : imageFolder.getChildFile (imageFile.getFileName());

        if (target.getParentDirectory() != imageFolder)
            return {};

        // The copy needs an existing folder. A picture already there under the target's name is
        // replaced.
        imageFolder.createDirectory();
        imageFile.copyFileTo (target); // a failed copy still links the name the page asked for
    }

    const auto link = MarkdownLinkHelpers::getSanitizedLinkName ("/" + target.getRelativePathFrom (root));
    return "![" + target.getFileNameWithoutExtension() + "](" + link + ") ";
}

juce::String ImageCreator::getTextToInsert()
{
    auto* preview = getPreview();

    if (preview == nullptr)
        return {};

    // A selected icon wins over a chosen file, which is looked at only when no icon is selected.
    if (auto* s = iconSelector.getComponent())
    {
        auto& c = s->getContent();

        if (c.iconSelector.getNumItems() > 0 && c.iconSelector.getText().isNotEmpty())
            return createIconLink (c.iconSelector.getText(), c.sizeSelector.getText());
    }

    const auto file = fileDropper != nullptr ? fileDropper->getFilenameComponent().getCurrentFile() : juce::File();

    if (file == juce::File())
        return {};

    return createImageLink (preview->getHolder().getDatabaseRootDirectory(), file, customFileName.toString());
}

//==============================================================================
LinkCreator::LinkCreator (MarkdownEditorPanel* p) : Base (p)
{
    if (auto* preview = getPreview())
    {
        // The page last shown is the fallback address, which clipboard text replaces below.
        linkURL = preview->renderer.getLastLink().toString (MarkdownLink::Everything);

        // The panel needs no null check here, because getPreview gives a browser only when there
        // is a panel.
        auto* textEditor = panel->getTextEditor();
        const auto clipboard =
            textEditor != nullptr ? textEditor->clipboard.read() : juce::SystemClipboard::getTextFromClipboard();

        if (clipboard.isNotEmpty())
            linkURL = clipboard;

        // The name is the editor's first selection, else the page's first keyword, else "Link".
        juce::String name;

        if (auto* e = panel->getTextEditor(); e != nullptr && e->getTextDocument().getNumSelections() > 0)
            name = e->getTextDocument().getSelectedText (e->getTextDocument().getSelection (0));

        if (name.isEmpty())
            name = preview->renderer.getHeader().getFirstKeyword();

        linkName = name.isEmpty() ? juce::String ("Link") : name;

        propertyPanel.addProperties ({ new juce::TextPropertyComponent (linkName, "Link Name", 255, false),
                                       new juce::TextPropertyComponent (linkURL, "Link URL", 1024, false) });
    }

    finishConstructor (500);
}

juce::String LinkCreator::getTextToInsert()
{
    return "[" + linkName.toString() + "](" + linkURL.toString() + ")";
}

//==============================================================================
TableCreator::TableCreator (MarkdownEditorPanel* p) : Base (p)
{
    if (getGlobalPathProvider() != nullptr)
    {
        juce::Array<juce::var> values;
        const auto ids = getPathFactoryIds();

        for (const auto& id : ids)
            values.add (id);

        auto* choice = new juce::ChoicePropertyComponent (iconTable, "Icon table", ids, values);
        choice->setPreferredHeight (25);

        // The columns field takes several lines, one for each column. The row field takes two
        // characters, so 99 rows are the most that can be typed.
        propertyPanel.addProperties ({ new juce::TextPropertyComponent (columnNames, "Columns", 1024, true),
                                       new juce::TextPropertyComponent (numRows, "Number of rows", 2, false), choice });
    }

    finishConstructor (300);
}

// The lines "A" and "B" with the row text "1" give "| A | B |", "| --- | --- |" and "| cell | cell
// |". A row text that is negative or doesn't start with a number counts as 0, which leaves the
// header and the separator.
juce::String TableCreator::createTable (const juce::String& columnLines, const juce::String& rowText)
{
    auto columns = juce::StringArray::fromLines (columnLines);
    const auto numRows = juce::jmax (0, rowText.getIntValue());

    juce::String s = "|";

    for (const auto& c : columns)
        s << " " << c.trim() << " |";

    s << "\n|";

    for (int i = 0; i < columns.size(); ++i)
        s << " --- |";

    s << "\n";

    for (int r = 0; r < numRows; ++r)
    {
        s << "|";

        for (int i = 0; i < columns.size(); ++i)
            s << " cell |";

        s << "\n";
    }

    return s;
}

juce::String TableCreator::getTextToInsert()
{
    // No markdown is defined for a table of a factory's icons.
    if (iconTable.toString().isNotEmpty())
        return {};

    return createTable (columnNames.toString(), numRows.toString());
}

} // namespace vezu::MarkdownEditorPopupComponents
