/*
 * Builds the ready-made tweens of transforms, graphics, sliders, texts and materials. A shortcut
 * checks its target, wraps it in a small plugin and passes that with the duration to the tween
 * core, filed under the target. A plugin's Start must run before Apply: it takes the target's
 * state at that moment (the text plugin parses its end string instead), and Apply then writes the
 * value for progress t. Both return false once the target is destroyed, which ends the tween. The
 * plugins hold raw pointers, so the target reference set on the tween is what keeps those pointers
 * valid. The control shortcuts at the end create nothing and forward to DOTween by target.
 */
#include "engine/tween/shortcuts.h"

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/ui/markup.h"

#include <cmath>
#include <random>

namespace Engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// At t of 1 or more this returns b itself, because a + (b - a) * t can miss b by a rounding error
// and the tween must land on its exact end value.
template <class T>
T Lerp(const T& a, const T& b, float t) {
    return t >= 1 ? b : a + (b - a) * t;
}
// std::round takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
float Snap(float v, bool on) {
    return on ? std::round(v) : v;
}
Vector3 Snap(Vector3 v, bool on) {
    return on ? Vector3{std::round(v.x), std::round(v.y), std::round(v.z)} : v;
}

// What a transform tween moves.
enum class Field { Position, LocalPosition, Scale, AnchorPos, SizeDelta };

// The two RectTransform fields travel in x and y with z at 0, so one plugin can serve 2D and 3D
// values. Their static_cast is unchecked here and relies on Vec having tested the type before the
// plugin was made.
Vector3 Read(Transform& t, Field f) {
    switch (f) {
    case Field::Position:
        return t.position();
    case Field::LocalPosition:
        return t.localPosition();
    case Field::Scale:
        return t.localScale();
    case Field::AnchorPos: {
        Vector2 a = static_cast<RectTransform&>(t).anchoredPosition();
        return {a.x, a.y, 0};
    }
    case Field::SizeDelta: {
        Vector2 s = static_cast<RectTransform&>(t).sizeDelta();
        return {s.x, s.y, 0};
    }
    }
    // Reached only when f holds none of the enumerators.
    return {};
}
// The counterpart of Read: each field must be written in the same space it was read from, or the
// tween would jump at its first Apply. The z of the two RectTransform fields is dropped.
void Write(Transform& t, Field f, Vector3 v) {
    switch (f) {
    case Field::Position:
        t.position(v);
        break;
    case Field::LocalPosition:
        t.localPosition(v);
        break;
    case Field::Scale:
        t.localScale(v);
        break;
    case Field::AnchorPos:
        static_cast<RectTransform&>(t).anchoredPosition({v.x, v.y});
        break;
    case Field::SizeDelta:
        static_cast<RectTransform&>(t).sizeDelta({v.x, v.y});
        break;
    }
}

// A transform value, whole or one axis (mask bits x 1, y 2, z 4).
class VectorPlugin final : public Tweener::Plugin {
public:
    VectorPlugin(Transform* t, Field f, Vector3 end, int axes, bool snap)
        : t_(t)
        , field_(f)
        , end_(end)
        , axes_(axes)
        , snap_(snap) {}
    // Takes the start value and settles the end. A relative end is an offset until the first
    // Start: from x = 2 with an end of 3 it becomes 5. rel_ lets that addition happen only once,
    // so a further Start reads a new start but does not push the end out again.
    bool Start(bool relative) override {
        if (!t_->IsAlive()) return false;
        start_ = Read(*t_, field_);
        if (relative && !rel_) {
            end_ = start_ + end_;
            rel_ = true;
        }
        // Axes that do not move end where they start.
        if (!(axes_ & 1)) end_.x = start_.x;
        // With equal start and end on a masked-out axis, end_ - start_ is 0 there, so incremental
        // loops add nothing to it. This has to follow the relative step, which writes all three
        // axes.
        if (!(axes_ & 2)) end_.y = start_.y;
        if (!(axes_ & 4)) end_.z = start_.z;
        return true;
    }
    bool Apply(float t, int loop, bool incremental, bool) override {
        if (!t_->IsAlive()) return false;
        // Incremental loops shift the whole range by the distance already covered. From 0 to 10 in
        // loop 2 the step is 20, so t = 0.5 gives 25. In other loops the step is zero and the
        // range repeats.
        Vector3 step = incremental ? (end_ - start_) * static_cast<float>(loop) : Vector3{};
        Vector3 v = Lerp(start_ + step, end_ + step, t);
        // Axes outside the mask are read afresh on each call and not taken from start_, so a
        // second tween or other code can move them while this one runs. DOMoveX and DOMoveY on one
        // transform work together because of this.
        if (axes_ != 7) {
            Vector3 cur = Read(*t_, field_);
            if (!(axes_ & 1)) v.x = cur.x;
            if (!(axes_ & 2)) v.y = cur.y;
            if (!(axes_ & 4)) v.z = cur.z;
        }
        Write(*t_, field_, Snap(v, snap_));
        return true;
    }

private:
    Transform* t_; // the tween's target keeps it alive
    Field field_;
    // For masked-out axes and relative tweens, end_ is final only after Start.
    Vector3 start_{}, end_;
    int axes_;
    bool snap_;
    bool rel_ = false;
};

