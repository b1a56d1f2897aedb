var o = {}; for (var i = 0; i < 1000000; i++) o = {n: o};
