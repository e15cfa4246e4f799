package org.quillmoor.wumble;

public final class PhoneBroadcastReceiver {
    private PhoneBroadcastReceiver() {}

    public static native void phoneStateChange(int state);
}