// Turns in one of two ways. A quaternion target or Fast mode uses Slerp between two rotations;
// otherwise the three Euler angles are interpolated one by one. Only the second can make full
// turns, since a quaternion cannot tell 360 degrees from 0.
class RotatePlugin final : public Tweener::Plugin {
public:
    RotatePlugin(Transform* t, bool local, Vector3 euler, Quaternion q, bool useQ, RotateMode mode)
        : t_(t)
        , local_(local)
        , euler_(euler)
        , q_(q)
        , useQ_(useQ)
        , mode_(mode) {}
    // The start is read both as quaternion and as Euler angles, since the mode decides which of
    // them Apply uses. q_ is derived from the angles only when the caller gave no quaternion; a
    // relative end is added to the starting angles first.
    bool Start(bool relative) override {
        if (!t_->IsAlive()) return false;
        startQ_ = local_ ? t_->localRotation() : t_->rotation();
        startE_ = local_ ? t_->localEulerAngles() : t_->eulerAngles();
        if (!useQ_) {
            if (relative) euler_ = startE_ + euler_;
            q_ = Quaternion::Euler(euler_);
        }
        if (mode_ != RotateMode::Fast && !useQ_ && mode_ == RotateMode::FastBeyond360) {
            // Through the angles as given: unwrap the start to the nearest turn below each end.
            endE_ = euler_;
        }
        return true;
    }
    bool Apply(float t, int, bool, bool) override {
        if (!t_->IsAlive()) return false;
        Quaternion r;
        // Each angle runs through its whole numeric range. With FastBeyond360, from y = 0 to 360,
        // t = 0.25 gives 90 degrees, where Slerp would see two equal rotations and not turn.
        if (!useQ_ && mode_ != RotateMode::Fast) {
            r = Quaternion::Euler(Lerp(startE_, endE_, t));
        } else {
            r = t >= 1 ? q_ : Quaternion::Slerp(startQ_, q_, t);
        }
        if (local_)
            t_->localRotation(r);
        else
            t_->rotation(r);
        return true;
    }

private:
    Transform* t_;
    bool local_;
    Vector3 euler_, startE_{}, endE_{};
    Quaternion q_, startQ_;
    // True when the caller passed a quaternion; euler_ and mode_ then have no influence on the
    // result.
    bool useQ_;
    RotateMode mode_;
};

// Turns towards a fixed world point. The direction is worked out once in Start, so if the object
// moves during the tween the end rotation is not adjusted.
class LookAtPlugin final : public Tweener::Plugin {
public:
    LookAtPlugin(Transform* t, Vector3 towards, Vector3 up)
        : t_(t)
        , towards_(towards)
        , up_(up) {}
    bool Start(bool) override {
        if (!t_->IsAlive()) return false;
        start_ = t_->rotation();
        Vector3 d = towards_ - t_->position();
        // A target at the object's own position gives a zero vector, which has no direction to
        // look in, so the rotation stays as it is.
        end_ = d.magnitude() > 0 ? Quaternion::LookRotation(d, up_) : start_;
        return true;
    }
    bool Apply(float t, int, bool, bool) override {
        if (!t_->IsAlive()) return false;
        t_->rotation(t >= 1 ? end_ : Quaternion::Slerp(start_, end_, t));
        return true;
    }

private:
    Transform* t_;
    Vector3 towards_, up_;
    Quaternion start_, end_;
};

// Which local property an OffsetPlugin shifts; rotation is handled as local Euler angles.
enum class Kind { Position, Rotation, Scale };

