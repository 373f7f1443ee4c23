package com.kalvet.sample;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.crypto.Mac;
import javax.crypto.spec.SecretKeySpec;

/**
 * The demo game's SDK stand-in: the stand-in SDK, whose login issues the token that the
 * development server's game server accepts. A token is "account:expiry:hmac", expiry in Unix
 * seconds a day ahead, hmac the lower-case hex HMAC-SHA256 of "account:expiry" under the
 * development key "devserver.tokenKey" of the app's app.json (found on the class path: the demo
 * lists its app folder there). Without a key the login answers a failure. The key is never
 * logged or recorded.
 */
public class DemoActivity extends SdkActivity {
    private static final String ACCOUNT = "demo-10001";
    private static final Pattern TOKEN_KEY =
            Pattern.compile("\"devserver\"\\s*:\\s*\\{[^}]*?\"tokenKey\"\\s*:\\s*\"([^\"]*)\"", Pattern.DOTALL);

    @Override
    public void SDKLogin() {
        String key = tokenKey();
        if (key == null || key.isEmpty()) {
            setAnswer("OnSDKLogin", "{\"success\":\"false\",\"error\":\"no development key in app.json\"}");
        } else {
            String token = sign(key, ACCOUNT, System.currentTimeMillis() / 1000 + 24 * 3600);
            setAnswer("OnSDKLogin", "{\"success\":\"true\",\"uid\":\"10001\",\"token\":\"" + token + "\"}");
        }
        super.SDKLogin();
    }

    static String sign(String key, String account, long expiry) {
        String signed = account + ":" + expiry;
        try {
            Mac mac = Mac.getInstance("HmacSHA256");
            mac.init(new SecretKeySpec(key.getBytes(StandardCharsets.UTF_8), "HmacSHA256"));
            StringBuilder hex = new StringBuilder(signed).append(':');
            for (byte b : mac.doFinal(signed.getBytes(StandardCharsets.UTF_8))) hex.append(String.format("%02x", b));
            return hex.toString();
        } catch (GeneralSecurityException e) {
            throw new IllegalStateException("HMAC-SHA256 is not available", e);
        }
    }

    private static String tokenKey() {
        try (InputStream in = DemoActivity.class.getClassLoader().getResourceAsStream("app.json")) {
            if (in == null) return null;
            Matcher m = TOKEN_KEY.matcher(new String(in.readAllBytes(), StandardCharsets.UTF_8));
            return m.find() ? m.group(1) : null;
        } catch (IOException e) {
            return null;
        }
    }
}
