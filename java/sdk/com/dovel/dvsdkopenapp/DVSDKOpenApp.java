package com.dovel.dvsdkopenapp;

import com.kalvet.sample.HubCalls;

/** The partner SDK that opens other apps: an address it knows opens (true), others do not. */
public class DVSDKOpenApp {
    public static boolean openApp(String appUrl) {
        HubCalls.add("DVSDKOpenApp.openApp(" + appUrl + ")");
        return appUrl != null && appUrl.contains("://");
    }
}
