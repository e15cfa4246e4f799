package org.quillmoor.jnitest;

import java.nio.ByteBuffer;
import java.util.ArrayDeque;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.LockSupport;

import org.quillmoor.wumble.WumbleApp;

// An activity as an app would drive the library: a frame thread calling frame 60 times a
// second into a direct buffer, the activity's own events (start, pause, resume, stop, a new
// surface size) handed to that thread, touches and the back key from a UI thread of its own.
public final class TestActivity {
    private static final long FRAME_NANOS = 1_000_000_000L / 60;
    private static TestActivity current;

    private final Object lock = new Object();
    private final ArrayDeque<Runnable> events = new ArrayDeque<>();
    private final FolderAssetReader assets;
    private final Thread frameThread;
    private boolean finishing;
    private int width;
    private int height;
    private ByteBuffer buffer;
    private int frames;
    private int changedFrames;
    private byte[] firstFrame;
    private byte[] lastChanged;
    private int lastChangedWidth;
    private boolean started;
    // a pixel watched for a change, and when a frame first showed it changed
    private int watchX = -1;
    private int watchY;
    private int watchWidth;
    private int watchHeight;
    private int[] watchBase;
    private long watchChangedNanos;
    private volatile long lastTouchNanos;

    private TestActivity(String dataFolder, String assetsFolder, int width, int height,
                         float density) {
        this.assets = new FolderAssetReader(assetsFolder);
        this.width = width;
        this.height = height;
        this.buffer = ByteBuffer.allocateDirect(width * height * 4);
        this.frameThread = new Thread(() -> run(dataFolder, density), "frame");
    }

    // Starts the app on a new frame thread; answers what start answered.
    public static boolean launch(String dataFolder, String assetsFolder, int width, int height,
                                 float density) throws InterruptedException {
        TestActivity activity = new TestActivity(dataFolder, assetsFolder, width, height, density);
        synchronized (TestActivity.class) {
            current = activity;
        }
        activity.frameThread.start();
        activity.onFrameThread(() -> {});
        synchronized (activity.lock) {
            return activity.started;
        }
    }

    private static TestActivity activity() {
        synchronized (TestActivity.class) {
            return current;
        }
    }

    private void run(String dataFolder, float density) {
        boolean ok = WumbleApp.start(dataFolder, assets, width, height, density);
        synchronized (lock) {
            started = ok;
        }
        long next = System.nanoTime();
        while (true) {
            Runnable event;
            while (true) {
                synchronized (lock) {
                    event = events.poll();
                    if (event == null && finishing) {
                        return;
                    }
                }
                if (event == null) {
                    break;
                }
                event.run();
            }
            ByteBuffer target;
            int stride;
            synchronized (lock) {
                target = buffer;
                stride = width * 4;
            }
            boolean changed = WumbleApp.frame(target, stride);
            synchronized (lock) {
                ++frames;
                if (changed) {
                    ++changedFrames;
                    byte[] copy = new byte[target.capacity()];
                    target.duplicate().get(copy);
                    lastChanged = copy;
                    lastChangedWidth = stride / 4;
                    if (firstFrame == null) {
                        firstFrame = copy;
                    }
                    if (watchX >= 0 && watchChangedNanos == 0
                            && !java.util.Arrays.equals(watched(target), watchBase)) {
                        watchChangedNanos = System.nanoTime();
                    }
                }
                lock.notifyAll();
            }
            next += FRAME_NANOS;
            long wait = next - System.nanoTime();
            if (wait > 0) {
                LockSupport.parkNanos(wait);
            } else {
                next = System.nanoTime();  // fell behind: no frames to catch up
            }
        }
    }

    // Runs `event` on the frame thread before its next frame and waits for it.
    private void onFrameThread(Runnable event) throws InterruptedException {
        CountDownLatch done = new CountDownLatch(1);
        synchronized (lock) {
            events.add(() -> {
                event.run();
                done.countDown();
            });
        }
        if (!done.await(60, TimeUnit.SECONDS)) {
            throw new IllegalStateException("the frame thread did not take the event");
        }
    }

    public static void pause() throws InterruptedException {
        activity().onFrameThread(WumbleApp::pause);
    }

    public static void resume() throws InterruptedException {
        activity().onFrameThread(WumbleApp::resume);
    }

    // The app asked for the other orientation: the surface turns, and the frame thread hears
    // of the new size before its next frame (as an activity's surface reports it).
    public static void turn(boolean portrait) {
        TestActivity activity = activity();
        if (activity == null) {
            return;
        }
        synchronized (activity.lock) {
            activity.events.add(() -> {
                int width;
                int height;
                synchronized (activity.lock) {
                    int longer = Math.max(activity.width, activity.height);
                    int shorter = Math.min(activity.width, activity.height);
                    activity.width = portrait ? shorter : longer;
                    activity.height = portrait ? longer : shorter;
                    activity.buffer = ByteBuffer.allocateDirect(activity.width * activity.height * 4);
                    width = activity.width;
                    height = activity.height;
                }
                WumbleApp.surfaceChanged(width, height);
            });
        }
    }

    // The watched pixels of the buffer; under the lock.
    private int[] watched(ByteBuffer target) {
        int[] pixels = new int[watchWidth * watchHeight];
        for (int y = 0; y < watchHeight; ++y) {
            for (int x = 0; x < watchWidth; ++x) {
                pixels[y * watchWidth + x] =
                        target.getInt(((watchY + y) * width + watchX + x) * 4);
            }
        }
        return pixels;
    }

