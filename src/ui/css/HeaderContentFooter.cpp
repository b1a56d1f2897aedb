/*
 * Builds a column of header, content and footer inside a body box and keeps the style sheet
 * collection that styles them. The constructor styles the tree with an empty collection;
 * setStyleSheetCollection later swaps in another, runs its at-rules, applies the stored variables,
 * replaces the look-and-feel and hands the result to the body. The variables are stored apart from
 * the collection, so they can be applied again after each swap.
 */
#include "ui/css/HeaderContentFooter.h"

#include "ui/css/StyleSheetLookAndFeel.h"

namespace vezu::simple_css
{

HeaderContentFooter::HeaderContentFooter (bool useViewport)
{
    const Selector contentSelector ("#content");

    if (useViewport)
        content = std::make_unique<FlexboxViewport> (contentSelector);
    else
        content = std::make_unique<FlexboxComponent> (contentSelector);

    body.setDefaultInlineStyle ("display: flex; flex-direction: column;");
    header.setDefaultInlineStyle ("width: 100%;height: auto;");
    content->setDefaultInlineStyle ("width: 100%;flex-grow: 1;display: flex;");
    footer.setDefaultInlineStyle ("width: 100%; height: auto; display:flex;");

    addAndMakeVisible (body);
    body.addFlexItem (header);
    body.addFlexItem (getContentComponent());
    body.addFlexItem (footer);

    // What an empty collection gives the body and its children.
    StyleSheet::Collection empty;
    empty.setAnimator (&animator);
    body.setCSS (empty);
}

HeaderContentFooter::~HeaderContentFooter()
{
    // The members go in reverse order, the look-and-feel last; nothing may use it by then.
    setLookAndFeel (nullptr);
}

juce::Component& HeaderContentFooter::getContentComponent() noexcept
{
    // FlexboxContainer is not itself a component, hence the cast across to the other base. It
    // cannot give null here, as both classes the constructor chooses from derive from
    // juce::Component.
    return *dynamic_cast<juce::Component*> (content.get());
}

void HeaderContentFooter::resized()
{
    body.setBounds (0, 0, getWidth(), getHeight());
    body.resized();
    body.repaint();
}

void HeaderContentFooter::setStyleVariables (juce::DynamicObject::Ptr variables)
{
    styleVariables = std::move (variables);
    applyStyleVariables();
}

void HeaderContentFooter::applyStyleVariables()
{
    if (styleVariables == nullptr)
        return;

    for (const auto& p : styleVariables->getProperties())
    {
        // The text is copied into the lambda, so a later change to the property shows only after
        // the variables are applied again.
        const auto value = p.value.toString();
        css.setPropertyVariable (p.name, [value] { return value; });
    }
}

void HeaderContentFooter::setStyleSheetCollection (const StyleSheet::Collection& collection)
{
    const auto firstRule = [] (const StyleSheet::Collection& c) { return c.getRules().getFirst(); };

    // Only the first rules are compared. When they match, the collection in use stays and is just
    // applied to the body again.
    if (firstRule (css) != firstRule (collection))
    {
        css = collection;

        // Without a provider the at-rules are skipped. Otherwise the provider is owned here and
        // deleted when this statement ends.
        if (std::unique_ptr<StyleSheet::Collection::DataProvider> provider{ createDataProvider() })
            css.performAtRules (provider.get());

        applyStyleVariables();
        css.setAnimator (&animator);

        // The old one may only go once no component uses it.
        auto newLookAndFeel = std::make_unique<StyleSheetLookAndFeel> (*this);

        if (&getLookAndFeel() != newLookAndFeel.get())
            setLookAndFeel (newLookAndFeel.get());

        lookAndFeel = std::move (newLookAndFeel);

        styleSheetCollectionChanged();
    }

    css.setAnimator (&animator);
    body.setCSS (css);
}

std::function<void (const StyleSheet::Collection&)>
HeaderContentFooter::makeDeferredCollectionSetter (juce::Component* c)
{
    juce::Component::SafePointer<juce::Component> target (c);

    return [target] (const StyleSheet::Collection& collection)
    {
        if (auto* hcf = dynamic_cast<HeaderContentFooter*> (target.getComponent()))
            hcf->setStyleSheetCollection (collection);
    };
}

} // namespace vezu::simple_css
