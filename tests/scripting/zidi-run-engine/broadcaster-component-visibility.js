// Broadcasters on the effective visibility of components and on the interface size, and the
// mouse and context-menu attaches that are refused.
var panel = Content.addPanel("Parent", 0, 0);
var child = Content.addButton("Child", 0, 0);
child.set("parentComponent", "Parent");
var other = Content.addButton("Other", 0, 0);
Content.setWidth(600);
Content.setHeight(400);

// A message equal to the last one is not delivered again.
var visibility = Engine.createBroadcaster({"id": "visibility", "args": ["id", "isVisible"]});
visibility.addListener("", "printer", function(id, v) { Console.print(id + " " + v); });
visibility.attachToComponentVisibility("Child", "visibility");

// A listener added before the first resize gets the size it was last sent: none yet.
var size = Engine.createBroadcaster({"id": "size", "args": ["w", "h"]});
size.attachToInterfaceSize("size");
size.addListener("", "printer", function(w, h) { Console.print("size " + w + " " + h); });

// Attached all the same, without a report: another argument count, a level name in other
// letter case (level -1).
var three = Engine.createBroadcaster({"id": "three", "args": ["a", "b", "c"]});
three.attachToComponentMouseEvents("Child", "All Callbacks", "");
three.attachToContextMenu("Child", function(type, index) { return true; }, ["One"], "", false);
var mouse = Engine.createBroadcaster({"id": "mouse", "args": ["component", "event"]});
mouse.attachToComponentMouseEvents("Child", "all callbacks", "");

function onLate()
{
    Console.print("hide parent");
    panel.set("visible", false);
    Console.print("hide child");
    child.set("visible", false);
    Console.print("show parent");
    panel.set("visible", true);
    Console.print("hide other");
    other.set("visible", false);
    Console.print("show child");
    child.set("visible", true);
    Content.setWidth(700);
}
