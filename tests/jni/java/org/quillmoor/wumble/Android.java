package org.quillmoor.wumble;

import java.util.UUID;

import org.quillmoor.jnitest.Host;

// The app's host methods as the native side calls them, recorded and answered by the test host.
public final class Android {
    private Android() {}

    public static void httpGet(String url, String token, String id) {
        Host.record("Android.httpGet", url, token, id);
        Host.respond(url, "", token, id, false);
    }

    public static void httpPost(String url, String body, String token, String id) {
        Host.record("Android.httpPost", url, body, token, id);
        Host.respond(url, body, token, id, true);
    }

    public static void httpDownload(String taskId, String url, String path) {
        Host.record("Android.httpDownload", taskId, url, path);
        Host.download(taskId, url, path);
    }

    public static boolean whetherSupportNFC() {
        Host.record("Android.whetherSupportNFC");
        return Host.flag("Android.whetherSupportNFC");
    }

    public static boolean whetherOpenNFC() {
        Host.record("Android.whetherOpenNFC");
        return Host.flag("Android.whetherOpenNFC");
    }

    public static void openNFC() {
        Host.record("Android.openNFC");
    }

    public static String createUUID() {
        Host.record("Android.createUUID");
        String text = Host.text("Android.createUUID");
        return text != null ? text : UUID.randomUUID().toString();
    }
}
