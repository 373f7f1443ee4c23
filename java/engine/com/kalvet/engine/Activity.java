package com.kalvet.engine;

import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/**
 * What stands in for the app's activity on the desktop. Work for the UI thread runs, in order, on
 * a thread of its own named "ui", as it would on a phone. An app's activity extends it.
 */
public class Activity {
    private final ExecutorService ui = Executors.newSingleThreadExecutor(task -> {
        Thread t = new Thread(task, "ui");
        t.setDaemon(true);
        return t;
    });

    private final android.view.Window window = new android.view.Window();

    /** The window the game draws in; its insets and cutout are the device profile's. */
    public android.view.Window getWindow() {
        return window;
    }

    public void runOnUiThread(Runnable action) {
        ui.execute(() -> {
            try {
                action.run();
            } catch (RuntimeException e) {
                e.printStackTrace();
            }
        });
    }

    /** Waits until everything handed to the UI thread so far has run. */
    public void waitForUiThread() throws Exception {
        ui.submit(() -> {}).get();
    }

    /** A message with one text to the scene object named objectName, delivered on the game's main thread. */
    public static void sendMessage(String objectName, String method, String text) {
        Messages.sendMessage(objectName, method, text);
    }
}
