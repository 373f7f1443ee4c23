// ZWPlayerPrefs: the hub scripts' access to the preference store. Keys are logged, values never.
#pragma once
#include "engine/reflect/annotations.h"

#include <string>

class SCRIPT(JS) ZWPlayerPrefs {
public:
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    /// Writes the store to disk.
    static void Save();
};
