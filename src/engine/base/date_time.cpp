#include "engine/base/date_time.h"

#include "engine/base/error.h"
#include "engine/base/text.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace Engine {

namespace {

constexpr std::int64_t kTicksPerDay = TimeSpan::TicksPerDay;
constexpr int kDaysBefore[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

// The fixed offset in ticks, or this marker for "the system's zone".
constexpr std::int64_t kSystemZone = INT64_MIN;
std::atomic<std::int64_t> g_fixedOffset{kSystemZone};

bool Leap(int y) noexcept {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

std::int64_t DaysBeforeYear(int y) noexcept {
    const std::int64_t n = y - 1;
    return n * 365 + n / 4 - n / 100 + n / 400;
}

struct Civil {
    int year, month, day, dayOfYear;
};

Civil ToCivil(std::int64_t ticks) noexcept {
    std::int64_t n = ticks / kTicksPerDay;
    const std::int64_t y400 = n / 146097;
    n -= y400 * 146097;
    std::int64_t y100 = n / 36524;
    if (y100 == 4) y100 = 3;
    n -= y100 * 36524;
    const std::int64_t y4 = n / 1461;
    n -= y4 * 1461;
    std::int64_t y1 = n / 365;
    if (y1 == 4) y1 = 3;
    n -= y1 * 365;
    const int year = int(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    const int* before = kDaysBefore[Leap(year)];
    int month = 1;
    while (n >= before[month]) ++month;
    return {year, month, int(n - before[month - 1] + 1), int(n + 1)};
}

void CheckTicks(std::int64_t ticks) {
    if (ticks < 0 || ticks > DateTime::MaxTicks) throw OutOfRangeError("The date is outside year 1 to 9999.");
}

std::int64_t CheckedAdd(std::int64_t ticks, std::int64_t delta) {
    std::int64_t r;
    if (__builtin_add_overflow(ticks, delta, &r)) CheckTicks(-1);
    CheckTicks(r);
    return r;
}

std::int64_t ScaledTicks(double value, std::int64_t scale) {
    const double t = std::round(value * double(scale));
    if (!(t > -9.2e18 && t < 9.2e18)) throw OverflowError("The time span is too long.");
    return static_cast<std::int64_t>(t);
}

std::int64_t SystemOffset(std::int64_t utcTicks) noexcept {
    std::time_t t =
        static_cast<std::time_t>((utcTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return 0;
    return std::int64_t(local.tm_gmtoff) * TimeSpan::TicksPerSecond;
}

// ---- Formatting -------------------------------------------------------------------------

void Pad(std::string& out, std::int64_t v, int width) {
    char buf[24];
    int n = 0;
    if (v < 0) out.push_back('-'), v = -v;
    do buf[n++] = char('0' + v % 10), v /= 10;
    while (v > 0);
    for (int k = n; k < width; ++k) out.push_back('0');
    while (n > 0) out.push_back(buf[--n]);
}

int Repeat(std::string_view f, std::size_t i) {
    std::size_t j = i;
    while (j < f.size() && f[j] == f[i]) ++j;
    return int(j - i);
}

void AppendOffset(std::string& out, std::int64_t offsetTicks, int count) {
    out.push_back(offsetTicks < 0 ? '-' : '+');
    const std::int64_t minutes = (offsetTicks < 0 ? -offsetTicks : offsetTicks) / TimeSpan::TicksPerMinute;
    Pad(out, minutes / 60, count == 1 ? 1 : 2);
    if (count >= 3) {
        out.push_back(':');
        Pad(out, minutes % 60, 2);
    }
}

std::string_view StandardPattern(char c) {
    switch (c) {
    case 'd':
        return "M/d/yyyy";
    case 'D':
        return "dddd, MMMM d, yyyy";
    case 'f':
        return "dddd, MMMM d, yyyy h:mm tt";
    case 'F':
        return "dddd, MMMM d, yyyy h:mm:ss tt";
    case 'g':
        return "M/d/yyyy h:mm tt";
    case 'G':
        return "M/d/yyyy h:mm:ss tt";
    case 'm':
    case 'M':
        return "MMMM d";
    case 'o':
    case 'O':
        return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
    case 'r':
    case 'R':
        return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
    case 's':
        return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 't':
        return "h:mm tt";
    case 'T':
        return "h:mm:ss tt";
    case 'u':
        return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'U':
        return "dddd, MMMM d, yyyy h:mm:ss tt";
    case 'y':
    case 'Y':
        return "MMMM yyyy";
    default:
        return {};
    }
}

[[noreturn]] void BadFormat() {
    throw FormatError("Input string was not in a correct format.");
}

void AppendCustom(std::string& out, const DateTime& t, std::string_view f) {
    const Civil c = ToCivil(t.Ticks());
    for (std::size_t i = 0; i < f.size();) {
        const char ch = f[i];
        const int n = Repeat(f, i);
        switch (ch) {
        case 'd':
            if (n <= 2)
                Pad(out, c.day, n);
            else if (n == 3)
                out.append(kDayNames[int(t.DayOfWeek())], 3);
            else
                out += kDayNames[int(t.DayOfWeek())];
            break;
        case 'M':
            if (n <= 2)
                Pad(out, c.month, n);
            else if (n == 3)
                out.append(kMonthNames[c.month - 1], 3);
            else
                out += kMonthNames[c.month - 1];
            break;
        case 'y':
            if (n <= 2)
                Pad(out, c.year % 100, n);
            else
                Pad(out, c.year, n);
            break;
        case 'h':
            Pad(out, (t.Hour() + 11) % 12 + 1, n >= 2 ? 2 : 1);
            break;
        case 'H':
            Pad(out, t.Hour(), n >= 2 ? 2 : 1);
            break;
        case 'm':
            Pad(out, t.Minute(), n >= 2 ? 2 : 1);
            break;
        case 's':
            Pad(out, t.Second(), n >= 2 ? 2 : 1);
            break;
        case 'f':
        case 'F': {
            if (n > 7) BadFormat();
            std::int64_t fraction = t.Ticks() % TimeSpan::TicksPerSecond;
            for (int k = n; k < 7; ++k) fraction /= 10;
            std::string digits;
            Pad(digits, fraction, n);
            if (ch == 'F') {
                while (!digits.empty() && digits.back() == '0') digits.pop_back();
                if (digits.empty() && !out.empty() && out.back() == '.') out.pop_back();
            }
            out += digits;
            break;
        }
        case 't':
            if (n == 1)
                out.push_back(t.Hour() < 12 ? 'A' : 'P');
            else
                out += t.Hour() < 12 ? "AM" : "PM";
            break;
        case 'z': {
            const std::int64_t offset =
                t.Kind() == DateTimeKind::Utc
                    ? 0
                    : LocalUtcOffset(t.Kind() == DateTimeKind::Local ? t.ToUniversalTime().Ticks()
                                                                     : t.Ticks())
                          .Ticks();
            AppendOffset(out, offset, n);
            break;
        }
        case 'K':
            if (t.Kind() == DateTimeKind::Utc)
                out.push_back('Z');
            else if (t.Kind() == DateTimeKind::Local)
                AppendOffset(out, (t - t.ToUniversalTime()).Ticks(), 3);
            break;
        case 'g':
            out += "A.D.";
            break;
        case '\'':
        case '"': {
            std::size_t j = i + 1;
            while (j < f.size() && f[j] != ch) {
                if (f[j] == '\\' && j + 1 < f.size()) ++j;
                out.push_back(f[j++]);
            }
            if (j >= f.size()) BadFormat(); // an unclosed quote
            i = j + 1;
            continue;
        }
        case '%':
            // "%d" is the custom "d", not the standard pattern; "%%" is not allowed.
            if (i + 1 >= f.size() || f[i + 1] == '%') BadFormat();
            i += 1;
            continue;
        case '\\':
            if (i + 1 >= f.size()) BadFormat();
            out.push_back(f[i + 1]);
            i += 2;
            continue;
        default:
            out.push_back(ch);
            i += 1;
            continue;
        }
        i += std::size_t(n);
    }
}

// ---- Parsing ----------------------------------------------------------------------------

struct Reader {
    std::string_view s;
    std::size_t i = 0;

    bool End() const { return i >= s.size(); }
    char Peek() const { return i < s.size() ? s[i] : '\0'; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++i;
        return true;
    }
    // Reads `min` to `max` digits.
    bool Number(int min, int max, int& v) {
        v = 0;
        int n = 0;
        while (n < max && Peek() >= '0' && Peek() <= '9') v = v * 10 + (s[i++] - '0'), ++n;
        return n >= min;
    }
    void Blanks() {
        while (Peek() == ' ') ++i;
    }
};

bool ParseDate(Reader& r, int& y, int& mo, int& d) {
    const std::size_t start = r.i;
    if (r.Number(4, 4, y) && (r.Peek() == '-' || r.Peek() == '/')) {
        const char sep = r.s[r.i++];
        return r.Number(1, 2, mo) && r.Take(sep) && r.Number(1, 2, d);
    }
    r.i = start;
    return r.Number(1, 2, mo) && r.Take('/') && r.Number(1, 2, d) && r.Take('/') && r.Number(4, 4, y);
}

bool ParseText(std::string_view text, DateTime& out) {
    Reader r{Trim(text)};
    int y, mo, d;
    if (!ParseDate(r, y, mo, d)) return false;
    int h = 0, mi = 0, sec = 0;
    std::int64_t fraction = 0;
    std::optional<std::int64_t> zone;
    if (!r.End()) {
        if (!r.Take('T') && !r.Take(' ')) return false;
        r.Blanks();
        if (!r.Number(1, 2, h) || !r.Take(':') || !r.Number(1, 2, mi)) return false;
        if (r.Take(':')) {
            if (!r.Number(1, 2, sec)) return false;
            if (r.Take('.')) {
                int digits = 0;
                while (r.Peek() >= '0' && r.Peek() <= '9') {
                    if (digits < 7) fraction = fraction * 10 + (r.s[r.i] - '0'), ++digits;
                    ++r.i;
                }
                if (digits == 0) return false;
                for (; digits < 7; ++digits) fraction *= 10;
            }
        }
        r.Blanks();
        if (r.Peek() == 'A' || r.Peek() == 'P' || r.Peek() == 'a' || r.Peek() == 'p') {
            const bool pm = r.Peek() == 'P' || r.Peek() == 'p';
            ++r.i;
            if (!r.Take('M') && !r.Take('m')) return false;
            if (h < 1 || h > 12) return false;
            h = h % 12 + (pm ? 12 : 0);
            r.Blanks();
        }
        if (r.Take('Z')) {
            zone = 0;
        } else if (r.Peek() == '+' || r.Peek() == '-') {
            const bool minus = r.s[r.i++] == '-';
            int zh, zm = 0;
            if (!r.Number(2, 2, zh)) return false;
            if (r.Take(':') || (r.Peek() >= '0' && r.Peek() <= '9')) {
                if (!r.Number(2, 2, zm)) return false;
            }
            if (zh > 14 || zm > 59) return false;
            zone = (minus ? -1 : 1) * (zh * TimeSpan::TicksPerHour + zm * TimeSpan::TicksPerMinute);
        }
        if (!r.End()) return false;
    }
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DateTime::DaysInMonth(y, mo)) return false;
    if (h > 23 || mi > 59 || sec > 59) return false;
    const std::int64_t ticks = DateTime(y, mo, d, h, mi, sec).Ticks() + fraction;
    if (!zone) {
        out = DateTime(ticks);
        return true;
    }
    const std::int64_t utc = ticks - *zone;
    if (utc < 0 || utc > DateTime::MaxTicks) return false;
    out = DateTime(utc, DateTimeKind::Utc).ToLocalTime();
    return true;
}

} // namespace

// ---- TimeSpan ---------------------------------------------------------------------------

TimeSpan TimeSpan::FromDays(double v) {
    return TimeSpan(ScaledTicks(v, TicksPerDay));
}
TimeSpan TimeSpan::FromHours(double v) {
    return TimeSpan(ScaledTicks(v, TicksPerHour));
}
TimeSpan TimeSpan::FromMinutes(double v) {
    return TimeSpan(ScaledTicks(v, TicksPerMinute));
}
TimeSpan TimeSpan::FromSeconds(double v) {
    return TimeSpan(ScaledTicks(v, TicksPerSecond));
}
TimeSpan TimeSpan::FromMilliseconds(double v) {
    return TimeSpan(ScaledTicks(v, TicksPerMillisecond));
}

std::string TimeSpan::ToString() const {
    std::string out;
    // The most negative span has no positive counterpart; its parts are taken one by one.
    const bool negative = ticks_ < 0;
    auto part = [&](std::int64_t v) { return negative ? -v : v; };
    if (negative) out.push_back('-');
    if (Days() != 0) {
        Pad(out, part(Days()), 1);
        out.push_back('.');
    }
    Pad(out, part(Hours()), 2);
    out.push_back(':');
    Pad(out, part(Minutes()), 2);
    out.push_back(':');
    Pad(out, part(Seconds()), 2);
    if (const std::int64_t fraction = part(ticks_ % TicksPerSecond); fraction != 0) {
        out.push_back('.');
        Pad(out, fraction, 7);
    }
    return out;
}

// ---- DateTime ---------------------------------------------------------------------------

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind)
    : ticks_(ticks)
    , kind_(kind) {
    CheckTicks(ticks);
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind)
    : kind_(kind) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        throw OutOfRangeError("Year, Month, and Day parameters describe an un-representable DateTime.");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw OutOfRangeError("Hour, Minute, and Second parameters describe an un-representable DateTime.");
    const std::int64_t days = DaysBeforeYear(year) + kDaysBefore[Leap(year)][month - 1] + day - 1;
    ticks_ = days * kTicksPerDay + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
             second * TimeSpan::TicksPerSecond + millisecond * TimeSpan::TicksPerMillisecond;
}

DateTime DateTime::MaxValue() noexcept {
    return FromParts(MaxTicks, DateTimeKind::Unspecified);
}

DateTime DateTime::UtcNow() noexcept {
    using namespace std::chrono;
    const auto since = duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(
        system_clock::now().time_since_epoch());
    return FromParts(UnixEpochTicks + since.count(), DateTimeKind::Utc);
}

DateTime DateTime::Now() noexcept {
    const std::int64_t utc = UtcNow().ticks_;
    return FromParts(utc + LocalUtcOffset(utc).Ticks(), DateTimeKind::Local);
}

DateTime DateTime::Today() noexcept {
    return Now().Date();
}

DateTime DateTime::FromUnixSeconds(std::int64_t seconds) {
    if (seconds < -UnixEpochTicks / TimeSpan::TicksPerSecond ||
        seconds > (MaxTicks - UnixEpochTicks) / TimeSpan::TicksPerSecond)
        CheckTicks(-1);
    return DateTime(UnixEpochTicks + seconds * TimeSpan::TicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::FromUnixMilliseconds(std::int64_t ms) {
    if (ms < -UnixEpochTicks / TimeSpan::TicksPerMillisecond ||
        ms > (MaxTicks - UnixEpochTicks) / TimeSpan::TicksPerMillisecond)
        CheckTicks(-1);
    return DateTime(UnixEpochTicks + ms * TimeSpan::TicksPerMillisecond, DateTimeKind::Utc);
}

bool DateTime::IsLeapYear(int year) {
    if (year < 1 || year > 9999) throw OutOfRangeError("Year must be between 1 and 9999.");
    return Leap(year);
}

int DateTime::DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) throw OutOfRangeError("Month must be between one and twelve.");
    const int* before = kDaysBefore[IsLeapYear(year)];
    return before[month] - before[month - 1];
}

std::int64_t DateTime::ToUnixSeconds() const noexcept {
    const std::int64_t utc = kind_ == DateTimeKind::Local ? ToUniversalTime().ticks_ : ticks_;
    const std::int64_t d = utc - UnixEpochTicks;
    return d / TimeSpan::TicksPerSecond - (d % TimeSpan::TicksPerSecond < 0);
}

std::int64_t DateTime::ToUnixMilliseconds() const noexcept {
    const std::int64_t utc = kind_ == DateTimeKind::Local ? ToUniversalTime().ticks_ : ticks_;
    const std::int64_t d = utc - UnixEpochTicks;
    return d / TimeSpan::TicksPerMillisecond - (d % TimeSpan::TicksPerMillisecond < 0);
}

int DateTime::Year() const noexcept {
    return ToCivil(ticks_).year;
}
int DateTime::Month() const noexcept {
    return ToCivil(ticks_).month;
}
int DateTime::Day() const noexcept {
    return ToCivil(ticks_).day;
}
int DateTime::DayOfYear() const noexcept {
    return ToCivil(ticks_).dayOfYear;
}
Engine::DayOfWeek DateTime::DayOfWeek() const noexcept {
    return static_cast<Engine::DayOfWeek>((ticks_ / kTicksPerDay + 1) % 7); // 0001-01-01 was a Monday
}

DateTime DateTime::Add(TimeSpan span) const {
    return FromParts(CheckedAdd(ticks_, span.Ticks()), kind_);
}
DateTime DateTime::AddTicks(std::int64_t ticks) const {
    return FromParts(CheckedAdd(ticks_, ticks), kind_);
}
DateTime DateTime::AddMilliseconds(double v) const {
    return Add(TimeSpan::FromMilliseconds(v));
}
DateTime DateTime::AddSeconds(double v) const {
    return Add(TimeSpan::FromSeconds(v));
}
DateTime DateTime::AddMinutes(double v) const {
    return Add(TimeSpan::FromMinutes(v));
}
DateTime DateTime::AddHours(double v) const {
    return Add(TimeSpan::FromHours(v));
}
DateTime DateTime::AddDays(double v) const {
    return Add(TimeSpan::FromDays(v));
}

DateTime DateTime::AddMonths(int months) const {
    if (months < -120000 || months > 120000) CheckTicks(-1);
    const Civil c = ToCivil(ticks_);
    const int total = c.year * 12 + (c.month - 1) + months;
    const int year = total / 12;
    const int month = total % 12 + 1;
    if (year < 1 || year > 9999) CheckTicks(-1);
    const int day = std::min(c.day, DaysInMonth(year, month));
    return FromParts(DateTime(year, month, day).ticks_ + ticks_ % kTicksPerDay, kind_);
}

DateTime DateTime::AddYears(int years) const {
    if (years < -10000 || years > 10000) CheckTicks(-1);
    return AddMonths(years * 12);
}

DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    const std::int64_t local = ticks_ + LocalUtcOffset(ticks_).Ticks();
    // Near the ends of the calendar the shifted value is clamped, as there is no other date.
    return FromParts(std::clamp<std::int64_t>(local, 0, MaxTicks), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    // The offset depends on the UTC moment that is sought: guess from the local reading, then
    // correct once with the offset in force at the guess.
    std::int64_t utc = ticks_ - LocalUtcOffset(ticks_).Ticks();
    utc = ticks_ - LocalUtcOffset(utc).Ticks();
    return FromParts(std::clamp<std::int64_t>(utc, 0, MaxTicks), DateTimeKind::Utc);
}

std::string DateTime::ToString() const {
    return ToString("G");
}

std::string DateTime::ToString(std::string_view format) const {
    if (format.empty()) format = "G";
    std::string out;
    if (format.size() == 1) {
        const std::string_view pattern = StandardPattern(format[0]);
        if (pattern.empty()) BadFormat();
        const char c = format[0];
        const bool universal = c == 'r' || c == 'R' || c == 'u' || c == 'U';
        const DateTime value = universal && kind_ != DateTimeKind::Utc ? ToUniversalTime() : *this;
        AppendCustom(out, value, pattern);
        return out;
    }
    AppendCustom(out, *this, format);
    return out;
}

bool DateTime::TryParse(std::string_view text, DateTime& result) noexcept {
    try {
        return ParseText(text, result);
    } catch (const Error&) {
        return false;
    }
}

DateTime DateTime::Parse(std::string_view text) {
    DateTime d;
    if (!ParseText(text, d))
        throw FormatError("String '" + std::string(text) + "' was not recognized as a valid DateTime.");
    return d;
}

std::string ToText(const DateTime& t) {
    return t.ToString();
}
std::string ToText(const DateTime& t, std::string_view format) {
    return t.ToString(format);
}
std::string ToText(TimeSpan span) {
    return span.ToString();
}

// ---- Local zone -------------------------------------------------------------------------

void SetLocalUtcOffset(std::optional<TimeSpan> offset) noexcept {
    g_fixedOffset.store(offset ? offset->Ticks() : kSystemZone, std::memory_order_relaxed);
}

TimeSpan LocalUtcOffset(std::int64_t utcTicks) noexcept {
    const std::int64_t fixed = g_fixedOffset.load(std::memory_order_relaxed);
    return TimeSpan(fixed != kSystemZone ? fixed : SystemOffset(utcTicks));
}

} // namespace Engine
