// The immediate actions of an installer-like dialog that work on files: FileAction checks,
// deletes, copies, moves, reads and writes (or only logs what it would do), RelativeFileLoader
// stores a path below a system folder, AppDataFileWriter writes the link file that points to a
// folder chosen in the dialog. Paths come from typed values: a relative one is no file, and
// deleting refuses the file-system root and the system's own folders.
//
// Threads: message thread.
#pragma once

#include "dialogs/multipage/Actions.h"

namespace vezu::multipage
{

/** A name that stays one folder level below its parent: not empty, no separator, no "..", not
    a path of its own (such as "~"). */
bool isPlainFileName (const juce::String& name);

/** The folder "Company" / "ProjectName" (from the dialog's "Properties") in the user's
    application-data folder; no file when either name is not plain. */
juce::File getProjectFolder (const Dialog& dialog);

/** The file at an absolute path; no file for a relative or empty one. */
juce::File absoluteFileOrNone (const juce::String& path);

namespace factory
{

class FileAction : public ImmediateAction
{
public:
    using ImmediateAction::ImmediateAction;

    /** The operations by number. */
    static juce::StringArray getActionTypes();

    /** The root, the system's special folders and every folder that holds one of them. */
    static bool isProtectedFromDeletion (const juce::File& f);

    juce::String getDescription() const override { return "FileAction"; }
    juce::Result onAction() override;
};

class RelativeFileLoader : public ImmediateAction
{
public:
    using ImmediateAction::ImmediateAction;

    /** The names of "SpecialLocation" by number. */
    static juce::StringArray getLocationNames();

    juce::String getDescription() const override { return "FileLoader"; }
    bool usesIdAsSwitch() const override { return false; }
    juce::Result onAction() override;
};

class AppDataFileWriter : public ImmediateAction
{
public:
    AppDataFileWriter (Dialog& dialog, int width, const juce::var& description);

    juce::String getDescription() const override;
    bool usesIdAsSwitch() const override { return false; }
    juce::Result onAction() override;
    void paint (juce::Graphics& g) override;

    const juce::File& getLinkFile() const noexcept { return linkFile; }

private:
    juce::File linkFile;
};

} // namespace factory
} // namespace vezu::multipage
