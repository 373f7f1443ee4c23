// The annotations that put a class on the type table. They mean nothing to the compiler: only
// tools/reflect, which parses the headers with KALVET_REFLECT defined, reads them.
//
//     class SCRIPT(Lua, JS) TcpConnecter final : public Engine::Object {
//     public:
//         void SendMessage(std::int16_t id, Bytes message);   // every public member is bound
//         PROPERTY float SendTimeout() const;                 // o.SendTimeout
//         PROPERTY void SendTimeout(float seconds);           // o.SendTimeout = 2
//         STORED("m_port") int port = 0;                      // a field that templates store
//         STORED() PROPERTY Color color() const;              // a stored property
//         NOSCRIPT void Poll();                               // kept from scripts
//     };
//
// SCRIPT takes the languages (Lua, JS); SCRIPT() means both. It goes on classes, structs,
// enumerations and on an alias that names an instance of a class template.
#pragma once

#if defined(KALVET_REFLECT)
#define KALVET_ANNOTATE(text) __attribute__((annotate(text)))
#else
#define KALVET_ANNOTATE(text)
#endif

/// Binds a class, struct or enumeration for the languages named (Lua, JS; none: both).
#define SCRIPT(...) KALVET_ANNOTATE("kalvet:script:" #__VA_ARGS__)
/// On a getter `T Name() const`: scripts read `o.Name`; the overload `void Name(T)` sets it.
#define PROPERTY KALVET_ANNOTATE("kalvet:property")
/// Keeps a public member (or a whole class) from scripts; without it, a member that cannot be
/// bound stops the build.
#define NOSCRIPT KALVET_ANNOTATE("kalvet:noscript")
/// A field that templates, scenes and data assets store, under the name given (default: its
/// script name). STORED() alone keeps the script name. On a PROPERTY getter it stores the
/// property: files set it through its setter, and a clone copies it with the getter.
#define STORED(...) KALVET_ANNOTATE("kalvet:stored:" __VA_ARGS__)
/// The name scripts and stored files use, where it differs from the C++ one.
#define SCRIPT_NAME(name) KALVET_ANNOTATE("kalvet:name:" name)
/// On a static function: also a method of its first parameter's class (o:F(...) calls F(o, ...)).
#define EXTENSION KALVET_ANNOTATE("kalvet:extension")
/// On the last parameter, a std::vector<T>: scripts pass its elements as further arguments.
#define VARIADIC KALVET_ANNOTATE("kalvet:variadic")
