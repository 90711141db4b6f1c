// Collision shapes of the physics interface over Bullet: boxes, ellipsoids,
// convex hulls and static triangle meshes, with their mass properties.
#include "physics/newton_internal.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace QELEngine {

namespace {

// A centre of mass closer than this to the shape's origin counts as on it.
constexpr btScalar kCentreEpsilon = btScalar(1e-6);

// Bullet keeps a margin around a convex core for robust contacts, so a
// hull's collision shape is its core moved inwards by the margin: core and
// margin together end on the hull's own faces, where the body rests. A thin
// hull gets a margin of at most this fraction of its inner radius, so that
// some core is left.
constexpr btScalar kHullMargin = btScalar(0.04);
constexpr btScalar kHullMarginShare = btScalar(0.5);

// A convex shape whose bounds reach beyond it by its contact threshold
// (Bullet's gContactBreakingThreshold of its size). Bullet looks for the
// triangles of a static mesh that a convex body may touch inside the
// body's bounds only, so with tight bounds a body over a mesh got no
// contact until it had sunk into it, where over a box it gets one as soon
// as it comes within that threshold.
template <class Shape>
class ReachingShape : public Shape {
public:
    template <class... Args>
    explicit ReachingShape(Args&&... args) : Shape(std::forward<Args>(args)...)
    {
    }

    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override
    {
        Shape::getAabb(t, aabbMin, aabbMax);
        const btScalar reach = gContactBreakingThreshold * (aabbMax - aabbMin).length() / 2;
        aabbMin -= btVector3(reach, reach, reach);
        aabbMax += btVector3(reach, reach, reach);
    }
};

// Ellipsoid with three radii. Bullet's own scaled spheres are only
// approximate (their support point is not the ellipsoid's); this one is
// exact up to the collision margin: the core ellipsoid is shrunk by the
// margin, which is added back around it.
class EllipsoidShape : public btConvexInternalShape {
public:
    explicit EllipsoidShape(const btVector3& radii) : radii_(radii)
    {
        m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
        const btScalar smallest = std::min(radii.x(), std::min(radii.y(), radii.z()));
        setMargin(std::min(getMargin(), smallest * btScalar(0.5)));
        updateCore();
    }

    void setMargin(btScalar margin) override
    {
        btConvexInternalShape::setMargin(margin);
        updateCore();
    }

    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override
    {
        // The point of the ellipsoid x²/a² + y²/b² + z²/c² = 1 whose normal is dir.
        const btVector3 scaled = dir * core_;
        const btScalar len = scaled.length();
        if (len < SIMD_EPSILON)
            return btVector3(0, 0, 0);
        return scaled * core_ / len;
    }

    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* vectors, btVector3* out,
                                                           int count) const override
    {
        for (int i = 0; i < count; ++i)
            out[i] = localGetSupportingVertexWithoutMargin(vectors[i]);
    }

    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override
    {
        // Half extent along world axis i: the length of row i of R·diag(radii).
        const btMatrix3x3& r = t.getBasis();
        btVector3 extent;
        for (int i = 0; i < 3; ++i)
            extent[i] = (r[i] * core_).length() + getMargin();
        aabbMin = t.getOrigin() - extent;
        aabbMax = t.getOrigin() + extent;
    }

    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override
    {
        const btVector3 sq = radii_ * radii_;
        inertia = btVector3(sq.y() + sq.z(), sq.x() + sq.z(), sq.x() + sq.y()) * (mass / 5);
    }

    const char* getName() const override { return "Ellipsoid"; }

private:
    void updateCore()
    {
        const btScalar m = getMargin();
        core_ = btVector3(std::max(radii_.x() - m, btScalar(0)), std::max(radii_.y() - m, btScalar(0)),
                          std::max(radii_.z() - m, btScalar(0)));
    }

    btVector3 radii_;
    btVector3 core_;
};

