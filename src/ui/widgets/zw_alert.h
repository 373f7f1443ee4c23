// The hub's message boxes: a modal box with OK and Cancel (ZWAlertBox) and its twin for work-order
// notices, toasts that stack upwards (ZWAlertMini), and two spinners that stay up while any caller
// holds them (ZWAlertWaitBox with a text, ZWAlertLoading without). ZWAlert makes them from the
// templates "ZWAlertsPrefabs/<class name>" under ZWAlert's default canvas: an app's own packaged
// template of that name, or the framework's (content/templates/ZWAlertsPrefabs), whose buttons
// call OnBtnClickOk, OnBtnClickCancel and OnBtnClickMask through stored calls.
//
//     ZWAlert::DefaultCanvas(loadingCanvas);
//     ZWAlert::ShowModal(ZWLanguageBuiltin::Get(ZWLanguageBuiltin::initTsFail), Retry, Quit,
//                        ZWLanguageBuiltin::Get(ZWLanguageBuiltin::clickRetry));
//     std::string wait = ZWAlert::ShowWaitBox("…");   ...   ZWAlert::HideWaitBox(wait);
//
// The shared box, work-order box, wait box and spinner live until their canvas goes; the next use
// after that makes new ones. A toast lives about 3 seconds. Main thread only.
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

/// One caller's entry in the wait box.
struct SCRIPT() AlertWaitData {
    std::string uuid;
    std::string showText;
    AlertWaitData() = default;
    AlertWaitData(std::string uuid_, std::string lastText)
        : uuid(std::move(uuid_))
        , showText(std::move(lastText)) {}
};

class SCRIPT() ZWAlertBox : public Engine::UIBehaviour {
public:
    using OnOk = Engine::Callback<void()>;
    using OnCancel = Engine::Callback<void()>;

    // Set by the template.
    STORED() Engine::Ref<Engine::SceneObject> BtnOk;
    STORED() Engine::Ref<Engine::SceneObject> BtnCancel;
    STORED() Engine::Ref<Engine::Text> OKBtnText;
    STORED() Engine::Ref<Engine::Text> CancelBtnText;
    STORED() Engine::Ref<Engine::Text> LabelContent;
    STORED() Engine::Ref<Engine::Text> Title;

    OnOk onOk;
    OnCancel onCancel;
    bool _isModal = true;

    /// The shared box, made hidden on first use (and again after it was destroyed).
    static Engine::Ref<ZWAlertBox> GetInstance();
    /// Shows msg (and title) with the buttons asked for; none for a caption means the built-in
    /// "CONFIRM" or "CANCEL" text. The callbacks replace earlier ones.
    void Show(std::string msg, std::string title, bool showOk, bool showCancel, bool isModal, OnOk fOnOk,
              OnCancel fOnCancel, std::optional<std::string> btnOK = std::nullopt,
              std::optional<std::string> btnCancell = std::nullopt);
    /// Hides the box, then calls onOk.
    void OnBtnClickOk();
    /// Hides the box, then calls onCancel.
    void OnBtnClickCancel();
    /// As Cancel when the box is not modal; nothing when it is.
    void OnBtnClickMask();

protected:
    void Fill(const std::string& msg, bool showOk, bool showCancel, bool isModal, OnOk fOnOk,
              OnCancel fOnCancel, const std::optional<std::string>& btnOK,
              const std::optional<std::string>& btnCancell);
    void Present();

private:
    static inline Engine::Ref<ZWAlertBox> _instance;
};

class SCRIPT() ZWWorkOrderAlertBox : public ZWAlertBox {
public:
    /// The shared work-order box, made hidden on first use.
    PROPERTY static Engine::Ref<ZWWorkOrderAlertBox> Instance();
    /// As ZWAlertBox::Show, without a title.
    void Show(std::string msg, bool showOk, bool showCancel, bool isModal, OnOk fOnOk, OnCancel fOnCancel,
              std::optional<std::string> btnOK = std::nullopt,
              std::optional<std::string> btnCancell = std::nullopt);

private:
    static inline Engine::Ref<ZWWorkOrderAlertBox> _instance;
};

