/*
 * Connects components to the root that styles them by walking up the parent chain, and stores
 * style data in the components' own property sets. Since the data sits in the component, it can be
 * written before there is a root; no cache is touched then. Setters that change the style text or
 * type write the property first and clear the cached sheet second, so the next lookup sees the new
 * value.
 */
#include "ui/css/CSSRootComponent.h"

namespace vezu::simple_css
{

namespace
{
const juce::Identifier styleId ("style"), inlineStyleId ("inline-style"), customTypeId ("custom-type"),
    manualStateId ("manualPseudoState"), defaultWidthId ("defaultWidth"), defaultHeightId ("defaultHeight"),
    invisibleParentId ("invisibleParent");
} // namespace

void clearCachedStyleOfComponent (juce::Component* c)
{
    if (auto* root = CSSRootComponent::findRootComponent (c))
        root->css.clearCache (c);
}

CSSRootComponent::CSSRootComponent()
{
    css.setAnimator (&animator);
}

CSSRootComponent::~CSSRootComponent() = default;

CSSRootComponent* CSSRootComponent::findRootComponent (juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
        if (auto* root = dynamic_cast<CSSRootComponent*> (c))
            return root;

    return nullptr;
}

CSSRootComponent::ScopedCurrentComponent::ScopedCurrentComponent (const CurrentComponentInfo& info)
{
    if (auto* root = findRootComponent (info.component.getComponent()))
    {
        animator = &root->animator;
        // Scopes can nest: painting a child inside its parent's scope saves the parent's info, and
        // the destructor puts it back. Without a root, animator stays null and both ends do
        // nothing.
        saved = animator->currentComponent;
        animator->currentComponent = info;
    }
}

CSSRootComponent::ScopedCurrentComponent::~ScopedCurrentComponent()
{
    if (animator != nullptr)
        animator->currentComponent = saved;
}

void setInlineStyle (juce::Component* c, const juce::String& inlineCss)
{
    if (c == nullptr)
        return;

    c->getProperties().set (inlineStyleId, inlineCss);
    clearCachedStyleOfComponent (c);
}

void setDefaultInlineStyle (juce::Component* c, const juce::String& style)
{
    if (c == nullptr)
        return;

    // An empty but present style counts as set and is kept.
    if (!c->getProperties().contains (styleId))
        c->getProperties().set (styleId, style);

    clearCachedStyleOfComponent (c);
}

void appendDefaultInlineStyle (juce::Component* c, const juce::String& style)
{
    if (c == nullptr)
        return;

    // The texts are joined without a separator, so "color: red" needs its own ";" before more is
    // appended.
    c->getProperties().set (styleId, getInlineStyle (c) + style);
    clearCachedStyleOfComponent (c);
}

// Reads the "style" property, not the "inline-style" one that setInlineStyle writes.
juce::String getInlineStyle (const juce::Component* c)
{
    return c != nullptr ? c->getProperties()[styleId].toString() : juce::String();
}

void setCustomTypeSelector (juce::Component* c, const juce::String& elementSelector)
{
    if (c == nullptr)
        return;

    c->getProperties().set (customTypeId, elementSelector);
    clearCachedStyleOfComponent (c);
}

void writeDefaultSize (juce::Component* c, juce::Rectangle<int> bounds)
{
    if (c == nullptr)
        return;

    // A side of 0 or less keeps the value written before.
    if (bounds.getWidth() > 0)
        c->getProperties().set (defaultWidthId, bounds.getWidth());

    if (bounds.getHeight() > 0)
        c->getProperties().set (defaultHeightId, bounds.getHeight());
}

void markAsInvisibleParent (juce::Component* c)
{
    if (c != nullptr)
        c->getProperties().set (invisibleParentId, true);
}

void setManualPseudoState (juce::Component* c, int flags)
{
    if (c != nullptr)
        c->getProperties().set (manualStateId, flags);
}

int getManualPseudoState (const juce::Component* c)
{
    return c != nullptr ? (int) c->getProperties().getWithDefault (manualStateId, 0) : 0;
}

} // namespace vezu::simple_css
