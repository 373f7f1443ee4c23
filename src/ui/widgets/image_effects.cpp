/*
 * Rewrites UI meshes before they are drawn and feeds values to the materials that draw them. Both
 * mesh effects copy the helper's triangles into a flat list, six vertices to a quad, change the
 * list, then clear the helper and put the list back. The round corner effect leaves the mesh alone
 * and works through material values, so a field changed after the material is made needs a call to
 * Apply.
 */
#include "ui/widgets/image_effects.h"

#include "engine/base/log.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/scene_object.h"
#include "resources/asset/resource_manager.h"

#include <algorithm>
#include <cmath>

using namespace Engine;

std::vector<UIVertex> TileImage::m_VetexList;
Ref<Material> TileImage::m_tileMat;

Ref<Material> TileImage::tileMat() {
    if (m_tileMat) return m_tileMat;
    // An app that ships its own wins; otherwise the framework's.
    try {
        auto h = Util::Resource::ResourceManager::Instance()->LoadResource<Material>("UI_Default_Tile");
        if (h && h->_obj()) m_tileMat = h->_obj();
    } catch (const Engine::Error&) {
    }
    if (!m_tileMat) {
        m_tileMat = MakeRef<Material>(Shader::Find("Kalvet/UI Tile"));
        // OnEnable recognises the material by this name; without it, each enable would assign the
        // material again.
        m_tileMat->name("UI_Default_Tile");
    }
    return m_tileMat;
}

void TileImage::OnEnable() {
    image = GetComponent<Image>();
    if (image) {
        image->type(Image::Type::Tiled);
        image->tileInShader(true);
        Ref<Material> m = image->material();
        if (!m || m == Graphic::defaultGraphicMaterial() || m->name() != "UI_Default_Tile")
            image->material(tileMat());
    }
    BaseMeshEffect::OnEnable();
}

void TileImage::OnDisable() {
    // The tiling material stays on the image; just the flag is taken back.
    if (image) image->tileInShader(false);
    BaseMeshEffect::OnDisable();
}

void TileImage::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled() || !image) return;
    m_VetexList.clear();
    vh.GetUIVertexStream(m_VetexList);
    Ref<Sprite> s = image->overrideSprite();
    if (m_VetexList.empty() || !s) return;
    Vector4 b = s->border();
    float iw = s->rect().width - b.x - b.z, ih = s->rect().height - b.y - b.w;
    Vector3 scale = transform()->localScale();
    float sx = scale.x != 0 ? scale.x : 1, sy = scale.y != 0 ? scale.y : 1;
    // Only the quads the stream holds, at most nine.
    std::size_t quads = std::min<std::size_t>(9, m_VetexList.size() / 6);
    for (std::size_t k = 0; k < quads; ++k) {
        UIVertex* q = &m_VetexList[k * 6];
        // Vertices 1 and 4 are taken as opposite corners of the quad: their differences give its
        // size, their uv0 its texture span.
        const UIVertex& A = q[1];
        const UIVertex& B = q[4];
        float qw = std::fabs(B.position.x - A.position.x), qh = std::fabs(B.position.y - A.position.y);
        // An inner part 32 wide in a quad 96 wide repeats 3 times; one as wide as the quad or
        // wider gives 1, as does an empty one.
        Vector2 repeat{iw != 0 && iw < qw ? qw / iw : 1, ih != 0 && ih < qh ? qh / ih : 1};
        Vector2 code;
        switch (k) {
        case 0:
        case 2:
        case 6:
        case 8:
            code = {-1, -1};
            break;
        case 1:
        case 7:
            code = {-1, 1};
            break;
        case 3:
        case 5:
            code = {1, -1};
            break;
        default:
            code = {1, 1};
            break;
        }
        Vector4 tangent{B.uv0.x / sx, B.uv0.y / sy, A.uv0.x, A.uv0.y};
        // The six vertices share the same values, so these stay constant across the quad.
        for (int i = 0; i < 6; ++i) {
            q[i].normal = {code.x, code.y, 0};
            q[i].tangent = tangent;
            q[i].uv3 = repeat;
        }
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(m_VetexList);
}

void ZWUIImageShadow::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    VertexStream pooled;
    std::vector<UIVertex>& stream = pooled.list();
    vh.GetUIVertexStream(stream);
    std::size_t n = stream.size();
    stream.reserve(n * 2);
    Color32 shade = Color32::FromColor(color);
    for (std::size_t i = 0; i < n; ++i) {
        // The untouched copy goes to the end and the original slot becomes the shadow, so the
        // shadow is drawn first and lies underneath.
        stream.push_back(stream[i]);
        UIVertex& v = stream[i];
        v.color = shade;
        std::size_t corner = i % 6;
        // Positions 1 to 3 of each six are the upper corners; an offset of 0.05 moves them 5 units
        // while the lower ones stay put.
        if (corner >= 1 && corner <= 3) {
            v.position.x += offset.x * 100;
            v.position.y += offset.y * 100;
            if (fade) v.color.a = 0;
        }
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(stream);
}

void ZWImageRoundCorner::OnEnable() {
    // A second enable stops here, so imageSize and the material values are not refreshed by it.
    if (!_shader || _mat) return;
    auto graphic = GetComponent<Graphic>();
    if (!graphic) return;
    _mat = MakeRef<Material>(_shader);
    graphic->material(_mat);
    if (auto* rt = RawRect()) imageSize = rt->sizeDelta();
    Apply();
}

void ZWImageRoundCorner::Apply() {
    if (!_mat) return;
    _mat->SetFloat("_R", radial);
    _mat->SetFloat("_Fade", fade);
    _mat->SetFloat("_Aspect", imageSize.y != 0 ? imageSize.x / imageSize.y : 1);
    if (auto image = GetComponent<Image>()) {
        // Holds least u, greatest u, least v, greatest v; each starts at the far end so that the
        // first point replaces it.
        Vector4 uv{1, 0, 1, 0};
        if (auto s = image->overrideSprite(); s && s->texture()) {
            for (Vector2 p : s->uv()) {
                uv.x = std::min(uv.x, p.x);
                uv.y = std::max(uv.y, p.x);
                uv.z = std::min(uv.z, p.y);
                uv.w = std::max(uv.w, p.y);
            }
        }
        _mat->SetVector("_SpriteUV", uv);
    }
    if (auto graphic = GetComponent<Graphic>()) graphic->SetMaterialDirty();
}