// Convex hull of points around a core, with a margin. Its support point is
// found by climbing the hull's edges, which on a convex hull always ends at
// the farthest vertex, from where the last search for a direction in the
// same cell of a table ended; so contacts with a hull of hundreds of
// vertices cost about what a few dozen do. Bullet's own hull shape tries
// every point.
//
// Each contact of a body asks in about the same directions step after step
// (a resting body's floor contact straight down, its neighbour's sideways),
// so keeping an answer per cell, not one for the whole shape, starts each
// search next to its answer, where one answer for the whole shape started
// each search from whichever contact had asked last.
class HullShape : public btConvexInternalAabbCachingShape {
public:
    HullShape(const std::vector<btVector3>& points, btScalar margin)
    {
        m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
        btConvexHullComputer hull;
        hull.compute(&points[0].getX(), sizeof(btVector3), int(points.size()), 0, 0);
        if (hull.edges.size() > 0) {
            vertices_.assign(&hull.vertices[0], &hull.vertices[0] + hull.vertices.size());
            // Neighbours of vertex i are neighbours_[first_[i]] up to first_[i + 1].
            first_.assign(vertices_.size() + 1, 0);
            for (int e = 0; e < hull.edges.size(); ++e)
                ++first_[hull.edges[e].getSourceVertex() + 1];
            for (size_t i = 1; i < first_.size(); ++i)
                first_[i] += first_[i - 1];
            neighbours_.resize(hull.edges.size());
            std::vector<int> filled(first_.begin(), first_.end() - 1);
            for (int e = 0; e < hull.edges.size(); ++e)
                neighbours_[filled[hull.edges[e].getSourceVertex()]++] = hull.edges[e].getTargetVertex();
        } else {
            vertices_ = points; // a single point: nothing to climb
        }
        // The table starts with the farthest vertex towards the centre of
        // every cell.
        for (int cell = 0; cell < kCells; ++cell) {
            const int face = cell / (kCellsPerSide * kCellsPerSide), axis = face / 2;
            const btScalar u = (btScalar(cell / kCellsPerSide % kCellsPerSide) + btScalar(0.5)) * 2 / kCellsPerSide - 1;
            const btScalar v = (btScalar(cell % kCellsPerSide) + btScalar(0.5)) * 2 / kCellsPerSide - 1;
            btVector3 dir;
            dir[axis] = face % 2 ? -1 : 1;
            dir[(axis + 1) % 3] = u;
            dir[(axis + 2) % 3] = v;
            int best = 0;
            for (size_t i = 1; i < vertices_.size(); ++i)
                if (vertices_[i].dot(dir) > vertices_[best].dot(dir))
                    best = int(i);
            cellStart_[cell] = best;
        }
        setMargin(margin);
        recalcLocalAabb();
    }

    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override
    {
        const int cell = cellOf(dir);
        int at = cellStart_[cell];
        btScalar farthest = vertices_[at].dot(dir);
        for (int next = at; !neighbours_.empty(); at = next) {
            for (int k = first_[at]; k < first_[at + 1]; ++k) {
                const btScalar d = vertices_[neighbours_[k]].dot(dir);
                if (d > farthest) {
                    farthest = d;
                    next = neighbours_[k];
                }
            }
            if (next == at)
                break;
        }
        cellStart_[cell] = at;
        return vertices_[at];
    }

    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* vectors, btVector3* out,
                                                           int count) const override
    {
        for (int i = 0; i < count; ++i)
            out[i] = localGetSupportingVertexWithoutMargin(vectors[i]);
    }

    // The body's inertia comes from the hull itself (hullMassProperties);
    // Bullet only asks this of shapes it builds bodies for.
    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override
    {
        btVector3 lo, hi;
        getCachedLocalAabb(lo, hi);
        const btVector3 d = hi - lo;
        inertia = btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                            d.x() * d.x() + d.y() * d.y()) * (mass / 12);
    }

    const char* getName() const override { return "Hull"; }

private:
    std::vector<btVector3> vertices_;
    std::vector<int> first_;
    std::vector<int> neighbours_;
    // Directions are binned like a cube map: the face of the cube that the
    // direction points through, and a square of kCellsPerSide² on it.
    static constexpr int kCellsPerSide = 4;
    static constexpr int kCells = 6 * kCellsPerSide * kCellsPerSide;

    static int cellOf(const btVector3& dir)
    {
        const int axis = dir.absolute().maxAxis();
        const btScalar along = std::fabs(dir[axis]);
        if (along <= 0)
            return 0;
        // One division for both bins: the searches wait on it.
        const btScalar scale = btScalar(kCellsPerSide) / 2 / along;
        auto bin = [scale](btScalar across) {
            return std::min(kCellsPerSide - 1, int(across * scale + btScalar(kCellsPerSide) / 2));
        };
        const int face = 2 * axis + (dir[axis] < 0);
        return (face * kCellsPerSide + bin(dir[(axis + 1) % 3])) * kCellsPerSide + bin(dir[(axis + 2) % 3]);
    }

    // Where the last search for a direction in each cell ended; shared by
    // the bodies of the shape.
    mutable int cellStart_[kCells];
};

