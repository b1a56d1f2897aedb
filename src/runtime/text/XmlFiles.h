// Reading XML that comes from outside (presets, settings, pool, expansion and network files).
// JUCE's parser is kept for building the elements, but it loops forever or recurses without
// bound on some damaged documents, and steps past its buffer on a multi-byte character cut by
// the end of a file; so every document is first checked by a strict non-recursive parser.
#pragma once

#include "runtime/text/BoundedFileRead.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vezu
{

/** Deeper element nesting than this is refused: JUCE's parser recurses once per level. */
constexpr int maxXmlNesting = 256;

/** Ok when the text is one well-formed XML document nesting at most maxNesting elements; the
    parser's message with its line otherwise. */
juce::Result checkXmlDocument (const juce::String& text, int maxNesting = maxXmlNesting);

/** The document element, or nullptr when checkXmlDocument refuses the text. */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

/** The document element of a file's bytes, or nullptr when they are empty, not whole UTF-8 (or
    UTF-16 with its byte-order mark) or refused by checkXmlDocument. */
std::unique_ptr<juce::XmlElement> parseXmlData (const juce::MemoryBlock& data);

/** The file's document element, or nullptr when it is missing, larger than maxBytes or refused
    by parseXmlData. */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file,
                                                juce::int64 maxBytes = BoundedFileRead::defaultMaxBytes);

/** Writes the element as a UTF-8 document beside the target first and then moves it over the
    target, so a write that fails keeps the old file. The folder is created when missing. */
juce::Result writeXmlFile (const juce::XmlElement& xml, const juce::File& target);

} // namespace vezu
