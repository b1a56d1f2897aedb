// Building nodes from a script: ids made unique, existing ids kept, trees of nodes from
// objects, parameters created on containers, and moving nodes between containers.
const var n = Engine.createDspNetwork("net");
const var rootNode = n.get("net");

const var gain = n.createAndAdd("core.gain", "", rootNode);
Console.print("added as gain: " + (n.get("gain") == gain) + ", in the root: " + (rootNode.getChildNodes(false)[0] == gain));

// An empty id takes the node name, made unique; an existing id returns its node.
const var second = n.create("core.gain", "");
Console.print("second is new: " + (second != gain) + ", found as gain1: " + (n.get("gain1") == second));
Console.print("existing id, other path: " + (n.create("core.peak", "gain") == gain));
Console.print("unknown path: " + typeof n.create("core.nothing", "x"));
Console.print("root children after create (only the added one): " + rootNode.getChildNodes(false).length);

// Nested objects build a tree under the parent.
const var chain = n.createFromJSON({
    "FactoryPath": "container.chain",
    "ID": "outer",
    "Nodes": [
        { "FactoryPath": "container.chain", "ID": "inner",
          "Nodes": [ { "FactoryPath": "core.gain", "ID": "" }, { "FactoryPath": "core.gain", "ID": "" } ] },
        { "FactoryPath": "core.gain", "ID": "last" }
    ]
}, rootNode);

Console.print("outer found: " + (n.get("outer") == chain));
Console.print("children: " + chain.getChildNodes(false).length + ", recursive: " + chain.getChildNodes(true).length);
Console.print("first below outer is inner: " + (chain.getChildNodes(true)[0] == n.get("inner")));
Console.print("no object: " + n.createFromJSON(5, rootNode));
Console.print("unknown child: " + typeof n.createFromJSON({ "FactoryPath": "container.chain", "ID": "broken",
    "Nodes": [ { "FactoryPath": "core.nothing", "ID": "x" } ] }, rootNode));
Console.print("its parent was made: " + (n.get("broken") != undefined));

// setParent with the network stands for the rootNode; -1 appends, an index inserts.
second.setParent(n, 0);
Console.print("second first in rootNode: " + (rootNode.getChildNodes(false)[0] == second));
second.setParent("outer", -1);
Console.print("second last in outer: " + (chain.getChildNodes(false)[2] == second));

// Containers get parameters from descriptions; an existing id is returned as it is.
const var p = chain.getOrCreateParameter({ "ID": "Macro", "min": 10, "max": 20, "defaultValue": 50 });
Console.print("range: " + trace(p.getRangeObject()));
Console.print("value limited to the range: " + p.getValue());
Console.print("same again: " + (chain.getOrCreateParameter({ "ID": "Macro" }) == p) + ", count " + chain.getNumParameters());
Console.print("by name: " + (chain.getOrCreateParameter("Macro") == p));

Console.print("createTest: " + typeof n.createTest(0));
Console.print("undo while undo is off: " + n.undo());

// Clearing the signal chain keeps the nodes findable until detached nodes are dropped.
n.clear(true, false);
Console.print("rootNode children after clear: " + rootNode.getChildNodes(false).length + ", outer still found: " + (n.get("outer") == chain));
n.clear(false, true);
Console.print("outer after dropping detached nodes: " + typeof n.get("outer"));

gain.getOrCreateParameter({ "ID": "NotHere" });
