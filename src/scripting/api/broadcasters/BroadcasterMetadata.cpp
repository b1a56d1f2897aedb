/*
 * Turns what a script gives as metadata into a BroadcasterMetadata record, and writes such a
 * record back as a JSON object. A text takes a short path that sets just the id, its hash and a
 * grey; other values are read property by property. A failed check is stored in the result while
 * reading goes on, so the caller gets a filled record either way. The hash of the id text drives
 * both equality and the derived colour.
 */
#include "scripting/api/broadcasters/BroadcasterMetadata.h"

#include "radedodade/core/NodeBase.h"

namespace vezu::ScriptingObjects
{

namespace
{
// Equal ids always get the same colour, a muted one whatever the hash's bits are.
juce::Colour derivedColour (juce::int64 hash)
{
    // The low 32 bits of the hash are read as ARGB. Hue and alpha come from them, while saturation
    // and brightness are replaced by fixed values.
    const juce::Colour raw ((juce::uint32) hash);
    const juce::Colour step (raw.getHue(), raw.getSaturation(), 0.7f, raw.getAlpha());
    return juce::Colour (step.getHue(), 0.6f, step.getBrightness(), step.getAlpha());
}
} // namespace

BroadcasterMetadata BroadcasterMetadata::fromVar (const juce::var& value, bool check)
{
    BroadcasterMetadata m;

    if (value.isString())
    {
        m.colour = juce::Colour (0xff808080);
        const auto text = value.toString();

        if (text.isNotEmpty())
        {
            m.id = juce::Identifier (text);
            m.hash = text.hashCode64();
        }
        else if (check)
        {
            m.result = juce::Result::fail ("metadata string must not be empty");
        }

        return m;
    }

    if (check)
    {
        if (!value.isObject())
            m.result = juce::Result::fail ("metadata must be a JSON object with `id`, [`commment` and `colour`]");
        else if (value["id"].toString().isEmpty())
            m.result = juce::Result::fail ("metadata must have at least a id property");
    }

    m.priority = (int) value.getProperty ("priority", 0);
    m.comment = value["comment"].toString();

    if (auto* tagList = value["tags"].getArray())
        for (const auto& t : *tagList)
            if (const auto text = t.toString(); text.isNotEmpty())
                m.tags.add (juce::Identifier (text));

    // The id must be read before the colour, because derivedColour below needs m.hash, which is
    // still 0 up to here.
    if (const auto idText = value["id"].toString(); idText.isNotEmpty())
    {
        m.id = juce::Identifier (idText);
        m.hash = idText.hashCode64();
    }

    if (auto* o = value.getDynamicObject())
    {
        if (o->hasProperty ("visible"))
            m.visible = (bool) o->getProperty ("visible");

        if (o->hasProperty ("colour"))
        {
            const auto c = o->getProperty ("colour");

            // The test is made on the low 32 bits, so 4294967295 (0xffffffff) counts as -1 too and
            // asks for the derived colour.
            if ((c.isInt() || c.isInt64() || c.isDouble()) && (int) (juce::uint32) (juce::int64) c == -1)
                m.colour = derivedColour (m.hash);
            else if (c.isDouble())
                m.colour = juce::Colour ((juce::uint32) (juce::int64) c);
            else
                m.colour = radedodade::getColourFromVar (c);
        }
        else
        {
            m.colour = juce::Colour (0xffd3d3d3);
        }
    }
    else
    {
        m.colour = juce::Colour (0xffd3d3d3);
    }

    return m;
}

juce::var BroadcasterMetadata::toJsonObject() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("id", id.toString());
    o->setProperty ("comment", comment);
    // Widened to 64 bits so that an opaque colour stays positive: 0xffd3d3d3 is written as
    // 4292072403, where a 32-bit int would turn negative.
    o->setProperty ("colour", (juce::int64) colour.getARGB());

    juce::Array<juce::var> tagList;

    for (const auto& t : tags)
        tagList.add (t.toString());

    o->setProperty ("tags", tagList);
    return juce::var (o);
}

} // namespace vezu::ScriptingObjects
