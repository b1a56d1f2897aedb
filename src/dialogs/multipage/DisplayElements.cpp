#include "dialogs/multipage/DisplayElements.h"

#include "dialogs/multipage/Dialog.h"
#include "dialogs/multipage/HtmlConversion.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/markdown/MarkdownProviders.h"

namespace vezu::multipage::factory
{

using namespace DialogPropertyIds;

namespace
{
template <class T> PageInfo::CreateFunction makeDisplayCreator()
{
    return
        [] (Dialog& d, int width, const juce::var& description) -> PageBase* { return new T (d, width, description); };
}
} // namespace

PageInfo::CreateFunction getDisplayElementCreator (const juce::Identifier& type)
{
    static const std::pair<juce::Identifier, PageInfo::CreateFunction> creators[] = {
        { MarkdownText::getStaticId(), makeDisplayCreator<MarkdownText>() },
        { SimpleText::getStaticId(), makeDisplayCreator<SimpleText>() },
        { Image::getStaticId(), makeDisplayCreator<Image>() },
        { Spacer::getStaticId(), makeDisplayCreator<Spacer>() },
        { EventLogger::getStaticId(), makeDisplayCreator<EventLogger>() },
        { HtmlElement::getStaticId(), makeDisplayCreator<HtmlElement>() },
        { Placeholder<DummyContent>::getStaticId(), makeDisplayCreator<Placeholder<DummyContent>>() },
    };

    for (const auto& [id, f] : creators)
        if (id == type)
            return f;

    return {};
}

// AssetImageProvider ----------------------------------------------------------------------

juce::Identifier AssetImageProvider::getId() const
{
    static const juce::Identifier id ("AssetImageProvider");
    return id;
}

juce::Image AssetImageProvider::getImage (const MarkdownLink& link, float width)
{
    if (state == nullptr)
        return {};

    const auto assetId = link.toString (MarkdownLink::UrlWithoutAnchor).substring (1, 10000);
    width = link.applySizeToWidth (width);

    for (auto* a : state->assets)
    {
        if (a->type != Asset::Image || a->id != assetId)
            continue;

        // The asset keys its decoded picture by its bytes, so an asset that takes the place
        // of another never shows the old one.
        const auto image = a->toImage();
        const auto newWidth = juce::roundToInt (width);

        // The toolkit cannot make an image without pixels (a zero or negative size is refused
        // by assertion and gives no usable image): a width that rounds below 1 shows nothing,
        // and a very wide picture keeps at least one row.
        if (image.isNull() || newWidth < 1)
            return newWidth < 1 ? juce::Image() : image;

        const auto newHeight = juce::roundToInt (width / (float) image.getWidth() * (float) image.getHeight());

        if (newWidth == image.getWidth() && newHeight == image.getHeight())
            return image;

        return image.rescaled (newWidth, juce::jmax (1, newHeight), juce::Graphics::mediumResamplingQuality);
    }

    return {};
}

// MarkdownText ----------------------------------------------------------------------------

MarkdownText::MarkdownText (Dialog& dialog, int w, const juce::var& description)
    : PageBase (dialog, w, description), info (description), width (w)
{
    simple_css::setClassesOfComponent (this, juce::StringArray{ ".markdown" }, true);
    display.renderer.setImageProvider (new AssetImageProvider (&display.renderer, dialog.getState()));
    display.resizeToFit = true;
    setDefaultInlineStyle ("width: 100%; height: auto;");
    simple_css::setDefaultInlineStyle (&display, "width: 100%;");
    addFlexItem (display);
    forwardInlineStyleToChildren();
    setBounds (getX(), getY(), width, 0);
}

MarkdownText::~MarkdownText() = default;

juce::Identifier MarkdownText::getStaticId()
{
    static const juce::Identifier id ("MarkdownText");
    return id;
}

void MarkdownText::postInit()
{
    init();

    if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
        display.renderer.setStyleData (root->css.getMarkdownStyleData (&display));

    auto text = infoObject[Text].toString();

    if (auto* s = rootDialog.getState())
        text = text.startsWith ("${") ? s->loadText (text, true) : MarkdownText::expandStateVariables (text, *s);

    display.setBounds (display.getX(), display.getY(), width, 0);
    display.setText (text);
}

void MarkdownText::resized()
{
    FlexboxComponent::resized();
    display.resized();
}

// SimpleText ------------------------------------------------------------------------------

SimpleText::SimpleText (Dialog& dialog, int width, const juce::var& description) : PageBase (dialog, width, description)
{
    auto* text = addTextElement ({}, description[Text].toString());
    makeInvisibleWrapper();
    updateStyleSheetInfo (true);
    setBounds (getX(), getY(), width, text->getHeight());
}

juce::Identifier SimpleText::getStaticId()
{
    static const juce::Identifier id ("SimpleText");
    return id;
}

void SimpleText::postInit()
{
    init();

    if (auto* text = dynamic_cast<SimpleTextDisplay*> (getChildComponent (0)))
        text->setText (infoObject[Text].toString());
}

// Image -----------------------------------------------------------------------------------

Image::Image (Dialog& dialog, int width, const juce::var& description) : PageBase (dialog, width, description)
{
    simple_css::setCustomTypeSelector (&image, "img");
    setBounds (getX(), getY(), width, 0);
    addFlexItem (image);
    setDefaultInlineStyle ("display:flex;gap:0px;width:100%;height:100px;");
    simple_css::setDefaultInlineStyle (&image, "width:100%;height:100%;");
}

Image::~Image() = default;

juce::Identifier Image::getStaticId()
{
    static const juce::Identifier id ("Image");
    return id;
}

void Image::postInit()
{
    const auto source = infoObject[Source].toString();

    if (juce::URL::isProbablyAWebsiteURL (source))
    {
        image.setImage (juce::URL (source));
        return;
    }

    if (auto* s = rootDialog.getState())
        image.setImage (s->loadImage (source));
}

// Spacer ----------------------------------------------------------------------------------

Spacer::Spacer (Dialog& dialog, int width, const juce::var& description) : PageBase (dialog, width, description)
{
    setSize (width, 0);
}

juce::Identifier Spacer::getStaticId()
{
    static const juce::Identifier id ("Spacer");
    return id;
}

// EventLogger -----------------------------------------------------------------------------

EventLogger::EventLogger (Dialog& dialog, int width, const juce::var& description)
    : PageBase (dialog, width, description)
{
    if (auto* s = dialog.getState())
    {
        console = std::make_unique<EventConsole> (*s);
        addAndMakeVisible (*console);
    }

    setBounds (getX(), getY(), width, defaultHeight);
}

EventLogger::~EventLogger() = default;

juce::Identifier EventLogger::getStaticId()
{
    static const juce::Identifier id ("EventLogger");
    return id;
}

void EventLogger::resized()
{
    if (console != nullptr)
        console->setBounds (0, 0, getWidth(), getHeight());
}

// HtmlElement -----------------------------------------------------------------------------

HtmlElement::HtmlElement (Dialog& dialog, int width, const juce::var& description)
    : PageBase (dialog, width, description)
{
    setDefaultInlineStyle ("width: 100%; height: auto;display:flex;");
}

HtmlElement::~HtmlElement()
{
    for (int i = children.size(); --i >= 0;)
    {
        removeFlexItem (*children[i]);
        children.remove (i);
    }
}

juce::Identifier HtmlElement::getStaticId()
{
    static const juce::Identifier id ("HtmlElement");
    return id;
}

void HtmlElement::postInit()
{
    init();

    // Every set-up makes the child again: an element shown once more keeps one child.
    for (auto* c : children)
        removeFlexItem (*c);

    children.clear();

    auto* s = rootDialog.getState();
    auto code = infoObject[Code].toString();

    if (s != nullptr && code.startsWithChar ('$'))
        code = s->loadText (code, true);

    const auto xml = juce::parseXML (code);

    if (xml == nullptr || s == nullptr)
        return;

    auto* root = simple_css::CSSRootComponent::findRootComponent (this);
    std::unique_ptr<simple_css::StyleSheet::Collection::DataProvider> provider (
        root != nullptr ? root->createDataProvider() : nullptr);

    HtmlHead head;
    const auto description = convertHtmlElement (createHtmlMapping(), provider.get(), head, *xml);

    if (auto r = head.apply (provider.get(), *s); r.failed())
    {
        rootDialog.setCurrentErrorPage (this);
        setModalHelp (r.getErrorMessage());
    }

    if (root != nullptr)
        root->css.addComponentRules (this, head.styleSheets);

    if (!description.isObject())
        return;

    Factory factory;
    auto info = factory.create (description);

    if (info == nullptr || !info->pageCreator)
        return;

    info->useGlobalStateObject = false;

    // Made for the global state: the markup's elements bind to the dialog's values, also
    // inside a container that gives this element a child state.
    if (auto child = info->create (rootDialog, getWidth()))
    {
        auto* c = children.add (child.release());
        addStyledFlexItem (*c);
        c->postInit();
    }
}

// DummyContent ----------------------------------------------------------------------------

DummyContent::DummyContent (Dialog& d, const juce::var& description)
    : PlaceholderContentBase (d, description), contentType (description[ContentType].toString())
{
}

DummyContent::~DummyContent() = default;

void DummyContent::postInit()
{
    auto* s = dialog->getState();

    if (s == nullptr || !s->placeholderContentCreator)
        return;

    auto* c = s->placeholderContentCreator (contentType);

    if (c == nullptr)
        return;

    if (c != content.get())
        content.reset (c);

    addAndMakeVisible (*content);
    resized();
    repaint();
}

void DummyContent::paint (juce::Graphics& g)
{
    if (content != nullptr)
        return;

    g.fillAll (juce::Colour (0x1AFFFFFF));
    g.setColour (juce::Colour (0xB2FFFFFF));
    g.drawRect (getLocalBounds(), 1);
    g.setFont (juce::Font ("Consolas", 14.0f, juce::Font::plain));
    g.drawText ("Placeholder for " + contentType, getLocalBounds(), juce::Justification::centred, true);
}

void DummyContent::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds());
}

