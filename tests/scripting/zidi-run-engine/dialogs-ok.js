// The other answer of a question window.
Engine.showYesNoWindow("Continue", "Go on?", function(ok) { Console.print("answered " + (ok ? "true" : "false")); });
