package com.tovand.zwsdk.abroad;

import com.kalvet.sample.HubCalls;

/** The maker's overseas SDK (store purchases, customer service) as the hub calls it. */
public class ZWPlatform {
    private static final ZWPlatform instance = new ZWPlatform();

    public static ZWPlatform getInstance() {
        return instance;
    }

    public void iabPurchase(String productId) {
        HubCalls.add("abroad.ZWPlatform.iabPurchase(" + productId + ")");
    }

    public void iabPurchaseUpdate() {
        HubCalls.add("abroad.ZWPlatform.iabPurchaseUpdate()");
    }

    public void openServiceChat(String provider) {
        HubCalls.add("abroad.ZWPlatform.openServiceChat(" + provider + ")");
    }

    public void VerifyProduct(String json) {
        HubCalls.add("abroad.ZWPlatform.VerifyProduct(" + json + ")");
    }
}
