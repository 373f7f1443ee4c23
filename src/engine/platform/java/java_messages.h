// JavaMessages: the named messages that the Java side sends to scene objects.
//
// Java calls com.kalvet.engine.Messages.sendMessage(objectName, method, text) from any thread; the
// message waits for the main thread and is delivered there at the start of the next frame, to the
// receivers listening under the object's name (a component registers itself when enabled):
//
//     JavaMessages::Listen("SDKCallBackListener",
//         JavaMessages::Receiver::Bind(Ref<SdkListener>(this), &SdkListener::OnJavaMessage));
//     void SdkListener::OnJavaMessage(const std::string& method, const std::string& text) { ... }
//
// A receiver bound to an object reads as gone once that object is destroyed and is dropped. A
// message that finds no receiver is logged with its object and method, never with its text (an
// answer may carry a token). The deliverer can be replaced, for delivery by method name through
// the type table.
#pragma once
#include "engine/base/callback.h"

#include <functional>
#include <string>
#include <string_view>

namespace Engine {

class JavaMessages {
public:
    using Receiver = Callback<void(const std::string& method, const std::string& text)>;
    /// Delivers one message; returns whether anything received it.
    using Deliverer = std::function<bool(const std::string& objectName, const std::string& method,
                                         const std::string& text)>;

    /// Main thread. A receiver listens under one object name; several may share a name.
    static void Listen(std::string objectName, Receiver receiver);
    static void Unlisten(std::string_view objectName, const Receiver& receiver);
    /// Drops every receiver (tests, and the framework's reset).
    static void Clear();

    /// Any thread: queues the message for the main thread's next frame.
    static void Post(std::string objectName, std::string method, std::string text);
    /// Main thread: delivers at once, as a queued message is.
    static void Deliver(const std::string& objectName, const std::string& method, const std::string& text);

    /// Replaces the delivery to listeners; none puts it back.
    static void SetDeliverer(Deliverer deliverer);
};

} // namespace Engine
