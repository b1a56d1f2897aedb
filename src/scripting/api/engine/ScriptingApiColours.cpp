/*
 * Gives scripts a set of named colour constants and functions that change, mix and convert
 * colours. A colour argument is turned into a juce::Colour, worked on there, and handed back as a
 * plain integer holding its ARGB bits; the vec4 and HSL functions exchange arrays of four numbers
 * instead. The functions keep no state and ignore the object they are called on, so each result
 * depends on the arguments alone.
 */
#include "scripting/api/engine/ScriptingApiColours.h"
#include "runtime/gui/NamedColours.h"
#include "scripting/api/core/VarConversions.h"

namespace vezu::ScriptingApi
{
namespace
{
// The constant count goes to the base class before the table is read, so a scripting colour added
// to the table without raising numConstants stops the build here.
static_assert (NamedColours::countIn (NamedColours::scripting) == Colours::numConstants);

juce::Colour colourOf (const juce::var& v)
{
    return juce::Colour (VarConversions::toColour (v));
}
juce::var result (juce::Colour c)
{
    // The cast keeps all 32 bits but reads them as signed: opaque red, 0xFFFF0000, comes back as
    // -65536.
    return (int) c.getARGB();
}
float floatOf (const juce::var& v)
{
    return (float) (double) v;
}

/** A factor that only scales up or down: anything not above 0 (NaN too) is 0. */
float factorOf (const juce::var& v)
{
    const auto f = floatOf (v);
    return f > 0.0f ? f : 0.0f;
}

/** 0 at or below 0, 255 at or above 1, else rounded to the nearest byte (JUCE's rule). */
juce::uint8 alphaByte (float alpha)
{
    return alpha <= 0.0f ? 0 : (alpha >= 1.0f ? 255 : (juce::uint8) juce::roundToInt (alpha * 255.0f));
}

// Splits the colour into hue, saturation and brightness, lets the callback edit them by reference
// and builds a new colour. The alpha is passed on as a byte, so it survives unchanged. A grey has
// no hue and reports 0, so raising its saturation turns it red.
template <typename Change> juce::var rebuiltHsb (const juce::var& colour, Change change)
{
    const auto c = colourOf (colour);
    float h, s, b;
    c.getHSB (h, s, b);
    change (h, s, b);
    return result (juce::Colour (h, s, b, c.getAlpha()));
}

/** The four numbers of a vec4/hsl argument; false when it is not an array of four. */
bool readFour (const juce::var& v, float (&out)[4])
{
    auto* a = v.getArray();

    // The null test must come first, as getArray() gives null for anything but an array. On false,
    // out is left unfilled and must not be read.
    if (a == nullptr || a->size() != 4)
        return false;

    for (int i = 0; i < 4; ++i)
        out[i] = floatOf ((*a)[i]);

    return true;
}

juce::var fourNumbers (float a, float b, float c, float d)
{
    juce::Array<juce::var> values{ a, b, c, d };
    return values;
}
} // namespace

Colours::Colours() : ApiClass (numConstants)
{
    for (const auto& c : NamedColours::table)
        if (c.isIn (NamedColours::scripting))
            addConstant (c.name, (juce::int64) c.argb);

    // Replaces the alpha whatever it was before: 0.5 gives 128.
    addFunction2 ("withAlpha", [] (ApiClass*, const juce::var& c, const juce::var& a)
                  { return result (colourOf (c).withAlpha (alphaByte (juce::jlimit (0.0f, 1.0f, floatOf (a))))); });

    addFunction2 (
        "withHue", [] (ApiClass*, const juce::var& c, const juce::var& v)
        { return rebuiltHsb (c, [&] (float& h, float&, float&) { h = juce::jlimit (0.0f, 1.0f, floatOf (v)); }); });

    addFunction2 (
        "withBrightness", [] (ApiClass*, const juce::var& c, const juce::var& v)
        { return rebuiltHsb (c, [&] (float&, float&, float& b) { b = juce::jlimit (0.0f, 1.0f, floatOf (v)); }); });

    addFunction2 (
        "withSaturation", [] (ApiClass*, const juce::var& c, const juce::var& v)
        { return rebuiltHsb (c, [&] (float&, float& s, float&) { s = juce::jlimit (0.0f, 1.0f, floatOf (v)); }); });

    addFunction2 ("withMultipliedAlpha",
                  [] (ApiClass*, const juce::var& c, const juce::var& f)
                  {
                      const auto colour = colourOf (c);
                      // The limit has to come before the byte cast: alpha 128 times 3 is 384,
                      // which the cast alone would wrap round to 128 instead of 255. No lower
                      // limit is needed, as factorOf() never goes below 0.
                      const auto a = juce::jmin (255, juce::roundToInt (colour.getAlpha() * factorOf (f)));
                      return result (colour.withAlpha ((juce::uint8) a));
                  });

    // Scaling keeps a zero at zero: black stays black here, and a grey stays grey in
    // withMultipliedSaturation, whatever the factor.
    addFunction2 (
        "withMultipliedBrightness", [] (ApiClass*, const juce::var& c, const juce::var& f)
        { return rebuiltHsb (c, [&] (float&, float&, float& b) { b = juce::jmin (1.0f, b * factorOf (f)); }); });

    addFunction2 (
        "withMultipliedSaturation", [] (ApiClass*, const juce::var& c, const juce::var& f)
        { return rebuiltHsb (c, [&] (float&, float& s, float&) { s = juce::jmin (1.0f, s * factorOf (f)); }); });

    // An alpha of 0 gives the first colour and 1 the second. No clamp is needed, as JUCE returns
    // the nearer end colour outside that range.
    addFunction3 ("mix", [] (ApiClass*, const juce::var& c1, const juce::var& c2, const juce::var& alpha)
                  { return result (colourOf (c1).interpolatedWith (colourOf (c2), floatOf (alpha))); });

    addFunction1 ("toVec4",
                  [] (ApiClass*, const juce::var& c)
                  {
                      const auto colour = colourOf (c);
                      // The order is red, green, blue, alpha, unlike the integer form, where alpha
                      // comes first.
                      return fourNumbers (colour.getRed() / 255.0f, colour.getGreen() / 255.0f,
                                          colour.getBlue() / 255.0f, colour.getAlpha() / 255.0f);
                  });

    addFunction1 ("fromVec4",
                  [] (ApiClass*, const juce::var& v) -> juce::var
                  {
                      float f[4];

                      // A malformed argument gives 0, which read as a colour is fully transparent
                      // black, and raises no script error.
                      if (!readFour (v, f))
                          return 0;

                      // Unclamped on purpose: each channel keeps the low byte of its rounded value.
                      auto channel = [&] (int i) { return (juce::uint8) (juce::roundToInt (f[i] * 255.0f) & 0xff); };
                      // Out-of-range values wrap: 2.0 becomes 510 and keeps 254, while -1.0
                      // becomes -255 and keeps 1.
                      return result (juce::Colour (channel (0), channel (1), channel (2), channel (3)));
                  });

    addFunction1 ("toHsl",
                  [] (ApiClass*, const juce::var& c)
                  {
                      const auto colour = colourOf (c);
                      float h, s, l;
                      colour.getHSL (h, s, l);
                      return fourNumbers (h, s, l, colour.getAlpha() / 255.0f);
                  });

    addFunction1 ("fromHsl",
                  [] (ApiClass*, const juce::var& v) -> juce::var
                  {
                      float f[4];

                      if (!readFour (v, f))
                          return 0;

                      // The alpha is set separately so that it goes through alphaByte() and is
                      // clamped: 2.0 gives 255 here, where fromVec4 would wrap it to 254.
                      return result (juce::Colour::fromHSL (f[0], f[1], f[2], 1.0f).withAlpha (alphaByte (f[3])));
                  });

    // These names repeat the ones registered above, so a method that is added or renamed must be
    // changed in both places. Only a function that works from its arguments alone belongs in the
    // list.
    for (auto* name :
         { "withAlpha", "withHue", "withBrightness", "withSaturation", "withMultipliedAlpha",
           "withMultipliedBrightness", "withMultipliedSaturation", "mix", "toVec4", "fromVec4", "toHsl", "fromHsl" })
        argumentOnlyMethods.add (name);
}

} // namespace vezu::ScriptingApi
