// ConnectNetServices: plugs the game connection, the SDK bridge and the content sweep into the
// application root and the Lua host. The program that runs the game (the player) calls it once
// at start, after the app's Java side has started and before the first scene.
//
// After it: the root's per-frame loop steps the connection, the dispatcher and the content sweep;
// server messages reach Lua through the host's "OnNetMessage" bridge; the root's network-break
// switch holds the connection; the SDK answers bind and release their Lua functions with the Lua
// host; the root's listener receives them; the notification facade makes its manager from the
// template "NotificationManager"; the channel, notch and device model come from the
// SDK when a Java side runs; and the engine's error lines become crash reports to the Java side.
#pragma once

namespace Util::Network {

void ConnectNetServices();

} // namespace Util::Network