class SCRIPT() ZWAlertMini : public Engine::UIBehaviour {
public:
    STORED() Engine::Ref<Engine::Text> labelText;
    /// The toasts on screen, oldest first.
    static inline std::vector<Engine::Ref<ZWAlertMini>> _instances;
    /// A new toast each time.
    static Engine::Ref<ZWAlertMini> GetInstance();
    /// Shows msg at height 200, moves the older toasts 80 up, and fades out over 3 seconds.
    void Show(std::string msg);

protected:
    void OnDisable() override;
};

class SCRIPT() ZWAlertWaitBox : public Engine::UIBehaviour {
public:
    STORED() Engine::Ref<Engine::Text> tipsWaitText;
    STORED() Engine::Ref<Engine::SceneObject> rotateImage;
    std::vector<AlertWaitData> _queueWaitUUID;
    /// Degrees per fixed step.
    float _rotateSpeed = -5;

    static Engine::Ref<ZWAlertWaitBox> GetInstance();
    /// Shows the box with text; the returned uuid is the caller's hold on it.
    std::string ShowWithText(std::string text);
    /// Releases a hold; the box hides when none is left, else shows the newest text still held.
    void Hide(std::optional<std::string> uuid);
    void ForceHide();

protected:
    void OnFixedUpdate() override;

private:
    static inline Engine::Ref<ZWAlertWaitBox> _instance;
};

class SCRIPT() ZWAlertLoading : public Engine::UIBehaviour {
public:
    STORED() Engine::Ref<Engine::Transform> loadingImg;
    /// Each caller's uuid, as key and value.
    std::map<std::string, std::string> _dicWaitUUID;
    float _rotateSpeed = -5;

    static Engine::Ref<ZWAlertLoading> GetInstance();
    std::string Show(bool log = true);
    void Hide(std::optional<std::string> uuid, bool log = true);
    void ForceHide();

protected:
    void OnFixedUpdate() override;

private:
    static inline Engine::Ref<ZWAlertLoading> _instance;
};

class SCRIPT() ZWAlert {
public:
    /// The parent of every alert.
    static inline Engine::Ref<Engine::Canvas> _defaultCanvas;
    /// Sets the parent of every alert; none is logged as an error and stored.
    PROPERTY static void DefaultCanvas(Engine::Ref<Engine::Canvas> canvas);
    PROPERTY static Engine::Ref<Engine::Canvas> DefaultCanvas() { return _defaultCanvas; }
    /// Makes the template "ZWAlertsPrefabs/" + alertName under the default canvas (local position
    /// 0, scale 1) and returns its component T. The template comes from templateLoader when it is
    /// set and gives one, else from the app's packaged resources
    /// (resources/ZWAlertsPrefabs/<alertName>.template.json), else it is the framework's own.
    template <class T>
    static Engine::Ref<T> InstantiateAlert(std::string alertName) {
        return Engine::Cast<T>(InstantiateAlert(std::move(alertName), Engine::Reflect::TypeOf<T>()));
    }
    static Engine::Ref<Engine::Component> InstantiateAlert(std::string alertName,
                                                           const Engine::Reflect::TypeInfo* type);
    /// A source of alert templates tried before the others (a root object, or none to go on).
    static inline Engine::Callback<Engine::Ref<Engine::SceneObject>(std::string)> templateLoader;

    static void ShowMini(std::string msg);
    static void Show(std::string msg);
    static void ShowModal(std::string msg, ZWAlertBox::OnOk fOnOk, ZWAlertBox::OnCancel fOnCancel = nullptr,
                          std::optional<std::string> strOk = std::nullopt,
                          std::optional<std::string> strCancel = std::nullopt);
    static void ShowModalWithOnlyOk(std::string msg, ZWAlertBox::OnOk fOnOk, bool isWorkOrderBox = false);
    static std::string ShowWaitBox(std::string msg);
    static void HideWaitBox(std::optional<std::string> uuid);
    static std::string ShowLoading(bool log = true);
    static void HideLoading(std::optional<std::string> uuid, bool log = true);
};
