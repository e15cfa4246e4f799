package org.quillmoor.wumble;

import org.quillmoor.jnitest.Host;

public final class AppActivity {
    private AppActivity() {}

    public static void ChangePort() {
        Host.record("AppActivity.ChangePort");
    }

    public static void ChangeLand() {
        Host.record("AppActivity.ChangeLand");
    }

    public static native void scanCard(int cardNumber);
}