// The live convex shape of this kind made from `source`, with one more
// reference, or none. A convex shape never changes once made.
NewtonCollision* sharedCollision(const NewtonWorld* world, NewtonCollision::Kind kind,
                                 const std::vector<btVector3>& source)
{
    for (NewtonCollision* live : world->collisions) {
        if (live->kind == kind && live->source == source) {
            ++live->refCount;
            return live;
        }
    }
    return nullptr;
}

NewtonCollision* newCollision(const NewtonWorld* world, NewtonCollision::Kind kind)
{
    NewtonWorld* w = const_cast<NewtonWorld*>(world);
    NewtonCollision* c = new NewtonCollision();
    c->world = w;
    c->kind = kind;
    w->collisions.push_back(c);
    return c;
}

// Centre of mass and principal moments per unit mass (about the centre,
// along the shape's axes) of a computed hull, summed
// over tetrahedra from an inner reference point to each hull triangle.
// False when the points span no volume.
bool hullMassProperties(const btConvexHullComputer& hull, btVector3& centre, btVector3& inertia)
{
    btVector3 ref(0, 0, 0);
    for (int i = 0; i < hull.vertices.size(); ++i)
        ref += hull.vertices[i];
    ref /= btScalar(hull.vertices.size());

    double volume = 0;
    double first[3] = {0, 0, 0};  // ∫ x, ∫ y, ∫ z
    double second[3] = {0, 0, 0}; // ∫ x², ∫ y², ∫ z²
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
        const btVector3 a = hull.vertices[start->getSourceVertex()] - ref;
        const btConvexHullComputer::Edge* e = start->getNextEdgeOfFace();
        btVector3 b = hull.vertices[e->getSourceVertex()] - ref;
        for (e = e->getNextEdgeOfFace(); e != start; e = e->getNextEdgeOfFace()) {
            const btVector3 c = hull.vertices[e->getSourceVertex()] - ref;
            const double v = double(a.dot(b.cross(c))) / 6.0;
            volume += v;
            for (int k = 0; k < 3; ++k) {
                const double x = a[k], y = b[k], z = c[k];
                first[k] += v * (x + y + z) / 4.0;
                second[k] += v * (x * x + y * y + z * z + x * y + x * z + y * z) / 10.0;
            }
            b = c;
        }
    }
    if (std::fabs(volume) < 1e-12)
        return false;
    // Faces may wind either way; the ratios below do not care.
    double c[3], s[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = first[k] / volume;
        s[k] = second[k] / volume - c[k] * c[k]; // ∫ (x - cx)² / V
    }
    centre = ref + btVector3(btScalar(c[0]), btScalar(c[1]), btScalar(c[2]));
    inertia = btVector3(btScalar(s[1] + s[2]), btScalar(s[0] + s[2]), btScalar(s[0] + s[1]));
    return true;
}

// Mass properties of points that span no volume: those of their bounding
// box around their mean, so that a flat or degenerate hull still gets a
// finite, positive inertia.
void boundsMassProperties(const std::vector<btVector3>& points, btVector3& centre, btVector3& inertia)
{
    btVector3 lo = points[0], hi = points[0], sum(0, 0, 0);
    for (const btVector3& p : points) {
        lo.setMin(p);
        hi.setMax(p);
        sum += p;
    }
    centre = sum / btScalar(points.size());
    const btVector3 d = hi - lo;
    inertia = btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                        d.x() * d.x() + d.y() * d.y()) / 12;
}

btCollisionShape* newHullShape(const std::vector<btVector3>& points, btScalar margin)
{
    return new ReachingShape<HullShape>(points, margin);
}

// Distance from `centre` to the nearest face plane of a hull. A face's
// normal is taken from its whole outline (Newell's method): three of its
// corners may lie nearly on a line.
btScalar innerRadius(const btConvexHullComputer& hull, const btVector3& centre)
{
    btScalar nearest = BT_LARGE_FLOAT;
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
        const btVector3& corner = hull.vertices[start->getSourceVertex()];
        btVector3 normal(0, 0, 0);
        const btConvexHullComputer::Edge* e = start;
        do {
            normal += hull.vertices[e->getSourceVertex()].cross(hull.vertices[e->getTargetVertex()]);
            e = e->getNextEdgeOfFace();
        } while (e != start);
        if (normal.length2() > SIMD_EPSILON * SIMD_EPSILON)
            nearest = std::min(nearest, std::fabs(normal.normalized().dot(centre - corner)));
    }
    return nearest == BT_LARGE_FLOAT ? 0 : nearest;
}

