// EditorConfig: a small record of desktop-only switches, kept like the player's settings.
#pragma once
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <string>

class SCRIPT() EditorConfig : public Engine::Object {
public:
    bool bForceLocalLua = false;
    std::string PlatformName = "EDITOR";

    /// Throws FormatError on bad text.
    static Engine::Ref<EditorConfig> ToObject(const std::string& json);
    std::string ToJson() const;
};

class SCRIPT() EditorConfigManager {
public:
    static const std::string guid;
    /// The record, read on first access (a stored text that does not parse throws).
    PROPERTY static Engine::Ref<EditorConfig> Instance();
    static void Save();

private:
    static Engine::Ref<EditorConfig> s_instance;
};
