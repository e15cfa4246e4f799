package org.quillmoor.wumble;

import java.nio.ByteBuffer;

// The app inside libwumble.so, as an activity and its surface drive it. start, surfaceChanged,
// frame, pause, resume and stop are called on the frame thread; touch and back on any thread.
public final class WumbleApp {
    public static final int TOUCH_BEGAN = 0;
    public static final int TOUCH_MOVED = 1;
    public static final int TOUCH_ENDED = 2;
    public static final int TOUCH_CANCELLED = 3;

    private WumbleApp() {}

    // assetReader: an object with a method byte[] read(String name), null for no such asset.
    public static native boolean start(String dataFolder, Object assetReader, int width,
                                       int height, float density);

    public static native void surfaceChanged(int width, int height);

    // pixels: a direct buffer of at least stride * height bytes, RGBA.
    public static native boolean frame(ByteBuffer pixels, int stride);

    public static native void touch(int action, int[] ids, float[] xs, float[] ys);

    public static native void back();

    // What the keyboard types into the focused field; key: 0 return, 1 backspace.
    public static native void typeText(String text);

    public static native void key(int key);

    public static native void pause();

    public static native void resume();

    public static native void stop();
}
