#include "engine/platform/device.h"

#include "engine/base/date_time.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/json.h"

#include <cstdlib>
#include <ctime>
#include <fmt/format.h>
#include <functional>
#include <ifaddrs.h>
#include <limits>
#include <linux/if_packet.h>
#include <map>
#include <memory>
#include <net/if.h>
#include <openssl/evp.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace Engine {

const char* PlatformKindName(PlatformKind kind) noexcept {
    switch (kind) {
    case PlatformKind::Linux:
        return "Linux";
    case PlatformKind::Windows:
        return "Windows";
    case PlatformKind::MacOS:
        return "MacOS";
    case PlatformKind::Android:
        return "Android";
    case PlatformKind::IOS:
        return "IOS";
    case PlatformKind::Web:
        return "Web";
    }
    return "Linux";
}

const char* ReachabilityName(Reachability reachability) noexcept {
    switch (reachability) {
    case Reachability::NotReachable:
        return "none";
    case Reachability::Carrier:
        return "carrier";
    case Reachability::LocalNetwork:
        return "localNetwork";
    }
    return "none";
}

namespace {

// --- What this machine reports -------------------------------------------------------------

std::string FirstLine(const char* path) {
    try {
        std::string text = ReadFile(path);
        return text.substr(0, text.find('\n'));
    } catch (const IoError&) {
        return {};
    }
}

int ProcessorFrequencyMHz() {
    // The nominal top speed, in kHz, as the phone's own figure is; the current speed wanders.
    if (std::string khz = FirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"); !khz.empty())
        if (long v = std::strtol(khz.c_str(), nullptr, 10); v > 0) return static_cast<int>(v / 1000);
    try {
        std::string info = ReadFile("/proc/cpuinfo");
        if (auto at = info.find("cpu MHz"); at != std::string::npos)
            if (auto colon = info.find(':', at); colon != std::string::npos)
                if (double v = std::strtod(info.c_str() + colon + 1, nullptr); v > 0)
                    return static_cast<int>(v);
    } catch (const IoError&) {
    }
    return 0;
}

std::optional<std::vector<NetworkInterface>> NetworkInterfaces() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);
    std::vector<NetworkInterface> out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // One entry a link; loopback has no hardware of its own.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || (i->ifa_flags & IFF_LOOPBACK)) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        std::string hex;
        for (int b = 0; b < link->sll_halen && b < 8; ++b) hex += fmt::format("{:02X}", link->sll_addr[b]);
        out.push_back({i->ifa_name, hex});
    }
    return out;
}

std::string LanguageFromLocale() {
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) {
            locale = v;
            break;
        }
    if (!locale) return "English";
    const std::string_view tag = locale;
    if (tag == "C" || tag.starts_with("C.") || tag == "POSIX") return "English";
    if (tag.starts_with("zh_TW") || tag.starts_with("zh_HK") || tag.starts_with("zh_MO"))
        return "ChineseTraditional";
    static const std::pair<std::string_view, const char*> kLanguages[] = {
        {"zh", "ChineseSimplified"}, {"en", "English"}, {"ja", "Japanese"}, {"ko", "Korean"},
        {"vi", "Vietnamese"},        {"fr", "French"},  {"es", "Spanish"},  {"id", "Indonesian"},
        {"it", "Italian"},           {"th", "Thai"},    {"de", "German"},   {"pt", "Portuguese"},
        {"ru", "Russian"},           {"ar", "Arabic"},  {"nl", "Dutch"},    {"pl", "Polish"},
        {"tr", "Turkish"},           {"sv", "Swedish"}, {"fi", "Finnish"},  {"da", "Danish"},
    };
    for (const auto& [code, name] : kLanguages)
        if (tag.starts_with(code) && (tag.size() == 2 || tag[2] == '_' || tag[2] == '.')) return name;
    return "Unknown";
}

