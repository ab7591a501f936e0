// The emitters' simulation and scene-file block, without a device: burst catch-up, cone
// directions, the pool's cap, box births, death at the end of life, the fade, the mends for
// files that would hang or divide 0 by 0, copying, and the model emitters' look-up.
#include "nodes/TNode_Model.h"
#include "nodes/TNode_ParticaleBoxEmmiter.h"
#include "nodes/TNode_ParticaleEmmiter.h"
#include "nodes/TNode_ParticaleModelBoxEmmiter.h"
#include "nodes/TNode_ParticaleModelEmmiter.h"

#include "core/Random.h"
#include "render/Mesh.h"
#include "render/TextureManager.h"
#include "scene/Scene.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace voxra {
namespace {

// Nodes are ended with Release and then delete; as the deleter of unique_ptr it runs even when an
// ASSERT leaves a test early.
struct NodeDeleter {
    void operator()(TNode* node) const
    {
        node->Release();
        delete node;
    }
};
using NodePtr = std::unique_ptr<TNode, NodeDeleter>;

// Creates through the descriptor and casts to the emitter class asked for.
template <class Emitter>
std::unique_ptr<Emitter, NodeDeleter> Make(const TNode_Desc& desc)
{
    GetMeshManager().Quiet = true;
    GetTextureManager().Quiet = true;
    auto* emitter = dynamic_cast<Emitter*>(desc.Create());
    // No marker mesh in these tests: the two frames that would rebuild it are skipped.
    emitter->dirtyCount = 0;
    return std::unique_ptr<Emitter, NodeDeleter>(emitter);
}

auto MakePoint() { return Make<TNode_ParticaleEmmiter>(TNode_ParticaleEmmiter_Desc::Instance()); }
auto MakeBox() { return Make<TNode_ParticaleBoxEmmiter>(TNode_ParticaleBoxEmmiter_Desc::Instance()); }
auto MakeModelPoint() { return Make<TNode_ParticaleModelEmmiter>(TNode_ParticaleModelEmmiter_Desc::Instance()); }

// Particles that do not move or die during a test, one per burst: slot i holds burst i.
void Still(ParticleEmitter& e)
{
    // A life of 100 s outlasts every frame these tests run, and speed 0 keeps each particle where
    // it was born.
    e.settings.NumPerSpawn = 1;
    e.settings.MinSpeed = e.settings.MaxSpeed = 0.0f;
    e.settings.MinTimeLife = e.settings.MaxTimeLife = 100.0f;
}

// The angle from atan2 of the cross product's length and the dot product lies in 0 to 180 degrees
// and stays accurate near 0 and 180, where acos of the dot loses precision; the two vectors need
// not be unit length.
double DegreesBetween(Vector3 a, Vector3 b)
{
    double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    Vector3 c = Vec3Cross(a, b);
    double cross = std::sqrt(double(c.x) * c.x + double(c.y) * c.y + double(c.z) * c.z);
    return std::atan2(cross, dot) * 180.0 / M_PI;
}

// A burst is due each time the countdown falls below zero, and each burst raises it by the period.
// Period 0.5, frame 2.0: the countdown drops from 0 to -2.0 and bursts at -2.0, -1.5, -1.0 and
// -0.5, then stops at 0. That gives four bursts, none older than the frame.
TEST(ParticleEmission, BurstsCatchUpWhenAFrameSpansSeveralPeriods)
{
    struct Case {
        float period, dt;
        std::vector<float> ages; // per burst, oldest first
        float countdown;         // after the frame
    } cases[] = {
        {0.5f, 2.0f, {2.0f, 2.0f, 1.5f, 1.0f}, 0.0f},
        {0.25f, 1.0f, {1.0f, 1.0f, 0.75f, 0.5f}, 0.0f},
        {0.75f, 0.2f, {0.2f}, 0.55f},
        {0.5f, 0.5f, {0.5f}, 0.0f},
        {0.5f, 0.0f, {}, -0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.period << " dt " << c.dt);
        auto e = MakePoint();
        Still(*e);
        e->settings.TimeToSpawn = c.period;
        // A frame of 0 leaves the countdown at 0, which is not below zero, so nothing is born.
        e->Update(c.dt);
        ASSERT_EQ(e->liveCount, int(c.ages.size()));
        for (size_t i = 0; i < c.ages.size(); ++i) {
            EXPECT_TRUE(e->particles[i].alive);
            EXPECT_FLOAT_EQ(e->particles[i].age, c.ages[i]) << "burst " << i + 1;
        }
        EXPECT_NEAR(e->settings.spawnCountdown, c.countdown, 1e-6f);
    }
}

TEST(ParticleEmission, NextBurstComesWhenTheCountdownDropsBelowZeroAgain)
{
    auto e = MakePoint();
    Still(*e);
    // Period 0.75, frames of 0.2: the countdown runs -0.2 (burst) 0.55, 0.35, 0.15, -0.05 (burst).
    const int expectedLive[] = {1, 1, 1, 2, 2, 2};
    for (int frame = 0; frame < 6; ++frame) {
        e->Update(0.2f);
        EXPECT_EQ(e->liveCount, expectedLive[frame]) << "frame " << frame + 1;
    }
}

TEST(ParticleEmission, ConeAnglesBoundTheBirthDirections)
{
    // A rotation that tilts the up axis, to show that the cone follows the emitter's rotation.
    const Matrix turned = MatrixRotationZ(30.0f * kDegToRad) * MatrixRotationX(-50.0f * kDegToRad);
    struct Case {
        float minCone, maxCone;
        Matrix rotation;
        // Degrees from the emitter's up axis: the drawn cone angle (min - 0.02 .. max - 0.02)
        // measured from an elevation of 89.99, so 0.01 more.
        double lowest, highest;
    } cases[] = {
        {0.0f, 0.0f, Matrix(), 0.0, 0.01},
        {180.0f, 180.0f, Matrix(), 179.99, 180.0},
        {0.0f, 0.0f, turned, 0.0, 0.01},
        {180.0f, 180.0f, turned, 179.99, 180.0},
        {30.0f, 60.0f, Matrix(), 29.99, 59.99},
        {90.0f, 90.0f, turned, 89.99, 89.99},
    };
    // Float rounding of a degree's worth of radians; the design's own limits are 0.01 degree.
    const double slack = 2e-4;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cone " << c.minCone << " .. " << c.maxCone);
        auto e = MakePoint();
        // A fixed seed makes the 300 directions the same in every run, so a failure can be
        // repeated.
        srand(7);
        e->rotation = c.rotation;
        e->settings.SpawnMinConus = c.minCone;
        e->settings.SpawnMaxConus = c.maxCone;
        e->settings.NumPerSpawn = 300;
        e->Burst();
        ASSERT_EQ(e->liveCount, 300);
        // The cone is measured from the emitter's rotated up axis, not from world up.
        const Vector3 up = Vec3TransformNormal({0.0f, 1.0f, 0.0f}, c.rotation);
        double lowest = 1e9, highest = -1e9;
        for (int i = 0; i < 300; ++i) {
            const Vector3 d = e->particles[i].direction;
            EXPECT_NEAR(Vec3Length(d), 1.0f, 1e-5f);
            double angle = DegreesBetween(up, d);
            lowest = std::min(lowest, angle);
            highest = std::max(highest, angle);
        }
        EXPECT_GE(lowest, c.lowest - slack);
        EXPECT_LE(highest, c.highest + slack);
        // Only bands wider than 10 degrees are checked for spread: with 300 births the extremes
        // should come within 3 degrees of both edges.
        if (c.maxCone - c.minCone > 10.0f) {
            // Spread over the band, not stuck at one edge.
            EXPECT_LT(lowest, c.lowest + 3.0);
            EXPECT_GT(highest, c.highest - 3.0);
        }
    }
}

