package com.kalvet.engine;

/** The player's side in Java: the activity that the game runs in. The engine sets it at start. */
public final class Player {
    public static Activity currentActivity;

    private Player() {}
}
