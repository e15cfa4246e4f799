package org.quillmoor.wumble;

public final class Http {
    private Http() {}

    public static native void HttpResponse(int state, String id, String ignored, String body);

    public static native void HttpDownloadStart(String taskId, int size);

    public static native void HttpDownloadRate(String taskId, float percent);

    public static native void HttpDownloadEnd(String taskId);

    public static native void HttpDownloadFinal(String taskId, String message);
}