    // Watches the pixels of a rectangle of the frame shown now for a change.
    public static void watch(int x, int y, int w, int h) throws InterruptedException {
        TestActivity activity = activity();
        activity.onFrameThread(() -> {
            synchronized (activity.lock) {
                activity.watchX = x;
                activity.watchY = y;
                activity.watchWidth = w;
                activity.watchHeight = h;
                activity.watchBase = activity.watched(activity.buffer);
                activity.watchChangedNanos = 0;
            }
        });
    }

    // Nanoseconds from the last touch sent until the frame that changed the watched pixel;
    // -1 when none did within the time.
    public static long awaitWatchedChange(long timeoutMillis) throws InterruptedException {
        TestActivity activity = activity();
        long deadline = System.nanoTime() + timeoutMillis * 1_000_000L;
        synchronized (activity.lock) {
            while (activity.watchChangedNanos == 0) {
                long left = deadline - System.nanoTime();
                if (left <= 0) {
                    return -1;
                }
                TimeUnit.NANOSECONDS.timedWait(activity.lock, left);
            }
            activity.watchX = -1;
            return activity.watchChangedNanos - activity.lastTouchNanos;
        }
    }

    public static int lastChangedWidth() {
        TestActivity activity = activity();
        synchronized (activity.lock) {
            return activity.lastChangedWidth;
        }
    }

    public static void changeSurface(int width, int height) throws InterruptedException {
        TestActivity activity = activity();
        activity.onFrameThread(() -> {
            synchronized (activity.lock) {
                activity.width = width;
                activity.height = height;
                activity.buffer = ByteBuffer.allocateDirect(width * height * 4);
            }
            WumbleApp.surfaceChanged(width, height);
        });
    }

    // Stops the app on the frame thread and ends that thread.
    public static void finish() throws InterruptedException {
        TestActivity activity = activity();
        if (activity == null) {
            return;
        }
        activity.onFrameThread(WumbleApp::stop);
        synchronized (activity.lock) {
            activity.finishing = true;
        }
        activity.frameThread.join();
        synchronized (TestActivity.class) {
            current = null;
        }
    }

    // Frames run so far, once there are at least `count` (or the time is up).
    public static int awaitFrames(int count, long timeoutMillis) throws InterruptedException {
        TestActivity activity = activity();
        long deadline = System.nanoTime() + timeoutMillis * 1_000_000L;
        synchronized (activity.lock) {
            while (activity.frames < count) {
                long left = deadline - System.nanoTime();
                if (left <= 0) {
                    break;
                }
                TimeUnit.NANOSECONDS.timedWait(activity.lock, left);
            }
            return activity.frames;
        }
    }

    public static int frames() {
        TestActivity activity = activity();
        synchronized (activity.lock) {
            return activity.frames;
        }
    }

    public static int changedFrames() {
        TestActivity activity = activity();
        synchronized (activity.lock) {
            return activity.changedFrames;
        }
    }

    public static byte[] firstFrame() {
        TestActivity activity = activity();
        synchronized (activity.lock) {
            return activity.firstFrame;
        }
    }

    public static byte[] lastChangedFrame() {
        TestActivity activity = activity();
        synchronized (activity.lock) {
            return activity.lastChanged;
        }
    }

    public static String askedAssets() {
        return activity().assets.askedNames();
    }

    // One touch action of one pointer, sent from a UI thread of the activity's own.
    public static void touchFromUiThread(int action, int id, float x, float y)
            throws InterruptedException {
        TestActivity activity = activity();
        Thread ui = new Thread(() -> {
            if (activity != null) {
                activity.lastTouchNanos = System.nanoTime();
            }
            WumbleApp.touch(action, new int[] {id}, new float[] {x}, new float[] {y});
        }, "ui");
        ui.start();
        ui.join();
    }

    // A frame asked for when no app runs (after stop), on a thread of its own: answers whether
    // it changed nothing and left a buffer of width x height untouched.
    public static boolean frameChangesNothing(int width, int height) throws InterruptedException {
        ByteBuffer pattern = ByteBuffer.allocateDirect(width * height * 4);
        for (int i = 0; i < pattern.capacity(); ++i) {
            pattern.put(i, (byte) 0x5a);
        }
        boolean[] changed = new boolean[1];
        Thread frame = new Thread(() -> changed[0] = WumbleApp.frame(pattern, width * 4),
                                  "frame-after-stop");
        frame.start();
        frame.join();
        for (int i = 0; i < pattern.capacity(); ++i) {
            if (pattern.get(i) != (byte) 0x5a) {
                return false;
            }
        }
        return !changed[0];
    }

    public static void typeFromUiThread(String text) throws InterruptedException {
        Thread ui = new Thread(() -> WumbleApp.typeText(text), "ui");
        ui.start();
        ui.join();
    }

    public static void keyFromUiThread(int key) throws InterruptedException {
        Thread ui = new Thread(() -> WumbleApp.key(key), "ui");
        ui.start();
        ui.join();
    }

    public static void backFromUiThread() throws InterruptedException {
        Thread ui = new Thread(WumbleApp::back, "ui");
        ui.start();
        ui.join();
    }
}
