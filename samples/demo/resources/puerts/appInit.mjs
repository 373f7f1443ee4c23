// The hub's first module. The hub's real work lives in the script bundle that the hub server
// hands out (hub/scripts/, downloaded and unpacked before this runs); this only starts it.
import { onReady } from "zwCode/functionCaller.mjs";

const Yarlo = Native.Yarlo;
Yarlo.ZWMsgM.Init();
Yarlo.ZWStartLoading.SetProgress(1, 1, null, null, false);
const hub = require("zwCode/demoHub.js");
globalThis.demoHub = hub;
hub.start();
onReady();
Native.ZWPuertsManager.inited = true;
