// --callback names a function the file does not define.
function onControl(component, value) { Console.print("control"); }
Console.print("init");
