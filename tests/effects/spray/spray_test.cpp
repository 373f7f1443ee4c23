// The spray: its combined mesh, its state textures and launch count, its draws per camera, and
// the picture filling over one life at the highest quality and staying empty at the lowest.
#include "render/render_fixture.h"

#include "effects/spray/kalvet_particle.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/shader.h"

namespace RenderTest {

namespace {

// A shape of n vertices (n a multiple of 3), one triangle each three.
Ref<Mesh> Shape(int n, float x) {
    // Each triangle's three points share one x, so the shape covers no area. The x works as a tag
    // that tells which source shape a vertex of the combined mesh came from.
    auto m = MakeRef<Mesh>();
    std::vector<Vector3> v;
    std::vector<int> t;
    for (int i = 0; i < n; ++i) v.push_back({x, static_cast<float>(i % 3), 0}), t.push_back(i);
    m->vertices(v);
    m->triangles(t);
    return m;
}

} // namespace

// Rests on the render fixture for frames, quality levels and logged lines, and adds a black
// camera, a sun and a spray that fills its capacity in about one second. A test sets the quality
// first, then makes the spray, then steps frames, because the spray decides what to build when it
// is enabled.
class SprayTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The black background has no blue, so any blue in a picture comes from the spray; Covered
        // relies on this.
        camera = MakeCamera(Color(0, 0, 0, 1));
        auto sun = SceneObject::Create("Sun");
        sun->transform()->rotation(Quaternion::Euler(30, 30, 0));
        sun->AddComponent<Light>();
    }

    /// A spray of 4096 particles a second long, falling from an emitter above the centre.
    Ref<KalvetParticle> MakeSpray(bool active = true) {
        auto o = SceneObject::Create("Spray");
        // The object stays inactive while the fields are filled in, because enabling the component
        // is what reads them and builds its mesh and textures. With active false the caller can
        // change more fields and then activate the owner itself.
        o->SetActive(false);
        o->transform()->position({0, 1, 0});
        auto spray = o->AddComponent<KalvetParticle>();
        spray->_shader = Shader::Find("Kalvet/SpraySimulation");
        auto material = MakeRef<Material>(Shader::Find("Kalvet/SprayParticle"));
        material->SetColor("_Color", Color(0.9f, 0.9f, 1));
        material->SetFloat("_Scale", 0.06f);
        spray->_particleMaterial = material;
        spray->_shapes = {Cube()};
        // Two full rows of 2048 particles, which gives the texture height and the draw count that
        // the high quality test expects.
        spray->_maxParticles = 4096;
        spray->_aliveLife = 1;
        spray->_emitterSize = {6, 3, 1};
        spray->_stopPlane = -20;
        spray->_noiseAmplitude = 0;
        if (active) o->SetActive(true);
        return spray;
    }

    // Counts the pixels whose blue rises above a small threshold. The particle colour has full
    // blue, so even a dimly lit particle can pass.
    static int Covered(const Texture2D& shot) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (shot.GetPixel(x, y).b > 0.05f) ++n;
        return n;
    }

    // Kept so that a test can change its culling mask after SetUp.
    Ref<Camera> camera;
};

