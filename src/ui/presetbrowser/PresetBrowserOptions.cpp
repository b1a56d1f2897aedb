// How the options record and the browser's size place its parts.

#include "ui/presetbrowser/PresetBrowser.h"

#include "control/ModuleHost.h"

namespace vezu
{

void PresetBrowser::showExpansionColumn (bool shouldShow)
{
    auto* expansions = getModuleHost()->getExpansionHandler();

    if (!shouldShow || expansions == nullptr)
    {
        expansionColumn = nullptr;
        return;
    }

    // A new column every time, in place of the old one.
    const auto folder = expansions->getExpansionFolder();
    auto column = std::make_unique<PresetBrowserColumn> (getMainController(), this, -1, folder, this);
    addAndMakeVisible (*column);
    column->setModel (new PresetBrowserColumn::ExpansionColumnModel (*this), folder);
    expansionColumn = std::move (column);
    expansionColumn->update();
    showLoadedPreset();
}

void PresetBrowser::setOptions (const Options& o)
{
    showExpansionColumn (o.showExpansions);
    setHighlightColourAndFont (o.highlightColour, o.backgroundColour, o.font);
    getPresetBrowserLookAndFeel().textColour = o.textColour;
    setNumColumnsToShow (o.numColumns);

    columnWidthRatios = o.columnWidthRatios;
    searchBarBounds = o.searchBarBounds;
    favoriteButtonBounds = o.favoriteButtonBounds;
    saveButtonBounds = o.saveButtonBounds;
    moreButtonBounds = o.moreButtonBounds;

    setShowTopButton (0, o.showFolderButton);
    setShowTopButton (1, o.showSaveButton);
    setShowColumnButton (0, o.showEditButtons);
    setShowColumnButton (1, o.showAddButton);
    setShowColumnButton (2, o.showRenameButton);
    setShowColumnButton (3, o.showDeleteButton);
    setShowSearchBar (o.showSearchBar);
    setButtonsInsideBorder (o.buttonsInsideBorder);
    setEditButtonOffset (o.editButtonOffset);
    setListAreaOffset (o.listAreaOffset);
    setColumnRowPadding (o.columnRowPadding);
    setShowNotesLabel (o.showNotesLabel);
    setShowFavoriteIcons (o.showFavoriteIcons);
    setFavoriteIconOffset (o.favoriteIconOffset);
    setShowFullPathFavorites (o.showFullPathFavorites);

    if (expansionColumn != nullptr)
        expansionColumn->update();

    searchBar->update();
    bankColumn->update();
    categoryColumn->update();
    presetColumn->update();
    noteLabel->update();
    tagList->update();
    modalInputWindow->update();
    resized();
}

void PresetBrowser::setHighlightColourAndFont (juce::Colour highlight, juce::Colour background, juce::Font f)
{
    auto& laf = getPresetBrowserLookAndFeel();
    laf.backgroundColour = background;
    laf.font = f;
    laf.highlightColour = highlight;

    favoriteButton->setColours (highlight.withAlpha ((juce::uint8) 0xb2), highlight.withAlpha ((juce::uint8) 0x80),
                                highlight.withAlpha ((juce::uint8) 0x99));
    setOpaque (background.isOpaque());
}

void PresetBrowser::setNumColumnsToShow (int newNumColumns)
{
    newNumColumns = juce::jlimit (1, 3, newNumColumns);

    if (newNumColumns == numColumns)
        return;

    numColumns = newNumColumns;
    resized();

    if (numColumns == 1)
        rebuildAllPresets();
}

void PresetBrowser::setShowTopButton (int buttonId, bool shouldShow)
{
    if (buttonId == 1)
        saveButton->setVisible (shouldShow);
    else if (buttonId == 0)
        manageButton->setVisible (shouldShow);

    resized();
}

void PresetBrowser::setShowColumnButton (int buttonId, bool shouldShow)
{
    for (auto* c : getColumns())
        c->setShowButton (buttonId, shouldShow);

    if (buttonId == 0)
    {
        tagList->getEditButton().setVisible (shouldShow);
        tagList->resized();
    }
}

void PresetBrowser::setEditButtonOffset (int offset)
{
    for (auto* c : getColumns())
    {
        c->editButtonOffset = offset;
        c->resized();
    }
}

void PresetBrowser::setButtonsInsideBorder (bool inside)
{
    for (auto* c : getColumns())
    {
        c->buttonsInsideBorder = inside;
        c->resized();
    }
}

void PresetBrowser::setShowSearchBar (bool shouldShow)
{
    if (searchBar->isVisible() != shouldShow)
    {
        searchBar->setVisible (shouldShow);
        resized();
    }
}

void PresetBrowser::setShowNotesLabel (bool shouldShow)
{
    if (noteLabel->isVisible() != shouldShow)
    {
        noteLabel->setVisible (shouldShow);
        resized();
    }
}

void PresetBrowser::setListAreaOffset (const juce::Array<juce::var>& offset)
{
    for (auto* c : getColumns())
        c->setListAreaOffset (offset);
}

void PresetBrowser::setColumnRowPadding (const juce::Array<juce::var>& padding)
{
    // Value 0 belongs to the expansion column.
    auto value = [&padding] (int i) { return i < padding.size() ? (double) padding[i] : 0.0; };

    if (expansionColumn != nullptr)
        expansionColumn->setRowPadding (value (0));

    bankColumn->setRowPadding (value (1));
    categoryColumn->setRowPadding (value (2));
    presetColumn->setRowPadding (value (3));
}

void PresetBrowser::setFavoriteIconOffset (int offset)
{
    presetColumn->favoriteIconOffset = offset;
}

void PresetBrowser::paint (juce::Graphics& g)
{
    getPresetBrowserLookAndFeel().drawPresetBrowserBackground (g, *this);
}

void PresetBrowser::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    modalInputWindow->setBounds (0, 0, w, h);

