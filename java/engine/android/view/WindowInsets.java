package android.view;

/**
 * The edges of the screen that system bars and the notch cover, in pixels. The stable and the
 * system-window insets are both the device profile's safe area (no bar comes and goes here).
 */
public final class WindowInsets {
    private final int[] insets;
    private final int[] cutout;

    WindowInsets(int[] insets, int[] cutout) {
        this.insets = insets.clone();
        this.cutout = cutout == null ? null : cutout.clone();
    }

    public int getStableInsetLeft() {
        return insets[0];
    }

    public int getStableInsetTop() {
        return insets[1];
    }

    public int getStableInsetRight() {
        return insets[2];
    }

    public int getStableInsetBottom() {
        return insets[3];
    }

    public int getSystemWindowInsetLeft() {
        return insets[0];
    }

    public int getSystemWindowInsetTop() {
        return insets[1];
    }

    public int getSystemWindowInsetRight() {
        return insets[2];
    }

    public int getSystemWindowInsetBottom() {
        return insets[3];
    }

    /** The screen's cutout; null when it has none, or below API level 28, which knows none. */
    public DisplayCutout getDisplayCutout() {
        return cutout == null || com.kalvet.engine.Device.apiLevel() < 28 ? null : new DisplayCutout(cutout);
    }
}
