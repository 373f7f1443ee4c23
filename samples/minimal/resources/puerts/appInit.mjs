// The hub's first module: the framework runs it once the script host has started. A real hub
// starts its game here; this one only finishes the loading bar and says it is ready.
import { onReady } from "zwCode/functionCaller.mjs";

const Yarlo = Native.Yarlo;
Yarlo.ZWMsgM.Init();
Yarlo.ZWStartLoading.SetProgress(1, 1, null, null, false);
console.log("appInit: the hub's scripts run");
onReady();
Native.ZWPuertsManager.inited = true;
