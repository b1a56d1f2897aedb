// Values, the global functions and the built-in classes, one print per value.
var x = 1 + 2;
Console.print(x);
Console.print("text " + x);
Console.print(typeof(x));
Console.print(typeof([1, 2]));
Console.print(typeof(undefined));
Console.print(trace(1.5));
Console.print(JSON.stringify([1, "a"]));
Console.print(charToInt("A"));
Console.print(parseInt("0x10"));
Console.print(Integer.parseFloat("2.5"));
Console.print(SyncNotification + AsyncNotification + AsyncHiPriorityNotification);
Console.print("a,b,c".split(","));
Console.print(Math.sqrt(16.0));
Console.print(eval("x * 10"));
exec("var fromExec = 7;");
Console.print(fromExec);
