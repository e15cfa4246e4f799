package org.quillmoor.hidden;

// A class that only the app's own class loader can find: its folder is not on the class path.
public final class Hidden {
    private Hidden() {}

    public static boolean reachable() {
        return true;
    }
}