    const bool explicitSearchBounds = searchBarBounds.size() == 4;

    if (searchBar->isVisible() && explicitSearchBounds)
        searchBar->setBounds ((int) searchBarBounds[0], (int) searchBarBounds[1], (int) searchBarBounds[2],
                              (int) searchBarBounds[3]);

    int topOffset = 0;

    if (closeButton->isVisible())
    {
        closeButton->setBounds (w - 35, 5, 20, 20);
        int W = w - 6;
        const int S = juce::jmin (100, W);
        saveButton->setBounds (W - S + 3, 35, S, 30);
        W -= S;
        const int M = juce::jmin (100, W);
        manageButton->setBounds (3, 35, M, 30);

        if (searchBar->isVisible() && !explicitSearchBounds)
            searchBar->setBounds (M + 3, 35, W - M, 30);

        topOffset = 70;
    }
    else
    {
        int W = w - 6;
        int X = 3;

        auto explicitBounds = [] (const juce::Array<juce::var>& a, juce::Rectangle<int>& r)
        {
            if (a.size() != 4)
                return false;

            r = { (int) a[0], (int) a[1], (int) a[2], (int) a[3] };
            return true;
        };

        juce::Rectangle<int> r;

        if (explicitBounds (saveButtonBounds, r))
            saveButton->setBounds (r);
        else
        {
            const int S = juce::jmin (100, W);
            saveButton->setBounds (W - S + 3, 6, S, 30);
            W -= S;
        }

        if (explicitBounds (moreButtonBounds, r))
            manageButton->setBounds (r);
        else
        {
            const int M = juce::jmin (100, W);
            manageButton->setBounds (3, 6, M, 30);
            X = M + 3;
            W -= M;
        }

        favoriteButton->setVisible (showFavoriteIcons);

        if (showFavoriteIcons)
        {
            if (explicitBounds (favoriteButtonBounds, r))
                favoriteButton->setBounds (r);
            else
            {
                const int F = juce::jmin (30, W);
                favoriteButton->setBounds (X, 6, F, 30);
                X += F;
                W -= F;
            }
        }

        const int G = juce::jmin (10, W);

        if (searchBar->isVisible() && !explicitSearchBounds)
            searchBar->setBounds (X + G, 6, W - G, 30);

        const bool anyTop = manageButton->isVisible() || saveButton->isVisible() || showFavoriteIcons ||
                            (searchBar->isVisible() && searchBar->getHeight() > 0);
        topOffset = anyTop ? 40 : 0;
    }

    bankColumn->setVisible (!filtering && numColumns > 1);
    categoryColumn->setVisible (!filtering && numColumns > 2);
    presetColumn->isResultBar = filtering;
    presetColumn->updateButtonVisibility (false);

    int y = topOffset;
    int H = h - topOffset - 3;
    int W = w - 6;

    if (noteLabel->isVisible())
    {
        const int N = juce::jmin (40, H);
        noteLabel->setBounds (6, y + 5, juce::jmax (0, w - 12), juce::jmax (0, N - 10));
        y += N;
        H -= N;
    }

    if (tagList->getNumTags() > 0)
    {
        const int T = juce::jmin (30, H);
        tagList->setBounds (3, y, W, T);
        y += T;
        H -= T;
    }

    auto place = [&] (PresetBrowserColumn& c, int x, int width)
    { c.setBounds (x + 2, y + 2, juce::jmax (0, width - 4), juce::jmax (0, H - 4)); };

    if (!filtering)
    {
        const bool withExpansions = expansionColumn != nullptr;
        const int C = juce::jlimit (1, 4, numColumns + (withExpansions ? 1 : 0));
        juce::Array<int> widths;

        // Fractions of the full width, rounded half to even.
        for (int i = 0; i < C; ++i)
        {
            const double share = columnWidthRatios.size() == C ? juce::jlimit (0.0, 1.0, (double) columnWidthRatios[i])
                                                               : 1.0 / (double) C;
            widths.add ((int) std::nearbyint (share * (double) w));
        }

        int x = 3;

        if (withExpansions)
        {
            const int E = juce::jmin (W, widths[0]);
            expansionColumn->setBounds (5, y + 2, juce::jmax (0, E - 4), juce::jmax (0, H - 4));
            x = E + 3;
            W -= E;
        }

        if (numColumns > 1)
        {
            const int B = juce::jmin (W, widths[withExpansions ? 1 : 0]);
            place (*bankColumn, x, B);
            x += B;
            W -= B;
        }

        if (numColumns > 2)
        {
            const int K = juce::jmin (W, widths[C - 2]);
            place (*categoryColumn, x, K);
            x += K;
            W -= K;
        }

        const int P = juce::jmin (W, widths[C - 1]);
        place (*presetColumn, x, P);
    }
    else
    {
        int x = 3;

        // The expansion column keeps its place while the results take the rest.
        if (expansionColumn != nullptr)
        {
            const int E = juce::jmin (W, expansionColumn->getWidth() + 4);
            x = E + 3;
            W -= E;
        }

        place (*presetColumn, x, W);
    }
}

} // namespace vezu
