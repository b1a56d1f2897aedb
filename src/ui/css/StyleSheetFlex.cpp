// The flex container and flex item that a sheet describes.

#include "ui/css/ComponentMatching.h"
#include "ui/css/ExpressionParser.h"
#include "ui/css/FlexboxComponent.h"
#include "ui/css/StyleSheet.h"
#include "ui/markdown/SimpleMarkdownDisplay.h"

namespace vezu::simple_css
{

juce::FlexBox StyleSheet::getFlexBox() const
{
    juce::FlexBox fb;

    // Without "display: flex" the direction, wrap and justification keep JUCE's defaults, and the
    // remaining properties of the container are not read.
    if (getPropertyValueString ({ "display", 0 }) != "flex")
    {
        fb.alignItems = juce::FlexBox::AlignItems::stretch;
        fb.alignContent = juce::FlexBox::AlignContent::stretch;
        return fb;
    }

    // The keyword lists are in the enumerators' order.
    fb.flexDirection = (juce::FlexBox::Direction) getKeywordIndex ({ "flex-direction", 0 }, 0);
    fb.flexWrap = (juce::FlexBox::Wrap) getKeywordIndex ({ "flex-wrap", 0 }, 0);
    fb.justifyContent = (juce::FlexBox::JustifyContent) getKeywordIndex ({ "justify-content", 0 }, 0);
    fb.alignItems = (juce::FlexBox::AlignItems) getKeywordIndex ({ "align-items", 0 }, 3);
    fb.alignContent = (juce::FlexBox::AlignContent) getKeywordIndex ({ "align-content", 0 }, 3);
    return fb;
}

// Sizes are filled in order: the sheet, then the default bounds, then a measurement that depends
// on the kind of component. A later source fills just what is still -1, except for the "auto"
// sizes and the text limit further down.
juce::FlexItem StyleSheet::getFlexItem (juce::Component* child, juce::Rectangle<float> fullArea)
{
    juce::FlexItem item;
    item.associatedComponent = child;
    item.flexBasis = 0.0f;

    // The default of -1 is JUCE's mark for an unassigned size. It is handed through unchanged,
    // which is why the exact float comparisons below work.
    const auto size = [&] (const char* name) { return getPixelValue (fullArea, { name, 0 }, -1.0f); };

    item.width = size ("width");
    item.height = size ("height");
    item.minWidth = size ("min-width");
    item.maxWidth = size ("max-width");
    item.minHeight = size ("min-height");
    item.maxHeight = size ("max-height");

    if (child != nullptr && (item.width == -1.0f || item.height == -1.0f))
    {
        // A default side of 0 counts as unknown and leaves the -1 for the measurements below.
        const auto d = getDefaultBounds (child);

        if (item.width == -1.0f && d.getWidth() > 0)
            item.width = (float) d.getWidth();

        if (item.height == -1.0f && d.getHeight() > 0)
            item.height = (float) d.getHeight();
    }

    // The type checks look at this component, while the item stays associated with the child. With
    // a null child the casts below give null and their branches are skipped.
    auto* content = child != nullptr ? resolveInvisibleParent (child) : nullptr;

    if (auto* b = dynamic_cast<juce::Button*> (content))
    {
        const auto t = getLocalBoundsFromText (b->getButtonText(), 0);

        if (item.width == -1.0f)
            item.width = t.getWidth();

        if (item.height == -1.0f)
            item.height = t.getHeight();
    }

    // Markdown is as high as its text at the width it gets.
    if (auto* md = dynamic_cast<SimpleMarkdownDisplay*> (content); md != nullptr && item.height == -1.0f)
        item.height = md->renderer.getHeightForWidth (item.width >= 0.0f ? item.width : (float) md->getWidth());

    if (auto* a = dynamic_cast<FlexboxComponent::ComponentWithAutoTextSize*> (content))
    {
        const auto t = getLocalBoundsFromText (a->getTextToCalculate(), 0);

        if (item.height == -1.0f)
            item.height = t.getHeight();

        if (item.width == -1.0f)
            item.width = t.getWidth() + 4.0f;
    }

    if (auto* d = dynamic_cast<FlexboxComponent::SimpleTextDisplay*> (content); d != nullptr && d->getMaxWidth() > 0.0f)
    {
        // A text wider than its most (or the sheet's least width) is elided.
        const auto most = juce::jmax (d->getMaxWidth(), item.minWidth);
        // With a most of 100 and a min-width of 120 the limit is 120, so a width of 150 becomes
        // 120. An unset width of -1 passes through jmin unchanged.
        item.width = juce::jmin (item.width, most);
        item.maxWidth = item.maxWidth >= 0.0f ? juce::jmin (item.maxWidth, most) : most;
    }

    if (auto* box = dynamic_cast<FlexboxComponent*> (content))
    {
        if (box->isInvisibleWrapper)
        {
            // A wrapper's item is returned at once, so the order, "align-self" and flex factors of
            // this sheet do not reach it. Its component is set again so that the layout moves the
            // wrapper.
            auto wrapped = box->getWrapperFlexItem (fullArea);
            wrapped.associatedComponent = content;
            return wrapped;
        }

        // "auto" replaces whatever width was found above and is derived from the height, so the
        // height has to be settled before this.
        if (getPropertyValueString ({ "width", 0 }) == "auto")
            item.width = box->getAutoWidthForHeight (item.height);

        // Uses the width from the step before, less the horizontal padding: 200 wide with 10 on
        // both sides asks for the height at 180.
        if (getPropertyValueString ({ "height", 0 }) == "auto")
            item.height = box->getAutoHeightForWidth (item.width - getPixelValue (fullArea, { "padding-left", 0 }) -
                                                      getPixelValue (fullArea, { "padding-right", 0 }));
    }

    if (const auto order = getPropertyValueString ({ "order", 0 }); order.isNotEmpty())
        item.order = order.getIntValue();

    item.alignSelf = (juce::FlexItem::AlignSelf) getKeywordIndex ({ "align-self", 0 }, 0);

    // Flex factors are plain numbers: a percentage is its hundredth part and "auto" is 1.
    ExpressionParser::Context unit;
    unit.useWidth = false;
    unit.fullArea = { 0.0f, 0.0f, 1.0f, 1.0f };
    unit.fontSize = 16.0f;

    const auto factor = [&] (const char* name, float defaultValue)
    {
        const auto v = getPropertyValue ({ name, 0 });
        return v.isSet() ? ExpressionParser::evaluate (v.getValue (varProperties), unit) : defaultValue;
    };

    // Unset, an item does not grow, shrinks with factor 1 and has a basis of 0.
    item.flexGrow = factor ("flex-grow", 0.0f);
    item.flexShrink = factor ("flex-shrink", 1.0f);
    item.flexBasis = factor ("flex-basis", 0.0f);
    return item;
}

} // namespace vezu::simple_css
