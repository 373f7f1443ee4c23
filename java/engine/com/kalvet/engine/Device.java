package com.kalvet.engine;

/**
 * The phone that the desktop stands in for, as the engine's device profile describes it. The
 * engine sets it when the virtual machine starts; the activity's window answers from it.
 */
public final class Device {
    private Device() {}

    private static final class State {
        final int apiLevel;
        final int cutoutMode;
        final int[] insets;
        final int[] cutout;

        State(int apiLevel, int cutoutMode, int[] insets, int[] cutout) {
            this.apiLevel = apiLevel;
            this.cutoutMode = cutoutMode;
            this.insets = insets;
            this.cutout = cutout;
        }
    }

    private static volatile State state = new State(33, 0, new int[4], null);

    /**
     * Called by the engine: the API level, the window's cutout mode, the edges that system bars and
     * the notch cover (pixels) and the notch's height (0 or less: a screen without a cutout).
     */
    public static void set(int apiLevel, int cutoutMode, int left, int top, int right, int bottom, int notch) {
        state = new State(apiLevel, cutoutMode, new int[] {left, top, right, bottom},
                          notch > 0 ? new int[] {0, notch, 0, 0} : null);
        android.os.Build.VERSION.SDK_INT = apiLevel;
    }

    public static int apiLevel() {
        return state.apiLevel;
    }

    /** The window's layoutInDisplayCutoutMode. */
    public static int cutoutMode() {
        return state.cutoutMode;
    }

    /** Left, top, right, bottom. */
    public static int[] insets() {
        return state.insets.clone();
    }

    /** The cutout's safe insets (left, top, right, bottom): the notch at the top; null without one. */
    public static int[] cutout() {
        State s = state;
        return s.cutout == null ? null : s.cutout.clone();
    }
}
