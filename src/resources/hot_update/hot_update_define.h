// HotUpdateDefine: the account on the update server, for tools of the game that sign in there;
// the update itself never uses it. Both values are settings of the app ("hotUpdate.serverAccount"
// and "hotUpdate.serverPassword" in app.json), read at each call and empty when absent, so no
// password is built into the program. The password is never logged.
#pragma once
#include "engine/reflect/annotations.h"

#include <string>

namespace Game::HotUpdate {

class SCRIPT(Lua) HotUpdateDefine {
public:
    PROPERTY static std::string ServerAccount();
    PROPERTY static std::string ServerPassword();
};

} // namespace Game::HotUpdate
