// The main controller's holder of the project documentation: where it lies (the settings
// folder's "Documentation") and how a parser resolves its links and images.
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

    juce::String getBaseUrl() const { return baseUrl; }

    /** Gives the parser its link resolvers and image providers. */
    void setupContentProcessor (MarkdownParser& parser) const;

    juce::File getDocumentationFolder() const;
    juce::File getRootFolder() const { return getDocumentationFolder(); }
    juce::File getDatabaseRootDirectory() const override { return getRootFolder(); }

    /** The documentation comes as the compressed "content.dat" and "images.dat". */
    bool usesCompressedDatabase() const { return true; }

private:
    juce::String baseUrl;
};

} // namespace vezu
