// Connecting from a script: a container's macro parameter to a node parameter and to a soft
// bypass, described the way the graph editor's drag and drop describes a source.
const var n = Engine.createDspNetwork("net");
const var outer = n.createAndAdd("container.chain", "outer", "net");
const var gain = n.createAndAdd("core.gain", "gain", outer);
const var sb = n.createAndAdd("container.soft_bypass", "sb", outer);
const var macro = outer.getOrCreateParameter({ "ID": "Macro", "min": 0, "max": 1 });
const var target = gain.getParameter("Gain");
const var fromMacro = { "ID": "outer", "ParameterId": "Macro", "Automated": false };

// A source that does not exist connects nothing and leaves the parameter free.
Console.print("missing source: " + typeof target.addConnectionFrom({ "ID": "missing", "Automated": false }));
Console.print("itself: " + typeof target.addConnectionFrom({ "ID": "gain", "ParameterId": "Gain" }));

Console.print("macro: " + typeof target.addConnectionFrom(fromMacro));
macro.setValueSync(1.0);
Console.print("macro at 1: " + target.getValue());
macro.setValueSync(0.0);
Console.print("macro at 0: " + target.getValue());
Console.print("second connection refused: " + typeof target.addConnectionFrom(fromMacro));

// Anything but an object disconnects.
target.addConnectionFrom(undefined);
macro.setValueSync(1.0);
Console.print("after disconnect, macro at 1: " + target.getValue());

// connectTo goes through the source node's own connection operation; the new connection sends
// the macro's value at once.
Console.print("connectTo: " + typeof outer.connectTo(target, "Macro") + ", no parameter: " + typeof outer.connectTo(5, "Macro"));
Console.print("connected again, macro at 1: " + target.getValue());
macro.setValueSync(0.0);
Console.print("macro at 0: " + target.getValue());

// A bypass follows the macro: below half bypassed, from half up active.
sb.connectToBypass(fromMacro);
macro.setValueSync(0.25);
Console.print("bypass at 0.25: " + sb.isBypassed());
macro.setValueSync(0.75);
Console.print("bypass at 0.75: " + sb.isBypassed());
sb.connectToBypass("outer.Macro");
sb.connectToBypass(undefined);
sb.connectToBypass(undefined);
macro.setValueSync(0.25);
Console.print("after removing both records, bypass at 0.25: " + sb.isBypassed());

gain.setParent("nowhere", 0);
