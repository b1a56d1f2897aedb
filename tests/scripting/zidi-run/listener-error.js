// A listener that fails stops the delivery and is reported, located; the script goes on, and
// the run fails.
const var b = Engine.createBroadcaster({"id": "level", "args": ["value"]});
b.addListener("first", "fails", function(value) { Console.print("first " + value); undefinedFunction(value); });
b.addListener("second", "not reached", function(value) { Console.print("second " + value); });
b.sendSyncMessage(0.5);
Console.print("after the message");
