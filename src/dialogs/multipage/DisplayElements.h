// The elements of a multipage dialog that show content and take no input: markdown text with
// state values and asset pictures, a plain styled text, an image, a spacer, the event console,
// an element written as HTML markup, and the placeholder that hosts a component the embedding
// code supplies for a content type (a framed note until it does).
//
// Threads: message thread.
#pragma once

#include "dialogs/multipage/EventConsole.h"
#include "dialogs/multipage/PageBase.h"
#include "ui/css/CSSImage.h"

namespace vezu::multipage
{

class State;

/** A component that fills a placeholder. */
class PlaceholderContentBase
{
public:
    PlaceholderContentBase (Dialog& d, const juce::var& description) : dialog (&d), infoObject (description) {}
    virtual ~PlaceholderContentBase() = default;

    virtual void postInit() = 0;
    virtual juce::Result checkGlobalState (juce::var globalState) = 0;

protected:
    Dialog* dialog;
    juce::var infoObject;
};

namespace factory
{

/** Markdown images from the dialog's image assets: "![](/id)" shows the asset "id". */
class AssetImageProvider : public MarkdownParser::ImageProvider
{
public:
    AssetImageProvider (MarkdownParser* parser, State* s) : ImageProvider (parser), state (s) {}

    int getPriority() const override { return 5; }

    /** The asset's picture scaled to the width; null when no image asset has the id. */
    juce::Image getImage (const MarkdownLink& link, float width) override;
    ImageProvider* clone (MarkdownParser* newParent) const override
    {
        return new AssetImageProvider (newParent, state);
    }
    juce::Identifier getId() const override;

private:
    State* state = nullptr;
};

class MarkdownText : public PageBase
{
public:
    MarkdownText (Dialog& dialog, int width, const juce::var& description);
    ~MarkdownText() override;

    static juce::Identifier getStaticId();

    /** Every "$name" of the text replaced by that value of the state's global object. */
    static juce::String expandStateVariables (const juce::String& text, const State& state)
    {
        return multipage::expandStateVariables (text, state);
    }
    DefaultProperties getDefaultProperties() const override { return { { DialogPropertyIds::Text, "### funkyNode" } }; }

    /** A "Text" beginning with "${" shows that text asset, any other "Text" with its "$name"
        values filled in. */
    void postInit() override;
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }
    void resized() override;

    SimpleMarkdownDisplay& getDisplay() noexcept { return display; }

private:
    juce::var info;
    int width = 0;
    SimpleMarkdownDisplay display;
};

class SimpleText : public PageBase
{
public:
    SimpleText (Dialog& dialog, int width, const juce::var& description);

    static juce::Identifier getStaticId();
    DefaultProperties getDefaultProperties() const override { return { { DialogPropertyIds::Text, "### funkyNode" } }; }

    void postInit() override;
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }
};

class Image : public PageBase
{
public:
    Image (Dialog& dialog, int width, const juce::var& description);
    ~Image() override;

    static juce::Identifier getStaticId();

    /** A web address loads in the background; anything else is an image asset reference. */
    void postInit() override;
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }

    simple_css::CSSImage& getImageComponent() noexcept { return image; }

private:
    simple_css::CSSImage image;
};

class Spacer : public PageBase
{
public:
    Spacer (Dialog& dialog, int width, const juce::var& description);

    static juce::Identifier getStaticId();

    void paint (juce::Graphics&) override {}
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }
};

class EventLogger : public PageBase
{
public:
    static constexpr int defaultHeight = 200;

    EventLogger (Dialog& dialog, int width, const juce::var& description);
    ~EventLogger() override;

    static juce::Identifier getStaticId();

    void resized() override;
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }

    /** Null when the dialog has no state. */
    EventConsole* getConsole() const noexcept { return console.get(); }

private:
    std::unique_ptr<EventConsole> console;
};

class HtmlElement : public PageBase
{
public:
    HtmlElement (Dialog& dialog, int width, const juce::var& description);
    ~HtmlElement() override;

    static juce::Identifier getStaticId();

    /** Makes the element again from "Code" (markup, or "$" and a text asset); the head's style
        applies to it and its script runs; their errors show on this element. */
    void postInit() override;
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }

    int getNumChildElements() const noexcept { return children.size(); }
    PageBase* getChildElement (int index) const { return children[index]; }

private:
    juce::OwnedArray<PageBase> children;
};

/** The content of a placeholder whose type has no registered creator: it asks the state's
    placeholder creator for a component, and until it gets one paints a framed note. */
class DummyContent : public juce::Component, public PlaceholderContentBase
{
public:
    DummyContent (Dialog& d, const juce::var& description);
    ~DummyContent() override;

    void postInit() override;
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Component* getHostedComponent() const noexcept { return content.get(); }

private:
    std::unique_ptr<juce::Component> content;
    juce::String contentType;
};

/** Hosts the component the dialog's creator makes for "ContentType", else a Content. */
template <class Content> class Placeholder : public PageBase
{
public:
    Placeholder (Dialog& dialog, int width, const juce::var& description);
    ~Placeholder() override;

    static juce::Identifier getStaticId();

    void postInit() override;
    juce::Result checkGlobalState (juce::var globalState) override;
    void resized() override;

    juce::Component* getContent() const noexcept { return content.get(); }

private:
    std::unique_ptr<juce::Component> content;
};

extern template class Placeholder<DummyContent>;

/** The creator of every display element type; an empty function for other names. */
PageInfo::CreateFunction getDisplayElementCreator (const juce::Identifier& type);

} // namespace factory
} // namespace vezu::multipage