// Checks how many copies fit in one combined mesh and how the copies are laid out. The count stops
// at 2048, the width of a state texture row, or earlier when the vertices would run out.
TEST_F(SprayTest, CombinedMeshTakesShapesInTurnUnderTheVertexLimit) {
    struct Case {
        const char* what;
        std::vector<Ref<Mesh>> shapes;
        int copies, vertices;
    };
    // With 36 vertices a copy, 1820 copies take 65520 vertices, while 1821 would take 65556 and
    // pass what a 16-bit index can reach. With shapes of 3 and 6 vertices, 2048 copies are 1024 of
    // each, so 1024 * 9. An empty slot still uses up its turns but adds no vertices.
    const Case cases[] = {
        {"36 vertices: 1820 copies", {Shape(36, 0)}, 1820, 65520},
        {"a small shape: one row's 2048", {Shape(6, 0)}, 2048, 2048 * 6},
        {"two shapes alternate", {Shape(3, 1), Shape(6, 2)}, 2048, 1024 * 9},
        {"an empty slot has no vertices", {nullptr, Shape(3, 1)}, 2048, 1024 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto combine = MakeRef<CombineMesh>();
        combine->CombineMeshes(c.shapes);
        ASSERT_TRUE(combine->_mesh());
        auto mesh = combine->_mesh();
        EXPECT_EQ(combine->copyCount(), c.copies);
        EXPECT_EQ(mesh->vertexCount(), c.vertices);
        EXPECT_EQ(mesh->name(), "KalvetParticleMesh");
        EXPECT_EQ(mesh->subMeshCount(), 1);
        EXPECT_EQ(mesh->bounds().size(), Vector3(1000, 1000, 1000));
        // Shape lists each vertex once in its triangles, so the index count equals the vertex
        // count.
        EXPECT_EQ(static_cast<int>(mesh->triangles().size()), c.vertices);
    }
    // Copy k of two shapes: even copies the first, odd the second, each with its own column.
    auto combine = MakeRef<CombineMesh>();
    combine->CombineMeshes({Shape(3, 1), Shape(6, 2)});
    // Copy 0 holds vertices 0 to 2, copy 1 holds 3 to 8, and copy 2 starts at 9 with the first
    // shape again.
    const auto& v = combine->_mesh()->vertices();
    const auto& uv2 = combine->_mesh()->uv2();
    EXPECT_EQ(v[0].x, 1);
    EXPECT_EQ(v[3].x, 2);
    EXPECT_EQ(v[9].x, 1);
    // Copy k gets (k + 0.5) / 2048, the centre of texel k in its row. The half keeps a lookup away
    // from the border between two particles.
    EXPECT_FLOAT_EQ(uv2[0].x, 0.5f / 2048);
    EXPECT_FLOAT_EQ(uv2[3].x, 1.5f / 2048);
    EXPECT_FLOAT_EQ(uv2[9].x, 2.5f / 2048);
    EXPECT_EQ(combine->_mesh()->triangles()[3], 3) << "indices moved by the copy's first vertex";
}

// An empty list and a list holding one empty slot are different cases with different messages.
// Neither gives a mesh, and the spray must then neither launch nor draw.
TEST_F(SprayTest, MissingShapesAreLoggedAndNothingIsDrawn) {
    auto combine = MakeRef<CombineMesh>();
    combine->CombineMeshes({});
    EXPECT_FALSE(combine->_mesh());
    EXPECT_TRUE(std::count(logged.begin(), logged.end(), "Error: must be import mesh"));
    // The default: one empty slot.
    SetQuality(3);
    auto spray = MakeSpray(false);
    // Takes the default from a fresh component, so the case follows the class if its default
    // changes.
    spray->_shapes = KalvetParticle()._shapes;
    ASSERT_EQ(spray->_shapes.size(), 1u);
    spray->Owner()->SetActive(true);
    EXPECT_TRUE(std::count(logged.begin(), logged.end(), "Error: must be import correct mesh"));
    Frame();
    EXPECT_EQ(spray->_launchParticle(), 0) << "without a mesh nothing advances";
    EXPECT_EQ(Graphics::drawCalls(), 0);
    // No capacity: one row, nothing launched, nothing shown.
    spray->enabled(false);
    spray->_shapes = {Cube()};
    spray->_maxParticles = 0;
    // Capacity and life are both zero here. The launch count must still come out as 0; a result
    // that is not a number would fail the comparison below.
    spray->_aliveLife = 0;
    spray->enabled(true);
    EXPECT_EQ(spray->bufferRows(), 1);
    auto shot = Frame();
    EXPECT_EQ(spray->_launchParticle(), 0);
    EXPECT_EQ(Covered(*shot), 0);
}

TEST_F(SprayTest, HighQualityFillsOverOneLifeAndDrawsOneRowADraw) {
    SetQuality(3);
    auto spray = MakeSpray();
    ASSERT_TRUE(spray->_positionBuffer2());
    EXPECT_EQ(spray->_positionBuffer2()->width(), 2048);
    EXPECT_EQ(spray->_positionBuffer2()->height(), 2);
    EXPECT_EQ(spray->_commandBuffer()->name(), "KalvetParticle");
    auto first = Frame();
    ScreenCapture::WriteScreenshot(Picture("spray_first_frame.png"));
    // 4096 particles in rows of 2048 make two rows, hence two draws.
    EXPECT_EQ(Graphics::drawCalls(), 2) << "one draw a row";
    const int early = Covered(*first);
    // With the first frame this makes 31, enough for the launch count to reach the capacity of
    // 4096.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_GE(spray->_launchParticle(), 4096);
    const float launched = spray->_launchParticle();
    auto full = Frame();
    ScreenCapture::WriteScreenshot(Picture("spray_after_one_life.png"));
    EXPECT_EQ(spray->_launchParticle(), launched) << "stops growing at the capacity";
    const int later = Covered(*full);
    EXPECT_GT(later, early * 2) << early << " then " << later;
    EXPECT_GT(later, kWidth * kHeight / 5);
    EXPECT_EQ(spray->_noiseOffset().x, 0);
    EXPECT_GT(spray->_noiseOffset().y, 1.0f) << "with no acceleration the noise drifts up";
    // A camera that leaves out the spray's layer draws none of it; the spray still advances.
    spray->Owner()->layer(4);
    camera->cullingMask(~(1 << 4));
    // Taken before the hidden frame: growth past this value shows that the simulation ran although
    // the camera drew none of it.
    Vector3 drift = spray->_noiseOffset();
    auto hidden = Frame();
    EXPECT_EQ(Covered(*hidden), 0);
    EXPECT_GT(spray->_noiseOffset().y, drift.y);
    // Disabling releases everything.
    spray->enabled(false);
    EXPECT_FALSE(spray->_positionBuffer1());
    EXPECT_FALSE(spray->_mesh());
    EXPECT_FALSE(spray->_material());
}

TEST_F(SprayTest, LowQualityBuildsAndDrawsNothingUnlessDebug) {
    SetQuality(1);
    auto spray = MakeSpray();
    EXPECT_FALSE(spray->_positionBuffer1());
    Ref<Texture2D> shot;
    // The same 31 frames after which the high quality spray has launched its full capacity.
    for (int i = 0; i < 31; ++i) shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("spray_low_quality.png"));
    EXPECT_EQ(Covered(*shot), 0);
    EXPECT_EQ(Graphics::drawCalls(), 0);
    EXPECT_EQ(spray->_launchParticle(), 0);
    spray->enabled(false);
    // Set while the component is off, so the next enable sees it and builds the spray in spite of
    // the low quality.
    spray->_isDebug = true;
    spray->enabled(true);
    shot = Frame();
    EXPECT_GT(Covered(*shot), 0);
}

TEST_F(SprayTest, WithoutAShaderItSaysSoAndTurnsItselfOff) {
    SetQuality(3);
    auto spray = MakeSpray(false);
    spray->_shader = nullptr;
    spray->Owner()->SetActive(true);
    EXPECT_FALSE(spray->enabled());
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& l) {
        return l.find("kalvet particle is not supported!") != std::string::npos;
    }));
    // A frame must still run through with the component switched off and nothing built.
    Frame();
}

} // namespace RenderTest
