/*
 * Asks the device once what it supports, keeps the answers in static fields, and later changes the
 * rendering size on request. Init has to run before SetResolutionAspectRatio, which scales the
 * ScreenWidth and ScreenHeight stored there; both are 0 until then. The target size is written
 * through its two setters, which also inform the notch hook. The RPS::RenderHost hooks are
 * optional and are skipped while unset.
 */
#include "render/device/game_render_settings.h"
#include "engine/base/error.h"

#include "core/settings/config.h"
#include "engine/base/log.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/system_info.h"
#include "render/settings/render_host.h"

#include <cmath>
#include <cstdint>

bool GameRenderSettings::UseHDR = false;
bool GameRenderSettings::SupportRGB111110Float = false;
bool GameRenderSettings::SupportHalfTexture = false;
bool GameRenderSettings::SupportMSAA2X = false;
bool GameRenderSettings::SupportMSAA4X = false;
bool GameRenderSettings::RPSettingRunLateUpdate = false;
bool GameRenderSettings::SupportASTC6X6 = false;
bool GameRenderSettings::SupportBlurSprite = true;
int GameRenderSettings::ScreenWidth = 0;
int GameRenderSettings::ScreenHeight = 0;
bool GameRenderSettings::IsTablet = false;
float GameRenderSettings::resolutionAspectRatio = 0.75f;
float GameRenderSettings::maxUIScale = 100;
int GameRenderSettings::_targetScreenWidth = 0;
int GameRenderSettings::_targetScreenHeight = 0;
std::string GameRenderSettings::s_log;

namespace {
void TellNotch() {
    if (RPS::RenderHost::notchTargetResolution)
        RPS::RenderHost::notchTargetResolution(GameRenderSettings::ScreenWidth,
                                               GameRenderSettings::ScreenHeight);
}
} // namespace

// Each setter calls the notch hook by itself, so changing both sides calls it twice with the same
// screen size.
void GameRenderSettings::TargetScreenWidth(int w) {
    _targetScreenWidth = w;
    TellNotch();
}

void GameRenderSettings::TargetScreenHeight(int h) {
    _targetScreenHeight = h;
    TellNotch();
}

void GameRenderSettings::Init(int x, int y) {
    using Engine::FormatUsage;
    using Engine::GraphicsFormat;
    using Engine::SystemInfo;
    // Stored before the setters run, because TellNotch passes these two fields on and would
    // otherwise report the old size.
    ScreenWidth = x;
    ScreenHeight = y;
    TargetScreenWidth(ScreenWidth);
    TargetScreenHeight(ScreenHeight);

    std::string text;
    auto line = [&](const char* l) {
        text += l;
        text += '\n';
    };
    if (SystemInfo::SupportsRenderTextureFormat(Engine::RenderTextureFormat::RGB111110Float)) {
        SupportRGB111110Float = true;
        line("=============support RGB111110Float=============");
    }
    struct Probe {
        GraphicsFormat format;
        const char* line2x;
    };
    const Probe probes[] = {
        {GraphicsFormat::B10G11R11_UFloatPack32,
         "=============support RGB111110Float's 2X MSAA============="},
        {GraphicsFormat::R16G16B16A16_SFloat, "=============support ARGBHalf's 2X MSAA============="},
        {GraphicsFormat::R8G8B8A8_SInt, "=============support R8G8B8A8's 2X MSAA============="},
    };
    // One supported format is enough to set the flag, but the loop goes on so that each supported
    // format gets its own log line.
    for (const Probe& p : probes)
        if (SystemInfo::IsFormatSupported(p.format, FormatUsage::MSAA2x)) {
            SupportMSAA2X = true;
            line(p.line2x);
        }
    // The 4x probes set only the flag and add nothing to the log text.
    for (const Probe& p : probes)
        if (SystemInfo::IsFormatSupported(p.format, FormatUsage::MSAA4x)) SupportMSAA4X = true;
    if (SystemInfo::SupportsRenderTextureFormat(Engine::RenderTextureFormat::ARGBHalf)) {
        SupportHalfTexture = true;
        line("=============support ARGBHalf=============");
    }
    // Replaces the text of an earlier Init, whereas support flags set by that call stay set.
    s_log = text;
    Engine::Log::Warning(text);
    if (SystemInfo::SupportsTextureFormat(Engine::TextureFormat::ASTC_6x6))
        SupportASTC6X6 = true;
    else
        Engine::Log::Error("=============current device not support ASTC6X6=============");
    // Measured from Engine::Screen, not from the x and y passed in.
    IsTablet = isTablet();
    // The first-start quality estimate asks the device through the settings record.
    Util::Resource::QualityProbe::SupportMSAA2X() = [] { return GameRenderSettings::SupportMSAA2X; };
}

// Pixel diagonal divided by dots per inch: 2048 x 1536 at 264 is 2560 / 264 = 9.7 inches, a
// tablet; 2400 x 1080 at 400 is about 6.6, not one.
bool GameRenderSettings::isTablet() {
    std::int32_t w = Engine::Screen::width(), h = Engine::Screen::height();
    float dpi = Engine::Screen::dpi();
    // Also keeps the division below from dividing by zero.
    if (dpi == 0) return true;
    std::int32_t squares =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(w) +
                                  static_cast<std::uint32_t>(h) * static_cast<std::uint32_t>(h));
    return std::sqrt(static_cast<double>(squares)) / dpi >= 7.0;
}

void GameRenderSettings::SetResolutionAspectRatio(float ratio) {
    // A ratio that gives no whole number of pixels is refused rather than converted.
    const float largest = static_cast<float>(std::max(ScreenWidth, ScreenHeight));
    // The isfinite test is needed for NaN, which would pass both comparisons. The upper bound
    // keeps the conversions to int in range: on a screen whose longer side is 1920, a ratio of
    // 34.1 passes and 34.2 is refused.
    if (!std::isfinite(ratio) || ratio < 0 || ratio * largest > 65536.0f)
        throw Engine::ArgumentError(
            "SetResolutionAspectRatio: the ratio must be a number from 0 that keeps the "
            "screen at most 65536 pixels wide");
    // Scales the stored screen size, not the current target, so repeated calls do not compound.
    // 2340 x 1080 at 0.75 gives 1755 x 810.
    TargetScreenWidth(static_cast<int>(static_cast<float>(ScreenWidth) * ratio));
    TargetScreenHeight(static_cast<int>(static_cast<float>(ScreenHeight) * ratio));
    // A ratio of 0, or one so small that a side truncates to 0, is accepted but leaves the
    // resolution alone; the target fields and the UI scale hook still get the new size.
    if (_targetScreenWidth >= 1 && _targetScreenHeight >= 1)
        Engine::Screen::SetResolution(_targetScreenWidth, _targetScreenHeight, Engine::Screen::fullScreen());
    if (RPS::RenderHost::adaptUIScale)
        RPS::RenderHost::adaptUIScale(static_cast<float>(_targetScreenWidth),
                                      static_cast<float>(_targetScreenHeight));
}
