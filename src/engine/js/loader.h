// Loader: where an environment gets the text of its modules and required files.
//
// The environment asks for every ES module (import, dynamic import, ExecuteModule) and every
// require()d file by its resolved specifier: relative specifiers ("./a.mjs", "../b.js") are
// resolved against the importing file's specifier first, so "zwCode/functionCaller.mjs"
// importing "./util.mjs" asks for "zwCode/util.mjs"; any other specifier is passed as written.
// Each specifier is read at most once per environment.
//
// A loader is shared by handle; the environment keeps it until it is disposed.
#pragma once
#include "engine/base/object.h"

#include <string>

namespace Engine::Js {

class Loader : public Object {
public:
    /// Whether ReadFile can give this specifier's text.
    virtual bool FileExists(const std::string& specifier) = 0;
    /// The text of the file (UTF-8). debugPath receives the name that error messages and stack
    /// traces show for it; left empty, they show the specifier. A failure throws an
    /// Engine::Error, which the importing script receives as an exception.
    virtual std::string ReadFile(const std::string& specifier, std::string& debugPath) = 0;
};

} // namespace Engine::Js