TEST(ParticleEmission, PoolIsCappedAtFourHundredAndFullBurstsLeaveTheLivingAlone)
{
    auto e = MakePoint();
    e->settings.NumPerSpawn = 1000;
    e->Burst();
    // Births stop at kParticleCapacity even when more are asked for; slots past the cap stay dead.
    EXPECT_EQ(e->liveCount, kParticleCapacity);
    for (int i = 0; i < kParticleSlots; ++i)
        EXPECT_EQ(e->particles[i].alive, i < kParticleCapacity ? 1 : 0) << "slot " << i;
    std::vector<Particle> before(e->particles, e->particles + kParticleSlots);
    e->Burst();
    EXPECT_EQ(e->liveCount, kParticleCapacity);
    // A burst into a full pool changes no byte of any particle.
    EXPECT_EQ(std::memcmp(before.data(), e->particles, sizeof e->particles), 0);

    // Slots freed by deaths are taken again lowest first.
    for (int slot : {250, 17, 90})
        e->particles[slot].life = -1.0f;
    // A life below the age of 0 counts as over, so a frame of 0 s is enough to remove the three.
    e->Advance(0.0f);
    EXPECT_EQ(e->liveCount, kParticleCapacity - 3);
    e->settings.NumPerSpawn = 2;
    e->settings.InitSize = 9.0f;
    e->Burst();
    // The two births take the lowest free slots, 17 and 90, and leave 250 for later.
    EXPECT_EQ(e->particles[17].initialSize, 9.0f);
    EXPECT_EQ(e->particles[90].initialSize, 9.0f);
    EXPECT_FALSE(e->particles[250].alive);
    e->Burst();
    // This burst takes slot 250; its second birth finds the pool at the cap again and is dropped.
    EXPECT_EQ(e->particles[250].initialSize, 9.0f);
    EXPECT_EQ(e->liveCount, kParticleCapacity);
}

