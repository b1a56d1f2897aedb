/*
 * Reads the text of a transform into typed entries, which can then be blended with another list,
 * composed into one affine transform or printed. Parsing turns a function name into a
 * TransformType by its position in the vocabulary's list, and the other steps pick their behaviour
 * by comparing ranges of that enum. The order of the enum, the order of the vocabulary and the
 * range tests therefore have to change together. An entry's numValues tells the later steps
 * whether a second argument was written or the first one stands for both.
 */
#include "ui/css/TransformParser.h"

#include "ui/css/ExpressionParser.h"

#include <sstream>

namespace vezu::simple_css
{

float TransformParser::getDefaultValue (TransformType type) noexcept
{
    return type >= TransformType::scale && type <= TransformType::scaleZ ? 1.0f
           : type >= TransformType::skew                                 ? 1.0f
                                                                         : 0.0f;
}

TransformParser::TransformParser (KeywordDatabase::Ptr database, const juce::String& t)
    : keywords (std::move (database)), text (t)
{
}

std::vector<TransformParser::TransformData> TransformParser::parse (juce::Rectangle<float> area, float fontSize) const
{
    std::vector<TransformData> result;
    const auto names = keywords->getValuesForProperty ("transform");
    const auto typeOf = [&names] (const juce::String& name)
    {
        // An unknown name becomes none. Its arguments are still read and its entry kept, so the
        // entries after it hold their positions for interpolate.
        const auto index = names.indexOf (name);
        return index < 0 ? TransformType::none : (TransformType) index;
    };

    auto p = text.getCharPointer();

    while (!p.isEmpty())
    {
        // Entries of a printed list are separated by line feeds.
        p.incrementToEndOfWhitespace();

        // Trailing whitespace, such as the line feed after the last printed entry, would otherwise
        // add an entry with an empty name.
        if (p.isEmpty())
            break;

        juce::String name;

        while (!p.isEmpty() && *p != '(')
            name += p.getAndAdvance();

        TransformData entry (typeOf (name));

        // A word without "(", such as "none", ends the text and gives an entry with numValues 0
        // and the default values of its type.
        if (p.isEmpty())
        {
            result.push_back (entry);
            break;
        }

        ++p; // the "("

        const bool usesArea = entry.type <= TransformType::translateZ;
        ExpressionParser::Context context;
        // Scalings, rotations and skews get a unit area, which keeps the component's size out of
        // their numbers.
        context.fullArea = usesArea ? area : juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f);
        context.fontSize = fontSize;

        int numArguments = 0;

        while (!p.isEmpty())
        {
            juce::String argument;

            while (!p.isEmpty() && *p != ',' && *p != ')')
                argument += p.getAndAdvance();

            // The unfinished argument is dropped: "scale(2,3" keeps only the 2, with numValues 1.
            if (p.isEmpty())
                break; // the text ended inside the argument

            // The first argument is measured along the width, later ones along the height.
            context.useWidth = numArguments == 0;
            const auto v = ExpressionParser::evaluate (argument.trim(), context);

            // There is room for two values. Further arguments are read only to reach the ")", so
            // three arguments still give numValues 2.
            if (numArguments < 2)
                entry.values[numArguments] = v;

            ++numArguments;

            // Steps over the delimiter in either case: a comma leads to the next argument, a ")"
            // ends the function.
            if (p.getAndAdvance() == ')')
                break;
        }

        entry.numValues = juce::jmin (2, numArguments);
        result.push_back (entry);
    }

    return result;
}

// Each call appends its step after those already in t. With origin (50, 50) and scale(2), the
// point (60, 50) moves to (10, 0), then (20, 0), then back out to (70, 50), while the origin
// itself stays put.
juce::AffineTransform TransformParser::toTransform (const std::vector<TransformData>& entries,
                                                    juce::Point<float> origin)
{
    const bool shifted = !origin.isOrigin();
    auto t = shifted ? juce::AffineTransform::translation (-origin) : juce::AffineTransform();

    for (const auto& e : entries)
    {
        const auto a = e.values[0];
        // A single argument serves both axes, so scale(2) scales by (2, 2).
        const auto b = e.numValues == 2 ? e.values[1] : a;

        // The types none and matrix match no branch and leave t as it is.
        if (e.type >= TransformType::translate && e.type <= TransformType::translateZ)
            t = t.translated (a, b);
        else if (e.type >= TransformType::scale && e.type <= TransformType::scaleZ)
            t = t.scaled (a, b);
        else if (e.type >= TransformType::rotate && e.type <= TransformType::rotateZ)
            t = t.rotated (a);
        else if (e.type >= TransformType::skew)
            t = t.sheared (a, b);
    }

    return shifted ? t.translated (origin) : t;
}

std::vector<TransformParser::TransformData> TransformParser::interpolate (const std::vector<TransformData>& a,
                                                                          const std::vector<TransformData>& b, float t)
{
    std::vector<TransformData> result;
    const auto n = juce::jmax (a.size(), b.size());
    // Reads a missing second value as the first, as toTransform does: halfway from scale(2) to
    // scale(4,6) is (3, 4).
    const auto second = [] (const TransformData& e) { return e.numValues == 2 ? e.values[1] : e.values[0]; };

    for (size_t i = 0; i < n; ++i)
    {
        // At least one list reaches index i, so the partner read for the default entry exists. For
        // scale(2) against an empty list at t = 0.25, the result is 2 * 0.75 + 1 * 0.25 = 1.75.
        const auto ea = i < a.size() ? a[i] : TransformData (b[i].type);
        const auto eb = i < b.size() ? b[i] : TransformData (a[i].type);

        // When the types differ the later one in the enum wins, so none gives way to a real
        // function.
        TransformData r (juce::jmax (ea.type, eb.type));
        r.values[0] = ea.values[0] * (1.0f - t) + eb.values[0] * t;
        r.values[1] = second (ea) * (1.0f - t) + second (eb) * t;
        r.numValues = juce::jmax (ea.numValues, eb.numValues);
        result.push_back (r);
    }

    return result;
}

juce::String TransformParser::TransformData::toString() const
{
    if (type <= TransformType::matrix)
        return "none";

    std::ostringstream s;
    // Each test relies on the ones before it having failed. Axis variants print under their
    // group's name, and the stream's default precision keeps six significant digits.
    s << (type <= TransformType::translateZ ? "translate"
          : type <= TransformType::scaleZ   ? "scale"
          : type <= TransformType::rotateZ  ? "rotate"
                                            : "skew")
      << "(" << values[0];

    if (numValues > 1)
        s << "," << values[1];

    s << ")";
    return s.str();
}

juce::String TransformParser::toString (const std::vector<TransformData>& entries)
{
    juce::String s;

    for (const auto& e : entries)
        s << e.toString() << "\n";

    return s;
}

} // namespace vezu::simple_css
