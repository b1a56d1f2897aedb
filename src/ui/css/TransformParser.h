// Transform values: a list of functions (translate, scale, rotate, skew and their axis
// variants) read into entries and composed into one affine transform about an origin.
#pragma once

#include "ui/css/KeywordDatabase.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vezu::simple_css
{

class TransformParser
{
public:
    /** The position of the function name in the vocabulary's "transform" list. */
    enum class TransformType
    {
        none = 0,
        matrix,
        translate,
        translateX,
        translateY,
        translateZ,
        scale,
        scaleX,
        scaleY,
        scaleZ,
        rotate,
        rotateX,
        rotateY,
        rotateZ,
        skew,
        skewX,
        skewY
    };

    /** What an argument a function leaves out reads: 1 for scalings and skews, else 0. */
    static float getDefaultValue (TransformType type) noexcept;

    struct TransformData
    {
        TransformData() = default;
        explicit TransformData (TransformType t) : type (t), values{ getDefaultValue (t), getDefaultValue (t) } {}

        /** "translate(10,20)", "rotate(0.785398)", "none". */
        juce::String toString() const;

        TransformType type = TransformType::none;
        float values[2] = { 0.0f, 0.0f };
        int numValues = 0;
    };

    TransformParser (KeywordDatabase::Ptr database, const juce::String& text);

    /** Lengths of translations refer to the area; the other functions read plain numbers. */
    std::vector<TransformData> parse (juce::Rectangle<float> area, float fontSize) const;

    /** The entries in written order (the first acts first) about the origin. */
    static juce::AffineTransform toTransform (const std::vector<TransformData>& entries, juce::Point<float> origin);

    /** Blends entries pair by pair; a missing side reads its partner's type at its defaults. */
    static std::vector<TransformData> interpolate (const std::vector<TransformData>& a,
                                                   const std::vector<TransformData>& b, float t);

    /** Every entry's text followed by a line feed. */
    static juce::String toString (const std::vector<TransformData>& entries);

private:
    KeywordDatabase::Ptr keywords;
    juce::String text;
};

} // namespace vezu::simple_css