TEST(ParticleEmission, BoxBirthsSpreadOverTheScaleAndAZeroSideStaysFixed)
{
    const Vector3 centre{3.0f, 1.0f, -1.0f};
    const Vector3 sizes[] = {{0.0f, 2.0f, 4.0f}, {2.0f, 0.0f, 4.0f}, {2.0f, 4.0f, 0.0f}};
    for (const Vector3& size : sizes) {
        SCOPED_TRACE(testing::Message() << "box " << size.x << " x " << size.y << " x " << size.z);
        auto e = MakeBox();
        e->position = centre;
        // The box is centred on the node's position and its scale gives full side lengths, so
        // births stay within centre ± size / 2.
        e->scale = size;
        e->settings.NumPerSpawn = 200;
        e->Burst();
        const float c[3] = {centre.x, centre.y, centre.z}, s[3] = {size.x, size.y, size.z};
        for (int axis = 0; axis < 3; ++axis) {
            float low = 1e9f, high = -1e9f;
            for (int i = 0; i < 200; ++i) {
                const Vector3& p = e->particles[i].position;
                float v = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
                low = std::min(low, v);
                high = std::max(high, v);
            }
            if (s[axis] == 0.0f) {
                EXPECT_EQ(low, c[axis]) << "axis " << axis;
                EXPECT_EQ(high, c[axis]) << "axis " << axis;
            } else {
                EXPECT_GE(low, c[axis] - s[axis] / 2.0f - 1e-5f);
                EXPECT_LE(high, c[axis] + s[axis] / 2.0f + 1e-5f);
                // With 200 births each non-zero side should be covered to more than 80 % of its
                // length.
                EXPECT_GT(high - low, s[axis] * 0.8f) << "axis " << axis;
            }
        }
    }
    // The point emitter births at the node itself, whatever its scale.
    auto point = MakePoint();
    point->position = centre;
    point->scale = {5.0f, 5.0f, 5.0f};
    point->Burst();
    EXPECT_EQ(point->particles[0].position.x, centre.x);
    EXPECT_EQ(point->particles[0].position.y, centre.y);
    EXPECT_EQ(point->particles[0].position.z, centre.z);
}

TEST(ParticleEmission, AParticleLivesThroughTheFrameItsAgeEqualsItsLife)
{
    auto e = MakePoint();
    e->settings.NumPerSpawn = 1;
    e->settings.MinTimeLife = e->settings.MaxTimeLife = 1.0f;
    e->Burst();
    e->Advance(0.5f);
    e->Advance(0.5f);
    // 0.5 + 0.5 is exactly 1.0 in float, so age equals life here.
    EXPECT_EQ(e->particles[0].age, 1.0f);
    EXPECT_EQ(e->liveCount, 1);
    // A particle dies only once its age is past its life.
    e->Advance(0.001f);
    EXPECT_EQ(e->liveCount, 0);
    EXPECT_FALSE(e->particles[0].alive);
}

TEST(ParticleEmission, GravityBendsThePathAndWithoutItThePathIsStraightAtConstantSpeed)
{
    for (float gravity : {0.0f, 4.0f}) {
        SCOPED_TRACE(testing::Message() << "gravity " << gravity);
        auto e = MakePoint();
        e->settings.NumPerSpawn = 1;
        e->settings.MinSpeed = e->settings.MaxSpeed = 3.0f;
        e->settings.MinTimeLife = e->settings.MaxTimeLife = 10.0f;
        e->settings.SpawnMinConus = e->settings.SpawnMaxConus = 45.0f;
        e->settings.Gravity = gravity;
        e->Burst();
        std::vector<Vector3> path{e->particles[0].position};
        for (int step = 0; step < 4; ++step) {
            e->Advance(0.25f);
            path.push_back(e->particles[0].position);
        }
        for (size_t i = 1; i + 1 < path.size(); ++i) {
            Vector3 a = path[i] - path[i - 1], b = path[i + 1] - path[i];
            if (gravity == 0.0f) {
                // Without gravity every quarter second covers 3 x 0.25 = 0.75 along the same
                // direction.
                EXPECT_NEAR(Vec3Length(a), 0.75f, 1e-5f);
                EXPECT_NEAR(DegreesBetween(a, b), 0.0, 0.01);
            } else {
                // Each step falls a further 0.25 * 3 * 0.25 * 4 = 0.75 below the last.
                EXPECT_NEAR(a.y - b.y, 0.75f, 1e-4f);
                // Gravity acts on y only; the sideways step stays the same.
                EXPECT_NEAR(a.x, b.x, 1e-5f);
            }
        }
    }
}

