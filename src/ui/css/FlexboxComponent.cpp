#include "ui/css/FlexboxComponent.h"

#include "ui/css/ComponentSelectors.h"

namespace vezu::simple_css
{

namespace
{
/** A length of the inline style in pixels: "24px" or "24", "100%" of the full size; else -1. */
int parseLength (const juce::String& v, int full)
{
    if (v.endsWithChar ('%'))
        return juce::roundToInt (v.dropLastCharacters (1).getDoubleValue() * 0.01 * full);

    if (v.isNotEmpty() && (juce::CharacterFunctions::isDigit (v[0]) || v[0] == '.'))
        return juce::roundToInt (v.getDoubleValue());

    return -1;
}

bool isDisplayNone (const juce::Component* c)
{
    return getInlineStyleValue (c, "display") == "none";
}

juce::Font getTextFont()
{
    return juce::Font (13.0f, juce::Font::bold);
}
} // namespace

bool callRecursive (juce::Component* c, const std::function<bool (FlexboxContainer*)>& f)
{
    if (auto* fc = dynamic_cast<FlexboxContainer*> (c); fc != nullptr && f (fc))
        return true;

    for (auto* child : c->getChildren())
        if (callRecursive (child, f))
            return true;

    return false;
}

juce::String getInlineStyleValue (const juce::Component* c, const juce::String& property)
{
    juce::String result;

    for (const auto& d : juce::StringArray::fromTokens (getInlineStyle (c), ";", "'\""))
        if (d.upToFirstOccurrenceOf (":", false, false).trim() == property)
            result = d.fromFirstOccurrenceOf (":", false, false).trim();

    return result;
}

// Text elements ---------------------------------------------------------------------------------

juce::String FlexboxComponent::TextElement::getDisplayText() const
{
    const auto content = getInlineStyleValue (this, "content");

    if (content.length() >= 2 && (content.startsWithChar ('\'') || content.startsWithChar ('"')))
        return content.substring (1, content.length() - 1);

    return text;
}

void FlexboxComponent::TextElement::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.setFont (getTextFont());
    g.drawText (getDisplayText(), getLocalBounds().reduced (2, 0), juce::Justification::centredLeft, true);
}

// Flex box --------------------------------------------------------------------------------------

FlexboxComponent::FlexboxComponent (const juce::String& selector) : elementSelector (selector)
{
    setCustomTypeSelector (this, selector);
}

FlexboxComponent::~FlexboxComponent() = default;

FlexboxComponent::TextElement* FlexboxComponent::addTextElement (const juce::StringArray& selectors,
                                                                 const juce::String& text)
{
    auto* t = textElements.add (new TextElement (text));
    setSelectorsOfComponent (t, selectors);
    setCustomTypeSelector (t, textElementSelector);
    simple_css::setDefaultInlineStyle (t, "background:transparent;");
    addFlexItem (*t);
    return t;
}

void FlexboxComponent::addFlexItem (juce::Component& c)
{
    items.add (&c);
    flags.add ({});
    addAndMakeVisible (c);
}

void FlexboxComponent::setDefaultInlineStyle (const juce::String& css)
{
    simple_css::setDefaultInlineStyle (this, css);
}

juce::Component* FlexboxComponent::removeFlexItem (juce::Component& c)
{
    for (int i = items.size(); --i >= 0;)
    {
        if (items[i].getComponent() == &c)
        {
            items.remove (i);
            flags.remove (i);
        }
    }

    if (const auto index = getIndexOfChildComponent (&c); index >= 0)
        return removeChildComponent (index);

    return nullptr;
}

void FlexboxComponent::setFlexChildVisibility (int childIndex, bool forcedVisible, bool hidden)
{
    if (juce::isPositiveAndBelow (childIndex, flags.size()))
        flags.getReference (childIndex) = { forcedVisible, hidden };
}

void FlexboxComponent::updateVisibility()
{
    for (int i = 0; i < items.size(); ++i)
        if (auto* c = items[i].getComponent())
            c->setVisible ((flags[i].forcedVisible || !isDisplayNone (c)) && !flags[i].hidden);

    callRecursive (this,
                   [] (FlexboxContainer* fc)
                   {
                       if (auto* comp = dynamic_cast<juce::Component*> (fc); comp != nullptr && comp->isVisible())
                           fc->childLayoutPending = true;

                       return false;
                   });
}