// Punches and shakes: an offset from the start value over time, back to zero at the end.
class OffsetPlugin final : public Tweener::Plugin {
public:
    // The keys are offsets from the start value, spaced evenly over the duration. PunchKeys and
    // ShakeKeys both build them with zero as first and last key, so the motion leaves and rejoins
    // the start value without a jump.
    OffsetPlugin(Transform* t, Kind k, std::vector<Vector3> keys, bool snap)
        : t_(t)
        , kind_(k)
        , keys_(std::move(keys))
        , snap_(snap) {}
    bool Start(bool) override {
        if (!t_->IsAlive()) return false;
        start_ = kind_ == Kind::Position ? t_->localPosition()
                 : kind_ == Kind::Scale  ? t_->localScale()
                                         : t_->localEulerAngles();
        return true;
    }
    bool Apply(float t, int, bool, bool) override {
        if (!t_->IsAlive()) return false;
        Vector3 off{};
        // At t of 1 the offset stays zero, so the object returns exactly to its start value. Fewer
        // than two keys have no segment to interpolate, and give no offset either.
        if (t < 1 && keys_.size() >= 2) {
            // The whole part of f picks the segment and the fraction is the position within it.
            // With 6 keys and t = 0.5, f is 2.5, so the offset lies halfway between keys 2 and 3.
            float f = t * static_cast<float>(keys_.size() - 1);
            std::size_t i = static_cast<std::size_t>(f);
            // For t just below 1 the product can round up to the last index, which has no key
            // after it; the last segment is used then.
            if (i + 1 >= keys_.size()) i = keys_.size() - 2;
            off = Vector3::LerpUnclamped(keys_[i], keys_[i + 1], f - static_cast<float>(i));
        }
        Vector3 v = start_ + off;
        if (kind_ == Kind::Position)
            t_->localPosition(Snap(v, snap_));
        else if (kind_ == Kind::Scale)
            t_->localScale(v);
        else
            t_->localRotation(Quaternion::Euler(v));
        return true;
    }

private:
    Transform* t_;
    Kind kind_;
    std::vector<Vector3> keys_;
    bool snap_;
    Vector3 start_{};
};

// Builds swings that alternate between punch and its opposite while fading evenly. Vibrato 4 with
// elasticity 0.5 gives the factors 0, 1, -0.375, 0.5, -0.125, 0. Elasticity scales only the
// backward swings, so at 0 the object never goes past its start.
std::vector<Vector3> PunchKeys(Vector3 punch, int vibrato, float elasticity) {
    elasticity = std::clamp(elasticity, 0.0f, 1.0f);
    // At least one step, which keeps the division in fade valid and gives a vibrato of 0 a single
    // swing.
    int steps = std::max(1, vibrato);
    std::vector<Vector3> keys{{0, 0, 0}};
    for (int i = 0; i < steps; ++i) {
        float fade = 1 - static_cast<float>(i) / static_cast<float>(steps);
        float sign = i % 2 == 0 ? 1.0f : -elasticity;
        keys.push_back(punch * (sign * fade));
    }
    keys.push_back({0, 0, 0});
    return keys;
}

// Builds random offsets whose count grows with the duration, so vibrato acts as a rate: 10 over 2
// seconds makes 20 keys between the zero ones. randomness must not be negative, because the
// distribution needs its lower bound to be no greater than its upper.
std::vector<Vector3> ShakeKeys(float duration, Vector3 strength, int vibrato, float randomness,
                               bool fadeOut) {
    // One generator with a fixed seed is shared by all shakes and keeps its state between calls.
    // Each shake therefore differs from the one before, while the sequence starts the same way in
    // every run.
    static std::mt19937 rng(7);
    // The lower limits on duration and step count keep very short shakes visible: 10 per second
    // over 0.01 seconds would give a single step, and is raised to 2.
    int steps =
        std::max(2, static_cast<int>(std::ceil(static_cast<float>(vibrato) * std::max(duration, 0.01f))));
    std::uniform_real_distribution<float> spread(-randomness, randomness);
    std::vector<Vector3> keys{{0, 0, 0}};
    float angle = std::uniform_real_distribution<float>(0, 360)(rng);
    for (int i = 0; i < steps; ++i) {
        float fade = fadeOut ? 1 - static_cast<float>(i) / static_cast<float>(steps) : 1;
        // Each key points roughly opposite the one before, off by up to randomness degrees. At 0
        // the x and y offsets swing back and forth along one line; larger values spread the
        // directions.
        angle = angle + 180 + spread(rng);
        float a = angle * kPi / 180;
        // z uses the same angle at another rate and phase, so it does not simply follow x or y.
        // Each component stays between -1 and 1, which keeps the offset within strength on each
        // axis.
        Vector3 dir{std::cos(a), std::sin(a), std::sin(a * 0.7f + 1)};
        keys.push_back({dir.x * strength.x * fade, dir.y * strength.y * fade, dir.z * strength.z * fade});
    }
    keys.push_back({0, 0, 0});
    return keys;
}

