// Makes the demo's level, an arcaded courtyard, and its material list:
// "sponza.qmdl" and "sponza.qmtrlst".
//
//   make_level [output directory]      (default data/meshes)
//
// Model units, origin at the middle of the court's floor, y up, the court's
// long axis along z. The demo lowers the model by 10 and keeps its water at
// world height 10 (model 20), so the court is a basin 24 deep whose rim and
// walkways stay dry. Around it: two storeys of arcades on the long sides
// with walkways behind them, a balustrade along the upper one, solid end
// walls each with a large arched doorway, banners and a cornice; the top is
// open. The demo's bodies fall near the middle (x from -25 to 35, z from
// -10 to -5), and nothing is built over the basin.
//
// Every piece is a closed solid. Pieces meet face to face or overlap, never
// with two visible faces in one plane.
#include "content/mesh.h"
#include "content/shapes.h"
#include "content/text_file.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace content;

namespace {

// Plan.
const double kBasinX = 40, kBasinZ = 100;  // inside of the basin
const double kRimX = 42, kRimZ = 102;      // outside of the basin walls
const double kWalk = 24;                   // walkway and rim height
const double kOuterX = 54, kEndZ = 114;    // inner faces of the outer and end walls
const double kWallThick = 2, kEndThick = 6;
const double kTop = 80;                    // top of walls and arcades
const double kColumnX = 43.5;              // arcade line
const double kArcadeHalf = 1.2;            // half the arcade's thickness
const int kBays = 12;
const double kBay = 2 * kEndZ / kBays;     // 19
// Storeys.
const double kSpring1 = 40, kFloor2 = 50, kSpring2 = 64;

// Tile sizes (world units per texture repeat) of each surface kind.
const double kStoneTile = 8, kMarbleTile = 6, kBrickTile = 4, kFloorTile = 6, kBasinTile = 10, kWoodTile = 6,
             kFabricTile = 5;

double columnZ(int k) { return -kEndZ + kBay * k; }

// A quarter or half circle of profile points around (cr, cy), smooth inside.
void arc(std::vector<ProfilePoint>& profile, double cr, double cy, double radius, double from, double to, int steps)
{
    for (int i = 0; i <= steps; ++i) {
        const double a = from + (to - from) * i / steps;
        profile.push_back({cr + radius * std::cos(a), cy + radius * std::sin(a), i > 0 && i < steps});
    }
}

// A column's round part from its plinth to its abacus: base moulding,
// a shaft that narrows towards the top, a ring and a flaring capital.
std::vector<ProfilePoint> columnProfile(double height, double radius)
{
    const double s = radius / 1.25;
    std::vector<ProfilePoint> p;
    p.push_back({0, 0});
    p.push_back({1.5 * s, 0});
    arc(p, 1.45 * s, 0.4 * s, 0.3 * s, -0.5 * kPi, 0.5 * kPi, 2);
    p.push_back({1.25 * s, 0.7 * s});
    p.push_back({1.25 * s, 1.0 * s, true});
    p.push_back({1.22 * s, height * 0.45, true});
    p.push_back({1.1 * s, height - 1.5 * s});
    p.push_back({1.24 * s, height - 1.35 * s, true});
    arc(p, 1.6 * s, height - 1.2 * s, 0.5 * s, kPi, 0.5 * kPi, 2);
    p.back().smooth = false;
    p.push_back({1.6 * s, height});
    p.push_back({0, height});
    return p;
}

std::vector<ProfilePoint> balusterProfile()
{
    return {{0, 0}, {0.4, 0}, {0.4, 0.3}, {0.44, 1.35, true}, {0.2, 2.45}, {0.38, 2.65}, {0.38, 3.0}, {0, 3.0}};
}

// The cornice: a fillet, a cove and a crown, reaching 1.6 into the court.
std::vector<ProfilePoint> corniceProfile(double bottom)
{
    std::vector<ProfilePoint> p;
    p.push_back({-0.5, bottom});
    p.push_back({0.3, bottom});
    arc(p, 1.3, bottom + 0.4, 1.0, kPi, 0.5 * kPi, 4);
    p.back().smooth = false;
    p.push_back({1.6, bottom + 1.4});
    p.push_back({1.6, bottom + 2.2});
    p.push_back({-0.5, bottom + 2.2});
    return p;
}

std::vector<ProfilePoint> stringCourseProfile(double bottom)
{
    std::vector<ProfilePoint> p;
    p.push_back({-0.3, bottom});
    arc(p, 0.3, bottom + 0.4, 0.4, -0.5 * kPi, 0, 3);
    p.back().smooth = false;
    p.push_back({0.7, bottom + 1.2});
    p.push_back({-0.3, bottom + 1.2});
    return p;
}

std::vector<ProfilePoint> copingProfile()
{
    std::vector<ProfilePoint> p;
    p.push_back({-1.5, kWalk});
    p.push_back({0.4, kWalk});
    arc(p, 0.15, kWalk + 0.25, 0.25, 0, 0.5 * kPi, 3);
    p.push_back({-1.5, kWalk + 0.5});
    return p;
}

// A rectangle path around the court at half-widths (hx, hz), turning so
// that a sweep's profile faces the middle.
std::vector<V2> courtLoop(double hx, double hz)
{
    return {{hx, hz}, {hx, -hz}, {-hx, -hz}, {-hx, hz}};
}

void buildBasin(Mesh& mesh)
{
    MeshSubset& basin = mesh.subset("basin");
    box(basin, {-kBasinX, -2, -kBasinZ}, {kBasinX, 0, kBasinZ}, kBasinTile);
    for (int side = -1; side <= 1; side += 2) {
        box(basin, {side > 0 ? kBasinX : -kRimX, -2, -kBasinZ}, {side > 0 ? kRimX : -kBasinX, kWalk, kBasinZ},
            kBasinTile);
        box(basin, {-kRimX, -2, side > 0 ? kBasinZ : -kRimZ}, {kRimX, kWalk, side > 0 ? kRimZ : -kBasinZ},
            kBasinTile);
    }
    sweep(mesh.subset("cornice"), copingProfile(), courtLoop(kBasinX, kBasinZ), true, kStoneTile);
}

void buildFloors(Mesh& mesh)
{
    // The lower walkway: a ring between the basin and the walls.
    Region ring;
    const std::vector<unsigned> inner = {ring.add(V2{kRimX, kRimZ}), ring.add(V2{-kRimX, kRimZ}),
                                         ring.add(V2{-kRimX, -kRimZ}), ring.add(V2{kRimX, -kRimZ}),
                                         ring.add(V2{kRimX, kRimZ})};
    const std::vector<unsigned> outer = {ring.add(V2{kOuterX, kEndZ}), ring.add(V2{-kOuterX, kEndZ}),
                                         ring.add(V2{-kOuterX, -kEndZ}), ring.add(V2{kOuterX, -kEndZ}),
                                         ring.add(V2{kOuterX, kEndZ})};
    ring.strip(inner, outer);
    extrude(mesh.subset("floor"), mesh.subset("walls"), mesh.subset("basin"), ring, Frame{{0, kWalk, 0}, {1, 0, 0}, {0, 0, 1}, {0, -2, 0}},
            kFloorTile);
    // The upper walkways, whose undersides are the lower ones' ceilings,
    // and the roofs over the upper ones.
    for (int side = -1; side <= 1; side += 2) {
        const double x0 = side > 0 ? kColumnX + kArcadeHalf : -kOuterX;
        const double x1 = side > 0 ? kOuterX : -kColumnX - kArcadeHalf;
        box(mesh.subset("floor"), mesh.subset("walls"), {x0, kFloor2 - 1.5, -kEndZ}, {x1, kFloor2, kEndZ}, kFloorTile);
        box(mesh.subset("walls"), {x0, kTop - 1.5, -kEndZ}, {x1, kTop, kEndZ}, kBrickTile);
    }
}

void buildWalls(Mesh& mesh)
{
    MeshSubset& walls = mesh.subset("walls");
    const double total = kEndZ + kEndThick;
    for (int side = -1; side <= 1; side += 2)
        box(walls, {side > 0 ? kOuterX : -kOuterX - kWallThick, kWalk - 2, -total},
            {side > 0 ? kOuterX + kWallThick : -kOuterX, kTop, total}, kBrickTile);
    // End walls with a doorway 24 wide, its arch springing at 44; a wooden
    // door closes it at the back.
    const double doorRadius = 12, doorSpring = 44;
    Region wall, door;
    wallWithArchedOpening(wall, 0, kWalk, doorSpring, doorRadius, -kOuterX, kOuterX, kWalk - 2, kTop, 32);
    archedOpening(door, 0, kWalk, doorSpring, doorRadius, 32);
    for (int side = -1; side <= 1; side += 2) {
        extrude(walls, wall, Frame{{0, 0, side * kEndZ}, {1, 0, 0}, {0, 1, 0}, {0, 0, side * kEndThick}}, kBrickTile);
        extrude(mesh.subset("doors"), door,
                Frame{{0, 0, side * (kEndZ + kEndThick - 2)}, {1, 0, 0}, {0, 1, 0}, {0, 0, side * 2.0}}, kWoodTile);
    }
}

// One storey of the arcade on one side: columns on plinths under square
// abaci, and the arched wall they carry from `spring` to `top`.
void buildArcade(Mesh& mesh, int side, double base, double spring, double top, double plinthHalf, double radius)
{
    const double x = side * kColumnX;
    const double plinthTop = base + 1.2 * plinthHalf / 1.8;
    const double abacusHalf = plinthHalf - 0.1, abacusBottom = spring - 0.8;
    for (int k = 1; k < kBays; ++k) {
        const double z = columnZ(k);
        box(mesh.subset("piers"), {x - plinthHalf, base, z - plinthHalf}, {x + plinthHalf, plinthTop, z + plinthHalf},
            kStoneTile);
        lathe(mesh.subset("columns"), {x, plinthTop, z}, columnProfile(abacusBottom - plinthTop, radius), 14,
              static_cast<int>(std::lround(2 * kPi * radius / kMarbleTile)), kMarbleTile);
        box(mesh.subset("piers"), {x - abacusHalf, abacusBottom, z - abacusHalf},
            {x + abacusHalf, spring, z + abacusHalf}, kStoneTile);
    }
    // Half piers against the end walls carry the last arches.
    const double foot = abacusHalf - 0.2;
    for (int end = -1; end <= 1; end += 2)
        box(mesh.subset("piers"), {x - kArcadeHalf, base, end > 0 ? kEndZ - foot : -kEndZ},
            {x + kArcadeHalf, spring, end > 0 ? kEndZ : -kEndZ + foot}, kStoneTile);
    Region wall;
    for (int k = 0; k < kBays; ++k)
        archBand(wall, columnZ(k) + 0.5 * kBay, spring, 0.5 * kBay - foot, columnZ(k), columnZ(k + 1), top, 16);
    extrude(mesh.subset("arches"), wall,
            Frame{{x - side * kArcadeHalf, 0, 0}, {0, 0, 1}, {0, 1, 0}, {side * 2 * kArcadeHalf, 0, 0}}, kStoneTile);
}

// The balustrade between the upper columns: a plinth rail, balusters and a
// handrail that runs into the columns' shafts.
void buildBalustrade(Mesh& mesh, int side, double plinthHalf)
{
    MeshSubset& rails = mesh.subset("railings");
    const double x = side * kColumnX;
    for (int k = 0; k < kBays; ++k) {
        const double a = columnZ(k) + plinthHalf, b = columnZ(k + 1) - plinthHalf;
        box(rails, {x - 0.8, kFloor2, a}, {x + 0.8, kFloor2 + 0.5, b}, kMarbleTile);
        const int count = 5;
        for (int i = 0; i < count; ++i)
            lathe(rails, {x, kFloor2 + 0.5, a + (i + 0.5) * (b - a) / count}, balusterProfile(), 8, 1, kMarbleTile);
        box(rails, {x - 1.0, kFloor2 + 3.5, columnZ(k) + 0.9}, {x + 1.0, kFloor2 + 4.2, columnZ(k + 1) - 0.9},
            kMarbleTile);
    }
}

void buildMouldings(Mesh& mesh)
{
    const double face = kColumnX - kArcadeHalf;
    sweep(mesh.subset("cornice"), corniceProfile(kTop - 1.2), courtLoop(face, kEndZ), true, kStoneTile);
    // String courses over the lower arches, ending in the end walls.
    for (int side = -1; side <= 1; side += 2) {
        const std::vector<V2> path = side > 0 ? std::vector<V2>{{face, kEndZ}, {face, -kEndZ}}
                                              : std::vector<V2>{{-face, -kEndZ}, {-face, kEndZ}};
        sweep(mesh.subset("cornice"), stringCourseProfile(kFloor2 - 0.8), path, false, kStoneTile);
    }
}

// A banner hanging in front of the lower arcade: a thin cloth with soft
// vertical folds, closed along its edges.
void buildBanner(MeshSubset& banners, int side, double zCentre)
{
    const double width = 5, top = kFloor2 - 0.85, length = 15, thick = 0.08, depth = 0.15;
    const double x = side * (kColumnX - kArcadeHalf - 1.3);
    const int across = 10, down = 2; // the folds are vertical: rows only for the light
    // Offset from the wall plane and its slope along z.
    auto fold = [&](double t) { return depth * std::sin(2 * kPi * t * 2); };
    auto slope = [&](double t) { return depth * 2 * kPi * 2 / width * std::cos(2 * kPi * t * 2); };
    for (int face = 0; face < 2; ++face) {
        const double out = face == 0 ? -side : side; // the court side first
        const double shift = face == 0 ? 0 : side * thick;
        grid(banners, across, down, [&](int i, int j) {
            const double t = double(i) / across, z = zCentre - 0.5 * width + width * t;
            const double y = top - length * j / down;
            const V3 n = normalize(V3{out, 0, -out * side * slope(t)});
            return MeshVertex{{x + shift + side * fold(t), y, z}, n, z / kFabricTile, -y / kFabricTile};
        });
    }
    // The edges: top and bottom follow the folds, the sides are flat.
    for (int edge = 0; edge < 2; ++edge) {
        const double y = edge == 0 ? top : top - length;
        for (int i = 0; i < across; ++i) {
            const double t0 = double(i) / across, t1 = double(i + 1) / across;
            const V3 n{0, edge == 0 ? 1.0 : -1.0, 0};
            auto at = [&](double t, double shift) {
                const double z = zCentre - 0.5 * width + width * t;
                return MeshVertex{{x + shift + side * fold(t), y, z}, n, z / kFabricTile, shift / kFabricTile};
            };
            banners.quad(at(t0, 0), at(t1, 0), at(t1, side * thick), at(t0, side * thick));
        }
    }
    for (int edge = 0; edge < 2; ++edge) {
        const double t = edge, z = zCentre - 0.5 * width + width * t;
        const V3 n{0, 0, edge == 0 ? -1.0 : 1.0};
        for (int j = 0; j < down; ++j) {
            const double y0 = top - length * j / down, y1 = top - length * (j + 1) / down;
            auto at = [&](double y, double shift) {
                return MeshVertex{{x + shift + side * fold(t), y, z}, n, shift / kFabricTile, -y / kFabricTile};
            };
            banners.quad(at(y0, 0), at(y1, 0), at(y1, side * thick), at(y0, side * thick));
        }
    }
}

Mesh level()
{
    Mesh mesh;
    // Subsets in the order the material list names them.
    for (const char* name : {"floor", "basin", "walls", "columns", "piers", "arches", "railings", "cornice", "doors",
                             "banners"})
        mesh.subset(name);
    buildBasin(mesh);
    buildFloors(mesh);
    buildWalls(mesh);
    for (int side = -1; side <= 1; side += 2) {
        buildArcade(mesh, side, kWalk, kSpring1, kFloor2, 1.8, 1.25);
        buildArcade(mesh, side, kFloor2, kSpring2, kTop, 1.6, 1.1);
        buildBalustrade(mesh, side, 1.6);
        for (int bay : {1, 4, 7, 10})
            buildBanner(mesh.subset("banners"), side, columnZ(bay) + 0.5 * kBay);
    }
    buildMouldings(mesh);
    return mesh;
}

const char* const kMaterials[][2] = {
    {"floor", "tiles.qmtr"},    {"basin", "basin.qmtr"},   {"walls", "brick.qmtr"},     {"columns", "marble.qmtr"},
    {"piers", "stone.qmtr"},    {"arches", "stone.qmtr"},  {"railings", "marble.qmtr"}, {"cornice", "stone.qmtr"},
    {"doors", "wood.qmtr"},     {"banners", "fabric.qmtr"},
};

// One "subset = material" line per subset, with no line break after the
// last: the list reader takes every line, an empty one too.
bool writeMaterialList(const std::string& path)
{
    std::string text;
    for (const auto& entry : kMaterials)
        text += std::string(text.empty() ? "" : "\n") + entry[0] + " = " + entry[1];
    return content::writeTextFile(path, text);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "data/meshes";
    std::filesystem::create_directories(dir);
    const Mesh mesh = level();
    std::printf("sponza.qmdl: %zu triangles\n", mesh.triangleCount());
    return mesh.write(dir + "/sponza.qmdl") && writeMaterialList(dir + "/sponza.qmtrlst") ? 0 : 1;
}
