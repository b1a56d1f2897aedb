// Broadcasters on component properties: the source's messages per component and property, the
// replay to a listener added later, the property target writing into the other components, and
// the attaches and adds that are refused.
var a = Content.addLabel("A", 0, 0);
var b = Content.addLabel("B", 0, 0);
var copy = Content.addLabel("Copy", 0, 0);
a.set("text", "first");

// A listener added after the attach hears each component's properties in order.
var texts = Engine.createBroadcaster({"id": "texts", "args": ["component", "property", "value"]});
texts.attachToComponentProperties(["A", "B", "Missing"], ["text", "visible"], "watch");
texts.addListener("", "printer", function(c, p, v) { Console.print(c.getId() + " " + p + " " + v); });

// The target writes the text into every component but the sender.
var mirror = Engine.createBroadcaster({"id": "mirror", "args": ["component", "property", "value"]});
mirror.attachToComponentProperties("A", "text", "");
Console.print("plain target: " + mirror.addComponentPropertyListener(["A", "Copy"], "text", "copy", ""));
Console.print([a.get("text"), copy.get("text")]);

// The function gets the component index first and its result becomes the property value.
var single = Engine.createBroadcaster({"id": "single", "args": ["value"]});
Console.print("function target: " + single.addComponentPropertyListener(["A", "B"], ["tooltip"], "tip",
    function(index, value) { return "#" + index + " " + value; }));
single.sendSyncMessage(7);
Console.print([a.get("tooltip"), b.get("tooltip")]);

// Accepted, without a report: a wrong argument count, a property a component lacks (the
// target fails when a message reaches it), an unknown refresh mode, no components.
var wrong = Engine.createBroadcaster({"id": "wrong", "args": ["value"]});
wrong.attachToComponentProperties("A", "text", "");
Console.print("plain target on one argument: " + wrong.addComponentPropertyListener("A", "text", "", ""));
var lacking = Engine.createBroadcaster({"id": "lacking", "args": ["component", "property", "value"]});
Console.print("missing property: " + lacking.addComponentPropertyListener(["A", "B"], ["text", "radioGroup"], "", ""));
Console.print("refresh mode in capitals: " + mirror.addComponentRefreshListener("A", "Repaint", ""));
Console.print("refresh without components: " + mirror.addComponentRefreshListener(["Missing"], "repaint", ""));
Console.print("refresh: " + mirror.addComponentRefreshListener(["A", "B"], "repaint", ""));

function onLate()
{
    a.set("text", "changed");
    Console.print([a.get("text"), copy.get("text")]);
    b.set("visible", false);
}
