package android.view;

import com.kalvet.engine.Device;

/** A view of the activity's window; the decor view answers for the whole screen. */
public class View {
    /** The insets of the screen's edges; null below API level 23, which has no such call. */
    public WindowInsets getRootWindowInsets() {
        return Device.apiLevel() < 23 ? null : new WindowInsets(Device.insets(), Device.cutout());
    }
}