TEST(ParticleEmission, FadeIsSymmetricOverTheLifeAndNeverDividesZeroByZero)
{
    struct Case {
        // With fadeStart -1 the alpha rises linearly to the peak at half the life and falls back
        // to 0 at its end. Life 2, age 0.5 gives 255 x 0.5 = 127.5. With fadeStart 1 the alpha
        // holds at the peak until age 1 and then falls over the remaining second, so age 1.5 gives
        // 127.5.
        float life, age, fadeStart, alpha;
    } cases[] = {
        {2.0f, 0.0f, -1.0f, 0.0f},   {2.0f, 0.5f, -1.0f, 127.5f}, {2.0f, 1.0f, -1.0f, 255.0f},
        {2.0f, 1.5f, -1.0f, 127.5f}, {2.0f, 2.0f, -1.0f, 0.0f},   {2.0f, 0.5f, 1.0f, 255.0f},
        {2.0f, 1.5f, 1.0f, 127.5f},  {0.0f, 0.0f, -1.0f, 0.0f},   {0.0f, 0.0f, 0.0f, 255.0f},
        {0.0f, 0.5f, 0.0f, 0.0f},    {-1.0f, 0.0f, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Particle p;
        p.alive = 1;
        p.peakAlpha = 255.0f;
        p.life = c.life;
        p.age = c.age;
        p.fadeStart = c.fadeStart;
        float alpha = ParticleAlpha(p);
        // The life 0 and life -1 cases must still give a finite number.
        EXPECT_TRUE(std::isfinite(alpha));
        EXPECT_FLOAT_EQ(alpha, c.alpha) << "life " << c.life << " age " << c.age << " fade " << c.fadeStart;
    }

    // Life 0 and a frame of 0 seconds: born, alive (age equals life), and invisible.
    auto e = MakePoint();
    e->settings.MinTimeLife = e->settings.MaxTimeLife = 0.0f;
    e->Burst();
    e->Advance(0.0f);
    // Age 0 equals life 0, so all NumPerSpawn births survive the frame.
    ASSERT_EQ(e->liveCount, e->settings.NumPerSpawn);
    EXPECT_EQ(ParticleAlpha(e->particles[0]), 0.0f);
}

TEST(ParticleEmission, HugeFramesAndHugeBurstsEndPromptly)
{
    auto e = MakePoint();
    e->settings.TimeToSpawn = kMinSpawnPeriod;
    e->settings.NumPerSpawn = 2000000000;
    e->settings.MinTimeLife = e->settings.MaxTimeLife = 0.5f;
    // A billion-second frame at the shortest period with two billion per burst must still return,
    // with the pool at most full and the countdown left between 0 and one minimum period.
    e->Update(1.0e9f);
    EXPECT_LE(e->liveCount, kParticleCapacity);
    EXPECT_GE(e->settings.spawnCountdown, 0.0f);
    EXPECT_LE(e->settings.spawnCountdown, kMinSpawnPeriod);
    // A period set in code below the slider's minimum runs as the minimum.
    e->settings.TimeToSpawn = 0.0f;
    e->settings.NumPerSpawn = 1;
    e->Update(1.0f);
    EXPECT_LE(e->settings.spawnCountdown, kMinSpawnPeriod);
}

TEST(ParticleEmission, CloneCopiesSettingsNamesAndTheLiveParticles)
{
    auto e = MakeBox();
    e->settings.Gravity = 1.5f;
    e->settings.NumPerSpawn = 9;
    e->scale = {2.0f, 3.0f, 4.0f};
    std::strcpy(e->TexName, "spark.png");
    e->Burst();
    NodePtr copy(TNode_ParticaleBoxEmmiter_Desc::Instance().Clone(*e));
    auto* c = dynamic_cast<TNode_ParticaleBoxEmmiter*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->settings.Gravity, 1.5f);
    EXPECT_EQ(c->settings.NumPerSpawn, 9);
    EXPECT_STREQ(c->TexName, "spark.png");
    EXPECT_EQ(c->liveCount, 9);
    // The live particles are copied byte for byte, along with settings, texture name and scale.
    EXPECT_EQ(std::memcmp(c->particles, e->particles, sizeof c->particles), 0);
    EXPECT_EQ(c->scale.z, 4.0f);

    auto m = MakeModelPoint();
    std::strcpy(m->ModelName, "Bat");
    NodePtr modelCopy(TNode_ParticaleModelEmmiter_Desc::Instance().Clone(*m));
    // The model emitter's clone keeps the model name too.
    EXPECT_STREQ(dynamic_cast<ModelParticleEmitter&>(*modelCopy).ModelName, "Bat");
}

// --- the editor panel's data

