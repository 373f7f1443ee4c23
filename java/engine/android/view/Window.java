package android.view;

import com.kalvet.engine.Device;

/** The activity's window: its decor view and layout attributes, from the device profile. */
public class Window {
    private final View decor;

    public Window() {
        this(new View());
    }

    protected Window(View decor) {
        this.decor = decor;
    }

    public View getDecorView() {
        return decor;
    }

    /** A fresh copy of the window's layout attributes, as on a phone. */
    public WindowManager.LayoutParams getAttributes() {
        WindowManager.LayoutParams p = new WindowManager.LayoutParams();
        p.layoutInDisplayCutoutMode = Device.cutoutMode();
        return p;
    }
}
