package com.tovand.zwsdk;

import com.kalvet.sample.HubCalls;

/** The maker's mainland SDK as the hub calls it; each call is recorded. */
public class ZWPlatform {
    private static final ZWPlatform instance = new ZWPlatform();

    public static ZWPlatform getInstance() {
        return instance;
    }

    public void pay(String order) {
        HubCalls.add("ZWPlatform.pay(" + order + ")");
    }

    public void openServiceChat() {
        HubCalls.add("ZWPlatform.openServiceChat()");
    }

    public void openLiveRoom(String userId, String platform) {
        HubCalls.add("ZWPlatform.openLiveRoom(" + userId + ", " + platform + ")");
    }
}