TEST(EmitterPanel, SlidersSetTheSettingsAndShowThemAgain)
{
    auto point = MakePoint();
    auto box = MakeBox();
    auto model = MakeModelPoint();
    using S = EmissionSettings;
    struct Case {
        ParticleEmitter* emitter;
        const char* suffix;
        int position;
        float S::*field;
        float value;
        // TimeToSpawn is 0.1 + 0.05 per step on a scale of 0 to 100: position 13 gives 0.75,
        // position 500 is held at 100 and gives 5.1, and -4 is held at 0.
        int shown; // the position the panel shows for the value
    } cases[] = {
        {point.get(), "TMSP_SL", 0, &S::TimeToSpawn, 0.1f, 0},
        {point.get(), "TMSP_SL", 13, &S::TimeToSpawn, 0.75f, 13},
        {point.get(), "TMSP_SL", 500, &S::TimeToSpawn, 5.1f, 100},
        {point.get(), "TMSP_SL", -4, &S::TimeToSpawn, 0.1f, 0},
        {point.get(), "ISZ_SL", 2, &S::InitSize, 0.6f, 2},
        {box.get(), "ISZ_SL", 2, &S::InitSize, 1.6f, 2},
        {model.get(), "FSZ_SL", 4, &S::FinalSize, 1.1f, 4},
        {box.get(), "MxLf_SL", 10, &S::MaxTimeLife, 2.1f, 10},
        {point.get(), "MxLf_SL", 10, &S::MaxTimeLife, 1.1f, 10},
        {point.get(), "MnSP_SL", 100, &S::MinSpeed, 15.1f, 100},
        {point.get(), "GRAV_SL", 7, &S::Gravity, 1.4f, 7},
        {point.get(), "MAXCONE_SL", 180, &S::SpawnMaxConus, 180.0f, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.emitter->PanelPrefix() << c.suffix << " at " << c.position);
        ASSERT_TRUE(c.emitter->SetFromSlider(c.suffix, c.position));
        EXPECT_NEAR(c.emitter->settings.*c.field, c.value, 1e-5f);
        EXPECT_EQ(c.emitter->SliderPosition(c.suffix), c.shown);
    }
    EXPECT_TRUE(point->SetFromSlider("SPNM_SL", 40));
    // The count slider is one lower than the count: position 40 gives 41 per burst.
    EXPECT_EQ(point->settings.NumPerSpawn, 41);
    EXPECT_EQ(point->SliderPosition("SPNM_SL"), 40);
    // An unknown suffix is refused with false.
    EXPECT_FALSE(point->SetFromSlider("NOPE_SL", 3));
    EXPECT_STREQ(box->PanelPrefix(), "IDPRB_");
    EXPECT_STREQ(model->PanelDialog(), "IDD_ParticaleModelEmmiter");
}

TEST(EmitterPanel, MinimaStayAtMostTheMaximaAndTheOtherWayRound)
{
    auto e = MakePoint();
    e->SetFromSlider("MAXCONE_SL", 40);
    e->SetFromSlider("MINCONE_SL", 90);
    // A minimum set above the maximum is held down to the maximum, 40.
    EXPECT_EQ(e->settings.SpawnMinConus, 40.0f);
    e->SetFromSlider("MAXCONE_SL", 10);
    // A maximum set below the minimum is raised to it.
    EXPECT_EQ(e->settings.SpawnMaxConus, 40.0f);
    e->SetFromSlider("MxLf_SL", 5); // 0.6, then at least the default minimum 0.75
    EXPECT_FLOAT_EQ(e->settings.MaxTimeLife, 0.75f);
    e->SetFromSlider("MnLf_SL", 0);  // 0.1
    e->SetFromSlider("MxLf_SL", 5);  // 0.6
    e->SetFromSlider("MnLf_SL", 20); // 2.1, then at most 0.6
    EXPECT_FLOAT_EQ(e->settings.MinTimeLife, 0.6f);
    e->SetFromSlider("MxLf_SL", 0); // 0.1, then at least 0.6
    EXPECT_FLOAT_EQ(e->settings.MaxTimeLife, 0.6f);
    // Speeds are not tied to each other.
    e->SetFromSlider("MxSP_SL", 0);
    e->SetFromSlider("MnSP_SL", 50);
    EXPECT_GT(e->settings.MinSpeed, e->settings.MaxSpeed);
}

TEST(EmitterPanel, ModelListNamesTheGroupsModelsAndChoosingOneNamesIt)
{
    NodePtr first(TNode_Model_Desc::Instance().Create());
    first->SetName("Bat");
    NodePtr second(TNode_Model_Desc::Instance().Create());
    second->SetName("Leaf");
    auto e = Make<TNode_ParticaleModelBoxEmmiter>(TNode_ParticaleModelBoxEmmiter_Desc::Instance());
    // Each Model node made joins the Model group on creation, and the list gives their names in
    // the order they were made.
    EXPECT_EQ(e->ModelChoices(), (std::vector<std::string>{"Bat", "Leaf"}));
    e->ChooseModel("Leaf");
    EXPECT_EQ(e->FindModel(), second.get());
    // A null choice clears the name.
    e->ChooseModel(nullptr);
    EXPECT_STREQ(e->ModelName, "");
}

// --- scene files

