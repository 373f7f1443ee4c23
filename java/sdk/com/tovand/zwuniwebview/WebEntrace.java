package com.tovand.zwuniwebview;

import com.kalvet.sample.HubCalls;

/** The hub's native web view over a screen rectangle, and its hand-over to a mini-game. */
public class WebEntrace {
    public WebEntrace() {}

    public void onStartService(String url, boolean flag, int height, int width, int left, int top) {
        HubCalls.add("WebEntrace.onStartService(" + url + ", " + flag + ", " + height + ", " + width + ", " + left + ", "
                + top + ")");
    }

    public void shutdownService() {
        HubCalls.add("WebEntrace.shutdownService()");
    }

    public void App2WXGame(String appId, String miniProgramId, String extra) {
        HubCalls.add("WebEntrace.App2WXGame(" + appId + ", " + miniProgramId + ", " + extra + ")");
    }
}
