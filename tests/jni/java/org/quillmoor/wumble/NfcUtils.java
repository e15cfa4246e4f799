package org.quillmoor.wumble;

public final class NfcUtils {
    private NfcUtils() {}

    public static native void NFCStateChange(int flag);
}