std::string ReadAll(const std::string& path)
{
    // Read in binary so that the CRLF line ends survive the byte-for-byte comparison.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Element(int level, const std::string& name, const std::string& value)
{
    // One element in the writer's layout: two spaces per level, the value in a val attribute, and
    // open and close tags on separate CRLF-ended lines. Element(2, "xc", "0.000000") gives four
    // spaces, <xc val="0.000000">, CRLF, </xc>, CRLF.
    return std::string(size_t(level) * 2, ' ') + "<" + name + " val=\"" + value + "\">\r\n</" + name + ">\r\n";
}

// resourceKey is TexName or ModelName depending on the type; box adds the sx, sy and sz scale
// elements.
struct EmitterText {
    const char* type;
    const char* name;
    bool box;
    const char* resourceKey;
    const char* resource;
};

// One node as the writer lays it out, with values that are not the defaults.
std::string NodeText(const EmitterText& t)
{
    std::string s = "      <Node>\r\n" + Element(4, "Name", t.name) + Element(4, "Type", t.type) +
                    "        <Properties>\r\n" + Element(5, "ActiveOnStartUp", "1") + Element(5, "ShowOnStartUp", "0") +
                    Element(5, "x", "1.500000") + Element(5, "y", "-2.000000") + Element(5, "z", "30.250000");
    if (t.box)
        s += Element(5, "sx", "0.000000") + Element(5, "sy", "4.000000") + Element(5, "sz", "2.500000");
    // A quarter turn about z (m12 = 1, m21 = -1), so the read test can tell rows from columns.
    const char* rotation[9] = {"0.000000", "1.000000", "0.000000", "-1.000000", "0.000000",
                               "0.000000", "0.000000", "0.000000", "1.000000"};
    const char* keys[9] = {"m11", "m12", "m13", "m21", "m22", "m23", "m31", "m32", "m33"};
    for (int i = 0; i < 9; ++i)
        s += Element(5, keys[i], rotation[i]);
    s += Element(5, "TimeToSpawn", "0.350000") + Element(5, "NumPerSpawn", "12") +
         Element(5, "SpawnMinConus", "10.000000") + Element(5, "SpawnMaxConus", "45.000000") +
         Element(5, "InitSize", "0.350000") + Element(5, "FinalSize", "2.600000") + Element(5, "MinSpeed", "1.250000") +
         Element(5, "MaxSpeed", "4.000000") + Element(5, "MinTimeLife", "0.500000") +
         Element(5, "MaxTimeLife", "3.100000") + Element(5, "Gravity", "9.800000") +
         Element(5, t.resourceKey, t.resource);
    return s + "        </Properties>\r\n      </Node>\r\n";
}

std::string SceneText(const std::string& nodes, int count)
{
    // count goes into NumofNodes and must match the nodes passed.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n  <Scene>\r\n" + Element(2, "NumofNodes", std::to_string(count)) +
           Element(2, "xc", "0.000000") + Element(2, "yc", "0.000000") + Element(2, "zc", "0.000000") +
           Element(2, "alpha", "0.000000") + Element(2, "betta", "0.000000") + "    <SceneObjects>\r\n" + nodes +
           "    </SceneObjects>\r\n    <SceneControllers>\r\n    </SceneControllers>\r\n  </Scene>\r\n";
}

class EmitterFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        GetMeshManager().Quiet = true;
        GetTextureManager().Quiet = true;
        // The scene is shared by all tests, so it is cleared on the way in and on the way out.
        GetScene().Clear();
    }
    void TearDown() override { GetScene().Clear(); }

    // The test reads and writes in.xml and out.xml by relative path while dir is alive.
    testsupport::TempDir dir{true};
};

