#include "ui/codeeditor/LanguageManager.h"

#include "engine/settings/GlobalSettingManager.h"

#include "ui/codeeditor/FoldRangeBuilders.h"
#include "ui/codeeditor/SourceFormatter.h"
#include "ui/codeeditor/TextDocument.h"
#include "ui/codeeditor/Transaction.h"

namespace mcl
{

LanguageManager::~LanguageManager() = default;

FoldableLineRange::List LanguageManager::createFoldableLineRanges (const juce::CodeDocument& doc)
{
    return buildBraceRanges (doc, skipHashLines);
}

bool LanguageManager::isLineCommented (TextDocument& doc, const Selection& s) const
{
    auto copy = s;
    doc.navigate (copy.tail, NavigationTarget::lineEnd, NavigationDirection::nextColumn);
    doc.navigate (copy.head, NavigationTarget::lineEnd, NavigationDirection::nextColumn);
    doc.navigate (copy.tail, NavigationTarget::lineStart, NavigationDirection::previousColumn);
    doc.navigate (copy.head, NavigationTarget::lineStart, NavigationDirection::previousColumn);
    copy.head.y += 2;
    return doc.getSelectedText (copy) == "//";
}

void LanguageManager::toggleLineComment (TextDocument& doc, bool comment)
{
    auto apply = [&doc] (int index, const juce::String& content)
    {
        Transaction t;
        t.selection = doc.getSelection (index);
        t.content = content;
        const auto reverse = doc.applyTransaction (t);
        doc.setSelection (index, Selection (reverse.selection.tail), false);
    };

    for (int i = 0; i < doc.getNumSelections(); ++i)
    {
        if (comment)
        {
            apply (i, "//");
        }
        else
        {
            apply (i, juce::String::charToString (Transaction::deleteKey));
            apply (i, juce::String::charToString (Transaction::deleteKey));
        }
    }
}

std::unique_ptr<juce::CodeTokeniser> LanguageManager::createXmlTokeniser()
{
    return std::make_unique<juce::XmlTokeniser>();
}

void LanguageManager::getXmlTagLabel (juce::String& lineText)
{
    // An opening tag parses on its own once it is closed in place.
    if (!lineText.trim().endsWith ("/>"))
        lineText = lineText.replace (">", "/>");

    const auto xml = juce::XmlDocument::parse (lineText);

    if (xml == nullptr)
        return;

    auto label = "<" + xml->getTagName();

    for (auto* attribute : { "FileName", "ID", "id", "name", "file" })
    {
        if (xml->hasAttribute (attribute))
        {
            label << " (" << xml->getStringAttribute (attribute) << ")";
            break;
        }
    }

    lineText = label + ">";
}

juce::String LanguageManager::formatWithExternalTool (const juce::String& code)
{
    // The formatter and the user's style live under the base folder that the compiler settings
    // name, or under the settings folder itself.
    const auto settingsFolder = vezu::GlobalSettingManager::getSettingsDirectory();
    auto base = settingsFolder;

    if (const auto xml = juce::parseXML (settingsFolder.getChildFile ("compilerSettings.xml")))
    {
        if (const auto* entry = xml->getChildByName ("VezuPath"))
        {
            const auto path = entry->getStringAttribute ("value");
            // A relative path would name a folder below whatever the host's working folder is.
            base = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
        }
    }

    if (!base.isDirectory())
        return code;

    const auto folder = base.getChildFile ("tools").getChildFile ("astyle");
    SourceFormatter formatter;
    // The Linux formatter has no ".exe"; a folder copied from a Windows setup may hold only the
    // suffixed name, which is taken then (a Windows binary there fails and leaves the code as it is).
    const auto program = folder.getChildFile ("astyle");
    formatter.program = (program.existsAsFile() ? program : folder.getChildFile ("astyle.exe")).getFullPathName();
    formatter.options = { "--options=" + folder.getChildFile ("astylerc.sh").getFullPathName() };
    return formatter.format (code);
}

} // namespace mcl
