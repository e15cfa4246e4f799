package org.quillmoor.wumble;

// A host that lacks the NFC state native: only a method of another shape.
public final class NfcUtils {
    private NfcUtils() {}

    public static native void NFCStateChange(String flag);
}