TEST_F(EmitterFileTest, AllFourTypesRoundTripByteForByte)
{
    const EmitterText emitters[] = {
        {"ParticaleEmmiter", "Sparks", false, "TexName", "spark.png"},
        {"ParticaleBoxEmmiter", "Snow &amp; rain", true, "TexName", "snow flake.jpg"},
        {"ParticaleModelEmmiter", "Bats", false, "ModelName", "Bat"},
        {"ParticaleModelBoxEmmiter", "Leaves", true, "ModelName", "Leaf &quot;oak&quot;"},
    };
    std::string nodes;
    for (const EmitterText& t : emitters)
        nodes += NodeText(t);
    // The names carry XML escapes, which must be decoded on reading and escaped again on writing
    // for the bytes to match.
    const std::string original = SceneText(nodes, 4);
    {
        std::ofstream out("in.xml", std::ios::binary);
        out << original;
    }
    Scene& scene = GetScene();
    ASSERT_EQ(scene.Load("in.xml"), 0) << scene.GetFileError();
    ASSERT_EQ(scene.SceneObjects().size(), 4u);

    auto& sparks = dynamic_cast<TNode_ParticaleEmmiter&>(*scene.SceneObjects()[0]);
    EXPECT_STREQ(sparks.TexName, "spark.png");
    EXPECT_EQ(sparks.settings.NumPerSpawn, 12);
    EXPECT_FLOAT_EQ(sparks.settings.Gravity, 9.8f);
    EXPECT_EQ(sparks.rotation._12, 1.0f);
    EXPECT_EQ(sparks.rotation._21, -1.0f);
    auto& snow = dynamic_cast<TNode_ParticaleBoxEmmiter&>(*scene.SceneObjects()[1]);
    EXPECT_STREQ(snow.TexName, "snow flake.jpg");
    EXPECT_EQ(snow.scale.y, 4.0f);
    auto& leaves = dynamic_cast<TNode_ParticaleModelBoxEmmiter&>(*scene.SceneObjects()[3]);
    // &quot; is decoded to a plain quote in the field.
    EXPECT_STREQ(leaves.ModelName, "Leaf \"oak\"");
    EXPECT_FLOAT_EQ(leaves.settings.SpawnMaxConus, 45.0f);

    ASSERT_EQ(scene.Save("out.xml"), 0) << scene.GetFileError();
    // Saving must reproduce the input exactly: order, number format, indentation and line ends.
    EXPECT_EQ(ReadAll("out.xml"), original);
}

TEST_F(EmitterFileTest, MissingKeysKeepTheDefaultsAndBadPeriodsAreClamped)
{
    struct Case {
        const char* period; // null: no element
        float expected;
    } cases[] = {{nullptr, 0.75f}, {"0", 0.1f}, {"-3.5", 0.1f}, {"0.000001", 0.1f},
                 {"rain", 0.1f},   {"0.25", 0.25f}, {"0.1", 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period ? c.period : "(none)");
        std::string props = Element(5, "x", "2.000000");
        if (c.period)
            props += Element(5, "TimeToSpawn", c.period);
        props += Element(5, "NumPerSpawn", "3");
        const std::string text = SceneText("      <Node>\r\n" + Element(4, "Type", "ParticaleEmmiter") +
                                               "        <Properties>\r\n" + props + "        </Properties>\r\n      </Node>\r\n",
                                           1);
        Scene& scene = GetScene();
        scene.Clear();
        ASSERT_EQ(scene.LoadFromMemory(text.data(), text.size()), 0);
        auto& e = dynamic_cast<TNode_ParticaleEmmiter&>(*scene.SceneObjects().at(0));
        EXPECT_FLOAT_EQ(e.settings.TimeToSpawn, c.expected);
        EXPECT_EQ(e.settings.NumPerSpawn, 3);
        // Keys that are absent keep their defaults: speed 2, cone 180, texture particle.jpg and no
        // rotation.
        EXPECT_EQ(e.settings.MinSpeed, 2.0f);
        EXPECT_EQ(e.settings.SpawnMaxConus, 180.0f);
        EXPECT_STREQ(e.TexName, "particle.jpg");
        EXPECT_TRUE(MatrixIsIdentity(e.rotation));
        // A second of frames ends, with at most one burst per period.
        e.dirtyCount = 0;
        e.Update(1.0f);
        // One burst of 3 per period plus the one at the start: period 0.1 allows 3 x (10 + 1) =
        // 33.
        EXPECT_LE(e.liveCount, 3 * (int(1.0f / c.expected) + 1));
    }
}

TEST_F(EmitterFileTest, LongNamesAreCutToTheFieldAtAWholeCharacter)
{
    std::string longName(126, 'a');
    // The 126 a's fit; the first two-byte character would need bytes 127 and 128, so the cut falls
    // before it rather than inside it.
    longName += "\xC3\xA9\xC3\xA9"; // two-byte characters across the 127-byte limit
    const std::string text = SceneText(NodeText({"ParticaleModelEmmiter", "m", false, "ModelName", longName.c_str()}), 1);
    Scene& scene = GetScene();
    ASSERT_EQ(scene.LoadFromMemory(text.data(), text.size()), 0);
    auto& e = dynamic_cast<ModelParticleEmitter&>(*scene.SceneObjects().at(0));
    EXPECT_EQ(std::string(e.ModelName), std::string(126, 'a'));
}

// --- model emitters' look-up

// A node of the "Model" group whose drawing leads back into an emitter.
class TNode_LoopingModel;
class TNode_LoopingModel_Desc final : public NodeType<TNode_LoopingModel_Desc, TNode_LoopingModel> {
public:
    // Placed in the Model group, so model emitters can find it by name.
    TNode_LoopingModel_Desc()
        : NodeType({.typeName = "LoopingModel", .hasPosition = true, .typeGroup = GroupName::Model})
    {
    }
};
class TNode_LoopingModel : public KitNode<TNode_LoopingModel_Desc> {
public:
    void Render() override
    {
        // It counts its draws and calls back into the emitter, so an emitter that drew again when
        // re-entered would never stop.
        ++renders;
        if (back)
            back->Render();
    }
    TNode* back = nullptr;
    int renders = 0;
};

