var o = {}; var r = [o][0] == o;
Console.print([o][0] == o);
