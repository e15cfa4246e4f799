package org.quillmoor.wumble;

public final class NetBroadcastReceiver {
    private NetBroadcastReceiver() {}

    public static native void netStateChange(int code);
}
