package android.os;

/** The system's build description, as far as the game reads it. */
public final class Build {
    private Build() {}

    public static final class VERSION {
        private VERSION() {}

        /** The API level of the phone the desktop stands in for: the device profile's, set at start. */
        public static int SDK_INT = 33;
    }
}