void FlexboxComponent::setCSS (const StyleSheet::Collection& collection)
{
    css = collection;
    updateVisibility();
}

int FlexboxComponent::getAutoHeightForWidth (int width)
{
    return layout (width, 0, false);
}

void FlexboxComponent::resized()
{
    // The renderer reads these marks for the ":first-child" and ":last-child" states.
    juce::Array<juce::Component*> visible;

    for (auto& sp : items)
        if (auto* c = sp.getComponent(); c != nullptr && c->isVisible())
            visible.add (c);

    for (auto* c : visible)
    {
        c->getProperties().set ("first-child", c == visible.getFirst());
        c->getProperties().set ("last-child", c == visible.getLast());
    }

    // A child container whose size stays gets no resized call from the toolkit.
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> pending;

    if (childLayoutPending)
        for (auto* c : visible)
            if (dynamic_cast<FlexboxContainer*> (c) != nullptr)
                pending.emplace_back (c, c->getLocalBounds());

    layout (getWidth(), getHeight(), true);

    for (auto& [c, bounds] : pending)
        if (c->getLocalBounds() == bounds)
            c->resized();

    childLayoutPending = false;
}

int FlexboxComponent::layout (int width, int height, bool apply)
{
    const auto gap = juce::jmax (0, parseLength (getInlineStyleValue (this, "gap"), width));

    struct Line
    {
        juce::Array<juce::Component*> items;
        juce::Array<juce::Rectangle<int>> sizes;
        int width = 0, height = 0;
        juce::Array<int> growing;
    };

    juce::Array<Line> lines;
    lines.add ({});

    for (auto& sp : items)
    {
        auto* c = sp.getComponent();

        if (c == nullptr || !c->isVisible())
            continue;

        auto w = parseLength (getInlineStyleValue (c, "width"), width);
        auto h = parseLength (getInlineStyleValue (c, "height"), juce::jmax (height, 24));

        if (w < 0)
        {
            if (auto* t = dynamic_cast<ComponentWithAutoTextSize*> (c))
                w = getTextFont().getStringWidth (t->getTextToCalculate()) + 20 + t->getExtraWidth();
            else
                w = c->getWidth() > 0 ? c->getWidth() : 100;
        }

        if (h < 0)
            h = 24;

        w = juce::jmin (w, juce::jmax (0, width));

        auto* line = &lines.getReference (lines.size() - 1);

        if (!line->items.isEmpty() && line->width + gap + w > width)
        {
            lines.add ({});
            line = &lines.getReference (lines.size() - 1);
        }

        if (!line->items.isEmpty())
            line->width += gap;

        if (getInlineStyleValue (c, "flex-grow").getDoubleValue() > 0.0)
            line->growing.add (line->items.size());

        line->items.add (c);
        line->sizes.add ({ line->width, 0, w, h });
        line->width += w;
        line->height = juce::jmax (line->height, h);
    }

    int y = 0;

    for (auto& line : lines)
    {
        if (line.items.isEmpty())
            continue;

        // What is left of the line goes to the growing items in equal shares.
        const auto extra = line.growing.isEmpty() ? 0 : juce::jmax (0, width - line.width);
        int shift = 0, given = 0;

        for (int i = 0; i < line.items.size(); ++i)
        {
            auto r = line.sizes[i].translated (shift, 0);

            if (const auto g = line.growing.indexOf (i); g >= 0)
            {
                const auto share = (extra * (g + 1)) / line.growing.size() - given;
                given += share;
                shift += share;
                r.setWidth (r.getWidth() + share);
            }

            // Items shorter than their line sit in its middle.
            r.setY (y + (line.height - r.getHeight()) / 2);

            if (apply)
                line.items[i]->setBounds (r);
        }

        y += line.height + gap;
    }

    return juce::jmax (0, y - gap);
}

} // namespace vezu::simple_css
