// Windows, addresses and the clipboard go through the runner's desktop: the question is answered
// "Cancel" and the answer reaches the callback later; only http and https addresses are opened.
Engine.showYesNoWindow("Delete", "Really?", function(ok)
{
    Console.print("answered " + (ok ? "true" : "false"));
});

Engine.showMessageBox("Note", "Saved", 1);

const var addresses = ["https://example.com/docs?a=1", "http://example.org", "javascript:alert(1)",
                       "file:///etc/passwd", "", "ftp://example.com", "https://"];

for (a in addresses)
    Engine.openWebsite(a);

Engine.copyToClipboard("abc");
Console.print("clipboard = " + Engine.getClipboardContent());
Console.print("done");
