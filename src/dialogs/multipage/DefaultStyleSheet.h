// The built-in looks of a multipage dialog: one style sheet text made of fixed blocks, from
// which each look is assembled. The blocks also name the ids and classes the dialog and its
// elements carry ("#header", ".error", ".help-popup", ".modal-bg", ".fold-bar" ...).
#pragma once

#include "ui/css/StyleSheetCollection.h"

namespace vezu::multipage
{

/** The built-in looks, by the index getDefaultStyleSheet takes. */
enum class DefaultStyleSheetType
{
    None = 0,
    PropertyEditor,
    RawHTML,
    Dark,
    Bright,
    ModalPopup
};

/** "None", "Property Editor", "RawHTML", "Dark", "Bright", "ModalPopup", in index order. */
const juce::StringArray& getDefaultStyleSheetNames();

/** The CSS text of a look with the additional style appended last. An unknown type gives the
    base and the shared blocks without a theme. */
juce::String getDefaultStyleSheetCode (int type, const juce::String& additionalStyle);

/** The parsed look; a syntax error in the additional style is not reported, the collection
    holds what was read. */
simple_css::StyleSheet::Collection getDefaultStyleSheet (int type, const juce::String& additionalStyle);

} // namespace vezu::multipage
