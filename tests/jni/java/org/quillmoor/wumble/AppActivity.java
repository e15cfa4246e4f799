package org.quillmoor.wumble;

import org.quillmoor.jnitest.Host;

public final class AppActivity {
    private AppActivity() {}

    public static void ChangePort() {
        Host.record("AppActivity.ChangePort");
        org.quillmoor.jnitest.TestActivity.turn(true);
    }

    public static void ChangeLand() {
        Host.record("AppActivity.ChangeLand");
        org.quillmoor.jnitest.TestActivity.turn(false);
    }

    // The app's audio, played by the activity on a phone; recorded here.
    public static void playAudio(String id, String path, String loop, String volume) {
        Host.record("AppActivity.playAudio", id, path, loop, volume);
    }

    public static void pauseAudio(String id) {
        Host.record("AppActivity.pauseAudio", id);
    }

    public static void resumeAudio(String id) {
        Host.record("AppActivity.resumeAudio", id);
    }

    public static void stopAudio(String id) {
        Host.record("AppActivity.stopAudio", id);
    }

    public static native void scanCard(int cardNumber);
}
