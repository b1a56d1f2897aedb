// An endless loop in the initialisation code ends at the compile limit (at least 2 s).
Console.print("start");
while (true) {}