std::string UniqueIdentifier() {
    std::string seed = FirstLine("/etc/machine-id");
    if (seed.empty()) seed = FirstLine("/var/lib/dbus/machine-id");
    if (seed.empty()) {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        seed = host;
    }
    // Hashed, so that the machine's own id never leaves it.
    seed.insert(0, "kalvet device ");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(seed.data(), seed.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return std::string(32, '0');
    std::string hex;
    for (unsigned int i = 0; i < 16 && i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

void ReadTimeZone(DeviceProfile& p) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!::localtime_r(&now, &local)) return;
    p.utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    if (local.tm_zone && *local.tm_zone) p.timeZone = local.tm_zone;
}

// --- Profile files -------------------------------------------------------------------------

// Reads the members of one object of a profile file; errors name the file and the whole key.
class Reader {
public:
    Reader(std::string_view source, std::string prefix)
        : source_(source)
        , prefix_(std::move(prefix)) {}

    using Field = std::function<void(const Json&, const Reader&)>;

    void Each(const Json& object, const std::map<std::string_view, Field>& fields) const {
        if (!object.IsObject()) Fail("an object", {});
        for (const auto& [key, value] : object.Members()) {
            auto it = fields.find(key);
            if (it == fields.end())
                throw FormatError(
                    fmt::format("{}: \"{}\" is not a member of a device profile", source_, Key(key)));
            if (!value.IsNull()) it->second(value, Reader(source_, Key(key)));
        }
    }

    [[noreturn]] void Fail(const char* expected, std::string_view key) const {
        throw FormatError(
            fmt::format("{}: \"{}\" must be {}", source_, key.empty() ? prefix_ : Key(key), expected));
    }

    std::string String(const Json& v) const {
        if (!v.IsString()) Fail("a string", {});
        return v.AsString();
    }
    bool Bool(const Json& v) const {
        if (!v.IsBool()) Fail("true or false", {});
        return v.AsBool();
    }
    int Int(const Json& v) const {
        if (v.GetKind() != Json::Kind::Int || v.AsInt64() < std::numeric_limits<int>::min() ||
            v.AsInt64() > std::numeric_limits<int>::max())
            Fail("a 32-bit integer", {});
        return static_cast<int>(v.AsInt64());
    }
    double Number(const Json& v) const {
        if (!v.IsNumber()) Fail("a number", {});
        return v.AsDouble();
    }
    template <class E, std::size_t N>
    E Choice(const Json& v, const std::pair<const char*, E> (&choices)[N], const char* expected) const {
        if (v.IsString())
            for (const auto& [name, value] : choices)
                if (v.AsString() == name) return value;
        Fail(expected, {});
    }

    /// The reader of element i of the list that this reader reads.
    Reader Item(std::size_t i) const { return Reader(source_, fmt::format("{}[{}]", prefix_, i)); }

private:
    std::string Key(std::string_view key) const {
        return prefix_.empty() ? std::string(key) : fmt::format("{}.{}", prefix_, key);
    }

    std::string_view source_;
    std::string prefix_;
};

// Binds a member to a field of the matching reader.
template <class T>
Reader::Field Set(T& field) {
    return [&field](const Json& v, const Reader& r) {
        if constexpr (std::is_same_v<T, std::string>)
            field = r.String(v);
        else if constexpr (std::is_same_v<T, bool>)
            field = r.Bool(v);
        else if constexpr (std::is_same_v<T, int>)
            field = r.Int(v);
        else
            field = static_cast<T>(r.Number(v));
    };
}

constexpr std::pair<const char*, PlatformKind> kPlatforms[] = {
    {"Linux", PlatformKind::Linux},     {"Windows", PlatformKind::Windows}, {"MacOS", PlatformKind::MacOS},
    {"Android", PlatformKind::Android}, {"IOS", PlatformKind::IOS},         {"Web", PlatformKind::Web},
};
constexpr std::pair<const char*, Reachability> kReachability[] = {
    {"none", Reachability::NotReachable},
    {"carrier", Reachability::Carrier},
    {"localNetwork", Reachability::LocalNetwork},
};

std::vector<NetworkInterface> ReadInterfaces(const Json& list, const Reader& r) {
    if (!list.IsArray()) r.Fail("a list of interfaces or \"unavailable\"", {});
    std::vector<NetworkInterface> out;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        NetworkInterface n;
        r.Item(i).Each(list.At(i), {{"name", Set(n.name)}, {"address", Set(n.address)}});
        out.push_back(std::move(n));
    }
    return out;
}

} // namespace

DeviceProfile DeviceProfile::Desktop() {
    DeviceProfile p;
    utsname un{};
    if (::uname(&un) == 0) p.operatingSystem = fmt::format("{} {}", un.sysname, un.release);
    if (unsigned n = std::thread::hardware_concurrency(); n > 0) p.processorCount = static_cast<int>(n);
    if (int mhz = ProcessorFrequencyMHz(); mhz > 0) p.processorFrequencyMHz = mhz;
    if (long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE); pages > 0 && size > 0)
        p.systemMemoryMB = static_cast<int>(static_cast<long long>(pages) * size / (1024 * 1024));
    p.networkInterfaces = NetworkInterfaces();
    p.language = LanguageFromLocale();
    p.uniqueIdentifier = UniqueIdentifier();
    ReadTimeZone(p);
    return p;
}

DeviceProfile DeviceProfile::Load(const std::filesystem::path& path) {
    DeviceProfile p = Parse(ReadFile(path), path.string());
    if (!p.arScript.empty() && std::filesystem::path(p.arScript).is_relative())
        p.arScript = (path.parent_path() / p.arScript).string();
    return p;
}