// Moves in a straight line in world space and adds arches to y.
class JumpPlugin final : public Tweener::Plugin {
public:
    JumpPlugin(Transform* t, Vector3 end, float power, int jumps, bool snap)
        : t_(t)
        , end_(end)
        , power_(power)
        , jumps_(std::max(1, jumps))
        , snap_(snap) {}
    bool Start(bool) override {
        if (!t_->IsAlive()) return false;
        start_ = t_->position();
        return true;
    }
    bool Apply(float t, int, bool, bool) override {
        if (!t_->IsAlive()) return false;
        Vector3 v = Lerp(start_, end_, t);
        // The absolute sine turns each half wave into an upward arch. With 2 jumps and power 3, y
        // gains 3 at t = 0.25, nothing at 0.5 and 3 again at 0.75. At t of 1 it is left out,
        // because the float sine of a multiple of pi is not exactly 0 and would leave the object
        // off its end point.
        if (t < 1) v.y += power_ * std::fabs(std::sin(kPi * static_cast<float>(jumps_) * t));
        t_->position(Snap(v, snap_));
        return true;
    }

private:
    Transform* t_;
    Vector3 end_, start_{};
    float power_;
    int jumps_;
    bool snap_;
};

// Follows a curve through the points. Each segment takes an equal share of t whatever its length,
// so the object moves faster between points that lie far apart.
class PathPlugin final : public Tweener::Plugin {
public:
    PathPlugin(Transform* t, std::vector<Vector3> path, bool local)
        : t_(t)
        , path_(std::move(path))
        , local_(local) {}
    bool Start(bool) override {
        if (!t_->IsAlive()) return false;
        // Rebuilt from path_ on each Start, so a repeated Start replaces the first point with the
        // current position and does not append the path twice.
        points_.clear();
        points_.push_back(local_ ? t_->localPosition() : t_->position());
        points_.insert(points_.end(), path_.begin(), path_.end());
        return true;
    }
    bool Apply(float t, int, bool, bool) override {
        if (!t_->IsAlive()) return false;
        // Covers both the exact end and an empty path, where the only point is the starting
        // position and the object stays there. points_ is filled by Start, so it must have run
        // before back() is called.
        Vector3 v = points_.back();
        std::size_t n = points_.size();
        if (n >= 2 && t < 1) {
            float f = t * static_cast<float>(n - 1);
            // With 4 points and t = 0.5, f is 1.5: segment 1, halfway. The limit n - 2 keeps
            // points_[i + 1] valid when f rounds up to the last index.
            std::size_t i = std::min(static_cast<std::size_t>(f), n - 2);
            float u = f - static_cast<float>(i);
            // p1 and p2 bound the segment, p0 and p3 shape its tangents. The first and last
            // segments lack an outer neighbour, so their own end point is used twice.
            Vector3 p0 = points_[i == 0 ? 0 : i - 1], p1 = points_[i], p2 = points_[i + 1],
                    p3 = points_[std::min(i + 2, n - 1)];
            float u2 = u * u, u3 = u2 * u;
            // The Catmull-Rom polynomial: u = 0 yields p1 and u = 1 yields p2, so the curve passes
            // through each point and neighbouring segments meet.
            v = (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 +
                 (p1 * 3 - p0 - p2 * 3 + p3) * u3) *
                0.5f;
        }
        if (local_)
            t_->localPosition(v);
        else
            t_->position(v);
        return true;
    }

private:
    Transform* t_;
    std::vector<Vector3> path_, points_;
    bool local_;
};

class GraphicPlugin final : public Tweener::Plugin {
public:
    GraphicPlugin(Graphic* g, Color end, bool alphaOnly)
        : g_(g)
        , end_(end)
        , alphaOnly_(alphaOnly) {}
    bool Start(bool) override {
        if (!g_->IsAlive()) return false;
        start_ = g_->color();
        // For a fade only the alpha of the given colour counts; the rest is filled from the
        // graphic.
        if (alphaOnly_) end_ = {start_.r, start_.g, start_.b, end_.a};
        return true;
    }
    bool Apply(float t, int, bool, bool) override {
        if (!g_->IsAlive()) return false;
        Color c = t >= 1 ? end_ : Color::LerpUnclamped(start_, end_, t);
        // The current red, green and blue are kept on each call, so a fade can run beside a colour
        // change without undoing it.
        if (alphaOnly_) {
            Color cur = g_->color();
            c = {cur.r, cur.g, cur.b, c.a};
        }
        g_->color(c);
        return true;
    }

private:
    Graphic* g_;
    Color end_, start_;
    bool alphaOnly_;
};

