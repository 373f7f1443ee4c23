// The framework's own alert templates: a dimmed screen with a rounded card for the boxes, a dark
// pill for toasts, a spinner card for waits. Sizes are for a canvas scaled to 1080 x 1920.
#include "engine/ui/default_controls.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "ui/anim/zw_scale_anim.h"
#include "ui/widgets/zw_alert.h"

using namespace Engine;

namespace {

const Color kInk{0.13f, 0.15f, 0.2f, 1};
const Color kMuted{0.35f, 0.38f, 0.45f, 1};

Ref<RectTransform> Node(const char* name, const Ref<Transform>& parent) {
    return UI::CreateObject(name, parent);
}

// Anchored to both corners with no size or offset, the rectangle equals its parent's and follows
// it. While the anchors stay so, sizeDelta acts as an inset.
void Fill(const Ref<RectTransform>& rt) {
    rt->anchorMin({0, 0});
    rt->anchorMax({1, 1});
    rt->sizeDelta({0, 0});
    rt->anchoredPosition({0, 0});
}

Ref<Image> Rounded(const Ref<RectTransform>& rt, Color c, float corner = 1) {
    auto img = rt->sceneObject()->AddComponent<Image>();
    img->sprite(DefaultControls::roundedSprite());
    img->type(Image::Type::Sliced);
    img->pixelsPerUnitMultiplier(corner);
    img->color(c);
    return img;
}

// The text starts out filling its parent; a layout group or the caller may place it otherwise
// afterwards. With raycastTarget off, a touch on the words goes to what lies behind them.
Ref<Text> Words(const Ref<Transform>& parent, const char* name, int size, Color c, TextAnchor a) {
    auto rt = Node(name, parent);
    Fill(rt);
    auto t = rt->sceneObject()->AddComponent<Text>();
    t->fontSize(size);
    t->color(c);
    t->alignment(a);
    t->raycastTarget(false);
    return t;
}

// Catches touches even at alpha 0, so raycastTarget is left alone here. Callers create it before
// the card, which puts it first among root's children, behind the rest.
Ref<Image> Dim(const Ref<RectTransform>& root, float alpha) {
    auto mask = Node("Mask", root);
    Fill(mask);
    auto img = mask->sceneObject()->AddComponent<Image>();
    img->color({0.02f, 0.03f, 0.08f, alpha});
    return img;
}

// The object is switched off before its components are added, so a caller can fill in their fields
// before the box runs. It is returned inactive; whoever shows it has to activate it.
Ref<SceneObject> Root(const char* name) {
    auto rt = UI::CreateObject(name, nullptr);
    rt->sceneObject()->SetActive(false);
    Fill(rt);
    return rt->sceneObject();
}

// A box: a dimmed screen, a card with title, message and two buttons in a row.
template <class Box>
Ref<SceneObject> MakeBox(const char* name, bool withTitle) {
    // withTitle is tested at run time, so Box needs a Title member even for the form built without
    // one, besides the three click handlers and the fields set at the end.
    Ref<SceneObject> o = Root(name);
    auto root = Cast<RectTransform>(o->transform());
    auto box = o->AddComponent<Box>();
    auto mask = Dim(root, 0.55f);
    mask->sceneObject()->AddComponent<Button>()->onClick.Add(
        Callback<void()>::Bind(Ref<Box>(box), &Box::OnBtnClickMask));

    auto shadow = Node("Shadow", root);
    // Both forms make the shadow 60 larger than the card in width and in height: 920 to 860, and
    // 600 to 540 or 560 to 500.
    shadow->sizeDelta({920, withTitle ? 600.0f : 560.0f});
    shadow->anchoredPosition({0, -10});
    auto sh = shadow->sceneObject()->AddComponent<Image>();
    sh->sprite(DefaultControls::shadowSprite());
    sh->type(Image::Type::Sliced);
    sh->color({0, 0, 0, 0.45f});
    // A touch on the shadow passes through to the mask, so it counts as a click beside the card.
    sh->raycastTarget(false);

    auto card = Node("Card", root);
    card->sizeDelta({860, withTitle ? 540.0f : 500.0f});
    Rounded(card, {1, 1, 1, 1}, 0.7f);
    auto column = card->sceneObject()->AddComponent<VerticalLayoutGroup>();
    column->padding({56, 56, 52, 48});
    column->spacing(28);
    column->childControlHeight(true);
    column->childForceExpandHeight(false);

    if (withTitle) {
        auto title = Words(card, "Title", 44, kInk, TextAnchor::MiddleCenter);
        title->fontStyle(FontStyle::Bold);
        auto le = title->sceneObject()->AddComponent<LayoutElement>();
        le->minHeight(56);
        le->preferredHeight(56);
        box->Title = title;
    }
    auto label = Words(card, "Content", 38, kMuted, TextAnchor::MiddleCenter);
    label->lineSpacing(1.15f);
    // The column does not force its children to grow, so the message itself asks for a share of
    // the spare height.
    label->sceneObject()->AddComponent<LayoutElement>()->flexibleHeight(1);
    box->LabelContent = label;

    auto row = Node("Buttons", card);
    row->sceneObject()->AddComponent<LayoutElement>()->minHeight(104);
    // The row leaves the buttons' widths alone, and 340 + 32 + 340 = 712 fits in the 860 card. If
    // one button is hidden, the other keeps its width and sits in the middle.
    auto h = row->sceneObject()->AddComponent<HorizontalLayoutGroup>();
    h->spacing(32);
    h->childAlignment(TextAnchor::MiddleCenter);
    h->childForceExpandWidth(false);
    h->childControlWidth(false);
    h->childControlHeight(true);

    auto cancel = DefaultControls::CreateButton("", row);
    cancel->name("BtnCancel");
    Cast<RectTransform>(cancel->transform())->sizeDelta({340, 104});
    cancel->GetComponent<Image>()->color({0.9f, 0.92f, 0.95f, 1});
    // The caption is found by its child's name, so this depends on CreateButton calling it Text.
    // It is empty until something writes through CancelBtnText.
    auto cancelText = cancel->transform()->Find("Text")->GetComponent<Text>();
    cancelText->color(kInk);
    cancel->GetComponent<Button>()->onClick.Add(
        Callback<void()>::Bind(Ref<Box>(box), &Box::OnBtnClickCancel));

    auto ok = DefaultControls::CreateButton("", row);
    ok->name("BtnOk");
    Cast<RectTransform>(ok->transform())->sizeDelta({340, 104});
    auto okText = ok->transform()->Find("Text")->GetComponent<Text>();
    okText->fontStyle(FontStyle::Bold);
    ok->GetComponent<Button>()->onClick.Add(Callback<void()>::Bind(Ref<Box>(box), &Box::OnBtnClickOk));

    box->BtnOk = ok;
    box->BtnCancel = cancel;
    box->OKBtnText = okText;
    box->CancelBtnText = cancelText;
    // The card pops in whenever the box shows.
    auto pop = card->sceneObject()->AddComponent<Yarlo::ZWScaleAnim>();
    (void)pop;
    return o;
}

// There is no full-screen root or mask: the pill is its own root, and with raycasts off on
// background and label, touches reach what lies beneath the toast.
Ref<SceneObject> MakeMini() {
    auto rt = UI::CreateObject("ZWAlertMini", nullptr);
    rt->sceneObject()->SetActive(false);
    rt->sizeDelta({760, 104});
    auto mini = rt->sceneObject()->AddComponent<ZWAlertMini>();
    auto bg = Rounded(rt, {0.1f, 0.11f, 0.16f, 0.88f}, 0.5f);
    bg->raycastTarget(false);
    auto label = Words(rt, "Text", 36, {1, 1, 1, 1}, TextAnchor::MiddleCenter);
    // Insets the filled label to 760 - 64 = 696 by 104 - 16 = 88.
    Cast<RectTransform>(label->transform())->sizeDelta({-64, -16});
    mini->labelText = label;
    return rt->sceneObject();
}

Ref<SceneObject> MakeWait() {
    Ref<SceneObject> o = Root("ZWAlertWaitBox");
    auto root = Cast<RectTransform>(o->transform());
    auto box = o->AddComponent<ZWAlertWaitBox>();
    Dim(root, 0.35f);
    auto card = Node("Card", root);
    card->sizeDelta({460, 340});
    Rounded(card, {0.1f, 0.11f, 0.16f, 0.92f}, 0.7f)->raycastTarget(false);
    auto spin = Node("Spinner", card);
    spin->sizeDelta({120, 120});
    spin->anchoredPosition({0, 52});
    auto si = spin->sceneObject()->AddComponent<Image>();
    si->sprite(DefaultControls::spinnerSprite());
    // Halfway between the accent colour and white: a channel of 0.2 becomes 0.2 * 0.5 + 0.5 = 0.6.
    si->color(DefaultControls::accentColor() * 0.5f + Color(0.5f, 0.5f, 0.5f, 0.5f));
    si->raycastTarget(false);
    auto text = Words(card, "Tips", 34, {1, 1, 1, 0.95f}, TextAnchor::MiddleCenter);
    auto tr = Cast<RectTransform>(text->transform());
    // Replaces the fill from Words with a strip along the card's bottom edge: 460 - 48 = 412 wide
    // and, with the pivot at its foot, reaching from 28 to 148 above that edge.
    tr->anchorMin({0, 0});
    tr->anchorMax({1, 0});
    tr->pivot({0.5f, 0});
    tr->sizeDelta({-48, 120});
    tr->anchoredPosition({0, 28});
    box->tipsWaitText = text;
    box->rotateImage = spin->sceneObject();
    return o;
}

Ref<SceneObject> MakeLoading() {
    Ref<SceneObject> o = Root("ZWAlertLoading");
    auto root = Cast<RectTransform>(o->transform());
    auto box = o->AddComponent<ZWAlertLoading>();
    Dim(root, 0.0f); // takes the touches, shows nothing
    auto card = Node("Card", root);
    card->sizeDelta({220, 220});
    Rounded(card, {0.1f, 0.11f, 0.16f, 0.85f}, 0.7f)->raycastTarget(false);
    auto spin = Node("Spinner", card);
    spin->sizeDelta({132, 132});
    auto si = spin->sceneObject()->AddComponent<Image>();
    si->sprite(DefaultControls::spinnerSprite());
    si->color({1, 1, 1, 1});
    si->raycastTarget(false);
    box->loadingImg = spin;
    return o;
}

} // namespace

// The path is only a key and must match exactly. A known one gives a newly built, inactive object
// on every call, an unknown one gives null, so callers have to check.
Ref<SceneObject> ZWAlertTemplates::Build(std::string path) {
    if (path == "ZWAlertsPrefabs/ZWAlertBox") return MakeBox<ZWAlertBox>("ZWAlertBox", true);
    if (path == "ZWAlertsPrefabs/ZWWorkOrderAlertBox")
        return MakeBox<ZWWorkOrderAlertBox>("ZWWorkOrderAlertBox", false);
    if (path == "ZWAlertsPrefabs/ZWAlertMini") return MakeMini();
    if (path == "ZWAlertsPrefabs/ZWAlertWaitBox") return MakeWait();
    if (path == "ZWAlertsPrefabs/ZWAlertLoading") return MakeLoading();
    return nullptr;
}
