// The components that bring up the development windows, as an interface script makes them: the
// documentation tile and a multipage dialog with one page.
const var docs = Content.addFloatingTile("Docs", 0, 0);
docs.setContentData({ "Type": "MarkdownPanel", "CustomContent": "# Hello" });
Console.print("documentation tile: " + docs.get("ContentType"));

const var dialog = Content.addMultipageDialog("Setup", 0, 0);
const var page = dialog.addPage();
Console.print("dialog page " + page + ", element " + dialog.add(page, "Button", { "Text": "Go", "ID": "go" }));
