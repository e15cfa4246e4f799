package org.quillmoor.jnitest;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.HttpURLConnection;
import java.net.URI;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

import org.quillmoor.wumble.Http;

// The test host: it records every host method called, with its arguments and thread, and the
// table the host answers from. Every answer and download outcome is delivered on a new
// thread of the host's own, as the phone's transport does.
public final class Host {
    private static final List<String[]> calls = new ArrayList<>();
    private static final List<String> callThreads = new ArrayList<>();
    private static final Map<String, Boolean> flags = new HashMap<>();
    private static final Map<String, String> texts = new HashMap<>();
    private static final Set<String> throwing = new HashSet<>();
    private static final Map<String, String> answers = new HashMap<>();
    private static final Map<String, byte[]> files = new HashMap<>();
    private static final List<Thread> deliveries = new ArrayList<>();

    private Host() {}

    public static synchronized void reset() {
        calls.clear();
        callThreads.clear();
        flags.clear();
        texts.clear();
        throwing.clear();
        answers.clear();
        files.clear();
        forwardFrom = null;
        forwardTo = null;
    }

    // Called first by every host method.
    public static void record(String method, String... arguments) {
        String[] call = new String[arguments.length + 1];
        call[0] = method;
        System.arraycopy(arguments, 0, call, 1, arguments.length);
        synchronized (Host.class) {
            calls.add(call);
            callThreads.add(Thread.currentThread().getName());
            if (throwing.contains(method)) {
                throw new IllegalStateException("host refused " + method);
            }
        }
    }

    // Every call so far as "method argument argument ...", one a line.
    public static synchronized String describeCalls() {
        StringBuilder out = new StringBuilder();
        for (String[] call : calls) {
            out.append(String.join(" ", call)).append('\n');
        }
        return out.toString();
    }

    public static synchronized int count() {
        return calls.size();
    }

    public static synchronized String method(int call) {
        return calls.get(call)[0];
    }

    public static synchronized int argumentCount(int call) {
        return calls.get(call).length - 1;
    }

    public static synchronized String argument(int call, int index) {
        return calls.get(call)[index + 1];
    }

    // The argument's UTF-16 code units in hexadecimal ("732b 0 d83d dc31"), so that a test
    // can check what Java received without converting it back.
    public static synchronized String argumentUnits(int call, int index) {
        return Texts.units(calls.get(call)[index + 1]);
    }

    public static synchronized String thread(int call) {
        return callThreads.get(call);
    }

    public static synchronized void setFlag(String method, boolean value) {
        flags.put(method, value);
    }

    public static synchronized boolean flag(String method) {
        return flags.getOrDefault(method, false);
    }

    public static synchronized void setText(String method, String value) {
        texts.put(method, value);
    }

    public static synchronized String text(String method) {
        return texts.get(method);
    }

    public static synchronized void throwFrom(String method) {
        throwing.add(method);
    }

    // A POST to `url` with `body` (a GET: body "") answers `answer`; anything else fails.
    public static synchronized void answer(String url, String body, String answer) {
        answers.put(url + "\n" + body, answer);
    }

    public static synchronized void serve(String url, byte[] bytes) {
        files.put(url, bytes);
    }

    // Requests and downloads under `from` go to the same path under `to` over HTTP (a local
    // web service), as the phone's transport sends them to the real one.
    public static synchronized void forward(String from, String to) {
        forwardFrom = from;
        forwardTo = to;
    }

    private static String forwardFrom;
    private static String forwardTo;

    private static synchronized String forwarded(String url) {
        if (forwardFrom == null || !url.startsWith(forwardFrom)) {
            return null;
        }
        return forwardTo + url.substring(forwardFrom.length());
    }

    // status, then the body; a failure to connect is status 0.
    private static Object[] fetch(String url, String body, String token) {
        try {
            HttpURLConnection connection =
                    (HttpURLConnection) URI.create(url).toURL().openConnection();
            connection.setConnectTimeout(10000);
            connection.setReadTimeout(20000);
            if (token != null && !token.isEmpty()) {
                connection.setRequestProperty("Authorization", "Bearer " + token);
            }
            if (body != null) {
                connection.setRequestMethod("POST");
                connection.setDoOutput(true);
                connection.setRequestProperty("Content-Type",
                                              "application/x-www-form-urlencoded");
                try (OutputStream out = connection.getOutputStream()) {
                    out.write(body.getBytes(StandardCharsets.UTF_8));
                }
            }
            int status = connection.getResponseCode();
            InputStream in = status < 400 ? connection.getInputStream() : connection.getErrorStream();
            byte[] bytes = in != null ? in.readAllBytes() : new byte[0];
            connection.disconnect();
            return new Object[] {status, bytes};
        } catch (IOException e) {
            return new Object[] {0, new byte[0]};
        }
    }

    // A GET has the body "" in the table and none on the wire.
    public static void respond(String url, String body, String token, String id, boolean post) {
        final String target = forwarded(url);
        if (target != null) {
            deliver(() -> {
                Object[] result = fetch(target, post ? body : null, token);
                int status = (Integer) result[0];
                String text = new String((byte[]) result[1], StandardCharsets.UTF_8);
                Http.HttpResponse(status == 200 ? 1 : 0, id, "", status == 200 ? text : "");
            });
            return;
        }
        final String answer;
        synchronized (Host.class) {
            answer = answers.get(url + "\n" + body);
        }
        deliver(() -> {
            if (answer != null) {
                Http.HttpResponse(1, id, "", answer);
            } else {
                Http.HttpResponse(0, id, "", "");
            }
        });
    }

    public static void download(String taskId, String url, String path) {
        final String target = forwarded(url);
        if (target != null) {
            deliver(() -> {
                Object[] result = fetch(target, null, null);
                byte[] fetched = (byte[]) result[1];
                if ((Integer) result[0] != 200) {
                    Http.HttpDownloadFinal(taskId, "HTTP " + result[0]);
                    return;
                }
                try {
                    Files.write(Paths.get(path), fetched);
                } catch (IOException e) {
                    Http.HttpDownloadFinal(taskId, e.toString());
                    return;
                }
                Http.HttpDownloadStart(taskId, fetched.length);
                Http.HttpDownloadEnd(taskId);
            });
            return;
        }
        final byte[] bytes;
        synchronized (Host.class) {
            bytes = files.get(url);
        }
        deliver(() -> {
            if (bytes == null) {
                Http.HttpDownloadFinal(taskId, "not served: " + url);
                return;
            }
            try {
                Files.write(Paths.get(path), bytes);
            } catch (IOException e) {
                Http.HttpDownloadFinal(taskId, e.toString());
                return;
            }
            Http.HttpDownloadStart(taskId, bytes.length);
            Http.HttpDownloadRate(taskId, 100.0f);
            Http.HttpDownloadEnd(taskId);
        });
    }

    private static void deliver(Runnable work) {
        Thread thread = new Thread(work, "host-transport");
        synchronized (Host.class) {
            deliveries.add(thread);
        }
        thread.start();
    }

    // Returns once every answer and download outcome delivered so far has returned.
    // Answers how many there were.
    public static int waitIdle() throws InterruptedException {
        int joined = 0;
        while (true) {
            Thread next;
            synchronized (Host.class) {
                if (deliveries.isEmpty()) {
                    return joined;
                }
                next = deliveries.remove(0);
            }
            next.join();
            ++joined;
        }
    }
}
