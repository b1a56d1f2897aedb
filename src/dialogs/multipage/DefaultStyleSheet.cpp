/*
 * Builds the CSS text of a dialog look by joining fixed text blocks and parses the result. The
 * base block opens the text, a known look then adds its own blocks, and any type but None also
 * gets the shared blocks for menus, tables, errors, progress, fold bars and tags. The order of
 * joining carries meaning: between CSS rules of equal specificity the later one wins, which is how
 * the bright colours replace the dark ones and how the caller's additional style gets the last
 * word. No result is cached, so a call assembles and parses the text anew.
 */
#include "dialogs/multipage/DefaultStyleSheet.h"

#include "ui/css/Parser.h"

namespace vezu::multipage
{

namespace
{
// clang-format off
const char* const baseBlock = R"(
* {
    color: #ddd;
    font-family: var(--Font);
    font-size: var(--FontSize);
    opacity: 1.0;
    color: var(--textColour);
    --triangle-icon: "66.t01PhrCQTd7bCwF..VDQTd7bCwF..ZBQzvgvCwF..d.QTd7bCwVccGAQTd7bCwF..ZBQEZepCw1PhrCQTd7bCMVY";
}
*:disabled { opacity: 0.5; }
body { --global-padding: 10px; }
div { gap: 5px; }
label { text-align: left; min-width: 70px; }
h1, h2, h3, h4 { font-size: 1.8rem; }
#content { background: transparent; }
#title { font-size: 1.5em; font-weight: 500; color: var(--headlineColour); }
::selection { background: var(--headlineColour); color: black; }
)";

// A compact look without header and footer, so the dialog's title, progress and navigation buttons
// are not shown. A button is drawn as a switch from two pseudo elements: "::before" is the 45px
// wide ring and "::after" the knob, which slides from left 0px to 13px when checked. The button's
// own text is transparent, so a label has to come from another element.
const char* const propertyEditorBlock = R"(
body { font-size: 14px; }
#header, #footer { display: none; }
#content { padding: 5px; background: #222; }
input, select {
    background: #999; border-radius: 3px; border: 1px solid #aaa; margin: 2px; color: #111;
    text-align: left; padding-left: 8px; padding-right: 8px; padding-top: 3px;
}
input:focus { border: 2px solid; border-color: var(--headlineColour); }
select::after { content: ''; background: #333; width: 100vh; background-image: var(--triangle-icon); margin: 8px; }
select:hover { color: #222; }
select::after:hover { background: #555; }
button { background: #282828; color: transparent; width: 32px; margin: 0px; box-shadow: none; border: 0px; }
button:hover { background-color: #282828; }
button::before {
    position: absolute; content: ''; width: 45px; margin: 6px; left: 0px; border-radius: 50%;
    border: 2px solid #ccc; background: transparent; box-shadow: 0px 3px 8px rgba(0, 0, 0, 0.3);
}
button::before:hover {
    border: 2px solid white; transition: background 0.2s; background: rgba(255, 255, 255, 0.1);
    transform: scale(104%);
}
button::before:active, button::before:active:checked { transform: scale(99%); }
button::before:checked { transform: scale(99%); background: var(--headlineColour); box-shadow: inset 0px 2px 8px black; }
button::after { position: absolute; content: ''; left: 0px; width: 100vh; margin: 10px; border-radius: 50%; background: #ccc; }
button::after:checked { background: white; left: 13px; transition: left 0.2s; }
)";

// The "*" rule repeats the selector of the base block, which takes the text colour from
// --textColour. Standing later at equal specificity, black wins here whatever the dialog's style
// data says.
const char* const rawHtmlBlock = R"(
* { color: black; }
#content { background: transparent; }
#header, #footer { display: none; }
body { background: white; }
)";

// The frame of both Dark and Bright; a change here shows in Bright too unless the bright block
// overrides it. --global-padding is raised from the base block's 10px to 30px, and header, content
// and footer all read it, so their edges stay aligned. The text ends right after the last brace,
// which works because the next block starts with a line break.
const char* const darkFrameBlock = R"(
body { background: #333; --global-padding: 30px; }
#header {
    background-color: #282828; height: auto; padding: var(--global-padding); display: flex;
    flex-direction: column; align-items: flex-start; transform: none;
    box-shadow: inset 0px 0px 5px rgba(0, 0, 0, 0.7);
}
#content { padding: var(--global-padding); border-top: 1px solid #444; }
#title { font-size: 2.0em; font-weight: 500; padding-bottom: 5px; color: var(--headlineColour); }
#footer {
    gap: 5px; padding: var(--global-padding); height: auto; margin: 0px; background: #222;
    box-shadow: inset 0px 0px 5px rgba(0, 0, 0, 0.5);
})";

// The buttons and inputs of the dark and the modal popup sheets.
const char* const darkControlsBlock = R"(
button {
    padding: 10px 20px; background: #444; border-radius: 3px; margin: 2px; border: 1px solid #555;
    box-shadow: 0px 2px 3px rgba(0, 0, 0, 0.2);
}
button:hover { background: #555; transition: all 0.1s ease-in-out; }
button:active { box-shadow: none; transform: translate(0px, 1px); }
input, select {
    height: 40px; background: #999; border-radius: 3px; border: 1px solid #aaa; margin: 2px; color: #111;
    text-align: left; padding-left: 8px; padding-right: 8px; padding-top: 3px;
}
input:focus { border: 2px solid; border-color: var(--headlineColour); }
select::after { content: ''; background: #333; width: 100vh; background-image: var(--triangle-icon); margin: 10px; }
select:hover { color: #333; }
select::after:hover { background: #555; })";

// Differs from the dark frame in that the title is centred, the subtitle is hidden and header and
// footer use a fixed 20px padding. The content alone still follows --global-padding, so changing
// that variable here does not move the header or the footer.
const char* const modalPopupFrameBlock = R"(
body { background: #333; --global-padding: 30px; }
#header {
    display: flex; background-color: #282828; height: auto; padding: 20px; margin: 1px;
    flex-direction: column; align-items: center; transform: none;
    box-shadow: inset 0px 0px 5px rgba(0, 0, 0, 0.7);
}
#content { padding: var(--global-padding); border-top: 1px solid #444; }
#subtitle { display: none; }
#footer {
    gap: 5px; padding: 20px; height: auto; margin: 1px; display: flex; flex-direction: row;
    background: #222; box-shadow: inset 0px 0px 5px rgba(0, 0, 0, 0.5);
})";

// The toggle box: left of its label in the dark look, alone on the right in the modal popup.
const char* const toggleBlock = R"(
.toggle-button {
    background: #282828; color: transparent; width: $width; margin: 0px; box-shadow: none; border: 0px;$label
}
.toggle-button:hover { background-color: #282828; }
.toggle-button:checked { }
.toggle-button::before {
    position: $position; content: ''; width: 32px; margin: 6px; $side: 0px; border-radius: 5px;
    border: 2px solid #ccc; background: transparent; box-shadow: 0px 3px 8px rgba(0, 0, 0, 0.3);
}
.toggle-button::before:hover {
    border: 2px solid white; transition: background 0.5s; background: rgba(255, 255, 255, 0.1);
    transform: scale(104%);
}
.toggle-button::before:active { transform: scale(99%); }
.toggle-button::after {
    position: absolute; content: ''; $side: 0px; width: 100vh; margin: 10px; border-radius: 2px;
    background: transparent;
}
.toggle-button::after { background: transparent; }
.toggle-button::after:checked { background: #ccc; }
.no-label { color: white; width: 100%; }
)";

// Holds overrides and no complete look: a property not named here keeps its dark value. A button,
// for example, gets a new background and border but keeps the 10px 20px padding of the dark
// controls. A new colour in one of the dark or shared blocks therefore needs a counterpart here,
// or Bright shows the dark one.
const char* const brightBlock = R"(
* { color: #333; }
body { background-color: #cccccf; }
#header { background-color: #aaa; }
#content { border-top: 0px; background-color: transparent; padding: 30px 100px; }
#footer { background-color: #aaa; }
button { background: #bbb; border: 1px solid #999; }
button:hover { background: #ccc; }
.nav-button { background-color: #bbb; border: 1px solid #888; cursor: pointer; }
.nav-button:hover { background-color: #eee; transition: background-color 0.1s ease-in-out; }
.text-button:checked { background: #ddd; }
.text-button: hover { background-color: #ccc; border: 1px solid #999; }
.toggle-button { margin-left: 2px; margin-right: 2px; background: rgba(0, 0, 0, 0.1); }
.toggle-button:hover { background: rgba(0, 0, 0, 0.15); }
.toggle-button::before { box-shadow: unset; border-color: #444; }
.toggle-button::before:hover { border-color: #555; }
.toggle-button::after:checked { background: #444; }
input, select { background: rgba(0, 0, 0, 0.1); }
input:focus { border-color: #eee; }
.popup { background: #ddd; border-color: #888; }
.popup-item, .popup-item:active { color: #333; }
::selection { background: var(--headlineColour); color: #ddd; }
.tag-button { background: #666; border-color: #555; }
.tag-button:hover { background: #777; }
.tag-button:checked { background: #fff; border-color: #333; }
.help-button, .stop-button, .retry-button { background-color: #444; }
.error { background: rgba(255, 0, 0, 0.2); }
progress { background: #bbb; color: #333; box-shadow: unset; }
progress::before { background: #ddd; margin: 3px; color: blue; }
progress::after { background: #eee; }
#total-progress { color: #333; }
#total-progress::before { background: #888; }
#total-progress::after { background: #fff; }
.fold-bar, .fold-bar:checked, .fold-bar:hover { background: #aaa; border: 1px solid #999; color: #333; }
.help-popup { background: #888; border-color: #777; }
.help-popup::before { background: #888; }
.modal-bg { background: rgba(200, 200, 200, 0.8); }
.modal-popup { background: #aaa; border: 1px solid #888; box-shadow: unset; }
)";

// An entry's "::after" is zero wide unless the entry also matches ":root". That rule stands
// earlier but has the higher specificity, so its width of 100vh holds and the shared triangle
// appears, turned by 270 degrees.
const char* const popupMenuBlock = R"(
.popup { background: linear-gradient(to bottom, #222, #161616); border: 1px solid #444; }
.popup-item {
    border: 0px solid transparent; font-size: 14px; font-family: Lato; background: transparent; color: #ddd;
    text-align: left; padding: 3px 15px; margin: 3px; font-weight: 400;
}
.popup-item:hover { background: rgba(255,255,255, 0.05); }
.popup-item:active { color: white; font-weight: 500; }
.popup-item:disabled { color: #555; }
.popup-item:focus { font-weight: 500; }
.popup-item::after:root {
    content: ''; margin: 5px; width: 100vh; background: #888; background-image: var(--triangle-icon);
    transform: rotate(270deg);
}
.popup-item::after { width: 0px; }
hr { border: 1px solid #555; }
)";

// Data cells drop their top and left border, so neighbours share one line and do not draw two. The
// 8px corners sit on the first and last header cell, which makes the header row look like one
// rounded bar.
const char* const tableBlock = R"(
th {
    border-radius: 0px; background: linear-gradient(to bottom, #282828, #242424); font-size: 1.2em;
    font-weight: 500; padding: 8px 10px; text-align: left; margin-right: 1px;
}
th:first-child { border-radius: 8px 0px 0px 0px; }
th:last-child { margin-right: 0px; border-radius: 0px 8px 0px 0px; }
tr { background: transparent; }
tr:hover { background: #383838; }
tr:focus, tr:checked { background: #414141; }
td {
    border: 1px solid #282828; border-top: 0px; border-left: 0px; color: #ccc; font-weight: 400;
    text-align: left; padding: 7px 10px;
}
td:first-child { border-left: 1px; }
td:checked { color: #fff; font-weight: 500; }
)";

// Several sizes here depend on each other. The error icon is 20px wide and 10px from the right
// edge, so it takes up 30px, and the padding of 40px leaves 10px between it and the content. The
// arrow of the help popup is centred by subtracting half of its 20px width. The help text leaves
// free exactly the 18px that the close button occupies. The order of 1000 moves the small buttons
// behind flex siblings with a lower order.
const char* const errorAndHelpBlock = R"(
.error {
    padding: 5px; border: 1px solid #e44; border-radius: 4px; background: rgba(255, 0, 0, 0.05);
    padding-right: 40px;
}
.error::after {
    content: ''; background: #e44; width: 20px; height: 20px; top: calc(50% - 10px); right: 10px;
    background-image: "230.t0F6+YBQ9++OCIl9adCQ9++OCA.fEQD6Od2P..XQDc8+cNjX..XQDM+M.Oj9adCQ...2Cw9elPD..v8PhI.YUPD..v8P..3ADM+M.OD..d.QW+emCIF..d.Qr+3cCI.YUPj+++yPr+mID4+++LzXsIBplPzgiO4Prg84VPDtEi1PrQcVRPjl8q2PrAiFhPjR+y4PrQcVRPjT.x6Prg84VPzMbV7PrIBplPznaX5Pr0FZ1PzMbV7PrAl85PjT.x6PrUgMqPjR+y4PrAl85Pjl8q2Pr0FZ1PDtEi1PrIBplPzgiO4PiUF";
    box-shadow: 0px 0px 5px black;
}
.help-button, .retry-button { order: 1000; height: 20px; width: 24px; background: #999; }
.help-button:hover, .retry-button:hover { background: #aaa; }
.help-button:checked, .retry-button:checked { background: #bbb; }
.stop-button { order: 1000; height: 24px; width: 24px; }
.help-popup {
    display: flex; height: auto; background: #161616; margin: 10px; padding: 15px; margin-top: 15px;
    border-radius: 5px; border: 1px solid #353535; box-sizing: border-box; box-shadow: 0px 0px 5px rgba(0, 0, 0, 0.2);
}
.help-popup::before {
    background: #161616; background-image: "39.t0F++YBQfAfeCwF..VDQR+OuCwF..d.QR+OuCwF++YBQfAfeCMVY";
    content: ''; width: 20px; height: 12px; position: absolute; top: -10px; left: calc(50% - 10px);
}
.help-text { width: calc(100% - 18px); height: auto; max-height: 300px; }
.help-close { position: absolute; width: 18px; height: 18px; right: 0px; top: 0px; }
.modal-bg { position: absolute; background: rgba(25,25,25, 0.8); }
.modal-popup { border: 1px solid #555; border-radius: 3px; box-shadow: 0px 2px 4px black; }
)";

// The fill's width comes from the --progress variable, which no block defines. The two kinds of
// bar use the pseudo elements differently: in a plain progress bar "::before" is the fill, while
// in "#total-progress" it is the track and "::after" is the fill. There the track is 4px high at
// top 20px and the fill 2px high at top 21px, which leaves a rim of 1px above and below; the 4px
// taken off the maximum width leave 2px at either end.
const char* const progressBlock = R"(
progress {
    margin: 4px; height: 36px; background: #444; border-radius: 50%; border: 1px solid #999;
    box-shadow: 0px 1px 3px rgba(0, 0, 0, 0.5); color: white; font-size: 14px; font-weight: 500;
}
progress::before {
    content: ''; height: 100%; border-radius: 50%; margin: 4px; position: absolute;
    background: linear-gradient(to bottom, #999, #888); width: var(--progress);
}
#total-progress {
    box-shadow: none; border: 0px; margin: 0px; background: transparent; color: #777; height: 24px;
    width: 100%; font-size: 14px; vertical-align: top; text-align: right;
}
#total-progress::after:hover { background: white; transition: all 0.4s ease-in-out; }
#total-progress::before {
    position: absolute; margin: 0px; content: ''; width: 100%; height: 4px; top: 20px; background: #181818;
    border-radius: 2px;
}
#total-progress::after {
    position: absolute; left: 2px; top: 21px; content: ''; width: var(--progress); background: #ddd; height: 2px;
    max-width: calc(100% - 4px); border-radius: 1px; box-shadow: 0px 0px 3px rgba(255, 255, 255, 0.1);
}
)";

// Checked means folded. With nothing below it the bar gets four round corners and the triangle
// turns by -90 degrees; an open bar rounds just the upper corners, so that it joins the content
// under it.
const char* const foldBarBlock = R"(
.fold-bar {
    margin: 0px; margin-bottom: 10px; width: 100%; height: 34px; font-weight: 500; background: #202020;
    border-radius: 5px 5px 0px 0px; border: 0px; color: #ccc;
}
.fold-bar:checked { background: #202020; border-radius: 5px; }
.fold-bar:hover { background: #242424; }
.fold-bar::before {
    content: ''; position: absolute; width: 100vh; background-color: #555; background-image: var(--triangle-icon);
    margin: 6px; top: 3px; height: 20px; transform: none;
}
.fold-bar::before:hover { background-color: #999; }
.fold-bar::before:checked { transform: rotate(-90deg); transition: transform 0.2s ease-in; }
.fold-bar::after { display:none; }
)";

// Tags bring their own margin of 5px. The gap is set to zero because the base block gives a div a
// gap of 5px, which would be added to that margin.
const char* const tagBlock = R"(
.tag-button {
    color: #bbb; font-size: 0.95em; padding: 5px 10px; width: auto; border-radius: 50%; margin: 5px;
    box-shadow: 0px 2px 3px rgba(0, 0, 0, 0.5); border: 1px solid #666;
}
.tag-button:checked { background: #bbb; border: 1px solid #ddd; color: #222; }
.tag-list { gap: 0px; }
)";
// clang-format on

juce::String createToggleBlock (bool besideLabel)
{
    // Fills the placeholders of the toggle text. Beside a label the box is part of the text flow
    // on the left, the button is as wide as its content and its text starts after a padding of
    // 10px; without a label the button is 32px wide and the box is pinned to the right. "$side"
    // occurs twice, in the box and in its check mark, and both have to get the same side. No
    // placeholder is the beginning of another, so the order of the replacements does not matter.
    return juce::String (toggleBlock)
        .replace ("$width", besideLabel ? "auto" : "32px")
        .replace ("$label", besideLabel ? "\n    text-align: left; padding-left: 10px;" : "")
        .replace ("$position", besideLabel ? "initial" : "absolute")
        .replace ("$side", besideLabel ? "left" : "right");
}
} // namespace

// A name's position equals the value of the enum entry, so a new look has to be added at the same
// place in both. The style sheet choice in Dialog::createEditorInfo spells the names out once more
// and has to follow as well.
const juce::StringArray& getDefaultStyleSheetNames()
{
    static const juce::StringArray names{ "None", "Property Editor", "RawHTML", "Dark", "Bright", "ModalPopup" };
    return names;
}

// The type comes in as a plain number; an enum class without a stated type is based on int, so the
// cast in the switch is defined for values outside the enum too, and these end in the default
// branch. For Bright, which is 4, the text is: base, dark frame, dark controls, toggle beside its
// label, the shared blocks, bright overrides, additional style.
juce::String getDefaultStyleSheetCode (int type, const juce::String& additionalStyle)
{
    // The text reads --Font, --FontSize, --textColour and --headlineColour but does not define
    // them. They are style variables that have to be supplied from outside.
    juce::String code (baseBlock);

    // None skips the shared blocks as well, so such a dialog has the base rules and the additional
    // style and nothing for popups, tables or errors.
    if (type != (int) DefaultStyleSheetType::None)
    {
        switch ((DefaultStyleSheetType) type)
        {
        case DefaultStyleSheetType::PropertyEditor:
            code << propertyEditorBlock;
            break;
        case DefaultStyleSheetType::RawHTML:
            code << rawHtmlBlock;
            break;
        case DefaultStyleSheetType::Dark:
        case DefaultStyleSheetType::Bright:
            // Bright starts as a full dark look; its own colours follow further down.
            code << darkFrameBlock << darkControlsBlock << createToggleBlock (true);
            break;
        case DefaultStyleSheetType::ModalPopup:
            code << modalPopupFrameBlock << darkControlsBlock << createToggleBlock (false);
            break;
        case DefaultStyleSheetType::None:
        default:
            break;
        }

        // These come after the look's own blocks, so at equal specificity they win over them. A
        // look that wants to change a shared rule has to add its override behind this line.
        code << popupMenuBlock << tableBlock << errorAndHelpBlock << progressBlock << foldBarBlock << tagBlock;

        // Has to stay behind the shared blocks, because it also recolours rules of theirs such as
        // ".popup", ".error", "progress" and ".fold-bar".
        if (type == (int) DefaultStyleSheetType::Bright)
            code << brightBlock;
    }

    // Whichever block was added last ends with a line break, so the additional style starts on a
    // line of its own.
    code << additionalStyle;
    return code;
}

simple_css::StyleSheet::Collection getDefaultStyleSheet (int type, const juce::String& additionalStyle)
{
    simple_css::Parser p (getDefaultStyleSheetCode (type, additionalStyle));
    (void) p.parse();
    return p.getCSSValues();
}

} // namespace vezu::multipage