DeviceProfile DeviceProfile::Parse(std::string_view text, std::string_view source) {
    Json doc;
    try {
        doc = Json::Parse(text);
    } catch (const Error& e) {
        throw FormatError(fmt::format("{}: {}", source, e.Message()));
    }
    DeviceProfile p = Desktop();
    bool safeAreaGiven = false;
    Reader top(source, {});
    if (!doc.IsObject()) throw FormatError(fmt::format("{}: a device profile must be a JSON object", source));
    top.Each(
        doc,
        {
            {"platform", [&](const Json& v,
                             const Reader& r) { p.platform = r.Choice(v, kPlatforms, "a platform name"); }},
            {"model", Set(p.model)},
            {"operatingSystem", Set(p.operatingSystem)},
            {"uniqueIdentifier", Set(p.uniqueIdentifier)},
            {"graphicsInterface", Set(p.graphicsInterface)},
            {"supportsHdrRenderTexture", Set(p.supportsHdrRenderTexture)},
            {"renderThread", Set(p.renderThread)},
            {"graphicsMemoryMB", Set(p.graphicsMemoryMB)},
            {"systemMemoryMB", Set(p.systemMemoryMB)},
            {"processorCount", Set(p.processorCount)},
            {"processorFrequencyMHz", Set(p.processorFrequencyMHz)},
            {"networkInterfaces",
             [&](const Json& v, const Reader& r) {
                 if (v.IsString() && v.AsString() == "unavailable")
                     p.networkInterfaces.reset();
                 else
                     p.networkInterfaces = ReadInterfaces(v, r);
             }},
            {"reachability",
             [&](const Json& v, const Reader& r) {
                 p.reachability = r.Choice(v, kReachability, "\"none\", \"carrier\" or \"localNetwork\"");
             }},
            {"language", Set(p.language)},
            {"utcOffsetMinutes", Set(p.utcOffsetMinutes)},
            {"timeZone", Set(p.timeZone)},
            {"screenWidth", Set(p.screenWidth)},
            {"screenHeight", Set(p.screenHeight)},
            {"screenDpi", Set(p.screenDpi)},
            {"notchHeight", Set(p.notchHeight)},
            {"safeArea",
             [&](const Json& v, const Reader& r) {
                 safeAreaGiven = true;
                 r.Each(v, {{"left", Set(p.safeArea.left)},
                            {"top", Set(p.safeArea.top)},
                            {"right", Set(p.safeArea.right)},
                            {"bottom", Set(p.safeArea.bottom)}});
             }},
            {"apiLevel", Set(p.apiLevel)},
            {"layoutInDisplayCutoutMode", Set(p.layoutInDisplayCutoutMode)},
            {"arScript", Set(p.arScript)},
            {"batteryLevel", Set(p.batteryLevel)},
            {"batteryCharging", Set(p.batteryCharging)},
            {"gravity",
             [&](const Json& v, const Reader& r) {
                 r.Each(v, {{"x", Set(p.gravity.x)}, {"y", Set(p.gravity.y)}, {"z", Set(p.gravity.z)}});
             }},
            {"location",
             [&](const Json& v, const Reader& r) {
                 DeviceLocation& l = p.location;
                 r.Each(v, {{"enabled", Set(l.enabled)},
                            {"hasFix", Set(l.hasFix)},
                            {"startSeconds", Set(l.startSeconds)},
                            {"latitude", Set(l.latitude)},
                            {"longitude", Set(l.longitude)},
                            {"altitude", Set(l.altitude)},
                            {"horizontalAccuracy", Set(l.horizontalAccuracy)},
                            {"verticalAccuracy", Set(l.verticalAccuracy)}});
             }},
        });
    if (p.screenWidth <= 0 || p.screenHeight <= 0)
        throw FormatError(fmt::format("{}: the screen must be at least one pixel wide and high", source));
    if (!safeAreaGiven) p.safeArea.top = p.notchHeight;
    return p;
}

namespace {
std::unique_ptr<DeviceProfile>& CurrentSlot() {
    static std::unique_ptr<DeviceProfile> current = std::make_unique<DeviceProfile>(DeviceProfile::Desktop());
    return current;
}
} // namespace

const DeviceProfile& DeviceProfile::Current() {
    return *CurrentSlot();
}

void DeviceProfile::SetCurrent(DeviceProfile profile) {
    // The game's local clock keeps to the profile's zone, wherever this machine is.
    SetLocalUtcOffset(TimeSpan::FromMinutes(profile.utcOffsetMinutes));
    CurrentSlot() = std::make_unique<DeviceProfile>(std::move(profile));
}

} // namespace Engine
