// Shows a matrix connection's intensity in the units of its target (semitones, Hz, dB ...)
// rather than as a fraction, and reads typed amounts back. The slider that shows the text is
// repainted when the target attribute moves, since skewed targets show a span that depends on
// the current value.
//
// Threads: message thread. The attribute changes arrive asynchronously through the dispatcher.
#pragma once

#include "processors/core/Processor.h"
#include "processors/synth/DualRangeData.h"
#include "runtime/converters/ValueToTextConverter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vezu::MatrixIds::Helpers
{

class IntensityTextConverter final : public ValueToTextConverter::CustomConverter
{
public:
    struct ConstructData
    {
        juce::WeakReference<Processor> target;
        int parameterIndex = 0;
        juce::String textConverter;
        int intensityMode = 0; // 0 "Scale", 1 "Unipolar", 2 "Bipolar"
        DualRangeData::Range targetRange;
        juce::WeakReference<juce::Component> owner;
    };

    /** Listens to the target attribute only when target and owner live at construction. */
    explicit IntensityTextConverter (const ConstructData& d);
    ~IntensityTextConverter() override;

    juce::String getText (double intensity) const override;
    double getValue (const juce::String& text) const override;

    /** Refreshes the owner's text and repaints it; nothing once the owner is gone. */
    void attributeChanged();

    const ConstructData& getData() const noexcept { return data; }

    /** Set by the owner: an intensity of exactly 0 then reads "Inactive". */
    bool inactive = false;

private:
    struct Follower;

    ConstructData data;
    ValueToTextConverter valueConverter;
    std::unique_ptr<Follower> follower;

    JUCE_DECLARE_NON_COPYABLE (IntensityTextConverter)
};

} // namespace vezu::MatrixIds::Helpers
