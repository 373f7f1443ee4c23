package com.kalvet.sample;

import java.util.ArrayList;
import java.util.List;

/** What the hub's Android classes were asked, one line a call: Class.method(arg, arg). */
public final class HubCalls {
    private static final List<String> calls = new ArrayList<>();

    private HubCalls() {}

    public static synchronized void add(String line) {
        calls.add(line);
    }

    /** The calls since the last take, one a line. */
    public static synchronized String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }

    static String join(Object... args) {
        List<String> parts = new ArrayList<>();
        for (Object a : args) parts.add(String.valueOf(a));
        return String.join(", ", parts);
    }
}
