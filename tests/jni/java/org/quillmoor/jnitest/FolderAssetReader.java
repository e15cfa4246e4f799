package org.quillmoor.jnitest;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

// The app's assets as a phone's package holds them, read from one folder; it keeps the names
// it was asked for.
public final class FolderAssetReader {
    private final Path folder;
    private final List<String> asked = new ArrayList<>();

    public FolderAssetReader(String folder) {
        this.folder = Paths.get(folder).toAbsolutePath().normalize();
    }

    public byte[] read(String name) {
        synchronized (asked) {
            asked.add(name);
        }
        Path path = folder.resolve(name).normalize();
        if (!path.startsWith(folder) || !Files.isRegularFile(path)) {
            return null;
        }
        try {
            return Files.readAllBytes(path);
        } catch (IOException e) {
            return null;
        }
    }

    public String askedNames() {
        synchronized (asked) {
            return String.join("\n", asked);
        }
    }
}
