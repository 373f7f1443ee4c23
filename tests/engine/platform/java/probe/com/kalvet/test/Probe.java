package com.kalvet.test;

import com.kalvet.engine.Messages;

/**
 * A class for checking the bridge itself: overloads, fields, exceptions and messages from other
 * threads. Nothing of the game uses it.
 */
public class Probe {
    public static int created;
    public static final String KIND = "probe";
    public String name;
    public int count;
    public long big;
    public double ratio;

    public Probe() {
        this("unnamed");
    }

    public Probe(String name) {
        this.name = name;
        created++;
    }

    public Probe(int count) {
        this("counted");
        this.count = count;
    }

    public String which(int v) { return "int"; }
    public String which(long v) { return "long"; }
    public String which(float v) { return "float"; }
    public String which(double v) { return "double"; }
    public String which(String v) { return "String"; }
    public String which(Object v) { return "Object"; }
    public String which(boolean v) { return "boolean"; }
    public String which(int a, String b) { return "int,String"; }
    public String wide(long v) { return "long " + v; }
    public String wider(double v) { return "double " + v; }

    public static String join(String a, String b) { return a + "|" + b; }
    public static String echo(String text) { return text; }
    public static int length(String text) { return text == null ? -1 : text.length(); }
    public static Probe make(String name) { return new Probe(name); }
    public static Object nothing() { return null; }
    public static Object textAsObject() { return "text"; }
    public static char letter() { return 'K'; }
    public static byte small() { return -5; }

    public String getName() { return name; }
    public long addBig(long by) { big += by; return big; }

    public static void fail(String message) { throw new IllegalStateException(message); }
    public static void failWithoutMessage() { throw new UnsupportedOperationException(); }
    public static void failWithCause(String message) {
        throw new IllegalStateException("outer", new RuntimeException("middle", new java.io.IOException(message)));
    }

    /** HMAC-SHA256 of text under key, in hex: the Java machine's own cryptography, whole. */
    public static String hmacSha256(String key, String text) throws java.security.GeneralSecurityException {
        javax.crypto.Mac mac = javax.crypto.Mac.getInstance("HmacSHA256");
        mac.init(new javax.crypto.spec.SecretKeySpec(key.getBytes(java.nio.charset.StandardCharsets.UTF_8), "HmacSHA256"));
        StringBuilder hex = new StringBuilder();
        for (byte b : mac.doFinal(text.getBytes(java.nio.charset.StandardCharsets.UTF_8)))
            hex.append(String.format("%02x", b));
        return hex.toString();
    }

    /** A class whose static initializer fails: its first use throws ExceptionInInitializerError. */
    static class Unready {
        static final int VALUE = Integer.parseInt("not a number");
    }
    public static int unready() { return Unready.VALUE; }

    /** Sends count messages from a new thread and returns once they are all sent. */
    public static String sendFromThread(String objectName, int count) throws InterruptedException {
        String[] name = new String[1];
        Thread t = new Thread(() -> {
            name[0] = Thread.currentThread().getName();
            for (int i = 0; i < count; i++) Messages.sendMessage(objectName, "OnProbe", "message " + i);
        }, "probe-sender");
        t.start();
        t.join();
        return name[0];
    }

    /** Runs the action on a new thread and waits for it. */
    public static void runOnThread(Runnable action) throws InterruptedException {
        Thread t = new Thread(action, "probe-runner");
        t.start();
        t.join();
    }
}