class GroupPlugin final : public Tweener::Plugin {
public:
    GroupPlugin(CanvasGroup* g, float end)
        : g_(g)
        , end_(end) {}
    bool Start(bool) override {
        if (!g_->IsAlive()) return false;
        start_ = g_->alpha();
        return true;
    }
    bool Apply(float t, int, bool, bool) override {
        if (!g_->IsAlive()) return false;
        g_->alpha(Lerp(start_, end_, t));
        return true;
    }

private:
    CanvasGroup* g_;
    float end_, start_ = 0;
};

class SliderPlugin final : public Tweener::Plugin {
public:
    SliderPlugin(Slider* s, float end, bool snap)
        : s_(s)
        , end_(end)
        , snap_(snap) {}
    bool Start(bool) override {
        if (!s_->IsAlive()) return false;
        start_ = s_->value();
        return true;
    }
    bool Apply(float t, int, bool, bool) override {
        if (!s_->IsAlive()) return false;
        s_->value(Snap(Lerp(start_, end_, t), snap_));
        return true;
    }

private:
    Slider* s_;
    float end_, start_ = 0;
    bool snap_;
};

// Reveals the end string from its beginning; the text shown before the tween is replaced, not
// blended.
class TextPlugin final : public Tweener::Plugin {
public:
    TextPlugin(Text* t, std::string end, bool rich)
        : t_(t)
        , end_(std::move(end))
        , rich_(rich) {}
    bool Start(bool) override {
        if (!t_->IsAlive()) return false;
        // Parsing once here lets Apply work on single characters. Only those that are not tags are
        // counted, so markup takes up no time in the reveal.
        Markup::Parse(end_, rich_, chars_);
        shown_ = 0;
        for (const MarkupChar& c : chars_)
            if (!c.tag) ++shown_;
        return true;
    }
    bool Apply(float t, int, bool, bool) override {
        if (!t_->IsAlive()) return false;
        // Rounds to the nearest count: of 10 shown characters, t = 0.25 gives 2.5 and so 3. At t
        // of 1 the full count is used directly.
        int want = t >= 1 ? shown_ : static_cast<int>(std::round(t * static_cast<float>(shown_)));
        // The prefix with `want` shown characters; tags before the cut come whole.
        std::string out;
        int seen = 0;
        for (const MarkupChar& c : chars_) {
            if (!c.tag) {
                // The loop stops at the first shown character past the limit, not right after the
                // last wanted one, so tags that directly follow it, such as a closing one, are
                // still written.
                if (seen == want) break;
                ++seen;
            }
            AppendUtf8(out, c.codePoint);
        }
        t_->text(out);
        return true;
    }

private:
    Text* t_;
    std::string end_;
    bool rich_;
    std::vector<MarkupChar> chars_;
    int shown_ = 0;
};

class MaterialPlugin final : public Tweener::Plugin {
public:
    // id_ must be declared before name_: members are initialised in declaration order, and the
    // move into name_ leaves the parameter without its text. Swapping the two fields would look up
    // the wrong property.
    MaterialPlugin(Material* m, std::string name, float end)
        : m_(m)
        , id_(Shader::PropertyToID(name))
        , name_(std::move(name))
        , end_(end) {}
    bool Start(bool) override {
        if (!m_->IsAlive()) return false;
        start_ = m_->GetFloat(name_);
        return true;
    }
    bool Apply(float t, int, bool, bool) override {
        if (!m_->IsAlive()) return false;
        m_->SetFloat(id_, Lerp(start_, end_, t));
        return true;
    }

private:
    Material* m_;
    int id_;
    std::string name_;
    float end_, start_ = 0;
};

// Turns a script's reference into the raw pointer a plugin stores. It runs while the arguments of
// Make are evaluated, so a null target throws before any tween exists; what is the shortcut's name
// for the message.
template <class T>
T* Need(const Ref<T>& r, const char* what) {
    if (r.IsNull()) throw ArgumentNullError(std::string(what) + ": no target");
    return r.Checked();
}

// The tween-creating shortcuts all end here. Setting the target does two jobs: it keeps the object
// behind the plugin's raw pointer, and it lets the control shortcuts find the tween.
Ref<Tween> Make(std::unique_ptr<Tweener::Plugin> p, float duration, const Ref<Object>& target) {
    Ref<Tween> t = Tweener::Make(std::move(p), duration);
    t->SetTarget(target);
    return t;
}

