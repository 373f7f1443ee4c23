// Joins the debug console to the application root: the GM window that the debug manager makes,
// the debug manager's start (DebugHelper's DebugManagerInit), and the stock "DebugLogCanvas"
// and "DebugPanel" for an app that packs none of its own. Programs call it once at start.
#pragma once

namespace Util::DebugTools {

void ConnectDebugConsole();

/// Makes one of the debug tools ("DebugLogCanvas", "DebugPanel", "URPRenderPipelineDebug",
/// "RemoteDebugServer"): the app's own packaged asset of that name, loaded asynchronously,
/// else the framework's stock template, made now.
void InstantiateTool(const char* name);

} // namespace Util::DebugTools
