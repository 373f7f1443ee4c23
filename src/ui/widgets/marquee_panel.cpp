/*
 * Runs one scrolling banner from a queue of notices. Add puts a notice in the queue, and the Poll
 * sequence, started by OnCreate, takes the due one out and hands it to Show. Show measures the
 * text and starts Pass, whose tween either starts the next pass or calls Stop when it completes.
 * The working_ flag ties these together: Poll sets it, Stop clears it, and while it is set no
 * other notice is taken.
 */
#include "ui/widgets/marquee_panel.h"

#include "core/app/game_start.h"
#include "core/time/time_counters.h"
#include "engine/base/log.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/shortcuts.h"
#include "resources/asset/asset_info.h"
#include "resources/asset/resource_manager.h"
#include "ui/widgets/stock_templates.h"

#include <algorithm>

using namespace Engine;

namespace Game {

namespace {

bool AppHas(const char* name) {
    try {
        return static_cast<bool>(Util::Resource::AssetInfoStorage::Instance()->FindAssetBundleInfo(name));
    } catch (const std::exception&) {
        // A lookup that throws counts as the app not having the template, so Instance falls back
        // to the stock one.
        return false;
    }
}

Ref<Transform> FindRect(const Ref<Transform>& root, const char* path) {
    return root ? root->Find(path) : nullptr;
}

} // namespace

Ref<MarqueePanel> MarqueePanel::Instance() {
    if (instance) return instance;
    Ref<SceneObject> o;
    if (AppHas("MarqueePanel"))
        o = Cast<SceneObject>(Util::Resource::ResourceHelper::LoadGameObject("MarqueePanel", nullptr, false));
    else if (auto t = StockTemplates::Load("MarqueePanel"))
        o = t->Instantiate();
    // OnCreate may already have registered the new banner, hence the second test of instance.
    if (o && !instance) instance = o->GetComponent<MarqueePanel>();
    return instance;
}

void MarqueePanel::OnCreate() {
    if (!instance) instance = Ref<MarqueePanel>(this);
    Ref<Transform> self = transform();
    if (auto root = ::GameStart::Instance()) {
        auto layers = root->LayerMainArray();
        Ref<Transform> parent;
        if (layers.size() > 5) {
            if (auto go = Cast<SceneObject>(layers[5]))
                parent = go->transform();
            else
                parent = Cast<Transform>(layers[5]);
        }
        if (parent) {
            self->SetParent(parent);
            self->localPosition({0, 0, 0});
            self->localScale({1, 1, 1});
            self->localRotation(Quaternion::identity());
        }
    }
    // Comes after the local position is zeroed above, which would otherwise undo this placement.
    if (auto rt = Cast<RectTransform>(self)) rt->anchoredPosition(Pos);
    text = Cast<RectTransform>(FindRect(self, "contentPanel/Mask/text"));
    mask = Cast<RectTransform>(FindRect(self, "contentPanel/Mask"));
    contentPanel = Cast<RectTransform>(FindRect(self, "contentPanel"));
    if (!text || !mask || !contentPanel) {
        Log::Error("MarqueePanel: the template lacks contentPanel/Mask/text");
        // Leaves hasQueue_ false, so Add and Delete do nothing on a banner with missing parts.
        return;
    }
    label_ = text->GetComponent<Text>();
    contentPanel->sceneObject()->SetActive(false);
    startPos = {mask->rect().width, 0, 0};
    Marquees.clear();
    hasQueue_ = true;
    StartSequence(Poll(Ref<MarqueePanel>(this)));
}

void MarqueePanel::OnDestroy() {
    if (tweener) tweener->Kill();
    // A second banner being destroyed must not unregister the first.
    if (instance.Get() == this) instance = nullptr;
}

Sequence MarqueePanel::Poll(Ref<MarqueePanel> self) {
    while (self) {
        if (!self->working_ && !self->Marquees.empty()) {
            const Marquee& next = self->Marquees.back(); // the earliest start
            if (HeartbeatTime::Instance()->GetMilliServerTime() >= next.beginTime) {
                // Set before Show, because Show may call Stop at once; set afterwards, it would
                // leave the banner busy for good.
                self->working_ = true;
                // next refers to the element that pop_back destroys, so the notice is copied
                // first.
                Marquee item = next;
                self->Marquees.pop_back();
                self->Show(std::move(item));
            }
        }
        co_await Seconds(1);
    }
}

void MarqueePanel::Add(Marquee item) {
    Ref<MarqueePanel> banner = Instance();
    if (!banner || !hasQueue_) return;
    // The notice on screen has left the queue, so its id can be queued again meanwhile.
    for (const Marquee& m : Marquees)
        if (m.id == item.id) return;
    Marquees.push_back(std::move(item));
    // Latest start first: starts 100, 300, 200 become 300, 200, 100, and Poll takes 100 from the
    // back.
    std::sort(Marquees.begin(), Marquees.end(),
              [](const Marquee& a, const Marquee& b) { return a.beginTime > b.beginTime; });
}

void MarqueePanel::Delete(std::int64_t id) {
    if (!instance || !hasQueue_) return;
    auto it = std::find_if(Marquees.begin(), Marquees.end(), [id](const Marquee& m) { return m.id == id; });
    if (it != Marquees.end()) Marquees.erase(it);
    if (working_ && curMarqueue.id == id) Stop();
}

void MarqueePanel::Show(Marquee item) {
    curMarqueue = std::move(item);
    if (!label_) return Stop();
    label_->text(curMarqueue.content);
    contentPanel->sceneObject()->SetActive(true);
    // The text must be set before its width is read. With a mask 600 wide and text 300 wide, x
    // runs from 600 to -300: 900 units, or 3.75 s at speed 240.
    moveDistance = mask->rect().width + label_->preferredWidth();
    endPos = startPos - Vector3{moveDistance, 0, 0};
    loopTimes_ = 0;
    Pass();
}

void MarqueePanel::Pass() {
    text->anchoredPosition({startPos.x, startPos.y});
    Ref<MarqueePanel> self(this);
    tweener = ShortcutExtensions::DOAnchorPosX(text, endPos.x, Duration(moveDistance))
                  ->SetEase(Ease::Linear)
                  ->OnComplete([self] {
                      if (!self) return;
                      ++self->loopTimes_;
                      // With loopTime 2, the first completion counts 1 and goes round again, the
                      // second counts 2 and stops.
                      if (self->curMarqueue.loopTime > 0 && self->loopTimes_ < self->curMarqueue.loopTime)
                          self->Pass();
                      else
                          self->Stop();
                  });
}

void MarqueePanel::Stop() {
    if (contentPanel) contentPanel->sceneObject()->SetActive(false);
    working_ = false;
    curMarqueue = {};
    if (tweener) tweener->Kill(false);
    tweener = nullptr;
}

} // namespace Game
