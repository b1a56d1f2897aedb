// The interface content of the headless interface processor: a fresh size, unique ids,
// components by name, values and guides; after onInit no component is made.
Console.print(Content.getInterfaceSize());

var k = Content.addKnob("Knob0", 10, 20);
var b = Content.addButton("Button", 0, 0);
Console.print(k.getId() + " at " + k.get("x") + ", " + k.get("y"));
Console.print(Content.getComponent("Button").get("text"));
Console.print(Content.getAllComponents(".*").length);

k.setValue(0.5);
Console.print(k.getValue());
Content.setWidth(300);
Content.setHeight(200);
Console.print(Content.getInterfaceSize());
Content.addVisualGuide([0, 100], 0xFFFF0000);

function onLate()
{
    var late = Content.addKnob("Late", 0, 0);
    Console.print(late);
    Console.print(Content.getAllComponents(".*").length);
    Console.print(Content.componentExists("Late"));
}
