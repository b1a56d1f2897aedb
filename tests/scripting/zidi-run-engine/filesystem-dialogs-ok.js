// Dialogs answered OK (the runner then chooses the start folder): the callback gets a File
// object, or an array for several; once a dialog has closed the next one opens.
const var presets = FileSystem.getFolder(FileSystem.UserPresets);

FileSystem.browse(presets, false, "", function(f) {
    Console.print("browse -> " + f.toString(f.Filename));
    FileSystem.browseForMultipleDirectories(presets.toString(0), function(list) {
        Console.print("directories -> " + list.length + " " + list[0].toString(list[0].Filename));
        FileSystem.browseForMultipleFiles(undefined, "*.preset", function(list) {
            Console.print("files -> " + list.length);
        });
    });
});
