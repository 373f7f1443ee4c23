package android.view;

/** The window manager's types, as far as the game reads them. */
public interface WindowManager {
    /** A window's layout attributes. */
    class LayoutParams {
        public static final int LAYOUT_IN_DISPLAY_CUTOUT_MODE_DEFAULT = 0;
        public static final int LAYOUT_IN_DISPLAY_CUTOUT_MODE_SHORT_EDGES = 1;
        public static final int LAYOUT_IN_DISPLAY_CUTOUT_MODE_NEVER = 2;
        public static final int LAYOUT_IN_DISPLAY_CUTOUT_MODE_ALWAYS = 3;

        /** How the window lays itself out around the cutout. */
        public int layoutInDisplayCutoutMode;
    }
}