// Placeholder -----------------------------------------------------------------------------

template <class Content>
Placeholder<Content>::Placeholder (Dialog& dialog, int width, const juce::var& description)
    : PageBase (dialog, width, description)
{
    content.reset (dialog.createCustomContent (description));

    if (content == nullptr)
        content = std::make_unique<Content> (dialog, description);

    setDefaultInlineStyle ("display:flex;min-height:32px;width:100%;");
    simple_css::setDefaultInlineStyle (content.get(), "width:100%;height:100%;");
    addFlexItem (*content);
    setSize (width, 0);
}

template <class Content> Placeholder<Content>::~Placeholder()
{
    removeFlexItem (*content);
    content.reset();
}

template <class Content> juce::Identifier Placeholder<Content>::getStaticId()
{
    static const juce::Identifier id ("Placeholder");
    return id;
}

template <class Content> void Placeholder<Content>::postInit()
{
    if (auto* c = dynamic_cast<PlaceholderContentBase*> (content.get()))
        c->postInit();
}

template <class Content> juce::Result Placeholder<Content>::checkGlobalState (juce::var globalState)
{
    if (auto* c = dynamic_cast<PlaceholderContentBase*> (content.get()))
        return c->checkGlobalState (globalState);

    return juce::Result::ok();
}

template <class Content> void Placeholder<Content>::resized()
{
    FlexboxComponent::resized();
}

template class Placeholder<DummyContent>;

} // namespace vezu::multipage::factory
