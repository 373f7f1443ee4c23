// LanguAdapterTool: makes a template of the host game follow the host's language. A template is
// authored once for all languages; the tool on its root records, per object, the base names of
// its image's sprite and its raw image's texture, and per rectangle a layout for each language.
// When the resource layer instantiates the template (GameObjectLoader::CreateInstantiate), the
// tool loads each recorded image in the current language through the instance's resource
// observer and writes back the layouts recorded for that language.
//
//     "components": [{"$type": "LanguAdapterTool",
//       "_LanInfoList": [{"_Obj": {"$ref": "flag"}, "_Image": {"$ref": "flagImage"}, "_Image_Name": "flag"}],
//       "_TransList": [{"_RectTrans": {"$ref": "flagRect"}, "_Lang": "English", "_SizeDelta": [300, 80],
//       ...}]}]
//
// An object without a layout for the current language keeps its own; an image whose load gives
// nothing keeps its sprite. Main thread only.
#pragma once
#include "core/settings/config.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "resources/observer/resource_observer.h"
#include "resources/scene/game_object_loader.h"

#include <utility>
#include <vector>

/// The images of one object, by the base names of what they showed when recorded.
struct SCRIPT() LanBaseInfo {
    LanBaseInfo() = default;
    /// Records obj's image and raw image and the base names of their sprite and texture.
    explicit LanBaseInfo(Engine::Ref<Engine::Transform> obj);

    Engine::Ref<Engine::SceneObject> _Obj;
    Engine::Ref<Engine::Image> _Image;
    std::string _Image_Name;
    Engine::Ref<Engine::RawImage> _RawImage;
    std::string _RawImage_Name;

    /// True when either base name is set.
    bool IsValide() const { return !_Image_Name.empty() || !_RawImage_Name.empty(); }
    /// Loads the images in langTyp through ob, unless they already show that language's variant.
    void Init(Engine::Ref<::ResourceObserver> ob, Util::Resource::LanguageType langTyp);
};

/// One rectangle's layout for one language.
struct SCRIPT() RectTransInfo {
    RectTransInfo() = default;
    /// Records tras's rectangle for _currentSelect; an object without one is logged and stays empty.
    RectTransInfo(Engine::Ref<Engine::Transform> tras, Util::Resource::LanguageType _currentSelect);

    Engine::Ref<Engine::RectTransform> _RectTrans;
    Util::Resource::LanguageType _Lang = Util::Resource::LanguageType::None;
    Engine::Vector2 _AnchorMin, _AnchorMax, _pivot, _SizeDelta, _AnchoredPosition;
    Engine::Vector3 _LocalScale{1, 1, 1};
    /// The rotation in world space.
    Engine::Quaternion _Rotation;

    /// Writes the layout back.
    void Init();
};

class SCRIPT() LanguAdapterTool final : public Engine::Component,
                                        public Engine::AfterLoad,
                                        public Util::Resource::InstanceInit {
public:
    /// The stored form.
    STORED() std::vector<LanBaseInfo> _LanInfoList;
    STORED() std::vector<RectTransInfo> _TransList;

    /// The working form: per object its images, and its layouts by language.
    NOSCRIPT std::vector<std::pair<Engine::Ref<Engine::SceneObject>, LanBaseInfo>> _LanInfoDict;
    NOSCRIPT std::vector<std::pair<Engine::Ref<Engine::SceneObject>,
                                   std::vector<std::pair<Util::Resource::LanguageType, RectTransInfo>>>>
        _TransDict;

    /// Rebuilds the working form from the stored one (also when the component is made).
    void RebuildDict();
    /// Writes the working form back into the stored one.
    void EditorSetSerialized();
    /// The resource observer of this object, added when there is none.
    PROPERTY Engine::Ref<::ResourceObserver> ResourceObserver();
    /// Applies the current host language: images through ob, then the layouts of that language.
    void Init(Engine::Ref<::ResourceObserver> ob);

    NOSCRIPT void OnAfterLoad() override { RebuildDict(); }
    NOSCRIPT void InitInstance(const Engine::Ref<::ResourceObserver>& ob) override { Init(ob); }

protected:
    void OnCreate() override { RebuildDict(); }

private:
    Engine::Ref<::ResourceObserver> m_resourceObserver;
};
