var a = []; var b = []; for (var i = 0; i < 100000; i++) { a = [a]; b = [b]; } var r = a == b;
