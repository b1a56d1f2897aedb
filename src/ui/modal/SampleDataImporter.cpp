#include "ui/modal/SampleDataImporter.h"

namespace vezu
{

SampleDataImporter::SampleDataImporter (ModalBaseWindow* w, const juce::File& archive)
    : DialogWindowWithBackgroundThread ("Install Sample Archive"), window (w)
{
    const auto target = getDefaultTargetFolder();
    target.createDirectory();

    archiveChooser = std::make_unique<juce::FilenameComponent> ("Sample Archive Location", archive, true, false, false,
                                                                "*.hr1", juce::String(), "Choose the Sample Archive");
    archiveChooser->setSize (300, 24);
    addCustomComponent (archiveChooser.get());

    folderChooser = std::make_unique<juce::FilenameComponent> (
        "Sample Folder", target, true, true, true, juce::String(), juce::String(), "Choose the Sample location folder");
    folderChooser->setSize (300, 24);
    addCustomComponent (folderChooser.get());

    addBasicComponents (true);

    if (getArchiveFile().existsAsFile() && getTargetFolder().isDirectory())
        showStatusMessage ("Press OK to extract the samples");
    else if (getArchiveFile().existsAsFile())
        showStatusMessage ("Please choose the target directory");
    else
        showStatusMessage ("Please choose the Sample Archive file");

    // The outcome stays in view until the user closes the dialog.
    destroyWhenFinished = false;
}

juce::File SampleDataImporter::getDefaultTargetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".local/share/Quorvane/Orvallis/Samples");
}

juce::File SampleDataImporter::getArchiveFile() const
{
    return archiveChooser->getCurrentFile();
}

juce::File SampleDataImporter::getTargetFolder() const
{
    return folderChooser->getCurrentFile();
}

juce::String SampleDataImporter::readLeadingText() const
{
    juce::FileInputStream in (getArchiveFile());
    juce::MemoryOutputStream text;

    // An archive without a zero byte near its start is not read whole.
    if (in.openedOk())
        for (int i = 0; i < maxLeadingText; ++i)
        {
            char c = 0;

            if (in.read (&c, 1) != 1 || c == 0)
                break;

            text.writeByte (c);
        }

    return text.toUTF8();
}

void SampleDataImporter::run()
{
    result = "No reader for sample archives is available yet";
    showStatusMessage (result);
}

void SampleDataImporter::threadFinished()
{
    showStatusMessage ("Error during sample installation: " + result);
}

} // namespace vezu
