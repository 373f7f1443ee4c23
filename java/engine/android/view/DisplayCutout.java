package android.view;

/** The screen's cutout (the notch): the insets that keep content clear of it, in pixels. */
public final class DisplayCutout {
    private final int[] safe;

    DisplayCutout(int[] safe) {
        this.safe = safe.clone();
    }

    public int getSafeInsetLeft() {
        return safe[0];
    }

    public int getSafeInsetTop() {
        return safe[1];
    }

    public int getSafeInsetRight() {
        return safe[2];
    }

    public int getSafeInsetBottom() {
        return safe[3];
    }
}