// Makes a hull's collision shape from `points` (the core of their hull
// with its margin) and its inner radius about the centre of mass, which
// must be known. Points that span no volume stay as they are, inside the
// full margin.
void makeHullShape(NewtonCollision* c, const std::vector<btVector3>& points)
{
    btConvexHullComputer core;
    const btScalar shrink =
        core.compute(&points[0].getX(), sizeof(btVector3), int(points.size()), kHullMargin, kHullMarginShare);
    if (shrink <= 0 || core.vertices.size() < 4) {
        c->hullPoints = points;
        c->hullMargin = kHullMargin;
        c->innerRadius = kHullMargin;
    } else {
        c->hullPoints.assign(&core.vertices[0], &core.vertices[0] + core.vertices.size());
        c->hullMargin = shrink;
        c->innerRadius = innerRadius(core, c->centreOfMass) + shrink;
    }
    c->shape.reset(newHullShape(c->hullPoints, c->hullMargin));
}

} // namespace

NewtonCollision* NewtonCreateBox(const NewtonWorld* world, float dx, float dy, float dz, const float*)
{
    const btVector3 size(std::fabs(dx), std::fabs(dy), std::fabs(dz));
    if (NewtonCollision* shared = sharedCollision(world, NewtonCollision::Kind::Box, {size}))
        return shared;
    NewtonCollision* c = newCollision(world, NewtonCollision::Kind::Box);
    c->source = {size};
    c->shape.reset(new ReachingShape<btBoxShape>(size * btScalar(0.5)));
    const btVector3 sq = size * size;
    c->inertia = btVector3(sq.y() + sq.z(), sq.x() + sq.z(), sq.x() + sq.y()) / 12;
    c->innerRadius = std::min(size.x(), std::min(size.y(), size.z())) / 2;
    return c;
}

NewtonCollision* NewtonCreateSphere(const NewtonWorld* world, float radiusX, float radiusY, float radiusZ,
                                    const float*)
{
    const btVector3 radii(std::fabs(radiusX), std::fabs(radiusY), std::fabs(radiusZ));
    if (NewtonCollision* shared = sharedCollision(world, NewtonCollision::Kind::Ellipsoid, {radii}))
        return shared;
    NewtonCollision* c = newCollision(world, NewtonCollision::Kind::Ellipsoid);
    c->source = {radii};
    if (radii.x() == radii.y() && radii.y() == radii.z())
        c->shape.reset(new ReachingShape<btSphereShape>(radii.x()));
    else
        c->shape.reset(new ReachingShape<EllipsoidShape>(radii));
    const btVector3 sq = radii * radii;
    c->inertia = btVector3(sq.y() + sq.z(), sq.x() + sq.z(), sq.x() + sq.y()) / 5;
    c->innerRadius = std::min(radii.x(), std::min(radii.y(), radii.z()));
    return c;
}

NewtonCollision* NewtonCreateConvexHull(const NewtonWorld* world, int count, const float* vertexCloud,
                                        int strideInBytes, const float*)
{
    std::vector<btVector3> points;
    const char* bytes = reinterpret_cast<const char*>(vertexCloud);
    for (int i = 0; vertexCloud && i < count; ++i) {
        const float* p = reinterpret_cast<const float*>(bytes + size_t(i) * size_t(strideInBytes));
        points.emplace_back(p[0], p[1], p[2]);
    }
    if (!points.empty()) {
        if (NewtonCollision* shared = sharedCollision(world, NewtonCollision::Kind::Hull, points))
            return shared;
    }

    NewtonCollision* c = newCollision(world, NewtonCollision::Kind::Hull);
    if (points.empty()) {
        // Nothing to collide with; the body can still be placed and moved.
        c->shape.reset(new btEmptyShape());
        return c;
    }

    btConvexHullComputer hull;
    hull.compute(&points[0].getX(), sizeof(btVector3), int(points.size()), 0, 0);
    if (hull.vertices.size() == 0 || !hullMassProperties(hull, c->centreOfMass, c->inertia))
        boundsMassProperties(points, c->centreOfMass, c->inertia);
    makeHullShape(c, points);
    c->source = std::move(points);
    return c;
}