// Common path of the move, scale, anchor and size shortcuts. axes is the bit mask of VectorPlugin:
// 7 is all three axes, 3 is x and y.
Ref<Tween> Vec(const Ref<Transform>& t, Field f, Vector3 end, int axes, float d, bool snap,
               const char* what) {
    Transform* tr = Need(t, what);
    // This test is what permits the static_casts in Read and Write; a new RectTransform field must
    // be added here too.
    if ((f == Field::AnchorPos || f == Field::SizeDelta) && !dynamic_cast<RectTransform*>(tr))
        throw ArgumentError(std::string(what) + ": the transform is no RectTransform");
    return Make(std::make_unique<VectorPlugin>(tr, f, end, axes, snap), d, t);
}

// Returns 0 for an empty target without calling DOTween, otherwise whatever the DOTween call
// returns.
int Control(const Ref<Component>& target, auto&& f) {
    if (!target) return 0;
    return f(Ref<Object>(target));
}

} // namespace

Ref<Tween> ShortcutExtensions::DOMove(Ref<Transform> t, Vector3 v, float d, bool s) {
    return Vec(t, Field::Position, v, 7, d, s, "DOMove");
}
Ref<Tween> ShortcutExtensions::DOMoveX(Ref<Transform> t, float v, float d, bool s) {
    // The zeros are only fillers: the mask 1 selects x, and Start replaces the end of the other
    // axes with their current values. The other single-axis shortcuts work the same way with masks
    // 2 and 4.
    return Vec(t, Field::Position, {v, 0, 0}, 1, d, s, "DOMoveX");
}
Ref<Tween> ShortcutExtensions::DOMoveY(Ref<Transform> t, float v, float d, bool s) {
    return Vec(t, Field::Position, {0, v, 0}, 2, d, s, "DOMoveY");
}
Ref<Tween> ShortcutExtensions::DOMoveZ(Ref<Transform> t, float v, float d, bool s) {
    return Vec(t, Field::Position, {0, 0, v}, 4, d, s, "DOMoveZ");
}
Ref<Tween> ShortcutExtensions::DOLocalMove(Ref<Transform> t, Vector3 v, float d, bool s) {
    return Vec(t, Field::LocalPosition, v, 7, d, s, "DOLocalMove");
}
Ref<Tween> ShortcutExtensions::DOLocalMoveX(Ref<Transform> t, float v, float d, bool s) {
    return Vec(t, Field::LocalPosition, {v, 0, 0}, 1, d, s, "DOLocalMoveX");
}
Ref<Tween> ShortcutExtensions::DOLocalMoveY(Ref<Transform> t, float v, float d, bool s) {
    return Vec(t, Field::LocalPosition, {0, v, 0}, 2, d, s, "DOLocalMoveY");
}
Ref<Tween> ShortcutExtensions::DOLocalMoveZ(Ref<Transform> t, float v, float d, bool s) {
    return Vec(t, Field::LocalPosition, {0, 0, v}, 4, d, s, "DOLocalMoveZ");
}
Ref<Tween> ShortcutExtensions::DORotate(Ref<Transform> t, Vector3 v, float d, RotateMode m) {
    // The quaternion is a placeholder, since useQ is false and Start computes the real one from
    // the angles.
    return Make(std::make_unique<RotatePlugin>(Need(t, "DORotate"), false, v, Quaternion(), false, m), d, t);
}
Ref<Tween> ShortcutExtensions::DORotateQuaternion(Ref<Transform> t, Quaternion q, float d) {
    return Make(std::make_unique<RotatePlugin>(Need(t, "DORotateQuaternion"), false, Vector3{}, q, true,
                                               RotateMode::Fast),
                d, t);
}
Ref<Tween> ShortcutExtensions::DOLocalRotate(Ref<Transform> t, Vector3 v, float d, RotateMode m) {
    return Make(std::make_unique<RotatePlugin>(Need(t, "DOLocalRotate"), true, v, Quaternion(), false, m), d,
                t);
}
Ref<Tween> ShortcutExtensions::DOLocalRotateQuaternion(Ref<Transform> t, Quaternion q, float d) {
    return Make(std::make_unique<RotatePlugin>(Need(t, "DOLocalRotateQuaternion"), true, Vector3{}, q, true,
                                               RotateMode::Fast),
                d, t);
}
Ref<Tween> ShortcutExtensions::DOLookAt(Ref<Transform> t, Vector3 towards, float d, Vector3 up) {
    return Make(std::make_unique<LookAtPlugin>(Need(t, "DOLookAt"), towards, up), d, t);
}
Ref<Tween> ShortcutExtensions::DOScale(Ref<Transform> t, Vector3 v, float d) {
    return Vec(t, Field::Scale, v, 7, d, false, "DOScale");
}
Ref<Tween> ShortcutExtensions::DOScaleUniform(Ref<Transform> t, float v, float d) {
    return Vec(t, Field::Scale, {v, v, v}, 7, d, false, "DOScale");
}
Ref<Tween> ShortcutExtensions::DOScaleX(Ref<Transform> t, float v, float d) {
    return Vec(t, Field::Scale, {v, 0, 0}, 1, d, false, "DOScaleX");
}
Ref<Tween> ShortcutExtensions::DOScaleY(Ref<Transform> t, float v, float d) {
    return Vec(t, Field::Scale, {0, v, 0}, 2, d, false, "DOScaleY");
}
Ref<Tween> ShortcutExtensions::DOScaleZ(Ref<Transform> t, float v, float d) {
    return Vec(t, Field::Scale, {0, 0, v}, 4, d, false, "DOScaleZ");
}
// The ease is set to linear because the keys already carry the swing and its fading; another ease
// would squeeze some swings together and stretch others. The same holds for the shakes below.
Ref<Tween> ShortcutExtensions::DOPunchPosition(Ref<Transform> t, Vector3 p, float d, int vib, float el,
                                               bool s) {
    return Make(std::make_unique<OffsetPlugin>(Need(t, "DOPunchPosition"), Kind::Position,
                                               PunchKeys(p, vib, el), s),
                d, t)
        ->SetEase(Ease::Linear);
}
Ref<Tween> ShortcutExtensions::DOPunchRotation(Ref<Transform> t, Vector3 p, float d, int vib, float el) {
    return Make(std::make_unique<OffsetPlugin>(Need(t, "DOPunchRotation"), Kind::Rotation,
                                               PunchKeys(p, vib, el), false),
                d, t)
        ->SetEase(Ease::Linear);
}
Ref<Tween> ShortcutExtensions::DOPunchScale(Ref<Transform> t, Vector3 p, float d, int vib, float el) {
    return Make(std::make_unique<OffsetPlugin>(Need(t, "DOPunchScale"), Kind::Scale, PunchKeys(p, vib, el),
                                               false),
                d, t)
        ->SetEase(Ease::Linear);
}
Ref<Tween> ShortcutExtensions::DOShakePosition(Ref<Transform> t, float d, Vector3 st, int vib, float r,
                                               bool s, bool f) {
    // The duration is used twice, for the number of keys and for the tween's length. The keys are
    // drawn when the shortcut is called, not when the tween starts, so replaying the tween repeats
    // the same shake.
    return Make(std::make_unique<OffsetPlugin>(Need(t, "DOShakePosition"), Kind::Position,
                                               ShakeKeys(d, st, vib, r, f), s),
                d, t)
        ->SetEase(Ease::Linear);
}
Ref<Tween> ShortcutExtensions::DOShakeRotation(Ref<Transform> t, float d, Vector3 st, int vib, float r,
                                               bool f) {
    return Make(std::make_unique<OffsetPlugin>(Need(t, "DOShakeRotation"), Kind::Rotation,
                                               ShakeKeys(d, st, vib, r, f), false),
                d, t)
        ->SetEase(Ease::Linear);
}
Ref<Tween> ShortcutExtensions::DOShakeScale(Ref<Transform> t, float d, Vector3 st, int vib, float r, bool f) {
    return Make(std::make_unique<OffsetPlugin>(Need(t, "DOShakeScale"), Kind::Scale,
                                               ShakeKeys(d, st, vib, r, f), false),
                d, t)
        ->SetEase(Ease::Linear);
}
Ref<Tween> ShortcutExtensions::DOJump(Ref<Transform> t, Vector3 v, float power, int n, float d, bool s) {
    // Linear progress gives each jump the same share of the duration.
    return Make(std::make_unique<JumpPlugin>(Need(t, "DOJump"), v, power, n, s), d, t)->SetEase(Ease::Linear);
}
Ref<Tween> ShortcutExtensions::DOPath(Ref<Transform> t, std::vector<Vector3> path, float d) {
    return Make(std::make_unique<PathPlugin>(Need(t, "DOPath"), std::move(path), false), d, t);
}
Ref<Tween> ShortcutExtensions::DOLocalPath(Ref<Transform> t, std::vector<Vector3> path, float d) {
    return Make(std::make_unique<PathPlugin>(Need(t, "DOLocalPath"), std::move(path), true), d, t);
}
Ref<Tween> ShortcutExtensions::DOAnchorPos(Ref<RectTransform> t, Vector2 v, float d, bool s) {
    return Vec(t, Field::AnchorPos, {v.x, v.y, 0}, 3, d, s, "DOAnchorPos");
}
Ref<Tween> ShortcutExtensions::DOAnchorPosX(Ref<RectTransform> t, float v, float d, bool s) {
    return Vec(t, Field::AnchorPos, {v, 0, 0}, 1, d, s, "DOAnchorPosX");
}
Ref<Tween> ShortcutExtensions::DOAnchorPosY(Ref<RectTransform> t, float v, float d, bool s) {
    return Vec(t, Field::AnchorPos, {0, v, 0}, 2, d, s, "DOAnchorPosY");
}
Ref<Tween> ShortcutExtensions::DOSizeDelta(Ref<RectTransform> t, Vector2 v, float d, bool s) {
    return Vec(t, Field::SizeDelta, {v.x, v.y, 0}, 3, d, s, "DOSizeDelta");
}
Ref<Tween> ShortcutExtensions::DOFade(Ref<CanvasGroup> g, float v, float d) {
    return Make(std::make_unique<GroupPlugin>(Need(g, "DOFade"), v), d, g);
}
Ref<Tween> ShortcutExtensions::DOFadeGraphic(Ref<Graphic> g, float v, float d) {
    // The black is a placeholder; with alphaOnly set, Start takes the colour from the graphic and
    // keeps just v.
    return Make(std::make_unique<GraphicPlugin>(Need(g, "DOFade"), Color(0, 0, 0, v), true), d, g);
}
Ref<Tween> ShortcutExtensions::DOColor(Ref<Graphic> g, Color v, float d) {
    return Make(std::make_unique<GraphicPlugin>(Need(g, "DOColor"), v, false), d, g);
}
Ref<Tween> ShortcutExtensions::DOText(Ref<Text> t, std::string v, float d, bool rich) {
    // Linear, so characters appear at an even pace.
    return Make(std::make_unique<TextPlugin>(Need(t, "DOText"), std::move(v), rich), d, t)
        ->SetEase(Ease::Linear);
}
Ref<Tween> ShortcutExtensions::DOValue(Ref<Slider> s, float v, float d, bool snap) {
    return Make(std::make_unique<SliderPlugin>(Need(s, "DOValue"), v, snap), d, s);
}
Ref<Tween> ShortcutExtensions::DOFloat(Ref<Material> m, float v, std::string property, float d) {
    return Make(std::make_unique<MaterialPlugin>(Need(m, "DOFloat"), std::move(property), v), d, m);
}

