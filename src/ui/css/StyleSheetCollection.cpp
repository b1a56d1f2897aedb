/*
 * Finds the rules that apply to a component, merges them into one sheet and caches it. In normal
 * mode the common rules and those attached to ancestors count, and values are inherited from the
 * parent's sheet, which is built first by recursion. After setComponentStyleSheet the collection
 * is scoped: only rules attached to components count and nothing comes from a parent.
 * performAtRules has to run before sheets are requested, since it brings in imported rules and
 * fonts. The methods that change rules leave the caches alone, so sheets built earlier stay in use
 * until clearCache is called.
 */
#include "ui/css/StyleSheetCollection.h"
#include "engine/fonts/EmbeddedTypefaces.h"

#include "ui/css/CSSRootComponent.h"
#include "ui/css/ComponentMatching.h"
#include "ui/css/Parser.h"
#include "ui/markdown/MarkdownStyleData.h"

#include <algorithm>

namespace vezu::simple_css
{

namespace
{
// A single bare "*" among the selectors makes the whole rule universal, so "*, button" counts
// while ".panel *" does not, as it has a parent part. Universal rules are kept apart from ordinary
// matches throughout the collection.
bool isUniversalRule (const StyleSheet& rule)
{
    for (const auto& s : rule.selectors)
        if (s->parentPart.empty() && s->ownPart.size() == 1 &&
            s->ownPart.front().selector.type == SelectorType::Universal)
            return true;

    return false;
}

bool isRoot (juce::Component* c)
{
    return dynamic_cast<CSSRootComponent*> (c) != nullptr;
}

// The component itself is excluded, so in normal mode rules attached to a component reach its
// descendants but not the component.
bool isStrictAncestor (juce::Component* candidate, juce::Component* c)
{
    return candidate != nullptr && c != nullptr && candidate != c && candidate->isParentOf (c);
}

// A slot draws a box when it holds any property a look-and-feel paints from; layout, position
// and transition properties alone do not.
void updateDrawableSlots (StyleSheet& sheet)
{
    // The flags are a snapshot, one for each slot, and have to be worked out again after
    // properties were merged into the sheet.
    for (size_t slot = 0; slot < sheet.properties.size(); ++slot)
    {
        sheet.drawableSlots[slot] = std::any_of (sheet.properties[slot].begin(), sheet.properties[slot].end(),
                                                 [] (const Property& p)
                                                 {
                                                     // The types are all listed without a default branch,
                                                     // so that a compiler can warn when a new one is not
                                                     // sorted in here.
                                                     switch (getPropertyType (p.name))
                                                     {
                                                     case PropertyType::Transform:
                                                     case PropertyType::Border:
                                                     case PropertyType::BorderRadius:
                                                     case PropertyType::Background:
                                                     case PropertyType::Shadow:
                                                     case PropertyType::Font:
                                                     case PropertyType::Variable:
                                                         return true;
                                                     case PropertyType::Layout:
                                                     case PropertyType::Positioning:
                                                     case PropertyType::TransitionType:
                                                     case PropertyType::Other:
                                                         break;
                                                     }

                                                     return false;
                                                 });
    }
}

// "{ " + declarations + ";" + " }" for an element selector; the ";" only when missing.
juce::String wrapDeclarations (const Selector& e, const juce::String& declarations, const char* open, const char* close)
{
    // With "button" and "color: red" and the brackets "{ " and " }" the result is "button{ color:
    // red; }". Trailing spaces are ignored in the search for the semicolon.
    auto t = e.toString() + open + declarations;

    if (!declarations.trimEnd().endsWithChar (';'))
        t << ";";

    return t + close;
}

// The source of an at-rule: the inside of url(...), or the plain (already unquoted) text, as
// the parser keeps "@import 'file.css';".
juce::String getSource (const StyleSheet& rule)
{
    const auto src = rule.getPropertyValueString ({ "src", 0 }).trim();

    if (src.startsWith ("url(") && src.containsChar (')'))
        return src.substring (4, src.lastIndexOfChar (')')).trim().unquoted();

    return src;
}
} // namespace

StyleSheet::Collection::Collection (const StyleSheet::List& parsedRules) : rules (parsedRules) {}

// Builds the sheet in layers: inherited values, matching rules in rising specificity, and the
// inline style last. Returns null if there is no component to style or nothing applies to it.
StyleSheet::Ptr StyleSheet::Collection::getForComponent (juce::Component* component)
{
    auto* c = resolveInvisibleParent (component);

    if (c == nullptr)
        return nullptr;

    // Entries of deleted components hold a null pointer and cannot match here, because c has just
    // been checked.
    for (const auto& e : componentCache)
        if (e.component.get() == c)
            return e.sheet;

    // A starting value that may be null. collectMatches replaces it when it meets a universal rule
    // in the lists that apply to this component.
    auto universal = getCombinedStates (c, Selector (SelectorType::Universal, "*"));

    StyleSheet::Ptr parentSheet;
    std::vector<Selector> ancestors;

    if (!scoped && !isRoot (c))
    {
        auto* parent = c->getParentComponent();

        // A transparent wrapper of this component resolves to it: its parent is the next one up.
        while (parent != nullptr && resolveInvisibleParent (parent) == c)
            parent = parent->getParentComponent();

        if (parent != nullptr)
        {
            // The parent's sheet must exist before this one can inherit from it. The recursion
            // ends at a root component or where no parent is left, and the cache keeps siblings
            // from building the same parent sheet again.
            parentSheet = getForComponent (parent);

            // Collects the selectors of the ancestors from the nearest outwards, for selectors
            // with a parent part. The root itself is left out.
            for (auto* a = parent; a != nullptr && !isRoot (a); a = a->getParentComponent())
                for (const auto& s : getSelectorsOfComponent (a))
                    ancestors.push_back (s);
        }
    }

    const auto own = getSelectorsOfComponent (c);

    std::vector<std::pair<Specificity, StyleSheet::Ptr>> matches;

    auto collectMatches = [&] (const StyleSheet::List& list)
    {
        for (auto* r : list)
        {
            if (r->getAtRuleName().isNotEmpty())
                continue;

            // The last universal rule met supplies what the component inherits from "*".
            if (isUniversalRule (*r))
            {
                universal = r;
                continue;
            }

            // A rule is entered once for each selector that matches, with that selector's own
            // specificity. For "button, .primary" on a button of that class there are two entries,
            // and the higher one decides how late the rule is applied.
            for (const auto& s : r->selectors)
                if (matchesComponent (*s, own, ancestors))
                    matches.emplace_back (Specificity (*s, own), r);
        }
    };

    if (scoped)
    {
        for (const auto& e : componentRules)
        {
            // The first entry that covers the component is used and the others are ignored, so the
            // order of componentRules decides between several candidates.
            if (isSelfOrAncestorWithinRoot (e.component.get(), c))
            {
                collectMatches (e.rules);
                break;
            }
        }
    }
    else
    {
        collectMatches (rules);

        // Rules attached to ancestors are collected after the common ones. At equal specificity
        // the stable sort keeps them behind, so they are applied later.
        for (const auto& e : componentRules)
            if (isStrictAncestor (e.component.get(), c))
                collectMatches (e.rules);
    }

    const auto style = c->getProperties()["style"].toString();
    const auto inlineStyle = getInlineStyleOfComponent (c);

    // Any of these sources would need merging and therefore a sheet of the component's own. The
    // early returns inside do not fill the cache, so such components are matched again at the next
    // request.
    if (style.isEmpty() && inlineStyle.isEmpty() && parentSheet == nullptr && universal == nullptr)
    {
        if (matches.empty())
            return nullptr;

        // One rule and nothing to merge: the rule itself, shared. Its flags follow from its own
        // properties alone, so setting them on the shared rule is safe.
        if (matches.size() == 1 && !scoped)
        {
            updateDrawableSlots (*matches.front().second);
            return matches.front().second;
        }
    }

    // The least specific rule comes first and is copied first. The sort has to be stable so that
    // rules of equal specificity stay in source order.
    std::stable_sort (matches.begin(), matches.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    const auto element = getElementSelectorOfComponent (c);
    StyleSheet::Ptr sheet;

    if (style.isNotEmpty())
    {
        // The "style" property may hold bare declarations or complete rules. Text without a brace
        // is wrapped in a rule for the element, so that findRuleForSelector can find it
        // afterwards.
        Parser p (style.contains ("{") ? style : wrapDeclarations (element, style, "{ ", " }"));

        if (p.parse().wasOk())
            sheet = p.getCSSValues().findRuleForSelector (element);
    }

    // Reached without a "style" property, after a failed parse or when no rule fits the element.
    // Merging then starts from an empty sheet.
    if (sheet == nullptr)
    {
        ComplexSelector::List list;
        list.add (new ComplexSelector (element));
        sheet = new StyleSheet (list);
    }

    // Inherited values go in before the matching rules are copied, so that the component's own
    // rules have the later say.
    sheet->inheritFrom (universal);
    sheet->inheritFrom (parentSheet);

    for (const auto& m : matches)
        sheet->copyPropertiesFrom (m.second);

    if (inlineStyle.isNotEmpty())
    {
        Parser p (wrapDeclarations (element, inlineStyle, "{", "}"));
        p.parse();
        auto inlineRules = p.getCSSValues();
        inlineRules.setAnimator (animator);
        // No component is passed, so the element selector alone picks the rules from this
        // temporary collection. Copying them last puts the inline style on top of the matched
        // rules.
        sheet->copyPropertiesFrom (inlineRules.getCombinedStates (nullptr, element));
    }

    sheet->setPropertyVariable ("name", c->getName());

    // Replaces the list instead of adding to it, so the sheet holds exactly the fonts of this
    // collection. StyleSheet::getFont looks up the family names in this list.
    sheet->customFonts.clear();

    for (const auto& f : fonts)
        sheet->customFonts.add ({ f.name, f.font });

    // Entries of deleted components would only be skipped: drop them as the cache grows.
    componentCache.erase (std::remove_if (componentCache.begin(), componentCache.end(),
                                          [] (const ComponentCacheEntry& e) { return e.component.get() == nullptr; }),
                          componentCache.end());
    componentCache.push_back ({ c, sheet });
    sheet->setAnimator (animator);

    // Has to follow the last merge, because every layer above can add properties that are drawn.
    updateDrawableSlots (*sheet);

    return sheet;
}

// Merges the rules written for one simple selector into a new sheet, in source order and without
// comparing specificity. Selectors that depend on ancestors or have several parts are left out. A
// null component means that the selector alone decides.
StyleSheet::Ptr StyleSheet::Collection::getCombinedStates (juce::Component* component, const Selector& s)
{
    auto* c = resolveInvisibleParent (component);

    for (const auto& e : combinedCache)
        if (e.component.get() == c && e.selector.type == s.type && e.selector.name == s.name)
            return e.sheet;

    // Holds pointers to the lists instead of copies, so neither rules nor componentRules may
    // change until the search below is done.
    std::vector<const StyleSheet::List*> candidates;

    if (scoped)
    {
        if (componentRules.empty())
            return nullptr;

        // Without a component the rules of all entries are searched; with one, those attached to
        // it or to an ancestor within its root.
        for (const auto& e : componentRules)
            if (c == nullptr || isSelfOrAncestorWithinRoot (e.component.get(), c))
                candidates.push_back (&e.rules);
    }
    else
    {
        candidates.push_back (&rules);

        if (c != nullptr)
            for (const auto& e : componentRules)
                if (isStrictAncestor (e.component.get(), c))
                    candidates.push_back (&e.rules);
    }

    const auto wantsUniversal = s.type == SelectorType::Universal;
    StyleSheet::List found;

    for (const auto* list : candidates)
    {
        for (auto* r : *list)
        {
            // Universal rules are used only when "*" itself was asked for, so a request for
            // "button" does not pick up values meant for inheritance.
            if (r->getAtRuleName().isNotEmpty() || isUniversalRule (*r) != wantsUniversal)
                continue;

            for (const auto& cs : r->selectors)
            {
                // A selector such as ".panel button" has a parent part and is skipped, because no
                // ancestors are examined here.
                if (!cs->parentPart.empty() || cs->ownPart.size() != 1)
                    continue;

                const auto& t = cs->ownPart.front().selector;

                if (t.type == SelectorType::Universal || wantsUniversal || (t.type == s.type && t.name == s.name))
                    found.add (r);
            }
        }
    }

    // A failed search is not cached and is therefore repeated at the next call.
    if (found.isEmpty())
        return nullptr;

    ComplexSelector::List list;
    list.add (new ComplexSelector (s));
    // The rules are copied into a new sheet, so the shared ones stay as they were parsed.
    StyleSheet::Ptr sheet = new StyleSheet (list);

    for (auto* r : found)
        sheet->copyPropertiesFrom (r);

    // Flagged like a component's sheet: unflagged, the combined sheet of a script component's
    // selector would never count as drawing itself, and the look-and-feel would leave its
    // background undrawn whatever the rules say.
    updateDrawableSlots (*sheet);
    combinedCache.push_back ({ c, s, sheet });
    sheet->setAnimator (animator);
    return sheet;
}

// Without a component both caches are emptied. With one, its own entry is dropped and the result
// tells whether there was one; combined sheets and the sheets of its children stay, even if they
// inherited from the dropped one.
bool StyleSheet::Collection::clearCache (juce::Component* component)
{
    if (component == nullptr)
    {
        componentCache.clear();
        combinedCache.clear();
        return true;
    }

    auto* c = resolveInvisibleParent (component);
    // The null check matters because entries of deleted components hold null too and would match a
    // component that resolved to nothing.
    auto it = std::find_if (componentCache.begin(), componentCache.end(),
                            [c] (const ComponentCacheEntry& e) { return e.component.get() == c && c != nullptr; });

    if (it == componentCache.end())
        return false;

    componentCache.erase (it);
    return true;
}

void StyleSheet::Collection::setAnimator (Animator* a)
{
    animator = a;
    // Reaches the parsed rules and the sheets already cached. Sheets built later take the stored
    // pointer when they are created.
    forEach ([a] (StyleSheet::Ptr s) { s->setAnimator (a); });
}

void StyleSheet::Collection::addFontFace (const StyleSheet::Ptr& rule, DataProvider* provider)
{
    if (provider == nullptr)
        return;

    // The family name given in the rule is the one that getFont compares later, whatever name the
    // loaded font carries itself.
    const auto family = rule->getPropertyValueString ({ "font-family", 0 });
    const auto font = provider->loadFont (family, getSource (*rule));

    // The same name with the same font is kept once, so running the at-rules again does not fill
    // the list with copies. One name with different fonts gives several entries, of which getFont
    // uses the first.
    if (std::none_of (fonts.begin(), fonts.end(),
                      [&] (const FontEntry& f) { return f.name == family && f.font == font; }))
        fonts.push_back ({ family, font });
}

// The rules need the fonts as well as the merged sheets, because getForComponent may return a rule
// itself and findRuleForSelector hands out rules directly.
void StyleSheet::Collection::shareFonts()
{
    if (fonts.empty())
        return;

    juce::Array<StyleSheet::CustomFont> copy;

    for (const auto& f : fonts)
        copy.add ({ f.name, f.font });

    for (auto* r : rules)
        r->customFonts = copy;

    for (auto& e : componentRules)
        for (auto* r : e.rules)
            r->customFonts = copy;
}

// Loads fonts and replaces imports by the rules they bring in. A failed import does not stop the
// loop; its message is returned at the end, and a later failure replaces an earlier one. In scoped
// mode only the fonts are handled.
juce::Result StyleSheet::Collection::performAtRules (DataProvider* provider)
{
    auto result = juce::Result::ok();

    if (scoped)
    {
        for (auto& e : componentRules)
            for (auto* r : e.rules)
                if (r->getAtRuleName() == "font-face")
                    addFontFace (r, provider);

        shareFonts();
        return result;
    }

    // Imported texts that import again: each source is followed once, so a cycle ends.
    juce::StringArray imported;

    // The size is read anew in each round, as imports make the list longer while it is scanned.
    for (int i = 0; i < rules.size(); ++i)
    {
        StyleSheet::Ptr r = rules[i];
        const auto name = r->getAtRuleName();

        if (name == "font-face")
        {
            addFontFace (r, provider);
        }
        else if (name == "import" && provider != nullptr)
        {
            const auto source = getSource (*r);

            // The repeated import rule stays in the list, where it does no harm because the
            // matching code skips at-rules.
            if (imported.contains (source))
                continue;

            const auto code = provider->importStyleSheet (source);

            // A source that gave no text is not recorded, so another import of it is tried again.
            if (code.isEmpty())
                continue;

            imported.add (source);

            Parser p (code);
            const auto parseResult = p.parse();

            if (parseResult.failed())
                result = juce::Result::fail ("Error at importing " + source + ": " + parseResult.getErrorMessage());

            // Rules that were read before a parse error are still taken over.
            const auto importedRules = p.getCSSValues().getRules();
            rules.remove (i);

            // The imported rules take the exact place of the import, which keeps the source order
            // that decides between equal specificities. An import followed by b, bringing in x and
            // y, becomes x, y, b.
            for (int k = 0; k < importedRules.size(); ++k)
                rules.insert (i + k, importedRules[k]);

            // The inserted rules are scanned too, from their first.
            --i;
        }
    }

    shareFonts();
    return result;
}

// Switches the collection to scoped mode, in which the common rules no longer take part in
// matching. The rules come from the other collection; the code is stored beside them as text and
// is not parsed here. Empty text removes the stored code but leaves the rules in place.
void StyleSheet::Collection::setComponentStyleSheet (juce::Component* c, const juce::String& code,
                                                     const Collection& other)
{
    scoped = true;
    addComponentRules (c, other);

    auto it = std::find_if (componentCode.begin(), componentCode.end(),
                            [c] (const ComponentCode& e) { return e.component.get() == c; });

    if (code.isEmpty())
    {
        if (it != componentCode.end())
            componentCode.erase (it);
    }
    else if (it != componentCode.end())
    {
        it->code = code;
    }
    else
    {
        componentCode.push_back ({ c, code });
    }
}

// Keeps one entry for each component: rules for a known one are replaced in place, so its position
// in the search order stays the same. Entries of deleted components met on the way are removed.
void StyleSheet::Collection::addComponentRules (juce::Component* c, const Collection& other)
{
    for (auto it = componentRules.begin(); it != componentRules.end();)
    {
        if (it->component.get() == nullptr)
        {
            // erase returns the following entry, so the loop must not advance again in this round.
            it = componentRules.erase (it);
            continue;
        }

        if (it->component.get() == c)
        {
            it->rules = other.rules;
            return;
        }

        ++it;
    }

    componentRules.push_back ({ c, other.rules });
}

// Returns the first ordinary rule for the selector as it was parsed, without merging others into
// it. A universal rule serves as fallback, the last one met, and null means that neither was
// found. In scoped mode the rules of every component are searched.
StyleSheet::Ptr StyleSheet::Collection::findRuleForSelector (const Selector& s) const
{
    StyleSheet::Ptr universal;
    const std::vector<Selector> list{ s };

    auto search = [&] (const StyleSheet::List& l) -> StyleSheet::Ptr
    {
        for (auto* r : l)
        {
            if (!r->matchesOwnSelectors (list))
                continue;

            if (!isUniversalRule (*r))
                return r;

            // Remembered outside the lambda, so that it lasts across several lists while the
            // search for a better match goes on.
            universal = r;
        }

        return nullptr;
    };

    if (scoped)
    {
        for (const auto& e : componentRules)
            if (auto r = search (e.rules))
                return r;
    }
    else if (auto r = search (rules))
    {
        return r;
    }

    return universal;
}

void StyleSheet::Collection::forEach (const std::function<void (StyleSheet::Ptr)>& f)
{
    for (auto* r : rules)
        f (r);

    for (const auto& e : componentCache)
        if (e.component.get() != nullptr)
            f (e.sheet);

    // These entries are visited without a null check, because combined sheets can be made for no
    // component at all.
    for (const auto& e : combinedCache)
        f (e.sheet);
}

void StyleSheet::Collection::setPropertyVariable (const juce::Identifier& name,
                                                  const std::function<juce::String()>& value)
{
    // The function is called again for each sheet, so it should be cheap and give the same text
    // every time.
    forEach ([&] (StyleSheet::Ptr s) { s->setPropertyVariable (name, value()); });
}

} // namespace vezu::simple_css

namespace vezu::simple_css
{

juce::String StyleSheet::Collection::toString() const
{
    juce::String text;

    // Writes the common rules only; rules attached to components are not included.
    for (auto* r : rules)
        text << r->toString();

    return text;
}

} // namespace vezu::simple_css

namespace vezu::simple_css
{

// Body text is styled from the component's merged sheet, headings from the rules for "h1" to "h4".
// Where a value is missing, the default of MarkdownStyleData remains, and without a sheet the
// defaults are returned unchanged.
MarkdownStyleData StyleSheet::Collection::getMarkdownStyleData (juce::Component* c)
{
    MarkdownStyleData md;
    const auto sheet = getForComponent (c);

    if (sheet == nullptr)
        return md;

    const char* const names[] = { "h1", "h2", "h3", "h4" };
    StyleSheet::Ptr headings[4];
    StyleSheet::Ptr headline;

    for (int i = 0; i < 4; ++i)
    {
        headings[i] = findRuleForSelector (Selector (names[i]));

        // There is one colour for all headlines, taken from the first heading level that has a
        // rule.
        if (headline == nullptr)
            headline = headings[i];
    }

    // There is no box to measure against, so percentages here refer to an empty area.
    juce::Rectangle<float> area;
    md.bgColour = sheet->getColourOrGradient (area, { "background-color", 0 }, md.bgColour).colour;
    md.textColour = sheet->getColourOrGradient (area, { "color", 0 }, md.textColour).colour;
    md.font = sheet->getFont (0, area);
    md.fontSize = md.font.getHeight();
    md.boldFont = EmbeddedTypefaces::boldOf (md.font);
    md.useSpecialBoldFont = true;

    if (headline != nullptr)
        md.headlineColour = headline->getColourOrGradient (area, { "color", 0 }, md.headlineColour).colour;

    const float defaultTops[] = { 29.1f, 24.4f, 19.1f, 5.0f };
    // Counts the overrides actually written, apart from the heading level. With rules for h2 and
    // h4 only, they fill entries 0 and 1 without a gap.
    size_t k = 0;

    for (int i = 0; i < 4; ++i)
    {
        const auto& h = headings[i];

        if (h == nullptr)
            continue;

        auto& factor = md.headlineFontSizeFactors[(size_t) i];
        // Headline sizes are stored relative to the body text: 24 pixels at a body size of 16 give
        // 1.5. Without a "font-size" the multiplication and division cancel out and the default
        // factor stays.
        factor = h->getPixelValue ({}, { "font-size", 0 }, factor * md.fontSize) / md.fontSize;

        auto& margin = md.marginOverrides[k++];
        // Relies on the headline element types following one another in the enum, in the order of
        // the names above.
        margin.elementId = static_cast<int> (ElementType::Headline1) + i;
        margin.marginTop = h->getPixelValue ({}, { "margin-top", 0 }, defaultTops[i]);
        margin.marginBottom = h->getPixelValue ({}, { "margin-bottom", 0 }, 10.1f);
    }

    return md;
}

} // namespace vezu::simple_css
