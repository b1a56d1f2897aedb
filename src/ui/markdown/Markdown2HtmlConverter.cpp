/*
 * Turns a markdown text into one finished HTML page. The constructor parses the text into
 * elements, link preparation changes those elements in place, and page generation joins header,
 * elements and footer into one string that is then saved. Templates, root title and link mode are
 * read when the page is generated, so they must be set by then.
 */
#include "ui/markdown/Markdown2HtmlConverter.h"

namespace vezu
{

namespace
{
// Every occurrence, each search going on after the inserted text.
juce::String replaceEachOnce (const juce::String& text, const juce::String& wildcard, const juce::String& value)
{
    juce::MemoryOutputStream out;
    int position = 0;

    // The search goes on in the source text, not in the output, so a value that contains the
    // wildcard can't loop: "a{X}b" with the value "{X}" matches at 1, goes on at 4 and ends.
    for (int found; (found = text.indexOf (position, wildcard)) >= 0; position = found + wildcard.length())
        out << text.substring (position, found) << value;

    out << text.substring (position);
    return out.toUTF8();
}
} // namespace

Markdown2HtmlConverter::Markdown2HtmlConverter (MarkdownDataBase& db, const juce::String& markdownText)
    : MarkdownParser (markdownText), database (db)
{
    setCreateFooter (database.createFooter);
    parse();
}

Markdown2HtmlConverter::~Markdown2HtmlConverter() = default;

void Markdown2HtmlConverter::setHeaderFile (const juce::File& f)
{
    header = f.existsAsFile() ? f.loadFileAsString() : juce::String();
}

void Markdown2HtmlConverter::setFooterFile (const juce::File& f)
{
    footer = f.existsAsFile() ? f.loadFileAsString() : juce::String();
}

void Markdown2HtmlConverter::prepareLinks()
{
    if (linkMode == noLinkPreparation)
        return;

    for (auto* e : elements)
        e->resolveLinksForExport();
}

void Markdown2HtmlConverter::useRelativeUrlLinks (const juce::String&)
{
    // Also makes generateHtml() pass an empty base folder, even when localBasePath is set.
    linkMode = relativeUrlLinks;

    for (auto* e : elements)
        e->resolveLinksForExport();
}

juce::String Markdown2HtmlConverter::generateHtml()
{
    const auto h = getHeader();
    const auto description = h.getKeyValue ("summary");
    const auto pageTitle = h.getKeywords()[0];
    // Avoids a doubled name: with the root title "Docs", a page titled "Docs" stays "Docs", while
    // "Filters" becomes "Docs | Filters".
    const auto title = pageTitle == rootTitle ? rootTitle : rootTitle + " | " + pageTitle;

    juce::MemoryOutputStream page;
    page << replaceEachOnce (replaceEachOnce (header, "{TITLE_SUFFIX}", title), "{DESCRIPTION}", description);

    // juce::File expects an absolute path, so a relative or empty base path gives an empty folder
    // instead.
    const auto baseFolder = linkMode == localFileLinks && juce::File::isAbsolutePath (localBasePath)
                                ? juce::File (localBasePath)
                                : juce::File();

    for (auto* e : elements)
    {
        juce::String html;
        e->generateHtmlWithLinks (html, baseFolder);
        page << html;
    }

    page << footer;
    return page.toUTF8();
}

juce::Result Markdown2HtmlConverter::writeToFile (const juce::File& f)
{
    if (!f.existsAsFile())
    {
        const auto created = f.create();

        if (created.failed())
            return juce::Result::fail ("Can't create " + f.getFullPathName() + ": " + created.getErrorMessage());
    }

    if (!f.replaceWithText (generateHtml(), false, false, "\n"))
        return juce::Result::fail ("Can't write " + f.getFullPathName());

    return juce::Result::ok();
}

} // namespace vezu
