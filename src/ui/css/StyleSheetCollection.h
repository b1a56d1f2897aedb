// The style sheets one CSS text becomes, and how a component gets its own merged sheet from
// them: matching by type, class and id selectors and parent chains, ranking by specificity,
// inheritance, inline styles and a cache per component. At-rules ("@font-face", "@import")
// resolve through a data provider.
//
// Threads: message thread; a collection has no lock.
#pragma once

#include "ui/css/StyleSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vezu
{
struct MarkdownStyleData;
}

namespace vezu::simple_css
{

class StyleSheet::Collection
{
public:
    /** Where a collection gets fonts, imported style sheets and images from. */
    struct DataProvider
    {
        virtual ~DataProvider() = default;
        virtual juce::Font loadFont (const juce::String& fontName, const juce::String& url) = 0;

        /** The CSS text behind an import; empty when there is none. */
        virtual juce::String importStyleSheet (const juce::String& url) = 0;
        virtual juce::Image loadImage (const juce::String& imageURL) = 0;
    };

    Collection() = default;

    /** The rules in text order, as the parser made them. */
    explicit Collection (const StyleSheet::List& parsedRules);

    bool isEmpty() const noexcept { return rules.isEmpty(); }
    const StyleSheet::List& getRules() const noexcept { return rules; }

    /** The merged sheet of the component (cached), or null when nothing applies to it. With
        exactly one matching rule and nothing else to merge, that rule itself (not cached). */
    StyleSheet::Ptr getForComponent (juce::Component* c);

    /** One sheet of every rule written for exactly that selector, all states together. */
    StyleSheet::Ptr getCombinedStates (juce::Component* c, const Selector& s);

    /** Drops the cached sheet of the component, or both caches with null; true when an entry
        was dropped (always with null). */
    bool clearCache (juce::Component* c = nullptr);

    void setAnimator (Animator* a);

    /** Loads the fonts of "@font-face" rules and replaces "@import" rules by the rules of the
        imported text. Fails when an imported text does not parse. */
    juce::Result performAtRules (DataProvider* provider);

    /** Scoped mode: only rules attached to components apply. */
    void setComponentStyleSheet (juce::Component* c, const juce::String& code, const Collection& other);
    // The collection's own description names it so; the dialogs' summary calls it addComponentStyleSheets.
    void addComponentRules (juce::Component* c, const Collection& other);

    StyleSheet::Ptr findRuleForSelector (const Selector& s) const;

    /** The markdown style of the component's sheet: its colours and font, and sizes and
        margins of the h1 to h4 rules. The defaults when the component has no sheet. */
    MarkdownStyleData getMarkdownStyleData (juce::Component* c);

    void forEach (const std::function<void (StyleSheet::Ptr)>& f);

    /** Sets the variable on every sheet, asking the function once per sheet. */
    void setPropertyVariable (const juce::Identifier& name, const std::function<juce::String()>& value);

    juce::String toString() const;

private:
    using WeakComponent = juce::WeakReference<juce::Component>;

    struct ComponentCode
    {
        WeakComponent component;
        juce::String code;
    };

    struct ComponentRules
    {
        WeakComponent component;
        StyleSheet::List rules;
    };

    struct CombinedCacheEntry
    {
        WeakComponent component;
        Selector selector;
        StyleSheet::Ptr sheet;
    };

    struct ComponentCacheEntry
    {
        WeakComponent component;
        StyleSheet::Ptr sheet;
    };

    struct FontEntry
    {
        juce::String name;
        juce::Font font;
    };

    void addFontFace (const StyleSheet::Ptr& rule, DataProvider* provider);
    void shareFonts();

    bool scoped = false;
    std::vector<ComponentCode> componentCode;
    std::vector<ComponentRules> componentRules;
    std::vector<CombinedCacheEntry> combinedCache;
    std::vector<ComponentCacheEntry> componentCache;
    Animator* animator = nullptr;
    std::vector<FontEntry> fonts;
    StyleSheet::List rules;
};

} // namespace vezu::simple_css
