package com.kalvet.sample;

/** The SDK stand-in's activity with the window that the hub's system-bar calls reach. */
public class HubActivity extends SdkActivity {
    /** The app's window: flags, colours and the decor view's system-UI bits, each recorded. */
    public static class Window extends android.view.Window {
        private final View decor;

        Window(View decor) {
            super(decor);
            this.decor = decor;
        }

        public void setFlags(int flags, int mask) {
            HubCalls.add("Window.setFlags(" + HubCalls.join(flags, mask) + ")");
        }

        public void setStatusBarColor(int color) {
            HubCalls.add("Window.setStatusBarColor(" + color + ")");
        }

        public void setNavigationBarColor(int color) {
            HubCalls.add("Window.setNavigationBarColor(" + color + ")");
        }

        @Override
        public View getDecorView() {
            return decor;
        }
    }

    public static class View extends android.view.View {
        public void setSystemUiVisibility(int visibility) {
            HubCalls.add("View.setSystemUiVisibility(" + visibility + ")");
        }
    }

    private final Window window = new Window(new View());

    @Override
    public Window getWindow() {
        return window;
    }
}
