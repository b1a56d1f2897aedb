/*
 * Writes a juce::var tree as JSON straight to a stream. writeJSON picks the form by the value's
 * kind: arrays and plain dynamic objects are walked here, by recursion through writeProperties,
 * convertible objects and other dynamic subclasses write themselves, and simple values go to
 * juce::JSON. The indent is counted in spaces, not levels, and grows by two for each nested value.
 */
#include "runtime/text/ObjectWithJSONConverter.h"

namespace vezu
{

namespace
{

constexpr int indentSize = 2;

void writeSpaces (juce::OutputStream& out, int numSpaces)
{
    // A negative count would become a huge size_t.
    out.writeRepeatedByte (' ', (size_t) juce::jmax (0, numSpaces));
}

// On one line the elements are parted by ", " and nothing follows the last. Otherwise each ends
// its line, the last without a comma, so the closing bracket starts a line of its own.
void writeSeparator (juce::OutputStream& out, bool isLast, bool allOnOneLine)
{
    if (!isLast)
        out << (allOnOneLine ? ", " : ",") << (allOnOneLine ? "" : juce::newLine.getDefault());
    else if (!allOnOneLine)
        out << juce::newLine;
}

} // namespace

void ObjectWithJSONConverter::writeJSON (juce::OutputStream& out, const juce::var& value, int indentLevel,
                                         bool allOnOneLine, int maximumDecimalPlaces)
{
    if (auto* array = value.getArray())
    {
        out << '[';

        if (!array->isEmpty() && !allOnOneLine)
            out << juce::newLine;

        for (int i = 0; i < array->size(); ++i)
        {
            if (!allOnOneLine)
                writeSpaces (out, indentLevel + indentSize);

            writeJSON (out, array->getReference (i), indentLevel + indentSize, allOnOneLine, maximumDecimalPlaces);
            writeSeparator (out, i == array->size() - 1, allOnOneLine);
        }

        if (!array->isEmpty() && !allOnOneLine)
            writeSpaces (out, indentLevel);

        out << ']';
        return;
    }

    if (auto* object = value.getObject())
    {
        // Asked first, since an object may be both convertible and dynamic, and then its own form
        // wins.
        if (auto* convertible = dynamic_cast<const ObjectWithJSONConverter*> (object))
        {
            convertible->writeAsJSON (out, indentLevel, allOnOneLine, maximumDecimalPlaces);
            return;
        }

        auto* dynamicObject = value.getDynamicObject();

        if (dynamicObject == nullptr)
        {
            out << "null";
            return;
        }

        // Subclasses (script functions, for example) have their own form.
        if (typeid (*dynamicObject) != typeid (juce::DynamicObject))
        {
            dynamicObject->writeAsJSON (out, indentLevel, allOnOneLine, maximumDecimalPlaces);
            return;
        }

        writeProperties (out, dynamicObject->getProperties(), indentLevel, allOnOneLine, maximumDecimalPlaces);
        return;
    }

    // JSON has no undefined: an array keeps the element's place with null (members are left out).
    if (value.isUndefined())
    {
        out << "null";
        return;
    }

    if (value.isMethod() || value.isBinaryData())
    {
        // What JUCE's writer gives them, without its assertion.
        out << value.toString();
        return;
    }

    // What is left has no children, so the one-line flag does not affect the layout.
    out << juce::JSON::toString (value, true, maximumDecimalPlaces);
}

void ObjectWithJSONConverter::writeProperties (juce::OutputStream& out, const juce::NamedValueSet& properties,
                                               int indentLevel, bool allOnOneLine, int maximumDecimalPlaces)
{
    out << '{';

    // An empty object still gets this line break, unlike an empty array, which is written as [].
    if (!allOnOneLine)
        out << juce::newLine;

    // An undefined member is left out, as JavaScript's writer does.
    juce::Array<int> written;

    // The indices are gathered first so that the loop below knows the last member: with a = 1 and
    // b undefined, a is the last and gets no comma.
    for (int i = 0; i < properties.size(); ++i)
        if (!properties.getValueAt (i).isUndefined())
            written.add (i);

    for (int n = 0; n < written.size(); ++n)
    {
        const auto i = written.getUnchecked (n);

        if (!allOnOneLine)
            writeSpaces (out, indentLevel + indentSize);

        // Writing the name as a JSON string gives it its quotes and escapes.
        out << juce::JSON::toString (properties.getName (i).toString()) << ": ";
        writeJSON (out, properties.getValueAt (i), indentLevel + indentSize, allOnOneLine, maximumDecimalPlaces);
        writeSeparator (out, n == written.size() - 1, allOnOneLine);
    }

    if (!allOnOneLine)
        writeSpaces (out, indentLevel);

    out << '}';
}

juce::String ObjectWithJSONConverter::toJSONString (const juce::var& value, bool allOnOneLine, int maximumDecimalPlaces)
{
    juce::MemoryOutputStream out;
    writeJSON (out, value, 0, allOnOneLine, maximumDecimalPlaces);
    return out.toString();
}

} // namespace vezu
