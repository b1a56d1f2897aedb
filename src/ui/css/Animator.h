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

#include <functional>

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

/** The value of a property in transition, built on a getter's stack for one calculate():
    the blend of its parsed start and end values at its progress. A start text "A~B~p" (an
    interrupted transition) is first blended from A to B at p, and that blend is written back
    as the start of the first running item of the sheet and property. */
template <typename T> struct TransitionCalculator
{
    const StyleSheet& sheet;
    Animator* animator;
    juce::String propertyName;
    StyleSheet::AnimatedValue info;
    std::function<T (const juce::String&)> parse;
    std::function<T (const T&, const T&, float)> interpolate;
    std::function<juce::String (const T&)> toString;

    T calculate() const
    {
        const auto alpha = (float) info.progress;

        if (!info.startValue.containsChar ('~'))
            return interpolate (parse (info.startValue), parse (info.endValue), alpha);

        const auto pieces = juce::StringArray::fromTokens (info.startValue, "~", "");
        const auto mid = interpolate (parse (pieces[0]), parse (pieces[1]), (float) readDoubleValue (pieces[2]));

        if (animator != nullptr)
        {
            for (auto* item : animator->items)
            {
                if (item->sheet.get() == &sheet && item->startKey.name == propertyName)
                {
                    item->startText = toString (mid);
                    break;
                }
            }
        }

        return interpolate (mid, parse (info.endValue), alpha);
    }
};

} // namespace vezu::simple_css