NewtonCollision* NewtonCreateTreeCollision(const NewtonWorld* world, NewtonTreeCollisionCallback)
{
    NewtonCollision* c = newCollision(world, NewtonCollision::Kind::Tree);
    c->mesh.reset(new btTriangleMesh(true, false));
    return c;
}

void NewtonTreeCollisionBeginBuild(const NewtonCollision* treeCollision)
{
    NewtonCollision* c = const_cast<NewtonCollision*>(treeCollision);
    if (c->kind != NewtonCollision::Kind::Tree || c->built)
        return;
    c->mesh.reset(new btTriangleMesh(true, false));
}

void NewtonTreeCollisionAddFace(const NewtonCollision* treeCollision, int vertexCount, const float* vertexPtr,
                                int strideInBytes, int)
{
    NewtonCollision* c = const_cast<NewtonCollision*>(treeCollision);
    if (c->kind != NewtonCollision::Kind::Tree || c->built || !vertexPtr || vertexCount < 3)
        return;
    const char* bytes = reinterpret_cast<const char*>(vertexPtr);
    auto corner = [&](int i) {
        const float* p = reinterpret_cast<const float*>(bytes + size_t(i) * size_t(strideInBytes));
        return btVector3(p[0], p[1], p[2]);
    };
    const btVector3 first = corner(0);
    for (int i = 1; i + 1 < vertexCount; ++i) {
        const btVector3 b = corner(i), d = corner(i + 1);
        // Faces without area have no normal and would only disturb contacts.
        if ((b - first).cross(d - first).length2() > SIMD_EPSILON * SIMD_EPSILON)
            c->mesh->addTriangle(first, b, d, false);
    }
}

void NewtonTreeCollisionEndBuild(const NewtonCollision* treeCollision, int)
{
    finishTree(const_cast<NewtonCollision*>(treeCollision));
}

void finishTree(NewtonCollision* c)
{
    if (c->kind != NewtonCollision::Kind::Tree || c->built)
        return;
    c->built = true;
    // Bullet's mesh tree needs at least one triangle.
    if (c->mesh->getNumTriangles() > 0)
        c->shape.reset(new btBvhTriangleMeshShape(c->mesh.get(), true, true));
    else
        c->shape.reset(new btEmptyShape());
}

void NewtonReleaseCollision(const NewtonWorld*, const NewtonCollision* collision)
{
    if (collision)
        releaseCollision(const_cast<NewtonCollision*>(collision));
}

void releaseCollision(NewtonCollision* c)
{
    if (--c->refCount > 0)
        return;
    std::vector<NewtonCollision*>& all = c->world->collisions;
    all.erase(std::remove(all.begin(), all.end(), c), all.end());
    delete c;
}

void NewtonConvexCollisionCalculateInertialMatrix(const NewtonCollision* collision, float* inertia, float* origin)
{
    for (int k = 0; k < 3; ++k) {
        inertia[k] = float(collision->inertia[k]);
        origin[k] = float(collision->centreOfMass[k]);
    }
}

bool isSmooth(const btCollisionShape* shape)
{
    return shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE || dynamic_cast<const EllipsoidShape*>(shape);
}

btCollisionShape* shapeForBody(NewtonBody* body)
{
    NewtonCollision* c = body->collision;
    body->ownShape.reset();
    const btVector3& com = body->centreOfMass;
    if (com.length() < kCentreEpsilon || c->kind == NewtonCollision::Kind::Tree)
        return c->shape.get();

    // Bullet's body origin is its centre of mass: move the shape so that the
    // centre lands on the origin.
    if (c->kind == NewtonCollision::Kind::Hull && !c->hullPoints.empty()) {
        const bool own = com != c->centreOfMass;
        if (!own && c->centredShape)
            return c->centredShape.get();
        std::vector<btVector3> shifted(c->hullPoints);
        for (btVector3& p : shifted)
            p -= com;
        std::unique_ptr<btCollisionShape>& shape = own ? body->ownShape : c->centredShape;
        shape.reset(newHullShape(shifted, c->hullMargin));
        return shape.get();
    } else {
        btCompoundShape* compound = new btCompoundShape(false, 1);
        compound->addChildShape(btTransform(btMatrix3x3::getIdentity(), -com), c->shape.get());
        body->ownShape.reset(compound);
    }
    return body->ownShape.get();
}

} // namespace QELEngine
