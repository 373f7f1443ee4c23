// ScriptedJavaBridge: a Java side written in C++, for tests that only need answers.
//
// It knows the classes it is told of; each method answers what a test function returns, and
// every call is recorded. Fields are plain stored values. It stands behind the same interface as
// the real bridge, so code under test cannot tell the two apart by their calls.
//
//     auto java = std::make_shared<ScriptedJavaBridge>();
//     java->SetActivity("com.example.GameActivity");
//     java->On("com.example.GameActivity", "IsSDKLogin", [](auto&, auto) { return JavaValue(true); });
//     JavaBridge::SetCurrent(java);
//     ... code under test ...
//     EXPECT_EQ(java->Calls().back().member, "IsSDKLogin");
//
// Safe to use from several threads at once. Runnables run when Java code, that is an answer,
// calls their "run".
#pragma once
#include "engine/platform/java/java_bridge.h"

#include <map>
#include <mutex>
#include <vector>

namespace Engine {

class ScriptedJavaBridge final : public JavaBridge {
public:
    enum class CallKind { New, Static, Instance, GetField, SetField };
    struct Invocation {
        CallKind kind;
        std::string className;
        std::string member; ///< method or field; "<init>" for New
        std::vector<JavaValue> args;
    };
    /// self is the object (for a static method, the class).
    using Answer = std::function<JavaValue(const JavaRef& self, Args args)>;

    ScriptedJavaBridge();

    bool HasJava() const noexcept override { return true; }
    JavaRef MakeRunnable(std::function<void()> work) override;

    /// Makes a class known; any other name fails as a missing class.
    void DefineClass(const std::string& className);
    /// What a method answers, on instances or (isStatic) on the class. Defines the class. The
    /// answer may throw a JavaError, as Java would. Arguments are not checked against a signature.
    void On(const std::string& className, const std::string& method, Answer answer, bool isStatic = false);
    /// A new instance of a class, as New makes it (New needs no answer for "<init>").
    JavaRef MakeObject(const std::string& className);
    /// Sets com.kalvet.engine.Player's currentActivity to a new instance of className.
    JavaRef SetActivity(const std::string& className);

    std::vector<Invocation> Calls() const;
    void ClearCalls();

protected:
    JavaRef DoFindClass(std::string_view name) override;
    JavaRef DoNew(const JavaRef& cls, Args args) override;
    JavaValue DoCall(const JavaRef& target, std::string_view method, Args args, bool isStatic) override;
    JavaValue DoGet(const JavaRef& target, std::string_view field, bool isStatic) override;
    void DoSet(const JavaRef& target, std::string_view field, const JavaValue& value, bool isStatic) override;
    std::string DoClassName(const JavaRef& object) override;

private:
    struct Object;
    struct Class {
        JavaRef self;
        std::map<std::string, Answer, std::less<>> instanceMethods, staticMethods;
    };
    Class& Define(const std::string& name); // under lock_
    void Record(CallKind kind, const std::string& cls, std::string_view member, Args args);

    mutable std::recursive_mutex lock_;
    std::map<std::string, Class, std::less<>> classes_;
    std::vector<Invocation> calls_;
};

} // namespace Engine
