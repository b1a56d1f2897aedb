// One markdown document as one HTML page: the header template with the page's title and
// description, every element's HTML with its links resolved, and the footer template.
//
// Threads: one at a time; the documentation export runs it on a worker.
#pragma once

#include "ui/markdown/MarkdownElements.h"

namespace vezu
{

class Markdown2HtmlConverter : public MarkdownParser
{
public:
    enum LinkMode
    {
        noLinkPreparation = 0,
        localFileLinks,
        relativeUrlLinks
    };

    /** Parses the text at once, with a content footer when the database asks for one. */
    Markdown2HtmlConverter (MarkdownDataBase& database, const juce::String& markdownText);
    ~Markdown2HtmlConverter() override;

    /** The template's text; a missing file gives an empty template. */
    void setHeaderFile (const juce::File& f);
    void setFooterFile (const juce::File& f);

    /** Resolves every element's links for the export unless the mode is noLinkPreparation;
        throws the element's "Can't resolve link" text. */
    void prepareLinks();

    /** Switches to relative links and prepares them. */
    void useRelativeUrlLinks (const juce::String& ignored);

    juce::String generateHtml();

    /** Writes the page as UTF-8 with LF line ends, creating the file and its folders. */
    juce::Result writeToFile (const juce::File& f);

    int linkMode = noLinkPreparation;
    juce::String localBasePath;
    juce::String rootTitle;
    juce::String header;
    juce::String footer;

private:
    MarkdownDataBase& database;
};

} // namespace vezu
