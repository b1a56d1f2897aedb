#include "ui/markdown/ProjectDocDatabaseHolder.h"

#include "engine/MainController.h"
#include "engine/settings/GlobalSettingManager.h"
#include "ui/markdown/MarkdownProviders.h"

namespace vezu
{

ProjectDocDatabaseHolder::ProjectDocDatabaseHolder (MainController* mc) : ControlledObject (mc) {}

ProjectDocDatabaseHolder::~ProjectDocDatabaseHolder() = default;

juce::File ProjectDocDatabaseHolder::getDocumentationFolder() const
{
    return GlobalSettingManager::getSettingsDirectory().getChildFile ("Documentation");
}

void ProjectDocDatabaseHolder::setupContentProcessor (MarkdownParser& parser) const
{
    parser.setLinkResolver (new MarkdownParser::DefaultLinkResolver (&parser));

    if (usesCompressedDatabase())
        return; // "content.dat" and "images.dat" resolve the rest once their reader is there

    const auto root = getRootFolder();
    parser.setLinkResolver (new MarkdownParser::FileLinkResolver (root));
    parser.setImageProvider (new MarkdownParser::FileBasedImageProvider (&parser, root));
}

} // namespace vezu
