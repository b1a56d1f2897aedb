// A listener that fails stops the delivery; its text stays with the broadcaster (its last
// result and its map) and reaches no console, the script goes on and the run succeeds.
const var b = Engine.createBroadcaster({"id": "level", "args": ["value"]});
b.addListener("first", "fails", function(value) { Console.print("first " + value); undefinedFunction(value); });
b.addListener("second", "not reached", function(value) { Console.print("second " + value); });
b.sendSyncMessage(0.5);
Console.print("after the message");
