#include "ui/markdown/ProjectDocDatabaseHolder.h"
#include "runtime/threading/InstalledFunction.h"

#include "engine/settings/DocumentationSettings.h"
#include "engine/settings/GlobalSettingManager.h"
#include "ui/markdown/DatabaseCrawler.h"
#include "ui/markdown/MarkdownProviders.h"

namespace vezu
{

ProjectDocDatabaseHolder::ProjectDocDatabaseHolder (MainController* mc) : ControlledObject (mc)
{
    // Project pages end where their text ends.
    getDatabase().createFooter = false;
}

ProjectDocDatabaseHolder::~ProjectDocDatabaseHolder()
{
    // The workers call into this holder: they stop while it is still whole.
    for (auto* t : updates)
        t->signalThreadShouldExit();

    updates.clear();
}

void ProjectDocDatabaseHolder::setUpdaterFactory (UpdaterFactory f)
{
    InstalledFunction<ProjectDocDatabaseHolder, UpdaterFactory>::install (std::move (f));
}

void ProjectDocDatabaseHolder::setUpdateDialogFactory (DialogFactory f)
{
    InstalledFunction<ProjectDocDatabaseHolder, DialogFactory>::install (std::move (f));
}

std::unique_ptr<juce::Component> ProjectDocDatabaseHolder::createUpdateDialog (bool editingShown)
{
    if (const auto f = InstalledFunction<ProjectDocDatabaseHolder, DialogFactory>::get())
        return f (*this, editingShown);

    return nullptr;
}

void ProjectDocDatabaseHolder::startUpdate (bool silentMode, bool editingShown)
{
    for (int i = updates.size(); --i >= 0;)
        if (!updates[i]->isThreadRunning())
            updates.remove (i);

    if (const auto f = InstalledFunction<ProjectDocDatabaseHolder, UpdaterFactory>::get())
        if (auto t = f (*this, silentMode, editingShown))
            updates.add (t.release());
}

int ProjectDocDatabaseHolder::getNumRunningUpdates() const
{
    int n = 0;

    for (auto* t : updates)
        n += t->isThreadRunning() ? 1 : 0;

    return n;
}

void ProjectDocDatabaseHolder::addDocumentationSource (const juce::String& address)
{
    if (sources.contains (address))
        return;

    sources.add (address);
    startUpdate (true, false);
}

std::shared_ptr<MarkdownDatabaseHolder> ProjectDocDatabaseHolder::create (MainController* mc)
{
    auto holder = std::make_shared<ProjectDocDatabaseHolder> (mc);
    holder->rebuildDatabase();
    return holder;
}

// The documentation setting, not an empty address of the holder's own: the updater fetches from
// this address, and an empty one would make every update fetch from nowhere.
juce::URL ProjectDocDatabaseHolder::getBaseURL() const
{
    // The documentation setting, not an empty address: an empty base would send the database's
    // update requests nowhere.
    return juce::URL (DocumentationSettings::getBaseAddress());
}

void ProjectDocDatabaseHolder::setBaseURL (const juce::String& address)
{
    if (address == DocumentationSettings::getBaseAddress())
        return;

    DocumentationSettings::setBaseAddress (address);
    startUpdate (true, false);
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

    if (usesCompressedDatabase())
    {
        parser.setLinkResolver (new DatabaseCrawler::Resolver (root));
        parser.setImageProvider (new DatabaseCrawler::Provider (root, &parser));
    }
    else
    {
        parser.setLinkResolver (new MarkdownParser::FileLinkResolver (root));
        parser.setImageProvider (new MarkdownParser::FileBasedImageProvider (&parser, root));
        parser.setImageProvider (
            new MarkdownParser::URLImageProvider (root.getChildFile ("images").getChildFile ("web"), &parser));
    }
}

void ProjectDocDatabaseHolder::registerContentProcessor (MarkdownContentProcessor* p)
{
    // Web links open through the default resolver; without it a processor whose resolvers
    // are renewed after a rebuild follows none.
    p->addLinkResolver (new MarkdownParser::DefaultLinkResolver (nullptr));

    const auto root = getRootFolder();

    // As a parser is set up: without the compressed database the pages and pictures come from
    // the folder.
    if (usesCompressedDatabase())
    {
        p->addLinkResolver (new DatabaseCrawler::Resolver (root));
        p->addImageProvider (new DatabaseCrawler::Provider (root, nullptr));
    }
    else
    {
        p->addLinkResolver (new MarkdownParser::FileLinkResolver (root));
        p->addImageProvider (new MarkdownParser::FileBasedImageProvider (nullptr, root));
        p->addImageProvider (
            new MarkdownParser::URLImageProvider (root.getChildFile ("images").getChildFile ("web"), nullptr));
    }
}

void ProjectDocDatabaseHolder::registerItemGenerators()
{
    // The compressed files carry their own tree.
    if (!usesCompressedDatabase())
        addItemGenerator (
            new MarkdownDataBase::DirectoryItemGenerator (getDatabaseRootDirectory(), juce::Colours::white));
}

} // namespace vezu
