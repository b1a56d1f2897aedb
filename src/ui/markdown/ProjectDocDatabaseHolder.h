// The main controller's holder of the project documentation: it always reads the cached data
// files from the settings folder's "Documentation" and answers pages and pictures from them.
#pragma once

#include "control/ControlledObject.h"
#include "ui/markdown/MarkdownParser.h"

namespace vezu
{

class MainController;

class ProjectDocDatabaseHolder : public MarkdownDatabaseHolder, public ControlledObject
{
public:
    explicit ProjectDocDatabaseHolder (MainController* mc);
    ~ProjectDocDatabaseHolder() override;

    /** The main controller's factory: a holder, built once. */
    static std::shared_ptr<MarkdownDatabaseHolder> create (MainController* mc);

    juce::URL getBaseURL() const override;
    juce::String getBaseUrl() const { return getBaseURL().toString (false); }

    /** A new address is stored as the documentation address setting and starts a silent update. */
    void setBaseURL (const juce::String& address);

    /** The interface installs how an update of the documentation runs: a started worker that
        the holder keeps and stops when it goes. Without one nothing is updated. */
    using UpdaterFactory =
        std::function<std::unique_ptr<juce::Thread> (MarkdownDatabaseHolder&, bool silentMode, bool editingShown)>;
    static void setUpdaterFactory (UpdaterFactory f);

    /** The interface installs the update dialog a user chooses the update in (the dialog
        closes itself when done). Without one, nothing is made. */
    using DialogFactory = std::function<std::unique_ptr<juce::Component> (MarkdownDatabaseHolder&, bool editingShown)>;
    static void setUpdateDialogFactory (DialogFactory f);

    /** Message thread. The installed update dialog for this holder, for the caller to show. */
    std::unique_ptr<juce::Component> createUpdateDialog (bool editingShown);

    /** Message thread. The first time an address comes, a silent update starts. */
    void addDocumentationSource (const juce::String& address);
    const juce::StringArray& getDocumentationSources() const noexcept { return sources; }
    int getNumRunningUpdates() const;

    /** Message thread. Starts an update through the installed factory (nothing without one);
        with editingShown the cached files are rebuilt from the edited repository. */
    void startUpdate (bool silentMode, bool editingShown);

    /** Gives the parser its link resolvers and image providers. */
    void setupContentProcessor (MarkdownParser& parser) const;

    // The database holder's own description names the overridden slots registerContentProcessor,
    // registerItemGenerators and getBaseURL; the settings documentation calls them
    // setupContentProcessor, addItemGenerators and getBaseUrl. Overrides keep the base's names;
    // setupContentProcessor sets up a single parser the same way.
    void registerContentProcessor (MarkdownContentProcessor* p) override;

    /** The sources' folder tree, only when the compressed database is not used. */
    void registerItemGenerators() override;

    juce::File getCachedDocFolder() const override { return getDocumentationFolder(); }
    bool shouldUseCachedData() const override { return usesCompressedDatabase(); }

    juce::File getDocumentationFolder() const;
    juce::File getRootFolder() const { return getDocumentationFolder(); }
    juce::File getDatabaseRootDirectory() const override { return getRootFolder(); }

    /** The documentation comes as the compressed "content.dat" and "images.dat"; a holder that
        reads the documents from their folder answers false. */
    virtual bool usesCompressedDatabase() const { return true; }

private:
    juce::StringArray sources;
    juce::OwnedArray<juce::Thread> updates;
};

} // namespace vezu