int ShortcutExtensions::DOKill(Ref<Component> t, bool complete) {
    // Capturing by reference is fine here, as Control calls the lambda before it returns and does
    // not keep it.
    return Control(t, [&](const Ref<Object>& o) { return DOTween::Kill(o, complete); });
}
int ShortcutExtensions::DOComplete(Ref<Component> t) {
    return Control(t, [](const Ref<Object>& o) { return DOTween::Complete(o); });
}
int ShortcutExtensions::DOPause(Ref<Component> t) {
    return Control(t, [](const Ref<Object>& o) { return DOTween::Pause(o); });
}
int ShortcutExtensions::DOPlay(Ref<Component> t) {
    return Control(t, [](const Ref<Object>& o) { return DOTween::Play(o); });
}
int ShortcutExtensions::DOTogglePause(Ref<Component> t) {
    return Control(t, [](const Ref<Object>& o) { return DOTween::TogglePause(o); });
}
int ShortcutExtensions::DORestart(Ref<Component> t, bool includeDelay) {
    return Control(t, [&](const Ref<Object>& o) { return DOTween::Restart(o, includeDelay); });
}
int ShortcutExtensions::DORewind(Ref<Component> t, bool includeDelay) {
    return Control(t, [&](const Ref<Object>& o) { return DOTween::Rewind(o, includeDelay); });
}
int ShortcutExtensions::DOSmoothRewind(Ref<Component> t) {
    return Control(t, [](const Ref<Object>& o) { return DOTween::SmoothRewind(o); });
}
int ShortcutExtensions::DOFlip(Ref<Component> t) {
    return Control(t, [](const Ref<Object>& o) { return DOTween::Flip(o); });
}
int ShortcutExtensions::DOPlayBackwards(Ref<Component> t) {
    return Control(t, [](const Ref<Object>& o) { return DOTween::PlayBackwards(o); });
}
int ShortcutExtensions::DOPlayForward(Ref<Component> t) {
    return Control(t, [](const Ref<Object>& o) { return DOTween::PlayForward(o); });
}
int ShortcutExtensions::DOGoto(Ref<Component> t, float to, bool andPlay) {
    return Control(t, [&](const Ref<Object>& o) { return DOTween::Goto(o, to, andPlay); });
}

} // namespace Engine
