package com.kalvet.sample;

import com.kalvet.engine.Activity;
import java.io.File;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The publisher SDK as the game sees it on a phone, standing in on the desktop: the activity's SDK
 * methods, each recorded, answered as the SDK answers. Asynchronous results come back later, from
 * the UI thread, as a message with one text to the listener's scene object. Nothing real stands
 * behind it: no account, no payment, no analytics.
 *
 * Tests and samples steer it through its own methods: takeCalls, setAnswer, setResult, setListener.
 */
public class SdkActivity extends Activity {
    private final List<String> calls = new ArrayList<>();
    private final Map<String, String> answers = new HashMap<>();
    private final Map<String, String> results = new HashMap<>();
    private String listener = "SDKCallBackListener";
    private boolean inited;
    private boolean loggedIn;
    private float brightness = 0.5f;
    private int orders;

    public SdkActivity() {
        answers.put("OnSDKInit", "{\"success\":\"true\"}");
        answers.put("OnSDKLogin", "{\"success\":\"true\",\"uid\":\"10001\",\"token\":\"stand-in-token\"}");
        answers.put("OnSDKAntiAddiction", "{\"success\":\"true\",\"adult\":\"true\"}");
        answers.put("OnSDKChangeAccount", "{\"success\":\"true\",\"uid\":\"10002\",\"token\":\"stand-in-token-2\"}");
        answers.put("OnSDKShared", "{\"success\":\"true\"}");
        answers.put("OnSDKExit", "");
    }

    // --- steering -------------------------------------------------------------------------------

