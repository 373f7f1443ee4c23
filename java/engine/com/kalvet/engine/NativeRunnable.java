package com.kalvet.engine;

import java.lang.ref.Cleaner;

/** A Runnable whose work is native code of the engine; the native side is let go when this is collected. */
final class NativeRunnable implements Runnable {
    private static final Cleaner CLEANER = Cleaner.create();
    private final long id;

    NativeRunnable(long id) {
        this.id = id;
        CLEANER.register(this, () -> release(id));
    }

    @Override
    public void run() {
        run(id);
    }

    private static native void run(long id);

    private static native void release(long id);
}
