#include "ui/markdown/ProjectDocDatabaseHolder.h"

#include "engine/MainController.h"
#include "engine/settings/DocumentationSettings.h"
#include "engine/settings/GlobalSettingManager.h"
#include "ui/markdown/DatabaseCrawler.h"
#include "ui/markdown/MarkdownProviders.h"

namespace vezu
{

ProjectDocDatabaseHolder::ProjectDocDatabaseHolder (MainController* mc) : ControlledObject (mc) {}

ProjectDocDatabaseHolder::~ProjectDocDatabaseHolder() = default;

std::shared_ptr<MarkdownDatabaseHolder> ProjectDocDatabaseHolder::create (MainController* mc)
{
    auto holder = std::make_shared<ProjectDocDatabaseHolder> (mc);
    holder->rebuildDatabase();
    return holder;
}

juce::URL ProjectDocDatabaseHolder::getBaseURL() const
{
    return juce::URL (DocumentationSettings::getBaseAddress());
}

void ProjectDocDatabaseHolder::setBaseURL (const juce::String& address)
{
    DocumentationSettings::setBaseAddress (address);
}

juce::File ProjectDocDatabaseHolder::getDocumentationFolder() const
{
    return GlobalSettingManager::getSettingsDirectory().getChildFile ("Documentation");
}

void ProjectDocDatabaseHolder::setupContentProcessor (MarkdownParser& parser) const
{
    parser.setLinkResolver (new MarkdownParser::DefaultLinkResolver (&parser));
    parser.setDatabaseHolder (const_cast<ProjectDocDatabaseHolder*> (this));

    const auto root = getRootFolder();
    parser.setLinkResolver (new DatabaseCrawler::Resolver (root));
    parser.setImageProvider (new DatabaseCrawler::Provider (root, &parser));
}

void ProjectDocDatabaseHolder::registerContentProcessor (MarkdownContentProcessor* p)
{
    const auto root = getRootFolder();
    p->addLinkResolver (new DatabaseCrawler::Resolver (root));
    p->addImageProvider (new DatabaseCrawler::Provider (root, nullptr));
}

} // namespace vezu
