// Running transitions of one CSS root: a 15 ms timer advances every item, repaints what it
// animates and drops finished items. Painting code marks the component it paints
// (ScopedCurrentComponent); getters ask the sheet for the running transition of a property
// (StyleSheet::getAnimatedValue) and blend its start and end values.
//
// Threads: message thread.
#pragma once

#include "runtime/text/TextReaders.h"
#include "ui/css/CurrentComponentInfo.h"
#include "ui/css/StyleSheet.h"

namespace vezu::simple_css
{

class Animator : public juce::Timer
{
public:
    static constexpr int timerPeriodMs = 15;

    struct Item
    {
        /** Targets the animator's current component. */
        Item (Animator& parent, const StyleSheet::Ptr& sheet, const Transition& transition);

        /** Advances by the elapsed time; false once the item is done or its component gone. */
        bool update (double elapsedMs);

        CurrentComponentInfo target;
        StyleSheet::Ptr sheet;
        Transition transition;
        PropertyKey startKey, endKey;
        juce::String startText;
        double progress = 0.0;
        double stepDivisor = 1.0;
        double rangeStart = 0.0, rangeEnd = 1.0;
        bool reverse = false;
        double delayLeft = 0.0; // in units of the duration
    };

    Animator();
    ~Animator() override;

    void timerCallback() override;

    CurrentComponentInfo currentComponent;
    double lastTime = 0.0;
    juce::OwnedArray<Item> items;

    JUCE_DECLARE_NON_COPYABLE (Animator)
};

/** The value of a running transition: the blend of its parsed start and end at its progress.
    A start text "A~B~p" (an interrupted transition) is first blended from A to B at p, and the
    blend is written back as the start of that sheet's item of the property. */
template <typename T, typename FromText, typename Interpolate, typename ToText>
T getTransitionValue (const StyleSheet& sheet, const juce::String& propertyName, const StyleSheet::AnimatedValue& v,
                      FromText&& fromText, Interpolate&& interpolate, ToText&& toText)
{
    T start;

    if (v.startValue.containsChar ('~'))
    {
        const auto pieces = juce::StringArray::fromTokens (v.startValue, "~", "");
        start = interpolate (fromText (pieces[0]), fromText (pieces[1]), (float) readDoubleValue (pieces[2]));

        if (sheet.animator != nullptr)
        {
            for (auto* item : sheet.animator->items)
            {
                if (item->sheet.get() == &sheet && item->startKey.name == propertyName)
                {
                    item->startText = toText (start);
                    break;
                }
            }
        }
    }
    else
        start = fromText (v.startValue);

    return interpolate (start, fromText (v.endValue), (float) v.progress);
}

} // namespace vezu::simple_css
