// Broadcasters on component values and radio groups: each component answers as it registers
// and then gives its initial message, so the first targets hear it twice; value targets with
// and without a function, and a radio group that follows the broadcaster's value.
var k1 = Content.addKnob("K1", 0, 0);
var k2 = Content.addKnob("K2", 0, 0);
k1.setValue(0.25);
k2.setValue(0.5);

var values = Engine.createBroadcaster({"id": "values", "args": ["component", "value"]});
values.addListener("", "early", function(c, v) { Console.print("early " + c.getId() + " " + v); });
values.attachToComponentValue(["K1", "K2", "Missing"], "values");
values.addListener("", "late", function(c, v) { Console.print("late " + c.getId() + " " + v); });
k1.setValue(0.75);

// Without a function every component takes the last value; with one, each takes the function's
// result for its index, and a result of nothing stops at that component.
var t1 = Content.addKnob("T1", 0, 0);
var t2 = Content.addKnob("T2", 0, 0);
var t3 = Content.addKnob("T3", 0, 0);
var plain = Engine.createBroadcaster({"id": "plain", "args": ["a", "b"]});
plain.addComponentValueListener(["T1", "T2"], "plain", "");
plain.sendSyncMessage([1, 0.5]);
Console.print([t1.getValue(), t2.getValue()]);

var indexed = Engine.createBroadcaster({"id": "indexed", "args": ["a"]});
indexed.addComponentValueListener(["T1", "T2", "T3"], "indexed", function(index, a) {
    Console.print("function " + index);
    if (index == 1)
        return;
    return a + index;
});
indexed.sendSyncMessage(0.125);
Console.print([t1.getValue(), t2.getValue(), t3.getValue()]);
indexed.addComponentValueListener("T3", "single", function(index, a) { Console.print("single " + index); return a; });

// A function gets all six values.
var six = Engine.createBroadcaster({"id": "six", "args": ["a", "b", "c", "d", "e", "f"]});
Console.print("function on six arguments: " + six.addComponentValueListener("T1", "", function(index, a) { return a; }));
Console.print("plain on six arguments: " + six.addComponentValueListener("T1", "", ""));

// Four buttons of group 3, the second one on.
var buttons = [];

for (i = 0; i < 4; i++)
{
    buttons.push(Content.addButton("R" + i, 0, 0));
    buttons[i].set("radioGroup", 3);
}

buttons[1].setValue(1);
var radio = Engine.createBroadcaster({"id": "radio", "args": ["index"]});
radio.addListener("", "radio", function(index) { Console.print("radio " + index); });
radio.attachToRadioGroup(3, "group");
radio.sendSyncMessage(2);
Console.print([buttons[0].getValue(), buttons[1].getValue(), buttons[2].getValue(), buttons[3].getValue()]);
buttons[2].setValue(0);
Console.print("switched off");
buttons[0].setValue(1);
Console.print([buttons[0].getValue(), buttons[1].getValue(), buttons[2].getValue(), buttons[3].getValue()]);
// Every group is attached: group 0 takes in the components without a group, and a group
// without buttons sends -1.
radio.attachToRadioGroup(0, "zero");
radio.attachToRadioGroup(9, "none");