    /** The calls since the last take, one a line: Method(arg, arg). */
    public synchronized String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }

    /** The text of an answer message from now on; null sends no answer at all. */
    public synchronized void setAnswer(String message, String text) {
        answers.put(message, text);
    }

    /** What a method with a result returns from now on, as text ("true", "42", "1.5", "text"). */
    public synchronized void setResult(String method, String value) {
        results.put(method, value);
    }

    /** The scene object that answers go to. */
    public synchronized void setListener(String objectName) {
        listener = objectName;
    }

    // --- the SDK's methods ----------------------------------------------------------------------

    public boolean CheckPermission() { return bool("CheckPermission", true); }
    public void RequestPermission() { record("RequestPermission"); }
    public void RequestPermission(String permission) { record("RequestPermission", permission); }
    public void EnterSdkPlatform() { record("EnterSdkPlatform"); }
    public String GetDistinctId() { return text("GetDistinctId", "stand-in-distinct-id"); }
    public void ContactCustomerService(String serviceName) { record("ContactCustomerService", serviceName); }
    public void PostLuaInit(String jsonParams) { record("PostLuaInit", jsonParams); }
    public void PostException(String name, String reason, String stack) { record("PostException", name, reason, stack); }
    public boolean IsSDKInit() { return bool("IsSDKInit", inited); }
    public boolean IsSDKLogin() { return bool("IsSDKLogin", loggedIn); }
    public void SendNotificationByTimeMillis(String title, String body, long millis) {
        record("SendNotificationByTimeMillis", title, body, Long.toString(millis));
    }
    public void ClearLocalNotifications() { record("ClearLocalNotifications"); }
    public void SDKSetRoleInfo(String args) { record("SDKSetRoleInfo", args); }
    public void SDKPayVerify(String json) { record("SDKPayVerify", json); }
    public void SDKRoleLevelUpgrade(int level) { record("SDKRoleLevelUpgrade", Integer.toString(level)); }
    public void SDKRoleRename(String name) { record("SDKRoleRename", name); }
    public void PingUrls(String url1, String url2) { record("PingUrls", url1, url2); }
    public void SDKLJumpThirdPartApp(String flag) { record("SDKLJumpThirdPartApp", flag); }
    public void ClientEventLog_ThinkingData(String eventName, String jsonStr) { record("ClientEventLog_ThinkingData", eventName, jsonStr); }
    public void ClientEventLog_AppsFlyer(String eventName, String jsonStr) { record("ClientEventLog_AppsFlyer", eventName, jsonStr); }
    public void OpenBrowser(String url) { record("OpenBrowser", url); }
    public String GetSDKVersion() { return text("GetSDKVersion", "1.0.0-stand-in"); }
    public String GetChannel() { return text("GetChannel", "desktop"); }
    public String GetSDKInfo() { return text("GetSDKInfo", "{\"sdk\":\"stand-in\"}"); }
    public long GetFreeDiskSpace() {
        record("GetFreeDiskSpace");
        String set = result("GetFreeDiskSpace");
        return set != null ? Long.parseLong(set) : new File(".").getUsableSpace();
    }
    /** The process's proportional set size in kB, as the kernel counts it. */
    public long getTotalPss() { return memory("getTotalPss", "Pss:"); }
    /** The process's private dirty memory in kB, as the kernel counts it. */
    public long getTotalPrivateDirty() { return memory("getTotalPrivateDirty", "Private_Dirty:"); }
    public String GetFringeHeight() { return text("GetFringeHeight", "0"); }
    public float GetAppBrightness() {
        record("GetAppBrightness");
        String set = result("GetAppBrightness");
        return set != null ? Float.parseFloat(set) : brightness;
    }
    public void SetAppBrightness(float value) {
        record("SetAppBrightness", Float.toString(value));
        brightness = value;
    }
    public void Restart(int milliseconds) { record("Restart", Integer.toString(milliseconds)); }
    public String GetPresetProperty(String key) { return text("GetPresetProperty", "", key); }
    public String GetPresetProperties() { return text("GetPresetProperties", "{}"); }
    public void GoToSystemSetting(String action) { record("GoToSystemSetting", action); }
    public void DisableShot() { record("DisableShot"); }

    public void SDKInit(String jsonParams) {
        record("SDKInit", jsonParams);
        inited = true;
        answer("OnSDKInit");
    }

    public void SDKLogin() {
        record("SDKLogin");
        loggedIn = true;
        answer("OnSDKLogin");
    }

    public void SDKAntiAddiction() {
        record("SDKAntiAddiction");
        answer("OnSDKAntiAddiction");
    }

    public void SDKChangeAccount() {
        record("SDKChangeAccount");
        answer("OnSDKChangeAccount");
    }

    public void SDKPay(String json) {
        int order;
        synchronized (this) {
            order = ++orders;
        }
        record("SDKPay", json);
        String set = answerText("OnSDKPay");
        answerWith("OnSDKPay", set != null ? set : "{\"success\":\"true\",\"orderId\":\"stand-in-" + order + "\"}");
    }

    public void SDKGetSkuDetails(String sku) {
        record("SDKGetSkuDetails", sku);
        String set = answerText("OnSDKGetSkuDetails");
        answerWith("OnSDKGetSkuDetails", set != null ? set : "{\"success\":\"true\",\"sku\":\"" + sku + "\",\"price\":\"6.00\"}");
    }

    public void SDKExit() {
        record("SDKExit");
        answer("OnSDKExit");
    }

    public void SDKShare(String type, String path, String target) {
        record("SDKShare", type, path, target);
        answer("OnSDKShared");
    }

    public void ShowRewardedVideoAd(String paras) {
        record("ShowRewardedVideoAd", paras);
        answerWith("OnRewardedVideoDidOpen", paras);
        answerWith("OnRewardedVideoAdRewarded", paras);
        answerWith("OnRewardedVideoDidClose", paras);
    }

    // --- inside ---------------------------------------------------------------------------------

    private synchronized void record(String method, String... args) {
        calls.add(method + "(" + String.join(", ", args) + ")");
    }

    private synchronized String result(String method) {
        return results.get(method);
    }

    private synchronized String answerText(String message) {
        return answers.get(message);
    }

    // The sum of one field over the process's mappings (the kernel's rollup holds it once).
    private long memory(String method, String field) {
        record(method);
        String set = result(method);
        if (set != null) return Long.parseLong(set);
        long kB = 0;
        try {
            for (String line : Files.readAllLines(Paths.get("/proc/self/smaps_rollup"))) {
                if (!line.startsWith(field)) continue;
                String[] parts = line.substring(field.length()).trim().split("\\s+");
                kB += Long.parseLong(parts[0]);
            }
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return kB;
    }

    private boolean bool(String method, boolean fallback) {
        record(method);
        String set = result(method);
        return set != null ? Boolean.parseBoolean(set) : fallback;
    }

    private String text(String method, String fallback, String... args) {
        record(method, args);
        String set = result(method);
        return set != null ? set : fallback;
    }

    private void answer(String message) {
        String text = answerText(message);
        if (text != null || !answers.containsKey(message)) answerWith(message, text == null ? "" : text);
    }

    private void answerWith(String message, String text) {
        String to;
        synchronized (this) {
            to = listener;
        }
        runOnUiThread(() -> sendMessage(to, message, text));
    }
}
