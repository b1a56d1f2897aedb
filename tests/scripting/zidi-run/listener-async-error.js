// A failing listener of an asynchronous message is reported in its own words when it arrives.
const var b = Engine.createBroadcaster({"id": "later", "args": ["value"]});
b.addListener("", "fails", function(value) { Console.print("listener " + value); notDefinedAnywhere(value); });
b.sendAsyncMessage(2);
Console.print("sent");
