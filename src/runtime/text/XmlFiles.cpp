#include "runtime/text/XmlFiles.h"

namespace vezu
{

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
{
    juce::MemoryBlock data;

    if (!file.existsAsFile() || !file.loadFileAsData (data) || data.isEmpty())
        return nullptr;

    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = static_cast<int> (data.getSize());

    // UTF-16 text carries its byte-order mark; anything else must be whole UTF-8, or decoding it
    // reads past the cut character.
    const bool utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) ||
                                     juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));

    if (!utf16 && !juce::CharPointer_UTF8::isValidString (bytes, size))
        return nullptr;

    return juce::parseXML (juce::String::createStringFromData (bytes, size));
}

} // namespace vezu