TEST(ModelEmitter, FindsTheModelByExactNameAndNeverItself)
{
    NodePtr model(TNode_Model_Desc::Instance().Create());
    model->SetName("Bat");
    auto e = MakeModelPoint();
    e->SetName("Cloud");
    struct Case {
        const char* name;
        bool found;
    } cases[] = {{"Bat", true}, {"bat", false}, {"Bat ", false}, {"", false}, {"Cloud", false}};
    for (const Case& c : cases) {
        std::strcpy(e->ModelName, c.name);
        EXPECT_EQ(e->FindModel(), c.found ? model.get() : nullptr) << "'" << c.name << "'";
    }
    // Even an emitter that made it into the group is not its own model.
    AddToTypeGroup(e.get(), GroupName::Model);
    std::strcpy(e->ModelName, "Cloud");
    EXPECT_EQ(e->FindModel(), nullptr);
    RemoveFromTypeGroup(e.get(), GroupName::Model);
}

TEST(ModelEmitter, DrawsOneInstancePerParticleThenPutsTheModelBackAndNeverRecurses)
{
    NodePtr node(TNode_LoopingModel_Desc::Instance().Create());
    auto& model = static_cast<TNode_LoopingModel&>(*node);
    model.SetName("Leaf");
    model.SetPosition(7.0f, 8.0f, 9.0f);
    auto e = Make<TNode_ParticaleModelBoxEmmiter>(TNode_ParticaleModelBoxEmmiter_Desc::Instance());
    e->settings.NumPerSpawn = 6;
    e->Burst();
    // No such model: nothing drawn.
    std::strcpy(e->ModelName, "Oak");
    e->Render();
    // A name that finds no model draws nothing.
    EXPECT_EQ(e->drawnCount, 0u);
    EXPECT_EQ(model.renders, 0);

    std::strcpy(e->ModelName, "Leaf");
    model.back = e.get();
    e->Render();
    EXPECT_EQ(e->drawnCount, 6u);
    // Six particles give exactly six draws; the calls coming back into the emitter add none.
    EXPECT_EQ(model.renders, 6);
    // The model's own position is put back after the instances are drawn.
    EXPECT_EQ(model.position.x, 7.0f);
    EXPECT_EQ(model.position.z, 9.0f);
}

// A Model node that notes where and how faded each draw is instead of drawing.
class RecordingModel : public TNode_Model {
public:
    // Notes the position and Alpha it is drawn with instead of drawing.
    void Render() override { draws.push_back({position, Alpha}); }
    struct Draw {
        Vector3 at;
        float alpha;
    };
    std::vector<Draw> draws;
};

TEST(ModelEmitter, EachInstanceStandsAtItsParticleFadedWithItAndTheModelIsPutBack)
{
    GetMeshManager().Quiet = true;
    // Built by hand and given Init, since RecordingModel has no descriptor; NodePtr ends it like
    // any other node.
    NodePtr node([] {
        auto* m = new RecordingModel;
        m->Init();
        return m;
    }());
    auto& model = static_cast<RecordingModel&>(*node);
    model.SetName("Moth");
    model.SetPosition(-4.0f, 5.0f, 6.0f);
    model.Alpha = 0.5f;
    auto e = MakeModelPoint();
    std::strcpy(e->ModelName, "Moth");
    struct Born {
        Vector3 at;
        float age, life, alpha; // alpha: the model's, for its own 0.5
    } born[] = {{{1, 2, 3}, 0.5f, 1.0f, 0.5f}, {{-1, 0, 2}, 0.25f, 1.0f, 0.25f}, {{0, 9, 0}, 0.9f, 1.0f, 0.1f}};
    for (int i = 0; i < 3; ++i) {
        Particle& p = e->particles[i * 2]; // with a free slot between
        p.alive = 1;
        p.position = born[i].at;
        p.age = born[i].age;
        p.life = born[i].life;
        p.peakAlpha = 255.0f;
        p.fadeStart = -1.0f;
    }
    // The live particles sit in slots 0, 2 and 4, so drawing must skip dead slots instead of
    // stopping at liveCount.
    e->liveCount = 3;
    e->Render();
    ASSERT_EQ(model.draws.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(model.draws[i].at.x, born[i].at.x);
        EXPECT_EQ(model.draws[i].at.y, born[i].at.y);
        EXPECT_NEAR(model.draws[i].alpha, born[i].alpha, 1e-5f) << "instance " << i;
    }
    EXPECT_EQ(model.position.x, -4.0f);
    EXPECT_EQ(model.position.z, 6.0f);
    // The model's position and Alpha are back as they were set before the emitter drew.
    EXPECT_EQ(model.Alpha, 0.5f);
}

} // namespace
} // namespace voxra
