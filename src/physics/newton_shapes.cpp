// Collision shapes of the physics interface over Bullet: boxes, ellipsoids,
// convex hulls and static triangle meshes, with their mass properties.
#include "physics/newton_internal.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

// Marks an ellipsoid among the custom convex shapes: isSmooth asks for
// every touching pair in every step, where a dynamic_cast compared type
// names.
constexpr int kEllipsoidMark = 0x456c6c;

// Ellipsoid with three radii. Bullet's own scaled spheres are only
// approximate (their support point is not the ellipsoid's); this one is
// exact up to the collision margin: the core ellipsoid is shrunk by the
// margin, which is added back around it.
class EllipsoidShape : public btConvexInternalShape {
public:
    explicit EllipsoidShape(const btVector3& radii) : radii_(radii)
    {
        m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
        setUserIndex(kEllipsoidMark);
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

// Convex hull of points around a core, with a margin. Bullet's own hull
// shape tries every point for each support point; this one bins directions
// like a cube map and keeps, per cell, only the vertices that are the
// farthest for some direction in it, so a search tries a handful of points
// four at a time (a hull of hundreds of vertices costs about what a dozen
// do) and its answer is exact. Nothing changes on a search, so the bodies
// that share the shape get the same answer for the same direction, however
// the others asked before.
class HullShape : public btConvexInternalAabbCachingShape {
public:
    HullShape(const std::vector<btVector3>& points, btScalar margin)
    {
        m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
        btConvexHullComputer hull;
        hull.compute(&points[0].getX(), sizeof(btVector3), int(points.size()), 0, 0);
        if (hull.edges.size() > 0)
            vertices_.assign(&hull.vertices[0], &hull.vertices[0] + hull.vertices.size());
        else
            vertices_ = points; // all points in one place: no edges to follow
        if (hull.edges.size() == 0 || vertices_.size() <= kFewVertices) {
            cellsPerSide_ = 0;
            cellFirst_ = {0};
            std::vector<int> all(vertices_.size());
            for (size_t i = 0; i < all.size(); ++i)
                all[i] = int(i);
            addCell(all);
        } else {
            buildCells(hull);
        }
        setMargin(margin);
        recalcLocalAabb();
    }

    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override
    {
        const int cell = cellOf(dir);
        const Block* b = &blocks_[cellFirst_[size_t(cell)]];
        const Block* end = b + (cellFirst_[size_t(cell) + 1] - cellFirst_[size_t(cell)]);
#if defined(__SSE2__) || defined(_M_X64)
        const __m128 dx = _mm_set1_ps(float(dir.x())), dy = _mm_set1_ps(float(dir.y())),
                     dz = _mm_set1_ps(float(dir.z()));
        auto distances = [&](const Block& block) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(block.x), dx), _mm_mul_ps(_mm_load_ps(block.y), dy)),
                              _mm_mul_ps(_mm_load_ps(block.z), dz));
        };
        // Per lane the farthest point and its vertex, then the farthest lane.
        __m128 best = distances(*b);
        __m128i vertex = _mm_load_si128(reinterpret_cast<const __m128i*>(b->vertex));
        for (++b; b < end; ++b) {
            const __m128 d = distances(*b);
            const __m128i farther = _mm_castps_si128(_mm_cmpgt_ps(d, best));
            vertex = _mm_or_si128(_mm_and_si128(farther, _mm_load_si128(reinterpret_cast<const __m128i*>(b->vertex))),
                                  _mm_andnot_si128(farther, vertex));
            best = _mm_max_ps(d, best);
        }
        __m128 most = _mm_max_ps(best, _mm_shuffle_ps(best, best, _MM_SHUFFLE(2, 3, 0, 1)));
        most = _mm_max_ps(most, _mm_shuffle_ps(most, most, _MM_SHUFFLE(1, 0, 3, 2)));
        // The first lane that reaches it (lane 0 for a direction of NaNs).
        static constexpr std::int8_t kFirstLane[16] = {0, 0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0};
        alignas(16) std::int32_t vertices[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(vertices), vertex);
        return vertices_[size_t(vertices[kFirstLane[_mm_movemask_ps(_mm_cmpeq_ps(best, most))]])];
