/*
 * Switches a template's images and rectangle layouts to the host's current language. Records live
 * in two forms: flat stored lists, and vectors of pairs that RebuildDict builds from them and
 * EditorSetSerialized writes back. Init takes the images from the stored list but the layouts from
 * the working form, so RebuildDict must run after the stored layouts change and before Init.
 */
#include "text/lang_adapter/langu_adapter_tool.h"

#include "engine/base/log.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/scene/scene_object.h"
#include "resources/asset/resource_info.h"

using Util::Resource::LanguageType;
using Util::Resource::ResourceInfo;

namespace {

// Finds the value for key by linear search, appending a default one when it is missing, so entries
// keep their insertion order. The reference holds only until the next append to the same vector.
template <class K, class V>
V& Slot(std::vector<std::pair<K, V>>& dict, const K& key) {
    for (auto& [k, v] : dict)
        if (k == key) return v;
    return dict.emplace_back(key, V{}).second;
}

} // namespace

LanBaseInfo::LanBaseInfo(Engine::Ref<Engine::Transform> obj) {
    _Obj = obj->sceneObject();
    _Image = _Obj->GetComponent<Engine::Image>();
    if (_Image && _Image->sprite()) _Image_Name = ResourceInfo::GetLangSourceName(_Image->sprite()->name());
    _RawImage = _Obj->GetComponent<Engine::RawImage>();
    if (_RawImage && _RawImage->texture())
        _RawImage_Name = ResourceInfo::GetLangSourceName(_RawImage->texture()->name());
}

void LanBaseInfo::Init(Engine::Ref<ResourceObserver> ob, LanguageType langTyp) {
    const std::string suffix = ResourceInfo::GetLanguageSuffix(static_cast<int>(langTyp));
    if (_Image && !_Image_Name.empty()) {
        Engine::Ref<Engine::Sprite> shown = _Image->sprite();
        // The shown name carries the language suffix while the load is asked for by base name; an
        // image already showing the wanted variant is not loaded again.
        if (!shown || shown->name() != _Image_Name + suffix)
            if (Engine::Ref<Engine::Sprite> s = ob->LoadSprite(_Image_Name)) _Image->sprite(s);
    }
    if (_RawImage && !_RawImage_Name.empty()) {
        Engine::Ref<Engine::Texture> shown = _RawImage->texture();
        if (!shown || shown->name() != _RawImage_Name + suffix)
            if (Engine::Ref<Engine::Texture> t = ob->LoadTexture(_RawImage_Name)) _RawImage->texture(t);
    }
}

RectTransInfo::RectTransInfo(Engine::Ref<Engine::Transform> tras, LanguageType _currentSelect) {
    _RectTrans = Engine::Cast<Engine::RectTransform>(tras);
    if (!_RectTrans) {
        Engine::Log::Error(tras->sceneObject()->name() + "  has no RectTransform: no layout recorded");
        return;
    }
    _Lang = _currentSelect;
    _AnchorMin = _RectTrans->anchorMin();
    _AnchorMax = _RectTrans->anchorMax();
    _pivot = _RectTrans->pivot();
    _SizeDelta = _RectTrans->sizeDelta();
    _AnchoredPosition = _RectTrans->anchoredPosition();
    _LocalScale = _RectTrans->localScale();
    _Rotation = _RectTrans->rotation();
}

void RectTransInfo::Init() {
    if (!_RectTrans) return;
    _RectTrans->anchorMin(_AnchorMin);
    _RectTrans->anchorMax(_AnchorMax);
    _RectTrans->pivot(_pivot);
    _RectTrans->sizeDelta(_SizeDelta);
    _RectTrans->anchoredPosition(_AnchoredPosition);
    _RectTrans->localScale(_LocalScale);
    _RectTrans->rotation(_Rotation);
}

void LanguAdapterTool::RebuildDict() {
    _TransDict.clear();
    for (const RectTransInfo& r : _TransList) {
        if (!r._RectTrans) continue;
        // A second record for the same object and language overwrites the first, so the last in
        // the list wins. Records without a rectangle were skipped above, and EditorSetSerialized
        // then drops them from the stored list too.
        Slot(Slot(_TransDict, r._RectTrans->sceneObject()), r._Lang) = r;
    }
    _LanInfoDict.clear();
    for (const LanBaseInfo& b : _LanInfoList) Slot(_LanInfoDict, b._Obj) = b;
}

void LanguAdapterTool::EditorSetSerialized() {
    _TransList.clear();
    for (auto& [obj, byLanguage] : _TransDict)
        for (auto& [language, record] : byLanguage) {
            // The key decides: a record filed under another language than its own is stored under
            // the key's.
            record._Lang = language;
            _TransList.push_back(record);
        }
    _LanInfoList.clear();
    for (const auto& [obj, info] : _LanInfoDict) _LanInfoList.push_back(info);
}

Engine::Ref<ResourceObserver> LanguAdapterTool::ResourceObserver() {
    if (!m_resourceObserver) {
        // The global qualifier is needed because inside the class the name ResourceObserver means
        // this method.
        m_resourceObserver = GetComponent<::ResourceObserver>();
        if (!m_resourceObserver) m_resourceObserver = sceneObject()->AddComponent<::ResourceObserver>();
    }
    return m_resourceObserver;
}

void LanguAdapterTool::Init(Engine::Ref<::ResourceObserver> ob) {
    const auto language = static_cast<LanguageType>(
        Util::Resource::ConfigManager::InstanceData()->m_languageConfig->LangType());
    for (LanBaseInfo& info : _LanInfoList) info.Init(ob, language);
    for (auto& [obj, byLanguage] : _TransDict)
        for (auto& [l, record] : byLanguage)
            if (l == language) record.Init();
}
