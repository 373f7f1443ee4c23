#include "engine/platform/java/java_messages.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/base/thread.h"
#include "engine/scene/component.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>
#include <thread>

namespace Engine {
namespace {

class Listener : public Component {
public:
    std::vector<std::string> got;
    void OnJavaMessage(const std::string& method, const std::string& text) {
        got.push_back(method + "=" + text);
    }
};

struct JavaMessagesTest : ::testing::Test {
    std::vector<std::string> warnings;
    Callback<void(const std::string&, const std::string&, LogLevel)> hook =
        [this](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Warning) warnings.push_back(text);
        };
    void SetUp() override {
        Time::UseSteppedClock(0.1f);
        SceneManager::CreateScene("Test");
        Log::SetTerminal(false);
        Log::Notice().Add(hook);
    }
    void TearDown() override {
        Log::Notice().Remove(hook);
        JavaMessages::Clear();
        JavaMessages::SetDeliverer(nullptr);
        FrameLoop::Shutdown();
    }
};

TEST_F(JavaMessagesTest, PostedMessagesWaitForTheMainThreadsNextFrame) {
    auto object = SceneObject::Create("SDKCallBackListener");
    auto listener = object->AddComponent<Listener>();
    JavaMessages::Listen("SDKCallBackListener",
                         JavaMessages::Receiver::Bind(Ref<Listener>(listener), &Listener::OnJavaMessage));
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                JavaMessages::Post("SDKCallBackListener", "OnSDKLogin", std::to_string(t * 100 + i));
        });
    for (auto& s : senders) s.join();
    EXPECT_TRUE(listener->got.empty());
    FrameLoop::Step();
    ASSERT_EQ(listener->got.size(), 200u);
    // Each sender's messages keep their order.
    for (int t = 0; t < 4; ++t) {
        int last = -1;
        for (const auto& g : listener->got) {
            int n = std::stoi(g.substr(g.find('=') + 1));
            if (n / 100 != t) continue;
            EXPECT_GT(n, last);
            last = n;
        }
    }
}

TEST_F(JavaMessagesTest, GoneReceiversAreDroppedAndStrayMessagesLoggedWithoutTheirText) {
    auto object = SceneObject::Create("Listener");
    auto listener = object->AddComponent<Listener>();
    auto bound = JavaMessages::Receiver::Bind(Ref<Listener>(listener), &Listener::OnJavaMessage);
    JavaMessages::Listen("Listener", bound);
    JavaMessages::Deliver("Listener", "OnA", "1");
    EXPECT_EQ(listener->got, std::vector<std::string>{"OnA=1"});

    SceneObject::DestroyImmediate(object);
    JavaMessages::Deliver("Listener", "OnB", "secret-token");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("OnB"), std::string::npos);
    EXPECT_NE(warnings[0].find("Listener"), std::string::npos);
    EXPECT_EQ(warnings[0].find("secret-token"), std::string::npos);

    std::vector<std::string> plain;
    JavaMessages::Receiver r = [&](const std::string& m, const std::string& t) { plain.push_back(m + t); };
    JavaMessages::Listen("Other", r);
    JavaMessages::Listen("Other", r);
    JavaMessages::Deliver("Other", "x", "1");
    JavaMessages::Unlisten("Other", r);
    JavaMessages::Deliver("Other", "y", "2");
    JavaMessages::Unlisten("Other", r);
    JavaMessages::Deliver("Other", "z", "3");
    EXPECT_EQ(plain, (std::vector<std::string>{"x1", "x1", "y2"}));
    EXPECT_EQ(warnings.size(), 2u);

    std::vector<std::string> custom;
    JavaMessages::SetDeliverer([&](const std::string& o, const std::string& m, const std::string& t) {
        custom.push_back(o + "." + m + "(" + t + ")");
        return true;
    });
    JavaMessages::Deliver("Anyone", "OnC", "4");
    EXPECT_EQ(custom, std::vector<std::string>{"Anyone.OnC(4)"});
    EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(JavaMessagesTest, ListeningIsForTheMainThread) {
    std::string error;
    std::thread([&] {
        try {
            JavaMessages::Listen("x", [](const std::string&, const std::string&) {});
        } catch (const StateError& e) {
            error = e.Message();
        }
    }).join();
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace Engine