#else
        int found = b->vertex[0];
        btScalar farthest = vertices_[size_t(found)].dot(dir);
        for (; b < end; ++b) {
            for (int lane = 0; lane < 4; ++lane) {
                const btScalar d = b->x[lane] * dir.x() + b->y[lane] * dir.y() + b->z[lane] * dir.z();
                if (d > farthest) {
                    farthest = d;
                    found = b->vertex[lane];
                }
            }
        }
        return vertices_[size_t(found)];
#endif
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
    // Up to this many vertices, every search tries them all.
    static constexpr size_t kFewVertices = 16;
    // Directions are binned like a cube map: the face of the cube that the
    // direction points through, and a square of kCellsPerSide² cells on it.
    // More cells make shorter lists but a larger table, which then misses
    // the cache more often.
    static constexpr int kCellsPerSide = 8;

    // Four points of a cell's list, coordinate by coordinate, so that their
    // four distances take a few vector instructions. A short list repeats
    // its last point.
    struct alignas(16) Block {
        float x[4], y[4], z[4];
        std::int32_t vertex[4];
    };

    // The cell of a direction: the face its largest coordinate points
    // through, and where it crosses that face. Free of branches that depend
    // on the direction, which changes from search to search.
    int cellOf(const btVector3& dir) const
    {
        if (cellsPerSide_ == 0)
            return 0;
        const btScalar ax = std::fabs(dir.x()), ay = std::fabs(dir.y()), az = std::fabs(dir.z());
        int axis = ay > ax ? 1 : 0;
        btScalar along = std::max(ax, ay);
        axis = az > along ? 2 : axis;
        along = std::max(along, az);
        if (!(along > 0))
            return 0;
        static constexpr int kNext[3] = {1, 2, 0}, kLast[3] = {2, 0, 1};
        const int n = cellsPerSide_;
        const btScalar scale = btScalar(n) / 2 / along;
        auto bin = [n, scale](btScalar across) {
            return std::max(0, std::min(n - 1, int(across * scale + btScalar(n) / 2)));
        };
        const int face = 2 * axis + (dir[axis] < 0);
        return (face * n + bin(dir[kNext[axis]])) * n + bin(dir[kLast[axis]]);
    }

    void addCell(const std::vector<int>& list)
    {
        const size_t count = list.size();
        for (size_t k = 0; k < (count + 3) / 4 * 4; ++k) {
            if (k % 4 == 0)
                blocks_.push_back(Block());
            Block& b = blocks_[blocks_.size() - 1];
            const int i = list[std::min(k, count - 1)];
            b.x[k % 4] = float(vertices_[size_t(i)].x());
            b.y[k % 4] = float(vertices_[size_t(i)].y());
            b.z[k % 4] = float(vertices_[size_t(i)].z());
            b.vertex[k % 4] = i;
        }
        cellFirst_.push_back(blocks_.size());
    }

    // Each cell's list: the vertices whose normal cone (the directions in
    // which they are the farthest) meets the cell. A vertex is the farthest
    // in direction d when no neighbour along an edge is farther, so its
    // cone is cut out by one plane per neighbour; on the cube's face the
    // cell is a square and each plane a line, and the vertex is in the list
    // when the square, cut by those lines, keeps some of itself. The
    // vertices in a list are joined by edges, so the list grows outwards
    // from the farthest vertex towards the cell's centre.
    void buildCells(const btConvexHullComputer& hull)
    {
        const size_t count = vertices_.size();
        std::vector<int> first(count + 1, 0), neighbours(size_t(hull.edges.size()));
        for (int e = 0; e < hull.edges.size(); ++e)
            ++first[size_t(hull.edges[e].getSourceVertex()) + 1];
        for (size_t i = 1; i <= count; ++i)
            first[i] += first[i - 1];
        std::vector<int> filled(first.begin(), first.end() - 1);
        for (int e = 0; e < hull.edges.size(); ++e)
            neighbours[size_t(filled[size_t(hull.edges[e].getSourceVertex())]++)] = hull.edges[e].getTargetVertex();

        const int n = cellsPerSide_ = kCellsPerSide;
        cellFirst_ = {0};
        std::vector<int> seen(count, -1), list, open;
        std::vector<Point2> square, cut;
        for (int cell = 0; cell < 6 * n * n; ++cell) {
            const int face = cell / (n * n), axis = face / 2;
            const btScalar sign = face % 2 ? -1 : 1;
            // The cell on the plane where the face's coordinate is ±1,
            // grown by a little so that a direction rounded into it on a
            // search is inside it here too.
            const btScalar size = btScalar(2) / n, pad = size / 64;
            const btScalar u0 = -1 + (cell / n % n) * size - pad, u1 = u0 + size + 2 * pad;
            const btScalar v0 = -1 + (cell % n) * size - pad, v1 = v0 + size + 2 * pad;
            auto direction = [axis, sign](btScalar u, btScalar v) {
                btVector3 d;
                d[axis] = sign;
                d[(axis + 1) % 3] = u;
                d[(axis + 2) % 3] = v;
                return d;
            };
            const btVector3 centre = direction((u0 + u1) / 2, (v0 + v1) / 2);
            int start = 0;
            for (size_t i = 1; i < count; ++i)
                if (vertices_[i].dot(centre) > vertices_[size_t(start)].dot(centre))
                    start = int(i);
            list.clear();
            open.assign(1, start);
            seen[size_t(start)] = cell;
            while (!open.empty()) {
                const int at = open.back();
                open.pop_back();
                list.push_back(at);
                for (int k = first[size_t(at)]; k < first[size_t(at) + 1]; ++k) {
                    const int next = neighbours[size_t(k)];
                    if (seen[size_t(next)] == cell)
                        continue;
                    seen[size_t(next)] = cell;
                    // The square cut by "next is at least as far as each of
                    // its neighbours", a little loosely: a list with a
                    // vertex too many is still exact.
                    square.assign({{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
                    for (int j = first[size_t(next)]; j < first[size_t(next) + 1] && !square.empty(); ++j) {
                        const btVector3 g = vertices_[size_t(next)] - vertices_[size_t(neighbours[size_t(j)])];
                        const btScalar c = g.dot(direction(0, 0)) + g.length() * btScalar(1e-5);
                        const btScalar a = g[(axis + 1) % 3], b = g[(axis + 2) % 3];
                        cutSquare(square, cut, [a, b, c](const Point2& p) { return c + a * p.u + b * p.v; });
                    }
                    if (!square.empty())
                        open.push_back(next);
                }
            }
            std::sort(list.begin(), list.end());
            addCell(list);
        }
    }

    struct Point2 {
        btScalar u, v;
    };

    // Keeps the part of a convex polygon where side(p) >= 0.
    template <class Side>
    static void cutSquare(std::vector<Point2>& polygon, std::vector<Point2>& scratch, Side side)
    {
        scratch.clear();
        for (size_t k = 0; k < polygon.size(); ++k) {
            const Point2& p = polygon[k];
            const Point2& q = polygon[(k + 1) % polygon.size()];
            const btScalar sp = side(p), sq = side(q);
            if (sp >= 0)
                scratch.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                const btScalar t = sp / (sp - sq);
                scratch.push_back({p.u + t * (q.u - p.u), p.v + t * (q.v - p.v)});
            }
        }
        polygon.swap(scratch);
    }

    std::vector<btVector3> vertices_;
    int cellsPerSide_ = 0; // 0: one cell with every vertex
    // Cell c's list is blocks_[cellFirst_[c]] up to cellFirst_[c + 1].
    std::vector<size_t> cellFirst_;
    btAlignedObjectArray<Block> blocks_;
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
    return shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE ||
           (shape->getShapeType() == CUSTOM_CONVEX_SHAPE_TYPE && shape->getUserIndex() == kEllipsoidMark);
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
