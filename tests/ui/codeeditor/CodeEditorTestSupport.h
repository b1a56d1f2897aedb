// A code document with its editor model on a fixed character grid (8 x 16 pixel cells, a font
// 16 pixels high), so that no installed font changes a number.
#pragma once

#include "engine/settings/GlobalSettingManager.h"
#include "ui/codeeditor/LanguageManager.h"
#include "ui/codeeditor/TextDocument.h"

#include <gtest/gtest.h>

namespace vezu::test
{

struct GridDocument
{
    static constexpr float cellWidth = 8.0f, cellHeight = 16.0f;

    explicit GridDocument (const juce::String& text, int wrapWidth = -1)
    {
        code.replaceAllContent (text);
        doc.setFont (juce::Font (cellHeight), { 0.0f, 0.0f, cellWidth, cellHeight });
        doc.setWrapWidth (wrapWidth);
    }

    juce::CodeDocument code;
    mcl::TextDocument doc{ code };
};

/** A brace language with "//" comments and the default fold ranges, for editor tests. */
struct EditorBraceLanguage : mcl::LanguageManager
{
    std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() override
    {
        return std::make_unique<juce::CPlusPlusCodeTokeniser>();
    }

    juce::Identifier getLanguageId() const override { return "Test"; }
    void processFoldLabel (juce::String&) override {}
    void addTokenProviders (mcl::TokenCollection&) override {}
};

/** A settings folder whose "compilerSettings.xml" names a base folder ("VezuPath") holding the
    format command's formatter: "tools/astyle/astyle" (or another name), a shell script with the given body (none
    for an empty body), and the options file "astylerc.sh" beside it. */
struct ConfiguredFormatter
{
    explicit ConfiguredFormatter (const juce::String& scriptBody, const juce::String& options = {},
                                  const juce::String& programName = "astyle")
    {
        root.createDirectory();
        const auto settings = root.getChildFile ("settings");
        settings.createDirectory();
        folder.createDirectory();
        settings.getChildFile ("compilerSettings.xml")
            .replaceWithText ("<CompilerSettings><VezuPath value=\"" + base.getFullPathName() +
                              "\"/></CompilerSettings>\n");
        folder.getChildFile ("astylerc.sh").replaceWithText (options);

        if (scriptBody.isNotEmpty())
        {
            const auto script = folder.getChildFile (programName);
            script.replaceWithText ("#!/bin/sh\n" + scriptBody + "\n", false, false, "\n");
            script.setExecutePermission (true);
        }

        vezu::GlobalSettingManager::setSettingsDirectoryForTesting (settings);
    }

    ~ConfiguredFormatter()
    {
        vezu::GlobalSettingManager::setSettingsDirectoryForTesting ({});
        root.deleteRecursively();
    }

    /** Runs the installed formatter with the options file, as a user's setup does. */
    static constexpr const char* installedAstyle = "exec /usr/bin/astyle \"$@\"";
    static constexpr const char* ourStyle = "style=allman\nindent=spaces=4\nsuffix=none\nlineend=linux\nquiet\n";

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("vezu-formatter", {}, false);
    juce::File base = root.getChildFile ("base");
    juce::File folder = base.getChildFile ("tools").getChildFile ("astyle");
    JUCE_DECLARE_NON_COPYABLE (ConfiguredFormatter)
};

inline std::string describe (juce::Point<int> p)
{
    return "(" + std::to_string (p.x) + ", " + std::to_string (p.y) + ")";
}

} // namespace vezu::test
