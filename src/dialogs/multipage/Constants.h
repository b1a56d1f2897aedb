// The invisible elements of a multipage dialog page that put values into the dialog state when
// their page is built: the project's names and version, the operating system, the plug-in
// folders, a folder's file list, the state's log file, and settings kept in a file in the
// user's application-data folder (written back when the page is submitted).
//
// Threads: message thread.
#pragma once

#include "dialogs/multipage/PageBase.h"

namespace vezu::multipage::factory
{

class Constants : public PageBase
{
public:
    Constants (Dialog& dialog, int width, const juce::var& description);

    /** The creator of every provider type; an empty function for other names. */
    static PageInfo::CreateFunction getBuiltInCreator (const juce::Identifier& type);

    /** Only loadConstants: the element has nothing to style or bind. */
    void postInit() override { loadConstants(); }
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }
    void paint (juce::Graphics& g) override;

    /** Names the provider in its placeholder. The dialog framework owns the providers, and its
        description calls this getDisplayTitle; the second dialog description's summary of the
        providers calls it getDescription. */
    virtual juce::String getDisplayTitle() const = 0;

    virtual void loadConstants() = 0;

    /** Logs the value and sets it in the state's global object as it is: no undo step. */
    void setConstant (const juce::Identifier& key, const juce::var& value);
};

class ProjectInfo : public Constants
{
public:
    using Constants::Constants;
    juce::String getDisplayTitle() const override { return "Project Info"; }
    void loadConstants() override;
};

class OperatingSystem : public Constants
{
public:
    using Constants::Constants;
    juce::String getDisplayTitle() const override { return "Operating System"; }
    void loadConstants() override;
};

class PluginDirectories : public Constants
{
public:
    using Constants::Constants;
    juce::String getDisplayTitle() const override { return "Plugin Directories"; }
    void loadConstants() override;
};

/** The files or folders directly in "Source" as the element's value. */
class DirectoryScanner : public Constants
{
public:
    using Constants::Constants;
    juce::String getDisplayTitle() const override { return "Directory Scanner"; }
    void loadConstants() override;
};

class FileLogger : public Constants
{
public:
    using Constants::Constants;
    juce::String getDisplayTitle() const override { return "FileLogger"; }
    void loadConstants() override;
};

/** Values of "Items" overlaid by those of a JSON or XML file, written back on submit. */
class PersistentSettings : public Constants
{
public:
    using Constants::Constants;

    juce::String getDisplayTitle() const override { return "PersistentSettings"; }
    void loadConstants() override;

    /** Writes the state's values of the keys; fails when there is no file to write. */
    juce::Result checkGlobalState (juce::var globalState) override;

    /** No file when "Company", "ProjectName" (with "UseProject") or "Filename" is not a plain
        name: the file stays in the application-data folder. Creates the folder. */
    juce::File getSettingsFile() const;

    bool shouldParseJSON() const;
    bool shouldUseChildState() const;

    const juce::NamedValueSet& getDefaultValues() const noexcept { return defaultValues; }
    const juce::NamedValueSet& getValues() const noexcept { return values; }

private:
    juce::NamedValueSet defaultValues;
    juce::NamedValueSet values;
};

} // namespace vezu::multipage::factory
