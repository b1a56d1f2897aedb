var o = {}; o.self = o; var l = [o, [o]]; var r = [l][0][1][0] == o;
