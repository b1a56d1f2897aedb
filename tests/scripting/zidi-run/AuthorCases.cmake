# What a script author meets in zidi-run, one row per case: the script, the command line, the
# exit code and the output in the order it was written. Standard output and standard error are
# compared merged (STREAM merged, the default: a report must stand before the error it
# explains) or one alone (STREAM stdout / stderr); MATCH prefix compares only the start.
# Scripts that write files get the work folder as an --arg (bracketed scripts see no variables).
# Usage: cmake -DRUNNER=path/to/zidi-run -DWORK_DIR=dir -P AuthorCases.cmake

file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures 0)

function(zidi_case name)
    cmake_parse_arguments(PARSE_ARGV 1 case "" "EXIT;SCRIPT;OUTPUT;STREAM;MATCH;FRESH" "ARGS")

    # FRESH names a folder of WORK_DIR the case starts without (files an earlier run left there).
    if(DEFINED case_FRESH)
        file(REMOVE_RECURSE "${WORK_DIR}/${case_FRESH}")
        file(MAKE_DIRECTORY "${WORK_DIR}/${case_FRESH}")
    endif()

    set(command "${RUNNER}")
    if(DEFINED case_SCRIPT)
        file(WRITE "${WORK_DIR}/${name}.js" "${case_SCRIPT}")
        list(APPEND command "${name}.js")
    endif()
    list(APPEND command ${case_ARGS})

    if(NOT case_STREAM OR case_STREAM STREQUAL "merged")
        execute_process(COMMAND ${command} WORKING_DIRECTORY "${WORK_DIR}"
                        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc TIMEOUT 60)
    else()
        execute_process(COMMAND ${command} WORKING_DIRECTORY "${WORK_DIR}"
                        OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE rc TIMEOUT 60)
        set(out "${${case_STREAM}}")
    endif()

    # Debug builds of JUCE announce their version and report their assertions.
    string(REGEX REPLACE "^JUCE v[0-9.]+\n" "" out "${out}")
    string(REGEX REPLACE "JUCE Assertion failure in [^\n]*\n" "" out "${out}")
    string(REPLACE "${WORK_DIR}" "$DIR" out "${out}")

    set(expected "${case_OUTPUT}")
    set(seen "${out}")
    if(case_MATCH STREQUAL "prefix")
        string(LENGTH "${expected}" length)
        string(SUBSTRING "${out}" 0 ${length} seen)
    endif()

    set(problem "")
    if(NOT seen STREQUAL expected)
        string(APPEND problem "\n  output:\n${out}\n  expected:\n${expected}")
    endif()
    if(NOT rc STREQUAL case_EXIT)
        string(APPEND problem "\n  exit code ${rc}, expected ${case_EXIT}")
    endif()

    if(problem)
        message("FAIL ${name}${problem}")
        math(EXPR n "${failures} + 1")
        set(failures ${n} PARENT_SCOPE)
    else()
        message("ok   ${name}")
    endif()
endfunction()

# changed() after onInit: the control callback runs before changed() returns.
zidi_case(changed-runs-at-once EXIT 0 ARGS --callback cb SCRIPT [=[
const var knob = Content.addKnob("knob", 0, 0);
knob.set("max", 10);
const var label = Content.addLabel("label", 0, 50);
inline function onKnob(component, value) { label.set("text", "value " + value); }
knob.setControlCallback(onKnob);
function cb()
{
    knob.setValue(7);
    knob.changed();
    Console.print("label reads: " + label.get("text"));
    knob.setValue(3);
    knob.changed();
    Console.print("label reads: " + label.get("text"));
}
]=] OUTPUT [=[
label reads: value 7.0
label reads: value 3.0
]=])

# An error in that callback is written where it happens, reported as aborting, and fails the
# run; the code after changed() goes on.
zidi_case(changed-error-fails-the-run EXIT 1 ARGS --callback cb SCRIPT [=[
const var knob = Content.addKnob("knob", 0, 0);
inline function onKnob(component, value) { Console.print("callback " + value); knob.nothing(); }
knob.setControlCallback(onKnob);
function cb()
{
    knob.changed();
    Console.print("after changed");
}
]=] OUTPUT [=[
callback 0.0
Line 2, column 92: function not found: knob.nothing
report: Line 6, column 17: Aborting script execution after error occured during changed() callback
after changed
]=])

# During onInit changed() runs nothing, then or later.
zidi_case(changed-during-oninit-is-skipped EXIT 0 ARGS --wait 100 SCRIPT [=[
const var knob = Content.addKnob("knob", 0, 0);
inline function onKnob(component, value) { Console.print("callback " + value); }
knob.setControlCallback(onKnob);
knob.changed();
Console.print("end of onInit");
]=] OUTPUT [=[
report: Line 4, column 13: Skipping changed() callback during onInit for knob
end of onInit
]=])

# A two-input model with two outputs: inputs it cannot take give 0, not the last answer.
zidi_case(neural-other-inputs-give-zero EXIT 0 SCRIPT [=[
const var nn = Engine.createNeuralNetwork("two");
nn.build([{"type": "Linear", "name": "0", "inputs": 2, "outputs": 2}]);
nn.loadWeights({"0.weight": [[1.0, 1.0], [1.0, -1.0]], "0.bias": [0.0, 0.0]});
const var inputs = [[3.0, 1.0], [5.0], "abc", 4, [1.0, 2.0, 3.0], Buffer.create(1)];
for (x in inputs)
{
    var out = nn.process(x);
    Console.print(out[0] + " " + out[1]);
}
]=] OUTPUT [=[
4.0 2.0
0.0 0.0
0.0 0.0
0.0 0.0
0.0 0.0
0.0 0.0
]=])

# Handles to one id share the model: one made after the load, and one made before it.
zidi_case(neural-handles-are-shared EXIT 0 SCRIPT [=[
const var early = Engine.createNeuralNetwork("shared");
const var nn = Engine.createNeuralNetwork("shared");
nn.build([{"type": "Linear", "name": "0", "inputs": 2, "outputs": 2}]);
nn.loadWeights({"0.weight": [[1.0, 1.0], [1.0, -1.0]], "0.bias": [0.0, 0.0]});
const var late = Engine.createNeuralNetwork("shared");
const var a = late.process([3.0, 1.0]);
Console.print("late: " + a[0] + " " + a[1]);
const var b = early.process([2.0, 1.0]);
Console.print("early: " + b[0] + " " + b[1]);
]=] OUTPUT [=[
late: 4.0 2.0
early: 3.0 1.0
]=])

# A network never built gives nothing, silently.
zidi_case(neural-without-model-gives-void EXIT 0 SCRIPT [=[
const var nn = Engine.createNeuralNetwork("never");
Console.print("number: " + typeof nn.process(1.0));
Console.print("array: " + typeof nn.process([1.0, 2.0]));
]=] OUTPUT [=[
number: void
array: void
]=])

# A synchronous cable callback must be an inline function: another one is reported, kept and never
# called.
zidi_case(cable-sync-callback-needs-inline EXIT 0 SCRIPT [=[
const var cable = Engine.getGlobalRoutingManager().getCable("level");
cable.registerCallback(function(v) { Console.print("plain " + v); }, true);
inline function onLevel(v) { Console.print("inline " + v); }
cable.registerCallback(onLevel, true);
cable.setValue(0.5);
]=] OUTPUT [=[
report: Line 2, column 23: A synchronous cable callback must be an inline function: this one is kept and never called
inline 0.0
inline 0.5
]=])

# A failing listener of a synchronous message ends nothing: its text stays with the broadcaster
# (its last result and its map), and onInit and the --callback run to their end.
zidi_case(listener-error-stays-with-the-broadcaster EXIT 0 ARGS --callback cb SCRIPT [=[
const var b = Engine.createBroadcaster({"id": "level", "args": ["value"]});
b.addListener("", "fails", function(value) { Console.print("listener " + value); missing(value); });
b.sendSyncMessage(0.5);
Console.print("after the first message");
b.sendSyncMessage(0.7);
Console.print("end of onInit");
function cb() { Console.print("callback"); }
]=] OUTPUT [=[
listener 0.5
after the first message
listener 0.7
end of onInit
callback
]=])

# Reports are written when they are made, with the line of the call, before the error they
# explain.
zidi_case(report-before-its-error EXIT 1 SCRIPT [=[
Console.print("one");
const var k = Content.getComponent("Gian");
Console.print("two");
k.setValue(1);
]=] OUTPUT [=[
one
report: Line 2, column 35: Component with name Gian wasn't found.
two
Line 4, column 11: function not found: k.setValue 
]=])

