package org.quillmoor.jnitest;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicInteger;

import org.quillmoor.bluetooth.BluePackage;
import org.quillmoor.wumble.AppActivity;
import org.quillmoor.wumble.Http;
import org.quillmoor.wumble.NetBroadcastReceiver;
import org.quillmoor.wumble.NfcUtils;
import org.quillmoor.wumble.PhoneBroadcastReceiver;

// Calls the native callbacks from threads of the host's own.
public final class Fire {
    private Fire() {}

    // The text that thread `thread` sends in round `round`: CJK, an emoji and a NUL in it.
    public static String text(int thread, int round) {
        return "t" + thread + "-" + round + " \u5361\u7247\uD83D\uDC31\u0000end";
    }

    // The number that thread `thread` sends in round `round`.
    public static int number(int thread, int round) {
        return thread * 10000 + round;
    }

    // Calls one native once with the arguments of (thread, round).
    public static void once(String callback, int thread, int round) {
        int n = number(thread, round);
        String t = text(thread, round);
        switch (callback) {
            case "netStateChange": NetBroadcastReceiver.netStateChange(n); break;
            case "phoneStateChange": PhoneBroadcastReceiver.phoneStateChange(n); break;
            case "NFCStateChange": NfcUtils.NFCStateChange(n); break;
            case "scanCard": AppActivity.scanCard(n); break;
            case "scanedDevice": BluePackage.scanedDevice(t, "name " + t); break;
            case "recvData": BluePackage.recvData(t); break;
            case "connectDeviceStateChange": BluePackage.connectDeviceStateChange(n); break;
            case "HttpResponse": Http.HttpResponse(n, t, "ignored " + t, "body " + t); break;
            case "HttpDownloadStart": Http.HttpDownloadStart(t, n); break;
            case "HttpDownloadRate": Http.HttpDownloadRate(t, n + 0.5f); break;
            case "HttpDownloadEnd": Http.HttpDownloadEnd(t); break;
            case "HttpDownloadFinal": Http.HttpDownloadFinal(t, "message " + t); break;
            default: throw new IllegalArgumentException(callback);
        }
    }

    // `threads` threads, started together, each calling the native `rounds` times.
    // Answers how many calls threw (an unbound native throws UnsatisfiedLinkError).
    public static int fromThreads(String callback, int threads, int rounds)
            throws InterruptedException {
        CountDownLatch start = new CountDownLatch(1);
        AtomicInteger failures = new AtomicInteger();
        List<Thread> started = new ArrayList<>();
        for (int t = 0; t < threads; ++t) {
            final int thread = t;
            Thread worker = new Thread(() -> {
                try {
                    start.await();
                } catch (InterruptedException e) {
                    failures.incrementAndGet();
                    return;
                }
                for (int round = 0; round < rounds; ++round) {
                    try {
                        once(callback, thread, round);
                    } catch (Throwable e) {
                        failures.incrementAndGet();
                    }
                }
            }, "host-" + callback + "-" + t);
            worker.start();
            started.add(worker);
        }
        start.countDown();
        for (Thread worker : started) {
            worker.join();
        }
        return failures.get();
    }

    // One call on a new thread of its own, waited for; answers whether it threw.
    public static boolean onNewThread(String callback, int number) throws InterruptedException {
        AtomicInteger failures = new AtomicInteger();
        Thread worker = new Thread(() -> {
            try {
                switch (callback) {
                    case "scanCard": AppActivity.scanCard(number); break;
                    case "netStateChange": NetBroadcastReceiver.netStateChange(number); break;
                    case "phoneStateChange": PhoneBroadcastReceiver.phoneStateChange(number); break;
                    default: once(callback, number, 0); break;
                }
            } catch (Throwable e) {
                failures.incrementAndGet();
            }
        }, "host-" + callback);
        worker.start();
        worker.join();
        return failures.get() != 0;
    }

    // A class loader over one folder of classes, as an app's own loader is.
    public static ClassLoader loaderFor(String folder) throws java.net.MalformedURLException {
        return new java.net.URLClassLoader(
                new java.net.URL[] {java.nio.file.Paths.get(folder).toUri().toURL()},
                Fire.class.getClassLoader());
    }

    public static void load(String path) {
        System.load(path);
    }
}
