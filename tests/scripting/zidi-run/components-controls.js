// Buttons, labels and combo boxes: values, texts and items as scripts read them back.
var b = Content.addButton("Switch", 0, 0);
b.setValue(1);
Console.print([b.getValue(), b.get("text"), b.get("radioGroup")]);

var l = Content.addLabel("Name", 0, 0);
l.set("text", "Preset");
l.setValue("Clean");
Console.print([l.getValue(), l.get("text"), l.get("editable")]);

var c = Content.addComboBox("Choice", 0, 0);
c.set("items", "DYN7B\nTUBE");
c.setValue(2);
Console.print([c.getValue(), c.getItemText()]);
c.addItem("RIBBON");
Console.print(c.get("items").split("\n").length);
