// Looking nodes up from a script: by id, by node, by the network id, by index, and reading and
// writing their parameters and properties.
const var n = Engine.createDspNetwork("net");
const var gain = n.createAndAdd("core.gain", "gain", "net");
const var other = n.createAndAdd("core.gain", "other", "net");

Console.print("by id: " + (n.get("gain") == gain) + ", by node: " + (n.get(gain) == gain));
Console.print("network id gives the root: " + (n.get("net") == n[0]));
Console.print("missing: " + typeof n.get("missing") + ", empty: " + typeof n.get(""));

// The index operator takes a node id or a position in the node list.
Console.print("n[\"other\"]: " + (n["other"] == other) + ", n[2]: " + (n[2] == other));
Console.print("unknown text reads position 0: " + (n["nothing"] == n[0]) + ", \"2x\" reads 2: " + (n["2x"] == other));
Console.print("n[-1]: " + typeof n[-1] + ", n[3]: " + typeof n[3]);

// Parameters by name (case-sensitive), index or object.
Console.print("parameters: " + gain.getNumParameters());
Console.print("Gain: " + (gain.getParameter("Gain") != undefined) + ", gain: " + typeof gain.getParameter("gain"));
Console.print("index 0: " + (gain.getParameter(0) == gain.getParameter("Gain")) + ", index 5: " + typeof gain.getParameter(5));
Console.print("object: " + (gain.getParameter({ "ID": "Gain" }) == gain.getParameter("Gain")));

// Values in bulk: keys name "<node>.<parameter>", the rest is skipped.
Console.print("bulk: " + n.setParameterDataFromJSON({ "gain.Gain": -6, "other": 3, "missing.Gain": 1, "other.Nope": 2 }));
Console.print("gain.Gain: " + gain.getParameter("Gain").getValue() + ", other.Gain: " + other.getParameter("Gain").getValue());
Console.print("no object: " + n.setParameterDataFromJSON(4));

// get reads node properties only; set reaches the tree's own properties too.
Console.print("get Bypassed: " + typeof gain.get("Bypassed"));
gain.set("Bypassed", true);
Console.print("bypassed through its tree: " + gain.isBypassed());
gain.set("Bypassed", false);
gain.setBypassed(true);
Console.print("setBypassed: " + gain.isBypassed());
gain.setBypassed(false);

// Data slots: a node without "ComplexData", and slots that do not exist.
Console.print("complex data: " + gain.setComplexDataIndex("Table", 0, 2) + " " + gain.setComplexDataIndex("Table", -1, 2));
Console.print("leaf children: " + gain.getChildNodes(true).length);

n[1] = other;
