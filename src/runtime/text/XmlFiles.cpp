/*
 * Loads XML in two passes and saves it through a temporary file. Expat first reads the whole text
 * only to judge it, with handlers that count depth and build nothing; JUCE then parses the same
 * text into elements. Loading a file narrows step by step, from bounded read to encoding check to
 * decoded text to the two parses, and a refusal at any step gives nullptr.
 */
#include "runtime/text/XmlFiles.h"

#include <expat.h>

namespace vezu
{

namespace
{

// State shared by the two handlers during one XML_Parse call. It holds the parser so that the
// start handler can stop it.
struct NestingCheck
{
    XML_Parser parser;
    int maxNesting;
    int depth = 0;
    bool tooDeep = false;
};

void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char**)
{
    auto& check = *static_cast<NestingCheck*> (userData);

    // The document element counts as level 1. With a limit of 2, the start of c in
    // <a><b><c/></b></a> raises depth to 3 and stops the parse.
    if (++check.depth > check.maxNesting)
    {
        // Stopping makes XML_Parse return an error as well, so this flag is what tells excessive
        // nesting from malformed text.
        check.tooDeep = true;
        XML_StopParser (check.parser, XML_FALSE);
    }
}

void XMLCALL endElement (void* userData, const XML_Char*)
{
    --static_cast<NestingCheck*> (userData)->depth;
}

} // namespace

juce::Result checkXmlDocument (const juce::String& text, int maxNesting)
{
    // The text is already decoded: whatever encoding its declaration names, these are UTF-8 bytes.
    auto* parser = XML_ParserCreate ("UTF-8");

    if (parser == nullptr)
        return juce::Result::fail ("out of memory");

    NestingCheck check{ parser, maxNesting };
    // Expat keeps only the pointer, so check has to stay in place until parsing ends.
    XML_SetUserData (parser, &check);
    XML_SetElementHandler (parser, startElement, endElement);

    const auto utf8 = text.toRawUTF8();
    const auto size = static_cast<int> (text.getNumBytesAsUTF8());
    // XML_TRUE marks this as the final piece, so a document that ends with elements still open is
    // an error instead of a wait for more input.
    const auto status = XML_Parse (parser, utf8, size, XML_TRUE);

    auto result = juce::Result::ok();

    // Depth is tested first, since otherwise the message would be expat's general one for an
    // aborted parse.
    if (check.tooDeep)
        result = juce::Result::fail ("elements nest deeper than " + juce::String (maxNesting) + " levels");
    else if (status != XML_STATUS_OK)
        result = juce::Result::fail (juce::String (XML_ErrorString (XML_GetErrorCode (parser))) + " at line " +
                                     juce::String ((juce::int64) XML_GetCurrentLineNumber (parser)));

    // The error code and line number are read from the parser, so it is freed only after the
    // message is built.
    XML_ParserFree (parser);
    return result;
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (checkXmlDocument (text).failed())
        return nullptr;

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    juce::MemoryBlock data;

    if (BoundedFileRead::read (file, data, maxBytes) != BoundedFileRead::Outcome::read)
        return nullptr;

    return parseXmlData (data);
}

std::unique_ptr<juce::XmlElement> parseXmlData (const juce::MemoryBlock& data)
{
    if (data.isEmpty())
        return nullptr;

    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = static_cast<int> (data.getSize());

    // UTF-16 text carries its byte-order mark; anything else must be whole UTF-8, or decoding it
    // reads past the cut character.
    const bool utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) ||
                                     juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));

    if (!utf16 && !juce::CharPointer_UTF8::isValidString (bytes, size))
        return nullptr;

    // The byte-order mark decides how the bytes are decoded here, so the parsers behind
    // parseXmlText get UTF-8 even for a UTF-16 file.
    return parseXmlText (juce::String::createStringFromData (bytes, size));
}

juce::Result writeXmlFile (const juce::XmlElement& xml, const juce::File& target)
{
    const auto folder = target.getParentDirectory();

    if (!folder.isDirectory())
        if (const auto r = folder.createDirectory(); r.failed())
            return juce::Result::fail ("Can't create " + folder.getFullPathName() + ": " + r.getErrorMessage());

    // Its destructor deletes the temporary file, so the early returns below leave none behind.
    juce::TemporaryFile temp (target);

    {
        // The inner scope closes the stream before the file is moved over the target.
        juce::FileOutputStream out (temp.getFile());

        if (!out.openedOk())
            return juce::Result::fail ("Can't write " + temp.getFile().getFullPathName() + ": " +
                                       out.getStatus().getErrorMessage());

        xml.writeTo (out);
        // Buffered bytes reach the disk only now, so the status is checked after the flush; an
        // earlier check could miss a full disk.
        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail ("Can't write " + temp.getFile().getFullPathName() + ": " +
                                       out.getStatus().getErrorMessage());
    }

    if (!temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Can't replace " + target.getFullPathName());

    return juce::Result::ok();
}

} // namespace vezu
