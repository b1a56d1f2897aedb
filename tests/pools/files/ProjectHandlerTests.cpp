// The root-folder listener: held weakly, it may go while a holder still points at it.

#include "pools/files/ProjectHandler.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

struct RootFolderRecorder : public ProjectHandler::Listener
{
    void projectChanged (const juce::File& newRootDirectory) override { last = newRootDirectory; }
    juce::File last;
};

} // namespace

TEST (ProjectHandlerListener, HearsTheNewRootAndClearsItsWeakReferencesWhenItGoes)
{
    juce::WeakReference<ProjectHandler::Listener> held;

    {
        RootFolderRecorder recorder;
        held = &recorder;

        const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("NewRoot");
        held->projectChanged (root);

        EXPECT_EQ (recorder.last, root);
        EXPECT_EQ (held.get(), &recorder);
    }

    EXPECT_EQ (held.get(), nullptr);
}

} // namespace vezu