# --help is asked for: the usage on standard output and success; a wrong option keeps standard
# error and fails.
zidi_case(help-on-standard-output EXIT 0 ARGS --help STREAM stdout MATCH prefix OUTPUT [=[
usage: zidi-run FILE [--callback NAME]=])
zidi_case(help-leaves-standard-error-empty EXIT 0 ARGS --help STREAM stderr OUTPUT "")
zidi_case(wrong-option-on-standard-error EXIT 2 ARGS --bogus STREAM stderr MATCH prefix OUTPUT [=[
zidi-run: unknown option or missing value: --bogus
usage: zidi-run FILE]=])
zidi_case(wrong-option-leaves-standard-output-empty EXIT 2 ARGS --bogus STREAM stdout OUTPUT "")

# A settings file with an undefined member stays JSON: the member is left out (an array keeps
# the place with null) and the file reads back; a damaged file reads as void, without a report.
zidi_case(json-without-undefined EXIT 0 ARGS --callback cb --arg "${WORK_DIR}" SCRIPT [=[
Console.print(JSON.stringify({"volume": 0.8, "lastPreset": undefined, "list": [1, undefined]}));
function cb(folder)
{
    var f = FileSystem.fromAbsolutePath(folder).getChildFile("settings.json");
    f.writeObject({"volume": 0.8, "theme": "dark", "lastPreset": undefined});
    var back = f.loadAsObject();
    Console.print("theme " + back.theme + ", has lastPreset " + isDefined(back.lastPreset));
    f.writeString("{\n  \"volume\": 0.8,\n  \"theme\": dark\n}");
    Console.print(typeof f.loadAsObject());
}
]=] OUTPUT [=[
{
  "volume": 0.8,
  "list": [
    1,
    null
  ]
}
theme dark, has lastPreset 0
void
]=])

# "in" outside a for-in head is an error at its line, not a loop.
zidi_case(in-outside-a-loop EXIT 1 SCRIPT [=[
var o = {"a": 4, "b": 5};
if ("nope" in o)
    Console.print("has nope");
]=] OUTPUT [=[
Line 2, column 12: 'in' is only part of a for-in loop (for (key in obj)); to ask whether an object has a key, write isDefined(obj[key]) 
]=])

# The script is the front interface: a preset written to a file object holds its controls at
# once, and a load brings them back (the load says the audio engine is not running).
zidi_case(preset-holds-the-controls EXIT 0 ARGS --user-presets presets-front --callback cb FRESH presets-front
          SCRIPT [=[
Content.makeFrontInterface(600, 400);
const var Gain = Content.addKnob("Gain", 0, 0);
Gain.set("max", 10);
function cb()
{
    Gain.setValue(3.0);
    var f = FileSystem.getFolder(FileSystem.UserPresets).getChildFile("First.preset");
    Engine.saveUserPreset(f);
    Console.print("written at once: " + f.isFile());
    Gain.setValue(7.0);
    Engine.loadUserPreset("First");
    Console.print("Gain after the load: " + Gain.getValue());
}
]=] OUTPUT [=[
written at once: 1
report: Line 11, column 26: Do not load user presets at startup.
Gain after the load: 3.0
]=])

# A preset name may name a sub-folder, as a load's does; a refused name is reported at the call,
# though the save runs later.
zidi_case(preset-into-a-sub-folder EXIT 0 ARGS --user-presets presets-bank --wait 700 FRESH presets-bank SCRIPT [=[
Content.makeFrontInterface(600, 400);
Engine.saveUserPreset("Bank/First");
Engine.saveUserPreset("Bank//Second");
const var t = Engine.createTimerObject();
t.setTimerCallback(function() { Console.print(Engine.getUserPresetList()); t.stopTimer(); });
t.startTimer(500);
]=] OUTPUT [=[
report: Line 3, column 22: "Bank//Second" is no user preset name
["Bank/First"]
]=])

# A broadcaster's first message is news even when it reads 0; a send of fewer values is stored
# without a report and, with a value missing, delivered to nobody, also not to a listener added
# then; a listener that is no function is added all the same.
zidi_case(broadcaster-first-zero-and-counts EXIT 0 SCRIPT [=[
const var sel = Engine.createBroadcaster({"id": "selection", "args": ["index"]});
sel.addListener("", "show", function(index) { Console.print("index " + index); });
sel.sendSyncMessage(0);
const var lr = Engine.createBroadcaster({"id": "pan", "args": ["left", "right"]});
lr.addListener("", "both", function(left, right) { Console.print("pan " + left + " " + right); });
lr.sendSyncMessage([0, 0]);
lr.sendSyncMessage([1]);
lr.addListener("", "one", function(left) { Console.print("one " + left); });
lr.addListener("", "notfn", 42);
Console.print("left=" + lr.left + " right=" + lr.right);
]=] OUTPUT [=[
index 0
pan 0 0
left=1 right=
]=])

# A main file that includes itself runs once; case mapping covers letters beyond ASCII.
zidi_case(self-include-and-case EXIT 0 SCRIPT [=[
include("self-include-and-case.js");
Console.print("über".toUpperCase() + " " + "ÄÖÜ".toLowerCase());
]=] OUTPUT [=[
ÜBER äöü
]=])

# A failed assertion fails the run, after the rest has run.
zidi_case(assertion-fails-the-run EXIT 1 SCRIPT [=[
Console.assertEqual(1 + 1, 2);
Console.assertTrue(1 > 2);
Console.print("end");
]=] OUTPUT [=[
report: Line 2, column 19: Assertion failure: condition is false
end
zidi-run: 1 assertion failed
]=])

# -h is help, not a file name; --arg values past the callback's parameters are said to be dropped.
zidi_case(short-help EXIT 0 ARGS -h STREAM stdout MATCH prefix OUTPUT [=[
usage: zidi-run FILE [--callback NAME]=])
zidi_case(extra-arguments-are-named EXIT 0 ARGS --callback cb --arg 1 --arg 2 SCRIPT [=[
function cb(a) { Console.print("a=" + a); }
]=] OUTPUT [=[
zidi-run: cb takes 1 parameter: 1 --arg value(s) not passed
a=1
]=])

# What the README's list of language differences promises, one printed line per claim.
zidi_case(readme-language-lines EXIT 0 SCRIPT [=[
var a = "";
Console.print(("abc" ? 1 : 0) + " " + ("2" ? 1 : 0) + " " + ("yes" ? 1 : 0) + " " + (a || "Default") + " " + (!"abc"));
Console.print("[" + "abcdef".substring(3, 1) + "] " + "a-b-a".replace("a", "X") + " " + parseInt("09"));
var list = [1, 2, 3];
list.length = 0;
Console.print(typeof list.findIndex(function(x) { return x > 5; }) + " " + list.length + " " + list.join());
Console.print(String.fromCharCode(65, 66) + " " + typeof "abc"[1] + " " + typeof "".split(","));
Console.print(typeof list.reverse() + " " + list.join(","));
switch (1) { case 1: Console.print("one"); case 2: Console.print("two"); }
var n = 0;
for (x in list) { list.push(9); n++; }
Console.print("loops " + n);
Console.print(typeof "42".parseAsJSON() + " " + JSON.stringify([true]));
]=] OUTPUT [=[
0 1 1 0 0
[] X-b-X 0
void 3 123
A undefined void
void 3,2,1
one
loops 3
void [
  1
]
]=])

zidi_case(readme-engine-lines EXIT 0 SCRIPT [=[
const var k1 = Content.addKnob("K", 0, 0);
const var k2 = Content.addKnob("K", 50, 60);
Console.print((k1 == k2) + " " + k1.get("x") + " " + k1.get("y"));
const var c = Content.addComboBox("C", 0, 0);
c.setValue(17);
k1.set("max", 10);
k1.setValue(17);
k1.setPosition(10);
Console.print(c.getValue() + " " + k1.getValue() + " " + k1.get("y"));
Console.print(Engine.getSemitonesFromPitchRatio(2.0));
const var stack = Engine.createUnorderedStack();
for (i = 0; i < 200; i++) stack.insert(i);
Console.print(stack.size() + " " + Colours.withAlpha("red", 1.0) + " " + Colours.withAlpha(Colours.white, 1.0));
Console.print(6 / 2 + " " + 1e21);
]=] OUTPUT [=[
1 50 60
17.0 10.0 0
1200.0
127 -16777216 -1
3.0 1.0e21
]=])

# --paint runs a panel's paint routine headless: its drawing becomes a PNG file, and an error in
# it fails the run.
zidi_case(paint-to-an-image EXIT 0 ARGS --paint Meter=meter.png SCRIPT [=[
const var p = Content.addPanel("Meter", 0, 0);
p.set("width", 40);
p.set("height", 20);
p.setPaintRoutine(function(g) { g.fillAll(0xFF202020); g.setColour(0xFFFF0000); g.fillRect([0, 0, 20, 20]); });
]=] OUTPUT "")
file(READ "${WORK_DIR}/meter.png" png_signature LIMIT 8 HEX)
if(NOT png_signature STREQUAL "89504e470d0a1a0a")
    message("FAIL paint-to-an-image: meter.png is no PNG file (${png_signature})")
    math(EXPR failures "${failures} + 1")
endif()
zidi_case(paint-error-fails-the-run EXIT 1 ARGS --paint Meter=meter-bad.png SCRIPT [=[
const var p = Content.addPanel("Meter", 0, 0);
p.setPaintRoutine(function(g) { g.fillRectt([0, 0, 10, 10]); });
]=] OUTPUT [=[
Meter: Line 2, column 44: function not found: g.fillRectt 
]=])

# A panel too big to paint (a mistyped size) is refused by its name and size before any image
# is made.
zidi_case(paint-refuses-a-panel-too-big EXIT 1 ARGS --paint Huge=huge.png SCRIPT [=[
const var p = Content.addPanel("Huge", 0, 0);
p.set("width", 100000);
p.set("height", 100000);
p.setPaintRoutine(function(g) { g.fillAll(0xFF202020); });
]=] OUTPUT [=[
zidi-run: --paint: the panel Huge is 100000 x 100000 pixels, too big to paint (at most 16384 on a side and 67108864 pixels)
]=])
if(EXISTS "${WORK_DIR}/huge.png")
    message("FAIL paint-refuses-a-panel-too-big: huge.png was written")
    math(EXPR failures "${failures} + 1")
endif()

# --paint names what a component other than a panel is, and refuses a panel without pixels by
# its size (no picture is written).
foreach(row "Knob;addKnob;a knob" "Button;addButton;a button" "Pack;addSliderPack;a slider pack")
    list(GET row 0 id)
    list(GET row 1 add)
    list(GET row 2 kind)
    zidi_case(paint-names-the-kind-${id} EXIT 1 ARGS --paint ${id}=kind.png SCRIPT "const var c = Content.${add}(\"${id}\", 0, 0);\n"
              OUTPUT "zidi-run: --paint: ${id} is ${kind}: only panels paint\n")
endforeach()
foreach(row "0;30" "40;0" "-5;30")
    list(GET row 0 w)
    list(GET row 1 h)
    zidi_case(paint-refuses-a-panel-of-${w}x${h} EXIT 1 ARGS --paint Flat=flat.png SCRIPT "
const var p = Content.addPanel(\"Flat\", 0, 0);
p.set(\"width\", ${w});
p.set(\"height\", ${h});
p.setPaintRoutine(function(g) { g.fillAll(0xFF202020); });
" OUTPUT "zidi-run: --paint: the panel Flat is ${w} x ${h} pixels: nothing to paint\n")
endforeach()
if(EXISTS "${WORK_DIR}/flat.png" OR EXISTS "${WORK_DIR}/kind.png")
    message("FAIL paint-refuses-a-panel: a picture was written")
    math(EXPR failures "${failures} + 1")
endif()

# --callback takes its parameters from the function the parser defines: not from a comment, a
# text, or a longer name that starts alike. More than four are refused by name.
zidi_case(callback-parameters-come-from-its-definition EXIT 0 ARGS --callback step --arg 5 SCRIPT [=[
// function step(a, b)
function stepAll(a, b, c) { Console.print("all"); }
const var text = "function step(x, y, z)";
function step(x) { Console.print("step " + x); }
]=] OUTPUT [=[
step 5
]=])
zidi_case(callback-of-five-parameters-is-refused EXIT 1 ARGS --callback five --arg 1 SCRIPT [=[
function five(a, b, c, d, e) { Console.print(a); }
]=] OUTPUT [=[
zidi-run: five has 5 parameters: a callback takes at most 4
]=])

# Under --project the interface's own callbacks run, with the parameters the interface gives.
zidi_case(project-runs-the-interface-callbacks EXIT 0 ARGS --project --callback onControl --arg 1 --arg 2 SCRIPT [=[
function onNoteOn() { Console.print("note on"); }
function onControl(component, value) { Console.print("control " + component + " " + value); }
]=] OUTPUT [=[
control 1 2
]=])
zidi_case(project-runs-onnoteon EXIT 0 ARGS --project --callback onNoteOn SCRIPT [=[
function onNoteOn() { Console.print("note on"); }
]=] OUTPUT [=[
note on
]=])

# Under --project the callback runs once the interface's onInit has ended, as in a plain run:
# changed() runs the control callback, and a component added there is refused.
zidi_case(project-callback-runs-after-oninit EXIT 0 ARGS --project --callback cb SCRIPT [=[
const var TutorialKnob = Content.addKnob("TutorialKnob", 0, 0);
inline function onTutorialKnob(c, v) { Console.print("onTutorialKnob ran with " + v); }
TutorialKnob.setControlCallback(onTutorialKnob);
function cb() { TutorialKnob.setValue(0.5); TutorialKnob.changed(); Content.addKnob("Late", 0, 0); }
]=] OUTPUT [=[
onTutorialKnob ran with 0.5
report: Line 4, column 84: Tried to add a component after onInit()
]=])

# --paint draws the same picture under --project as in a plain run (not a blank one).
foreach(mode plain project)
    set(mode_args "")
    if(mode STREQUAL "project")
        set(mode_args --project)
    endif()
    zidi_case(paint-${mode} EXIT 0 ARGS ${mode_args} --paint RedSquare=red-${mode}.png SCRIPT [=[
const var RedSquare = Content.addPanel("RedSquare", 0, 0);
RedSquare.set("width", 40);
RedSquare.set("height", 40);
RedSquare.setPaintRoutine(function(g) { Console.print("painting"); g.setColour(0xFFFF0000); g.fillRect([0, 0, 20, 20]); });
]=] OUTPUT [=[
painting
]=])
endforeach()
file(SHA256 "${WORK_DIR}/red-plain.png" red_plain)
file(SHA256 "${WORK_DIR}/red-project.png" red_project)
if(NOT red_plain STREQUAL red_project)
    message("FAIL paint-project: red-project.png differs from the plain run's picture")
    math(EXPR failures "${failures} + 1")
endif()

# A repaint the callback asked for (by itself, from a control callback or from a broadcaster
# listener) runs before --paint records the routine once more: never both at once (a crash, a
# blank picture or merged prints), and the picture is the one a run without the repaint writes.
zidi_case(paint-without-repaint EXIT 0 ARGS --callback go --paint P=repaint-none.png SCRIPT [=[
const var P = Content.addPanel("P", 0, 0);
P.set("width", 40);
P.set("height", 30);
P.setPaintRoutine(function(g) { Console.print("painted"); g.fillAll(0xFF202020); g.setColour(0xFFFF0000); g.fillRect([0, 0, 20, 30]); });
function go() { }
]=] OUTPUT "painted\n")
file(SHA256 "${WORK_DIR}/repaint-none.png" repaint_none)
foreach(row "direct;P.repaint()" "knob;K.changed()" "broadcaster;B.sendSyncMessage(1)")
    list(GET row 0 road)
    list(GET row 1 call)
    foreach(mode plain project)
        set(mode_args "")
        if(mode STREQUAL "project")
            set(mode_args --project)
        endif()
        # The race lost one run in a few: each road runs several times.
        foreach(run 1 2 3 4 5)
            zidi_case(paint-after-repaint-${road}-${mode}-${run} EXIT 0
                      ARGS ${mode_args} --callback go --paint P=repaint-${road}.png SCRIPT "
const var P = Content.addPanel(\"P\", 0, 0);
P.set(\"width\", 40);
P.set(\"height\", 30);
P.setPaintRoutine(function(g) { Console.print(\"painted\"); g.fillAll(0xFF202020); g.setColour(0xFFFF0000); g.fillRect([0, 0, 20, 30]); });
const var K = Content.addKnob(\"K\", 0, 50);
inline function onK(c, v) { P.repaint(); }
K.setControlCallback(onK);
const var B = Engine.createBroadcaster({\"id\": \"b\", \"args\": [\"v\"]});
B.addListener(P, \"repaints\", function(v) { this.repaint(); });
function go() { ${call}; }
" OUTPUT "painted\npainted\n")
            set(repainted "")
            if(EXISTS "${WORK_DIR}/repaint-${road}.png")
                file(SHA256 "${WORK_DIR}/repaint-${road}.png" repainted)
                file(REMOVE "${WORK_DIR}/repaint-${road}.png")
            endif()
            if(NOT repainted STREQUAL repaint_none)
                message("FAIL paint-after-repaint-${road}-${mode}-${run}: the picture differs from the one without a repaint")
                math(EXPR failures "${failures} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

# A callback may be an inline function or a function of a namespace, as the engine holds them.
foreach(row "twice;3;twice 3" "Ui.show;4;Ui.show 4" "Ui.plain;5;Ui.plain 5")
    list(GET row 0 callback)
    list(GET row 1 value)
    list(GET row 2 printed)
    zidi_case(callback-${callback} EXIT 0 ARGS --callback ${callback} --arg ${value} SCRIPT [=[
inline function twice(n) { Console.print("twice " + n); }
namespace Ui
{
    inline function show(n) { Console.print("Ui.show " + n); }
    function plain(n) { Console.print("Ui.plain " + n); }
}
]=] OUTPUT "${printed}\n")
endforeach()
zidi_case(callback-of-a-namespace-without-it EXIT 1 ARGS --callback Ui.hide SCRIPT [=[
namespace Ui { inline function show() { } }
]=] OUTPUT [=[
zidi-run: callback-of-a-namespace-without-it.js defines no callback Ui.hide (a function or inline function Ui.hide() of the script, its namespaces or its includes)
]=])

# A misspelt method of a script object stops the run at the call, whether a constant or a
# variable holds the object; a known method takes its own count of arguments.
zidi_case(misspelt-method-of-a-constant EXIT 1 SCRIPT [=[
const var T = Engine.createTimerObject();
Console.print("ms " + (T.getMilliSecondsSinceCounterReset(1, 2) >= 0));
T.startTimr(100);
Console.print("not reached");
]=] OUTPUT [=[
ms 1
Line 3, column 12: function not found: T.startTimr 
]=])
zidi_case(misspelt-method-of-a-variable EXIT 1 SCRIPT [=[
var T = Engine.createTimerObject();
Console.print("ms " + (T.getMilliSecondsSinceCounterReset(1, 2) >= 0));
T.startTimr(100);
]=] OUTPUT [=[
ms 1
Line 3, column 12: function not found: T.startTimr 
]=])
zidi_case(misspelt-method-of-a-module-reference EXIT 1 ARGS --project SCRIPT [=[
const var Preamp = Synth.getEffect("Preamp");
Preamp.setAtribute(0, 0.5);
]=] OUTPUT [=[
Line 2, column 19: function not found: Preamp.setAtribute 
]=])

# A preset named with a dot saves, lists and loads under that name.
zidi_case(preset-name-with-a-dot-saves EXIT 0 FRESH dotted ARGS --user-presets dotted --callback save --wait 500 SCRIPT [=[
Content.makeFrontInterface(600, 400);
const var knob = Content.addKnob("Gain", 0, 0);
knob.setValue(0.25);
function save() { Engine.saveUserPreset("Lead v1.2"); }
]=] OUTPUT "")
zidi_case(preset-name-with-a-dot-loads EXIT 0 ARGS --user-presets dotted --callback load SCRIPT [=[
Content.makeFrontInterface(600, 400);
const var knob = Content.addKnob("Gain", 0, 0);
function load() { Console.print(Engine.getUserPresetList()); Engine.loadUserPreset("Lead v1.2"); Console.print("Gain " + knob.getValue()); }
]=] OUTPUT [=[
["Lead v1.2"]
report: Line 3, column 83: Do not load user presets at startup.
Gain 0.25
]=])

# Calls that name a mistake are reported where they are made, and the run goes on and succeeds.
zidi_case(mistakes-are-reported EXIT 0 FRESH reports ARGS --project --user-presets reports --callback go SCRIPT [=[
const var fx = Synth.getEffect("Preampp");
const var K = Content.addKnob("Knob", 0, 0);
const var P = Content.addPanel("P", 0, 0);
function go()
{
    Engine.loadUserPreset("NoSuchPreset");
    Synth.getMidiPlayer("MIDI Player1");
    P.loadImage("{PROJECT_FOLDER}nothere.png", "x");
    Engine.loadAudioFileIntoBufferArray("/nothere.wav");
    Content.addKnob("Late", 0, 0);
    var b = Engine.createBroadcaster({"id": "b", "args": ["component", "value"]});
    b.attachToComponentValue(["Knobb"], "");
    var gc = Engine.getGlobalRoutingManager().getCable("c");
    gc.registerCallback(function(v) { Console.print(v); }, true);
    Console.print("end");
}
]=] OUTPUT [=[
report: Line 1, column 31: Preampp was not found. 
report: Line 6, column 26: User preset $DIR/reports/NoSuchPreset.preset doesn't exist
report: Line 7, column 24: MIDI Player1 was not found
report: Line 8, column 16: Image {PROJECT_FOLDER}nothere.png not found. 
report: Line 9, column 40: Can't load audio file /nothere.wav
report: Line 10, column 20: Tried to add a component after onInit()
report: Line 12, column 29: Component with name Knobb wasn't found.
report: Line 14, column 24: A synchronous cable callback must be an inline function: this one is kept and never called
end
]=])

# A note the interface script makes is active at once, in onInit and in a callback, until its
# note-off.
zidi_case(made-note-is-active EXIT 0 ARGS --project --callback go SCRIPT [=[
var id = Synth.addNoteOn(1, 60, 100, 0);
Console.print("onInit " + Synth.isArtificialEventActive(id));
function go()
{
    var a = Synth.playNote(62, 90);
    Console.print("callback " + Synth.isArtificialEventActive(a));
    Synth.noteOffByEventId(a);
    Console.print("after note-off " + Synth.isArtificialEventActive(a));
}
]=] OUTPUT [=[
onInit 1
callback 1
after note-off 0
]=])

# A custom preset model and an XML file give back the texts the author stored (a date, a phone
# number, a code, a version) and an empty array; numbers stay numbers.
zidi_case(custom-model-keeps-texts-saves EXIT 0 FRESH custom-model ARGS --user-presets custom-model --callback save --wait 500 SCRIPT [=[
Content.makeFrontInterface(600, 400);
const var UPH = Engine.createUserPresetHandler();
UPH.setUseCustomUserPresetModel(function(obj) { }, function(name) { return {"date": "2027-01-03", "phone": "0049-30", "code": "007", "dash": "-", "version": "1.10", "empty": [], "n": 42, "f": 1.5}; }, false);
function save() { Engine.saveUserPreset("Bank/Post"); }
]=] OUTPUT "")
set(custom_model_script [=[
Content.makeFrontInterface(600, 400);
const var UPH = Engine.createUserPresetHandler();
UPH.setUseCustomUserPresetModel(function(obj) { Console.print(JSON.stringify(obj).replace("\r", "").replace("\n", "").replace(" ", "")); }, function(name) { return {}; }, false);
UPH.setPostCallback(function(f) { Console.print("post " + f.toString(f.NoExtension)); });
function load() { Engine.loadUserPreset("Bank/Post"); }
]=])
# The post-load callback runs in every run, also without --wait.
foreach(run 1 2 3 4 5)
    foreach(mode plain project)
        set(mode_args "")
        if(mode STREQUAL "project")
            set(mode_args --project)
        endif()
        zidi_case(custom-model-keeps-texts-loads-${mode}-${run} EXIT 0 ARGS ${mode_args} --user-presets custom-model --callback load
                  SCRIPT "${custom_model_script}" OUTPUT [=[
report: Line 5, column 40: Do not load user presets at startup.
{"date":"2027-01-03","phone":"0049-30","code":"007","dash":"-","version":"1.10","n":42,"f":1.5,"empty":[]}
post Post
]=])
    endforeach()
endforeach()
zidi_case(xml-file-keeps-texts EXIT 0 ARGS --callback cb --arg "${WORK_DIR}" SCRIPT [=[
function cb(folder)
{
    var f = FileSystem.fromAbsolutePath(folder).getChildFile("texts.xml");
    f.writeAsXmlFile({"date": "2027-01-03", "code": "007", "version": "1.10", "empty": [], "n": 42, "f": 1.5}, "Data");
    Console.print(JSON.stringify(f.loadFromXmlFile()).replace("\r", "").replace("\n", "").replace(" ", ""));
}
]=] OUTPUT [=[
{"date":"2027-01-03","code":"007","version":"1.10","n":42,"f":1.5,"empty":[]}
]=])

# A preset the plug-in saved stores its controls under the interface's id: a plain run restores
# them.
zidi_case(plugin-preset-restores-the-controls EXIT 0 ARGS --callback load --arg "${WORK_DIR}" SCRIPT [=[
Content.makeFrontInterface(600, 400);
const var Drive = Content.addKnob("Drive", 0, 0);
Drive.set("max", 10);
function load(folder)
{
    var f = FileSystem.fromAbsolutePath(folder).getChildFile("FromPlugin.preset");
    f.writeString("<Preset Version=\"1.0.1\"><Content Processor=\"Interface\"><Control type=\"ScriptSlider\" id=\"Drive\" value=\"4.0\"/></Content></Preset>");
    Engine.loadUserPreset(f);
    Console.print("Drive " + Drive.getValue());
}
]=] OUTPUT [=[
report: Line 8, column 26: Do not load user presets at startup.
Drive 4.0
]=])

# Files given by their full path are read from them: an audio file into buffers, an image into a
# panel (the PNG the paint case above wrote).
zidi_case(full-paths-are-read-from-their-files EXIT 0 ARGS --callback cb --arg "${WORK_DIR}" SCRIPT [=[
const var P = Content.addPanel("P", 0, 0);
function cb(folder)
{
    var b = Buffer.create(64);
    b + 0.5;
    FileSystem.fromAbsolutePath(folder).getChildFile("tone.wav").writeAudioFile([b], 44100, 16);
    var channels = Engine.loadAudioFileIntoBufferArray(folder + "/tone.wav");
    Console.print(channels.length + " channel of " + channels[0].length + " samples");
    P.loadImage(folder + "/meter.png", "meter");
    Console.print("image loaded: " + P.isImageLoaded("meter"));
}
]=] OUTPUT [=[
1 channel of 64 samples
image loaded: 1
]=])

# A plain run's multipage dialog knows the element types and property ids the plug-in's does.
zidi_case(dialog-types-and-ids-in-a-plain-run EXIT 0 SCRIPT [=[
const var D = Content.addMultipageDialog("D", 0, 0);
var types = 0;
for (k in D.types) types += 1;
var ids = 0;
for (k in D.ids) ids += 1;
Console.print(types + " types, " + ids + " ids, TextInput " + D.types.TextInput);
]=] OUTPUT [=[
41 types, 89 ids, TextInput TextInput
]=])

# What the README tells script authors of values and errors, as the runner prints them.
zidi_case(readme-values EXIT 0 SCRIPT [=[
Console.print(typeof ("a" - 1) + " " + typeof ("a" * 2) + " " + typeof ("a" / 2));
Console.print(10 < "9");
Console.print(typeof (3.0 & 1) + " " + (3 & 1));
Console.print("C#" + Math.floor(3.2) + " " + Math.ceil(3.2) + " " + Math.round(3.7) + " " + parseInt("3"));
Console.print(1500000.0 + " " + 1 / 0);
Console.print(Buffer.create(-5).length);
Console.print(Engine.getUptime());
Console.print("abc".contains("b") + " " + "abc".indexOf("a") + " " + Engine.doubleToString(1.2345, 2));
]=] OUTPUT [=[
void void void
1
void 1
C#3.0 4.0 4 3
1.5e6 inf
0
0.0
1 0 1.23
]=])
zidi_case(readme-values-of-a-fourth-week EXIT 0 SCRIPT [=[
inline function twice(x) { x = x * 2; return x; }
inline function f(n) { local a = n; if (n > 0) f(n - 1); return a; }
Console.print("twice(2) " + twice(2) + ", f(3) [" + f(3) + "]");
var x = (1, 2);
var o = {};
o.b.c = 2;
var list = [1];
Console.print("comma [" + x + "], o.b " + typeof(o.b) + ", past the end " + list[5].name);
Console.print((0.1 + 0.2) + " " + ((0.1 + 0.2) == 0.3));
var b = Buffer.create(4);
b[0] = 0.25;
b.normalise(-6.0);
Console.print("normalised " + b[0]);
Console.print("a🎹b".length + " " + "a🎹b".charCodeAt(1) + " " + "ß".toUpperCase());
Console.print(Engine.getQuarterBeatsForMilliSeconds(500) + " " + Engine.getHostBpm() + " " + Engine.getBufferSize());
function startLocalTimer() { var t = Engine.createTimerObject(); t.setTimerCallback(function() { Console.print("local tick"); }); t.startTimer(20); }
startLocalTimer();
const var KeptTimer = Engine.createTimerObject();
KeptTimer.setTimerCallback(function() { Console.print("kept tick"); this.stopTimer(); });
KeptTimer.startTimer(20);
]=] ARGS --wait 300 OUTPUT [=[
twice(2) 2, f(3) []
comma [], o.b void, past the end undefined
0.3 0
normalised 1.0
3 127929 ß
nan 120.0 -1
kept tick
]=])
foreach(row "Math.max(1, 5, 9)@Line 1, column 30: Too many arguments in API call Math.max(). Expected: 2 "
            "Math.atan2(1, 2)@Line 1, column 25: Function / constant not found: Math.atan2 "
            "isNaN(0 / 0)@Line 1, column 20: function not found: isNaN ")
    string(REPLACE "@" ";" row "${row}")
    list(GET row 0 expression)
    list(GET row 1 error)
    string(MD5 case_id "${expression}")
    zidi_case(readme-refused-${case_id} EXIT 1 SCRIPT "Console.print(${expression});\n" OUTPUT "${error}\n")
endforeach()
zidi_case(readme-calling-a-number EXIT 1 SCRIPT [=[
var x = 5;
x();
]=] OUTPUT [=[
Line 2, column 2: function not found: x 
]=])
zidi_case(readme-undeclared-assignment EXIT 1 SCRIPT [=[
undeclared = 5;
Console.print("not reached");
]=] OUTPUT [=[
Line 1, column 1: Assignment to undeclared variable undeclared 
]=])
zidi_case(readme-one-update-in-a-for-header EXIT 1 SCRIPT [=[
for (i = 0; i < 3; i++, j++) Console.print(i);
]=] OUTPUT [=[
Line 1, column 23: Found ',' when expecting ')' 
]=])
zidi_case(readme-extra-canvas-arguments-are-dropped EXIT 0 ARGS --paint Dropped=dropped.png --paint Drawn=drawn.png SCRIPT [=[
const var Dropped = Content.addPanel("Dropped", 0, 0);
const var Drawn = Content.addPanel("Drawn", 0, 0);
const var Blank = Content.addPanel("Blank", 0, 0);
Dropped.setPaintRoutine(function(g) { g.setColour(0xFFFF0000); g.fillRect(0, 0, 40, 40); });
Drawn.setPaintRoutine(function(g) { g.setColour(0xFFFF0000); g.fillRect([0, 0, 40, 40]); });
]=] OUTPUT "")
zidi_case(readme-blank-panel EXIT 0 ARGS --paint Blank=blank.png SCRIPT [=[
const var Blank = Content.addPanel("Blank", 0, 0);
Blank.setPaintRoutine(function(g) { });
]=] OUTPUT "")
file(SHA256 "${WORK_DIR}/dropped.png" dropped_picture)
file(SHA256 "${WORK_DIR}/drawn.png" drawn_picture)
file(SHA256 "${WORK_DIR}/blank.png" blank_picture)
if(NOT dropped_picture STREQUAL blank_picture OR drawn_picture STREQUAL blank_picture)
    message("FAIL readme-extra-canvas-arguments-are-dropped: fillRect(0, 0, 40, 40) drew, or fillRect([0, 0, 40, 40]) did not")
    math(EXPR failures "${failures} + 1")
endif()
zidi_case(readme-functions-are-not-hoisted EXIT 1 SCRIPT [=[
f();
function f() { Console.print("hoisted"); }
]=] OUTPUT [=[
Line 1, column 2: function not found: f 
]=])
zidi_case(readme-no-regular-expression-literals EXIT 1 SCRIPT [=[
var re = /ab+/;
]=] OUTPUT [=[
Line 1, column 10: Found '/' when expecting an expression 
]=])
zidi_case(readme-syntax-error-at-the-next-token EXIT 1 SCRIPT [=[
var a = 1;
var b = 2;
var c = 3
var d = 4;
]=] OUTPUT [=[
Line 4, column 1: Found 'var' when expecting ';' 
]=])
zidi_case(readme-call-depth EXIT 1 SCRIPT [=[
function r(n) { return n == 0 ? 0 : 1 + r(n - 1); }
Console.print(r(999));
Console.print(r(1001));
]=] OUTPUT [=[
999
Line 1, column 17: Maximum call depth exceeded: 1000 nested calls 
]=])
zidi_case(readme-no-synth-in-a-plain-run EXIT 1 SCRIPT [=[
Synth.deferCallbacks(true);
]=] OUTPUT [=[
Line 1, column 21: function not found: Synth.deferCallbacks 
]=])
zidi_case(readme-onnoteon-without-an-event EXIT 0 ARGS --callback onNoteOn SCRIPT [=[
function onNoteOn() { Console.print("note " + Message.getNoteNumber()); }
]=] OUTPUT [=[
note 0
]=])

# The deprecated Engine settings calls act as Settings does: the disk mode is stored and read
# back, the zoom reads in single precision and a zoom of NaN is the smallest; the preload progress
# is the sample manager's, 0 while nothing loads.
zidi_case(engine-settings-calls-act-as-settings EXIT 0 SCRIPT [=[
Engine.setDiskMode(1);
Console.print("disk mode " + Settings.getDiskMode());
Engine.setDiskMode(0);
Settings.setZoomLevel(1.1);
Console.print("same zoom " + (Engine.getZoomLevel() == Settings.getZoomLevel()));
Engine.setZoomLevel(Math.sqrt(-1));
Console.print("zoom " + Settings.getZoomLevel());
Engine.setZoomLevel(1.0);
Console.print("idle progress " + Engine.getPreloadProgress());
const var task = Engine.createBackgroundTask("Loader");
task.setForwardStatusToLoadingThread(true);
task.setProgress(0.25);
Console.print("progress " + Engine.getPreloadProgress());
]=] OUTPUT [=[
report: Line 1, column 19: Engine.setDiskMode() is deprecated. Use Settings.setDiskMode() instead.
disk mode 1
report: Line 3, column 19: Engine.setDiskMode() is deprecated. Use Settings.setDiskMode() instead.
report: Line 5, column 50: Engine.getZoomLevel() is deprecated. Use Settings.getZoomLevel() instead.
same zoom 1
report: Line 6, column 20: Engine.setZoomLevel() is deprecated. Use Settings.setZoomLevel() instead.
zoom 0.25
report: Line 8, column 20: Engine.setZoomLevel() is deprecated. Use Settings.setZoomLevel() instead.
idle progress 0.0
progress 0.25
]=])

# A listener that removes itself while a message is delivered: every other listener still hears
# that message, and the removed one hears no later one.
zidi_case(listener-removes-itself EXIT 0 SCRIPT [=[
const var B = Engine.createBroadcaster({"id": "B", "args": ["v"]});
B.addListener("a", {"id": "oneShot", "priority": 3}, function(v) { Console.print("oneShot " + v); B.removeListener({"id": "oneShot", "priority": 3}); });
B.addListener("b", {"id": "B", "priority": 2}, function(v) { Console.print("B " + v); });
B.addListener("c", {"id": "C", "priority": 1}, function(v) { Console.print("C " + v); });
B.sendSyncMessage(1);
B.sendSyncMessage(2);
const var All = Engine.createBroadcaster({"id": "All", "args": ["v"]});
All.addListener("x", {"id": "X", "priority": 2}, function(v) { Console.print("X " + v); All.removeAllListeners(); });
All.addListener("y", {"id": "Y", "priority": 1}, function(v) { Console.print("Y " + v); });
All.sendSyncMessage(1);
All.sendSyncMessage(2);
Console.print("done");
]=] OUTPUT [=[
oneShot 1
B 1
C 1
B 2
C 2
X 1
done
]=])

# One search, recursive or not: the pattern matches names without case at every depth.
zidi_case(find-files-matches-alike-at-every-depth EXIT 0 ARGS --callback cb --arg "${WORK_DIR}" SCRIPT [=[
function cb(folder)
{
    var d = FileSystem.fromAbsolutePath(folder).getChildFile("found");
    d.createDirectory("sub");
    for (n in ["a.wav", "b.WAV", "F.Wav", "sub/d.wav", "sub/E.WAV", "c.txt"])
        d.getChildFile(n).writeString("x");
    for (r in [false, true])
    {
        for (p in ["*.wav", "*.WAV"])
        {
            var names = [];
            for (f in FileSystem.findFiles(d, p, r))
                if (f.isFile())
                    names.push(f.toString(0).replace(d.toString(0) + "/", ""));
            names.sort(function(a, b) { return a < b ? -1 : (a > b ? 1 : 0); });
            Console.print(p + " " + r + ": " + names.join(" "));
        }
    }
}
]=] OUTPUT [=[
*.wav 0: F.Wav a.wav b.WAV
*.WAV 0: F.Wav a.wav b.WAV
*.wav 1: F.Wav a.wav b.WAV sub/E.WAV sub/d.wav
*.WAV 1: F.Wav a.wav b.WAV sub/E.WAV sub/d.wav
]=])

# A slider pack's values come back from its data: its "JSON" value text is no failure to report.
zidi_case(slider-pack-preset-saves EXIT 0 FRESH packs ARGS --user-presets packs --callback save --wait 500 SCRIPT [=[
Content.makeFrontInterface(600, 400);
const var SP = Content.addSliderPack("SP", 0, 0);
SP.set("sliderAmount", 8);
function save() { SP.setSliderAtIndex(2, 0.5); Engine.saveUserPreset("Pack"); }
]=] OUTPUT "")
zidi_case(slider-pack-preset-loads-without-a-report EXIT 0 ARGS --user-presets packs --callback load SCRIPT [=[
Content.makeFrontInterface(600, 400);
const var SP = Content.addSliderPack("SP", 0, 0);
SP.set("sliderAmount", 8);
function load() { Engine.loadUserPreset("Pack"); Console.print("slider 2: " + SP.getSliderValueAt(2)); }
]=] OUTPUT [=[
report: Line 4, column 40: Do not load user presets at startup.
slider 2: 0.5
]=])

# A preset of another interface id restores nothing here, and says whose controls it holds.
zidi_case(preset-of-another-interface-is-reported EXIT 0 ARGS --callback load --arg "${WORK_DIR}" SCRIPT [=[
Content.makeFrontInterface(600, 400);
const var Drive = Content.addKnob("Drive", 0, 0);
Drive.set("max", 10);
function load(folder)
{
    var f = FileSystem.fromAbsolutePath(folder).getChildFile("OtherId.preset");
    f.writeString("<Preset Version=\"1.0.1\"><Content Processor=\"OldScript\"><Control type=\"ScriptSlider\" id=\"Drive\" value=\"4.0\"/></Content></Preset>");
    Engine.loadUserPreset(f);
    Console.print("Drive " + Drive.getValue());
}
]=] OUTPUT [=[
report: Line 8, column 26: Do not load user presets at startup.
report: Line 8, column 26: The preset holds no controls for the interface "Interface"; it holds those of: OldScript
Drive 0.0
]=])

# --callback calls the function the engine holds under the name once the script ran: defined
# twice (the last counts), beside a nested one of the same name, or in an included file.
file(WRITE "${WORK_DIR}/callback-include-part.js" "function fromInclude(a, b) { Console.print(\"include \" + a + b); }\n")
zidi_case(callback-defined-twice EXIT 0 ARGS --callback cb --arg 1 --arg 2 SCRIPT [=[
function cb(a) { Console.print("first " + a); }
function cb(a, b) { Console.print("second " + a + b); }
]=] OUTPUT [=[
second 12
]=])
zidi_case(callback-beside-a-nested-namesake EXIT 0 ARGS --callback cb --arg 1 --arg 2 SCRIPT [=[
function outer() { function cb() { return 0; } return cb(); }
function cb(a, b) { Console.print("cb " + a + b + " " + outer()); }
]=] OUTPUT [=[
cb 12 0
]=])
zidi_case(callback-in-an-included-file EXIT 0 ARGS --callback fromInclude --arg 1 --arg 2 SCRIPT [=[
include("callback-include-part.js");
]=] OUTPUT [=[
include 12
]=])
zidi_case(callback-that-is-no-function EXIT 1 ARGS --callback cb SCRIPT [=[
var cb = 5;
]=] OUTPUT [=[
zidi-run: callback-that-is-no-function.js defines no callback cb (a function or inline function cb() of the script, its namespaces or its includes)
]=])

# The command line says what it does not take.
zidi_case(arg-that-is-no-json-is-named EXIT 0 ARGS --arg "{1, 2" --arg plain --callback cb SCRIPT [=[
function cb(a, b) { Console.print(a + "|" + b); }
]=] OUTPUT [=[
zidi-run: --arg '{1, 2' is not JSON: passed as text
{1, 2|plain
]=])
zidi_case(second-callback-is-refused EXIT 2 ARGS --callback a --callback b SCRIPT [=[
function a() {}
function b() {}
]=] OUTPUT [=[
zidi-run: --callback a and --callback b: a run calls one callback
]=])
zidi_case(arg-without-callback-is-refused EXIT 2 ARGS --arg 5 SCRIPT [=[
Console.print("not run");
]=] OUTPUT [=[
zidi-run: --arg without --callback: the values would go to no callback
]=])
zidi_case(missing-presets-folder-is-refused EXIT 2 ARGS --user-presets no-such-folder SCRIPT [=[
Console.print("not run");
]=] OUTPUT [=[
zidi-run: --user-presets: there is no folder $DIR/no-such-folder
]=])

# What the README says of a script author's third week, as the runner prints it.
zidi_case(readme-third-week-lines EXIT 1 SCRIPT [=[
const var rm = Engine.getGlobalRoutingManager();
const var c1 = rm.getCable("c");
const var c2 = rm.getCable("c");
c1.setRange(0, 100);
c2.setRange(0, 10);
c1.setValue(50);
Console.print("cable " + c1.getValue() + " " + c2.getValue());
const var k = Content.addKnob("k", 0, 0);
k.set("processorId", "GlobalCable");
k.set("parameterId", "c");
c1.setValueNormalised(0.9);
Console.print("knob " + k.getValue());
var x = 3;
function readsRoot(root) { return root.x; }
Console.print("root.x " + readsRoot(7));
const var L = Engine.createBroadcaster({"id": "L", "args": ["v"]});
for (n in ["L1", "L2", "L3", "L4", "L5"]) L.addListener(n, n, function(v) { Console.print(this); });
L.sendSyncMessage(1);
Console.print(Engine.getMilliSecondsForQuarterBeatsWithTempo(1, 120) + " " + Engine.getSamplesForMilliSeconds(100));
Engine.setLatencySamples(64);
Console.print("latency " + Engine.getLatencySamples());
Console.print([Math.min(1, 2), Math.max(1, 2), Math.abs(-1), Math.range(5, 0, 2), Math.sign(-3)].join(" "));
Console.print(JSON.stringify({"b": Buffer.create(3)}).replace("\r", "").replace("\n", "").replace(" ", ""));
Console.startBenchmark();
Console.stopBenchmark();
const var b = Buffer.create(4);
b[10] = 1;
]=] OUTPUT [=[
cable 50.0 5.0
knob 0.0
root.x 3
L1
L5
L4
L3
L2
nan 0.0
latency 0
1.0 2.0 1.0 2.0 -1.0
{"b":buffer[3]}
Line 27, column 5: Buffer (size: 4), Max: 0.000, RMS: 0.000 Error: Invalid sample index: 10 
]=])

# The README's lines of a fifth week, as the runner shows them.
zidi_case(readme-fifth-week-values EXIT 0 ARGS --callback go --wait 300 SCRIPT [=[
Console.print((-1 / 0) + " " + (0 / 0) + " " + Math.isnan(0 / 0));
const var th = Engine.createTransportHandler();
th.setOnGridChange(false, function(a, b, c) { Console.print("grid"); });
th.setEnableGrid(true, 8);
const var sp = Content.addSliderPack("SP", 0, 0);
inline function onSP(c, v) { Console.print("pack " + v); }
sp.setControlCallback(onSP);
const var k = Content.addKnob("K", 0, 200);
inline function onK(c, v) { Console.print("knob " + v); }
k.setControlCallback(onK);
const var t = Engine.createTimerObject();
t.setTimerCallback(function() { k.setValue(0.2); k.changed(); k.setValue(0.7); k.changed(); this.stopTimer(); });
const var UPH = Engine.createUserPresetHandler();
UPH.setUseCustomUserPresetModel(function(o) {}, function(n) { return {}; }, false);
UPH.setCustomAutomation([{"ID": "Loose", "min": 0, "max": 1}, {"ID": "Listed", "min": 0, "max": 1, "connections": []}]);
UPH.attachAutomationCallback("Loose", function(v) { Console.print("automation ran"); }, false);
function go()
{
    sp.setSliderAtIndex(2, 0.5);
    sp.setSliderAtIndex(3, 0.5);
    Console.print("after setSliderAtIndex");
    UPH.setAutomationValue(0, 0.5);
    t.startTimer(50);
}
]=] OUTPUT [=[
inf inf 0
report: Line 15, column 24: Custom automation 0 (Loose): No connections
after setSliderAtIndex
automation ran
pack 3
knob 0.7
]=])
zidi_case(readme-interface-network-does-not-process EXIT 0 SCRIPT [=[
const var n = Engine.createDspNetwork("net");
const var c = n.createAndAdd("math.clear", "c", "net");
const var b = Buffer.create(8);
for (i = 0; i < 8; i++) b[i] = 1.0;
n.processBlock([b]);
Console.print((typeof c) + " " + b[0]);
]=] OUTPUT [=[
object 1.0
]=])
zidi_case(readme-slider-pack-all-values EXIT 0 ARGS --callback go --wait 200 SCRIPT [=[
const var sp = Content.addSliderPack("SP", 0, 0);
inline function onSP(c, v) { Console.print("pack " + v); }
sp.setControlCallback(onSP);
function go() { sp.setSliderAtIndex(1, 0.5); sp.setAllValues(0.3); }
]=] OUTPUT [=[
pack -1
]=])
zidi_case(readme-local-in-a-timer-callback EXIT 1 SCRIPT [=[
const var t = Engine.createTimerObject();
t.setTimerCallback(function() { local x = 1; });
]=] OUTPUT [=[
Line 2, column 41: Cannot define local variables outside of inline functions or callbacks. 
]=])
zidi_case(readme-const-var-root EXIT 1 SCRIPT [=[
const var root = 5;
Console.print(root + 1);
]=] OUTPUT [=[
Line 2, column 20: Found '+' when expecting '.' 
]=])
zidi_case(readme-midi-player-timestamps EXIT 0 ARGS --project --callback go SCRIPT [=[
const var b = Synth.createBuilder();
b.create(b.MidiProcessors.MidiPlayer, "Player", 0, b.ChainIndexes.Midi);
b.flush();
const var mp = Synth.getMidiPlayer("Player");
function flush(ticks)
{
    mp.create(4, 4, 1);
    var list = [];
    var on = Engine.createMessageHolder();
    on.setType(on.NoteOn); on.setNoteNumber(60); on.setVelocity(100); on.setChannel(1); on.setTimestamp(ticks ? 960 : 22050);
    var off = Engine.createMessageHolder();
    off.setType(off.NoteOff); off.setNoteNumber(60); off.setChannel(1); off.setTimestamp(ticks ? 1920 : 44100);
    list.push(on);
    list.push(off);
    mp.setUseTimestampInTicks(ticks);
    mp.flushMessageList(list);
    Console.print((ticks ? "ticks " : "samples ") + mp.getEventList().length);
}
function go() { flush(false); flush(true); }
]=] OUTPUT [=[
samples 0
ticks 2
]=])

# A macro connection the handler refuses is reported at the call, element by element, and the
# elements it takes are still connected; an attribute the module does not have is refused too.
zidi_case(macro-refusals-are-reported EXIT 0 ARGS --project SCRIPT [=[
const var mh = Engine.createMacroHandler();
mh.setMacroDataFromObject([{"MacroIndex": 0, "Processor": "Preampp", "Attribute": "Drive"},
                           {"Processor": "Preamp", "Attribute": "Drive"},
                           {"MacroIndex": 0, "Processor": "Preamp"},
                           {"MacroIndex": 9, "Processor": "Preamp", "Attribute": "Drive"},
                           {"MacroIndex": 1, "Processor": "Preamp", "Attribute": "Drivee"},
                           {"MacroIndex": 1, "Processor": "Preamp", "Attribute": 999},
                           {"MacroIndex": 2, "Processor": "Preamp", "Attribute": "Drive"}]);
for (c in mh.getMacroDataObject())
    Console.print(c.MacroIndex + " " + c.Processor + " " + c.Attribute);
]=] OUTPUT [=[
report: Line 2, column 26: module with ID Preampp does not exist
report: Line 2, column 26: macro object needs property MacroIndex
report: Line 2, column 26: macro object needs property Attribute
report: Line 2, column 26: macroIndex must be between 0 and 8
report: Line 2, column 26: Can't find parameter ID Drivee
report: Line 2, column 26: Can't find parameter ID 999
2 Preamp Drive
]=])

# Message calls that need the event of a MIDI callback say so where there is none; reading it
# gives 0 as before, in a plain run and in the project's interface.
foreach(run_kind plain project)
    set(run_args "")
    if(run_kind STREQUAL "project")
        set(run_args --project)
    endif()
    zidi_case(message-outside-a-midi-callback-${run_kind} EXIT 0 ARGS ${run_args} SCRIPT [=[
Message.ignoreEvent(true);
Message.setNoteNumber(61);
Console.print("artificial " + Message.makeArtificial() + " " + Message.makeArtificialOrLocal());
Message.setPolyAfterTouchNoteNumberAndPressureValue(60, 10);
Console.print("note " + Message.getNoteNumber());
]=] OUTPUT [=[
report: Line 1, column 20: Call of ignoreEvent() outside of midi event callback
report: Line 2, column 22: Call of setNoteNumber() outside of noteOn / noteOff callback
report: Line 3, column 53: Call of makeArtificial() outside of midi event callback
report: Line 3, column 93: Call of makeArtificialOrLocal() outside of midi event callback
artificial 0 0
report: Line 4, column 52: Call of setPolyAfterTouchNoteNumberAndPressureValue() outside of midi event callback
note 0
]=])
endforeach()

# A sample's property read or written by a name it does not have is reported where it is used;
# it stands for the property no sample has (0), as a number index outside the list does.
zidi_case(misspelt-sample-property-is-reported EXIT 0 ARGS --project --callback go SCRIPT [=[
const var b = Synth.createBuilder();
b.create(b.SoundGenerators.StreamingSampler, "Sampler1", 0, b.ChainIndexes.Direct);
b.flush();
const var sampler = Synth.getSampler("Sampler1");
sampler.loadSampleMapFromJSON([{"FileName": "/nothere/missing.wav", "Root": 60, "LoKey": 0, "HiKey": 100}]);
function go()
{
    var S = sampler.createSelection(".*")[0];
    S["HiKy"] = 90;
    Console.print("Root " + S["Root"] + ", Rooot " + S["Rooot"] + ", HiKey " + S["HiKey"]);
    Console.print("get(S.Rooot) " + S.get(S.Rooot) + ", get(S.Root) " + S.get(S.Root));
}
]=] OUTPUT [=[
report: Line 9, column 13: Can't find property HiKy
report: Line 10, column 63: Can't find property Rooot
Root 60, Rooot 0, HiKey 100
get(S.Rooot) 0, get(S.Root) 60
]=])

# Option values are read whole and within their range: anything else is refused with the value
# and what the option takes, before anything runs.
foreach(row "--wait@1OOO@a whole number of milliseconds from 0 to 60000"
            "--wait@abc@a whole number of milliseconds from 0 to 60000"
            "--wait@1e3@a whole number of milliseconds from 0 to 60000"
            "--wait@-5@a whole number of milliseconds from 0 to 60000"
            "--wait@70000@a whole number of milliseconds from 0 to 60000"
            "--callback-timeout@-1@a number of seconds above 0 and at most 3600"
            "--callback-timeout@0@a number of seconds above 0 and at most 3600"
            "--callback-timeout@5s@a number of seconds above 0 and at most 3600"
            "--compile-timeout@-2@a number of seconds from 0 to 3600"
            "--compile-timeout@1e9@a number of seconds from 0 to 3600"
            "--answer@Yes@OK or Cancel")
    string(REPLACE "@" ";" row "${row}")
    list(GET row 0 option)
    list(GET row 1 value)
    list(GET row 2 takes)
    zidi_case(refused${option}-${value} EXIT 2 ARGS ${option} ${value} SCRIPT [=[
Console.print("not run");
]=] OUTPUT "zidi-run: ${option} takes ${takes}, not '${value}'\n")
endforeach()

# --paint says which part of PANEL=FILE.png is missing, and writes only PNG files.
foreach(row "=x.png@names no panel before the '=' (give PANEL=FILE.png)"
            "P=@names no file after the '=' (give PANEL=FILE.png)"
            "P=a.jpg@the picture is written as PNG: name a .png file"
            "P@give PANEL=FILE.png")
    string(REPLACE "@" ";" row "${row}")
    list(GET row 0 request)
    list(GET row 1 problem)
    string(MD5 case_id "${request}")
    zidi_case(paint-refused-${case_id} EXIT 2 ARGS --paint ${request} SCRIPT [=[
const var P = Content.addPanel("P", 0, 0);
P.setPaintRoutine(function(g) { g.fillAll(0xFF000000); });
]=] OUTPUT "zidi-run: --paint ${request}: ${problem}\n")
endforeach()

# A background task still working when the run ends is cut off as a callback is: the run fails
# saying so, with --wait or without. One that ends in time passes.
set(background_task_script [=[
const var task = Engine.createBackgroundTask("Work");
function endless(t) { while (!t.shouldAbort()) { var x = 0; for (j = 0; j < 1000; j++) x += j; } }
function brief(t) { Console.print("brief ran"); }
function go(which) { task.callOnBackgroundThread(which == 1 ? endless : brief); }
]=])
zidi_case(background-task-running-at-the-end EXIT 1 ARGS --callback go --arg 1 SCRIPT "${background_task_script}" OUTPUT [=[
zidi-run: the run ended the background task Work still running (give it time with --wait)
]=])
zidi_case(background-task-running-after-the-wait EXIT 1 ARGS --callback go --arg 1 --wait 100 SCRIPT "${background_task_script}" OUTPUT [=[
zidi-run: the --wait time (100 ms) ended the background task Work still running
]=])
zidi_case(background-task-that-ends EXIT 0 ARGS --callback go --arg 0 --wait 300 SCRIPT "${background_task_script}" OUTPUT [=[
brief ran
]=])

# A preset name the save would refuse is reported at the call, though the save comes later.
zidi_case(refused-preset-name-has-its-line EXIT 0 FRESH refused-name ARGS --user-presets refused-name --callback save SCRIPT [=[
Content.makeFrontInterface(600, 400);
function save()
{
    Engine.saveUserPreset("   ");
    Engine.saveUserPreset("Bank/");
}
]=] OUTPUT [=[
report: Line 4, column 26: "   " is no user preset name
report: Line 5, column 26: "Bank/" is no user preset name
]=])

# "function not found" names what the call looked for, where several calls share a line.
zidi_case(function-not-found-names-the-function EXIT 1 SCRIPT [=[
const var list = [1, 2];
const var knob = Content.addKnob("Knob", 0, 0);
list.push(3); knob.setValue(1); Console.print(list.length);
list.push(4); knob.setValu(2); Console.print(list.length);
]=] OUTPUT [=[
3
Line 4, column 27: function not found: knob.setValu 
]=])

# The README's lines of a sixth week, as the runner shows them.
zidi_case(readme-sixth-week-values EXIT 0 ARGS --callback go --arg "${WORK_DIR}" SCRIPT [=[
const var b = Buffer.create(8);
b[1] = 0.5;
b[6] = 0.25;
const var z = Buffer.create(6);
z[0] = 1; z[1] = -1; z[2] = -1; z[3] = 1; z[4] = 1; z[5] = -1;
const var pack = Engine.createAndRegisterSliderPackData(0);
const var table = Engine.createAndRegisterTableData(0);
const var slot = Engine.createAndRegisterAudioFile(0);
function go(dir)
{
    Console.print("magnitude " + b.getMagnitude(4) + " " + b.getMagnitude(4, 4));
    Console.print("zero crossing " + z.getNextZeroCrossing(0));
    Console.print("resampled " + b.resample(0.5).length + " " + b.resample(2).length);
    pack.setRange(0, 1, 0.25);
    pack.setValue(0, 0.5 + 0.125);
    Console.print("slider " + pack.getValue(0));
    table.setTablePointsFromArray([[0.5, 0.5]]);
    Console.print("table points " + table.getTablePointsAsArray().length);
    Console.print("regex " + isDefined(Engine.getRegexMatches("abc", "(")) + " " +
                  isDefined(Engine.getRegexMatches("abc", "x")) + " " + Engine.matchesRegex("abc", "("));
    var f = FileSystem.fromAbsolutePath(dir + "/sixth-week-not-json.txt");
    f.writeString("{ not json");
    Console.print("loadAsObject " + isDefined(f.loadAsObject()));
    slot.loadFile(dir + "/sixth-week-missing.wav");
    Console.print("slot samples " + slot.getNumSamples());
}
]=] OUTPUT [=[
magnitude 0.5 0.25
zero crossing 2
resampled 16 4
slider 0.625
table points 2
regex 0 0 0
loadAsObject 0
slot samples 0
]=])
zidi_case(readme-print-takes-one-argument EXIT 1 SCRIPT [=[
Console.print("one", "two");
]=] OUTPUT [=[
Line 1, column 22: Too many arguments in API call Console.print(). Expected: 1 
]=])
zidi_case(readme-note-offs-headless EXIT 0 ARGS --project --callback go --wait 100 SCRIPT [=[
function go()
{
    var a = Synth.playNote(60, 100);
    Synth.noteOff(60);
    var b = Synth.playNote(62, 100);
    Synth.addNoteOff(1, 62, 10);
    var c = Synth.playNote(64, 100);
    Synth.noteOffByEventId(c);
    Console.print("active " + Synth.isArtificialEventActive(a) + " " + Synth.isArtificialEventActive(b) + " " +
                  Synth.isArtificialEventActive(c));
}
]=] OUTPUT [=[
active 1 1 0
]=])
zidi_case(readme-onnoteon-without-an-event-in-the-project EXIT 0 ARGS --project --callback onNoteOn SCRIPT [=[
function onNoteOn()
{
    Console.print("note " + Message.getNoteNumber() + " velocity " + Message.getVelocity());
    Synth.playNote(Message.getNoteNumber(), Message.getVelocity());
}
]=] OUTPUT [=[
note 0 velocity 0
report: Line 4, column 19: A velocity of 0 is not valid!
]=])

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) differ from their expected output")
endif()
