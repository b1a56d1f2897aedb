// Base of the tests that open real windows: they run only as the frontend_editor test (its own
// Xvfb display and HOME, ORVALLIS_EDITOR_TEST=1), under one window manager per test program.
#pragma once

#include "hosting/EditorCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace vezu::test
{

struct EditorDisplayTest : ::testing::Test
{
    static bool enabled() { return juce::SystemStats::getEnvironmentVariable ("ORVALLIS_EDITOR_TEST", {}) == "1"; }

    static void SetUpTestSuite()
    {
        if (enabled() && windowManager == nullptr)
            windowManager = std::make_unique<vezu::hosting::WindowManagerScope>();
    }

    static void TearDownTestSuite() { windowManager = nullptr; }

    void SetUp() override
    {
        if (!enabled())
            GTEST_SKIP() << "runs as the frontend_editor test, on a display of its own";

        ASSERT_TRUE (windowManager->getError().isEmpty()) << windowManager->getError();
    }

    static inline std::unique_ptr<vezu::hosting::WindowManagerScope> windowManager;
};

/** Where the editor tests leave their pictures: the ctest's folder, else a temporary one. */
inline juce::File editorArtefacts()
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("ORVALLIS_TEST_ARTEFACTS", {});
    auto f = dir.isNotEmpty() ? juce::File (dir)
                              : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("orvallis");
    f.createDirectory();
    return f;
}

} // namespace vezu::test
