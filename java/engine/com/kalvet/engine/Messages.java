package com.kalvet.engine;

/** The door from Java to the game's scene objects; callable from any thread. */
public final class Messages {
    private Messages() {}

    /**
     * Queues a message for the scene object named objectName: its receivers get method and text on the
     * main thread, between two frames.
     */
    public static native void sendMessage(String objectName, String method, String text);
}
