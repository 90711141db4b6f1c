#include "content/shapes.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace content {

void grid(MeshSubset& subset, int rows, int cols, const std::function<MeshVertex(int, int)>& at)
{
    const unsigned first = static_cast<unsigned>(subset.vertices.size());
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= cols; ++j)
            subset.add(at(i, j));
    auto index = [&](int i, int j) { return first + static_cast<unsigned>(i * (cols + 1) + j); };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            subset.quad(index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1));
}

namespace {

double axis(const V3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
V3 unit(int a, double s) { return a == 0 ? V3{s, 0, 0} : a == 1 ? V3{0, s, 0} : V3{0, 0, s}; }

} // namespace

void box(MeshSubset& top, MeshSubset& sides, V3 min, V3 max, double tile)
{
    for (int a = 0; a < 3; ++a)
        for (int side = 0; side < 2; ++side) {
            // The two axes across the face: y stays the second one on the
            // walls so that texture rows run level.
            const int b = a == 0 ? 2 : 0, c = a == 1 ? 2 : 1;
            MeshSubset& s = (a == 1 && side == 1) ? top : sides;
            const V3 normal = unit(a, side ? 1 : -1);
            const double fixed = side ? axis(max, a) : axis(min, a);
            unsigned corner[4];
            for (int k = 0; k < 4; ++k) {
                const double pb = (k == 1 || k == 2) ? axis(max, b) : axis(min, b);
                const double pc = (k >= 2) ? axis(max, c) : axis(min, c);
                const V3 p = unit(a, fixed) + unit(b, pb) + unit(c, pc);
                corner[k] = s.add(p, normal, pb / tile, pc / tile);
            }
            s.quad(corner[0], corner[1], corner[2], corner[3]);
        }
}

namespace {

// Outward normal of the profile edge from a to b, for a profile wound
// counter-clockwise in (r, y).
V2 edgeNormal(const ProfilePoint& a, const ProfilePoint& b)
{
    return normalize(V2{b.y - a.y, -(b.r - a.r)});
}

// The normal of a profile at the ends of edge k: smooth points take the
// average of the two edges that meet there.
std::pair<V2, V2> profileNormals(const std::vector<ProfilePoint>& profile, size_t k, bool closed)
{
    const size_t n = profile.size();
    const size_t next = (k + 1) % n;
    const V2 own = edgeNormal(profile[k], profile[next]);
    V2 start = own, end = own;
    if (profile[k].smooth && (closed || k > 0))
        start = normalize(own + edgeNormal(profile[(k + n - 1) % n], profile[k]));
    if (profile[next].smooth && (closed || next + 1 < n))
        end = normalize(own + edgeNormal(profile[next], profile[(next + 1) % n]));
    return {start, end};
}

} // namespace

void lathe(MeshSubset& subset, V3 base, const std::vector<ProfilePoint>& profile, int sides, int wraps, double tile)
{
    double along = 0; // profile length so far, for v
    std::vector<unsigned> previous; // the last band's upper ring
    bool previousFlat = true;
    for (size_t k = 0; k + 1 < profile.size(); ++k) {
        const ProfilePoint& a = profile[k];
        const ProfilePoint& b = profile[k + 1];
        const double length = std::hypot(b.r - a.r, b.y - a.y);
        auto normals = profileNormals(profile, k, false);
        // A smooth point on the axis is a pole: its normal is the axis.
        if (a.r < 1e-9 && a.smooth)
            normals.first = V2{0, normals.first.y < 0 ? -1.0 : 1.0};
        if (b.r < 1e-9 && b.smooth)
            normals.second = V2{0, normals.second.y < 0 ? -1.0 : 1.0};
        // Flat rings and caps take the plan's coordinates; the rest wraps
        // the texture a whole number of times around.
        const bool flat = std::fabs(b.y - a.y) < 1e-9;
        const double reps = wraps;
        auto vertex = [&](const ProfilePoint& p, V2 n, double v, double angle) {
            const double c = std::cos(angle), s = std::sin(angle);
            const V3 pos = base + V3{p.r * c, p.y, p.r * s};
            const double u = flat ? pos.x / tile : angle / (2 * kPi) * reps;
            return MeshVertex{pos, V3{n.x * c, n.y, n.x * s}, u, flat ? pos.z / tile : v};
        };
        // A ring of vertices around the axis; on the axis itself one per
        // segment, in the middle of its angle, so that the triangles there
        // keep their texture coordinates apart.
        auto ring = [&](const ProfilePoint& p, V2 n, double v) {
            std::vector<unsigned> indices;
            const bool pole = p.r < 1e-9;
            for (int j = 0; j <= (pole ? sides - 1 : sides); ++j)
                indices.push_back(subset.add(vertex(p, n, v, 2 * kPi * (j + (pole ? 0.5 : 0.0)) / sides)));
            return indices;
        };
        // A smooth point between two wrapped bands keeps one ring.
        const bool shared = a.smooth && !flat && !previousFlat && !previous.empty();
        const std::vector<unsigned> ringA = shared ? previous : ring(a, normals.first, along / tile);
        const std::vector<unsigned> ringB = ring(b, normals.second, (along + length) / tile);
        for (int j = 0; j < sides; ++j) {
            if (a.r < 1e-9)
                subset.triangle(ringA[j], ringB[j], ringB[j + 1]);
            else if (b.r < 1e-9)
                subset.triangle(ringA[j], ringA[j + 1], ringB[j]);
            else
                subset.quad(ringA[j], ringA[j + 1], ringB[j + 1], ringB[j]);
        }
        previous = ringB;
        previousFlat = flat;
        along += length;
    }
}

void sweep(MeshSubset& subset, const std::vector<ProfilePoint>& profile, const std::vector<V2>& path, bool closed,
           double tile)
{
    const size_t segments = closed ? path.size() : path.size() - 1;
    const V3 up{0, 1, 0};
    auto across = [&](size_t i) {
        const V2 d = normalize(path[(i + 1) % path.size()] - path[i]);
        return V3{d.y, 0, -d.x};
    };
    // Where the profile's r axis points at path point i: along the
    // bisector, lengthened so that both segments keep the profile's size.
    auto mitre = [&](size_t i) {
        if (!closed && i == 0)
            return across(0);
        if (!closed && i == path.size() - 1)
            return across(segments - 1);
        const V3 a0 = across((i + segments - 1) % segments), a1 = across(i % segments);
        return (a0 + a1) * (1.0 / (1 + dot(a0, a1)));
    };
    double start = 0; // path length so far, for u
    for (size_t i = 0; i < segments; ++i) {
        const V2 p0 = path[i], p1 = path[(i + 1) % path.size()];
        const V3 a = across(i), m0 = mitre(i), m1 = mitre((i + 1) % path.size());
        const V3 dir = normalize(V3{p1.x - p0.x, 0, p1.y - p0.y});
        const V3 origin{p0.x, 0, p0.y};
        auto vertex = [&](V2 at, const ProfilePoint& q, const V3& m, V2 n, double v) {
            const V3 pos = V3{at.x, 0, at.y} + m * q.r + up * q.y;
            return MeshVertex{pos, a * n.x + up * n.y, (start + dot(pos - origin, dir)) / tile, v};
        };
        double along = 0;
        for (size_t k = 0; k < profile.size(); ++k) {
            const ProfilePoint& q0 = profile[k];
            const ProfilePoint& q1 = profile[(k + 1) % profile.size()];
            const auto normals = profileNormals(profile, k, true);
            const double length = std::hypot(q1.r - q0.r, q1.y - q0.y);
            const double v0 = along / tile, v1 = (along + length) / tile;
            subset.quad(vertex(p0, q0, m0, normals.first, v0), vertex(p1, q0, m1, normals.first, v0),
                        vertex(p1, q1, m1, normals.second, v1), vertex(p0, q1, m0, normals.second, v1));
            along += length;
        }
        start += length(p1 - p0);
    }
    if (closed)
        return;
    // End caps: fans from a point inside the profile.
    ProfilePoint centre{0, 0};
    for (const ProfilePoint& q : profile) {
        centre.r += q.r / profile.size();
        centre.y += q.y / profile.size();
    }
    for (int end = 0; end < 2; ++end) {
        const size_t i = end ? path.size() - 1 : 0;
        const V3 m = mitre(i);
        const V3 a = across(end ? segments - 1 : 0);
        const V2 d = normalize(path[end ? i : 1] - path[end ? i - 1 : 0]);
        const V3 normal = V3{d.x, 0, d.y} * (end ? 1.0 : -1.0);
        const V3 at{path[i].x, 0, path[i].y};
        auto vertex = [&](const ProfilePoint& q) {
            return MeshVertex{at + m * q.r + up * q.y, normal, dot(a, m) * q.r / tile, q.y / tile};
        };
        const unsigned c = subset.add(vertex(centre));
        for (size_t k = 0; k < profile.size(); ++k) {
            // Each in a statement of its own, the far one first, so that
            // the vertex order does not depend on the compiler.
            const unsigned far = subset.add(vertex(profile[(k + 1) % profile.size()]));
            const unsigned near = subset.add(vertex(profile[k]));
            subset.triangle(c, near, far);
        }
    }
}

unsigned Region::add(const RegionPoint& point)
{
    // One index per position, so that pieces built side by side join
    // without a seam.
    for (size_t i = 0; i < points.size(); ++i)
        if (length(points[i].p - point.p) < 1e-7)
            return static_cast<unsigned>(i);
    points.push_back(point);
    return static_cast<unsigned>(points.size() - 1);
}

void Region::strip(const std::vector<unsigned>& inner, const std::vector<unsigned>& outer)
{
    for (size_t k = 0; k + 1 < inner.size(); ++k) {
        const unsigned a = inner[k], b = outer[k], c = outer[k + 1], d = inner[k + 1];
        if (a != b && b != c)
            triangles.push_back({a, b, c});
        if (a != c && c != d && a != d)
            triangles.push_back({a, c, d});
    }
}

namespace {

// Sample angles: `segments` even steps over [from, to], dropping those
// too close to one of the `fixed` angles, which are all kept.
std::vector<double> sampleAngles(double from, double to, int segments, std::vector<double> fixed)
{
    std::vector<double> angles = fixed;
    for (int s = 0; s <= segments; ++s) {
        const double a = from + (to - from) * s / segments;
        bool near = false;
        for (double f : fixed)
            near = near || std::fabs(f - a) < 0.5 * (to - from) / segments;
        if (!near)
            angles.push_back(a);
    }
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end(), [](double a, double b) { return std::fabs(a - b) < 1e-9; }),
                 angles.end());
    return angles;
}

// Where the ray from `c` at `angle` leaves the rectangle [x0, x1] x [y0, y1]
// that holds `c`.
V2 rayToRectangle(V2 c, double angle, double x0, double x1, double y0, double y1)
{
    const V2 d{std::cos(angle), std::sin(angle)};
    double t = 1e30;
    if (d.x > 1e-12)
        t = std::min(t, (x1 - c.x) / d.x);
    if (d.x < -1e-12)
        t = std::min(t, (x0 - c.x) / d.x);
    if (d.y > 1e-12)
        t = std::min(t, (y1 - c.y) / d.y);
    if (d.y < -1e-12)
        t = std::min(t, (y0 - c.y) / d.y);
    return c + d * t;
}

double angleOf(V2 c, V2 p)
{
    double a = std::atan2(p.y - c.y, p.x - c.x);
    return a < -1e-12 ? a + 2 * kPi : std::max(a, 0.0);
}

// The outline of an arched opening seen from the arch's centre: the arc
// above, the rectangle's sides and sill below.
RegionPoint openingPoint(V2 c, double angle, double radius, double ySill)
{
    if (angle <= kPi + 1e-12)
        return RegionPoint{c + V2{std::cos(angle), std::sin(angle)} * radius, true, c};
    return RegionPoint{rayToRectangle(c, angle, c.x - radius, c.x + radius, ySill, c.y + 1), false, {}};
}

} // namespace

void archBand(Region& region, double cx, double yCentre, double radius, double x0, double x1, double yTop,
              int segments)
{
    const V2 c{cx, yCentre};
    const std::vector<double> angles =
        sampleAngles(0, kPi, segments, {0, kPi, angleOf(c, {x1, yTop}), angleOf(c, {x0, yTop})});
    std::vector<unsigned> inner, outer;
    for (double a : angles) {
        inner.push_back(region.add(openingPoint(c, a, radius, yCentre)));
        outer.push_back(region.add(rayToRectangle(c, a, x0, x1, yCentre, yTop)));
    }
    region.strip(inner, outer);
}

namespace {

std::vector<double> openingAngles(V2 c, double radius, double ySill, int segments, std::vector<double> fixed)
{
    fixed.push_back(0);
    fixed.push_back(kPi);
    fixed.push_back(angleOf(c, {c.x - radius, ySill}));
    fixed.push_back(angleOf(c, {c.x + radius, ySill}));
    return sampleAngles(0, kPi, segments, fixed);
}

} // namespace

void wallWithArchedOpening(Region& region, double cx, double ySill, double yCentre, double radius, double x0,
                           double x1, double y0, double y1, int segments)
{
    const V2 c{cx, yCentre};
    const std::vector<double> angles = openingAngles(
        c, radius, ySill, segments, {angleOf(c, {x0, y0}), angleOf(c, {x1, y0}), angleOf(c, {x1, y1}), angleOf(c, {x0, y1})});
    std::vector<unsigned> inner, outer;
    for (double a : angles) {
        inner.push_back(region.add(openingPoint(c, a, radius, ySill)));
        outer.push_back(region.add(rayToRectangle(c, a, x0, x1, y0, y1)));
    }
    inner.push_back(inner.front());
    outer.push_back(outer.front());
    region.strip(inner, outer);
}

void archedOpening(Region& region, double cx, double ySill, double yCentre, double radius, int segments)
{
    const V2 c{cx, yCentre};
    const unsigned centre = region.add(c);
    std::vector<unsigned> outline;
    for (double a : openingAngles(c, radius, ySill, segments, {}))
        outline.push_back(region.add(openingPoint(c, a, radius, ySill)));
    for (size_t k = 0; k < outline.size(); ++k)
        region.triangles.push_back({centre, outline[k], outline[(k + 1) % outline.size()]});
}

void extrude(MeshSubset& front, MeshSubset& back, MeshSubset& walls, const Region& region, const Frame& frame,
             double tile)
{
    auto place = [&](V2 p) { return frame.origin + frame.u * p.x + frame.v * p.y; };
    const V3 out = normalize(frame.depth);
    const double depth = length(frame.depth);

    // Both faces, each triangle counter-clockwise in region coordinates.
    std::vector<std::array<unsigned, 3>> triangles = region.triangles;
    for (auto& t : triangles) {
        const V2 a = region.points[t[0]].p, b = region.points[t[1]].p, c = region.points[t[2]].p;
        const V2 ab = b - a, ac = c - a;
        if (ab.x * ac.y - ab.y * ac.x < 0)
            std::swap(t[1], t[2]);
    }
    for (int side = 0; side < 2; ++side) {
        MeshSubset& face = side ? back : front;
        const unsigned first = static_cast<unsigned>(face.vertices.size());
        for (const RegionPoint& q : region.points)
            face.add(place(q.p) + frame.depth * side, side ? out : -out, q.p.x / tile, q.p.y / tile);
        for (const auto& t : triangles)
            face.triangle(first + t[0], first + t[1], first + t[2]);
    }

    // Boundary edges are those of one triangle only; taken in the
    // triangle's order, each runs with the region on its left.
    std::map<std::pair<unsigned, unsigned>, int> uses;
    for (const auto& t : triangles)
        for (int k = 0; k < 3; ++k)
            ++uses[{std::min(t[k], t[(k + 1) % 3]), std::max(t[k], t[(k + 1) % 3])}];
    std::map<unsigned, unsigned> next; // boundary edge from a point
    for (const auto& t : triangles)
        for (int k = 0; k < 3; ++k) {
            const unsigned a = t[k], b = t[(k + 1) % 3];
            if (uses[{std::min(a, b), std::max(a, b)}] == 1)
                next[a] = b;
        }
    // Walk each boundary loop from a sharp corner where there is one, so
    // that the jump in u at the loop's start falls on an edge.
    std::map<unsigned, bool> done;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& edge : next) {
            const unsigned first = edge.first;
            if (done[first] || (pass == 0 && region.points[first].curved))
                continue;
            double along = 0;
            unsigned a = first;
            do {
                done[a] = true;
                const unsigned b = next.at(a);
                const RegionPoint& pa = region.points[a];
                const RegionPoint& pb = region.points[b];
                const V2 d = pb.p - pa.p;
                const V2 flat = normalize(V2{d.y, -d.x}); // right of the edge: out of the region
                V2 na = flat, nb = flat;
                if (pa.curved && pb.curved && length(pa.centre - pb.centre) < 1e-9) {
                    na = normalize(pa.p - pa.centre);
                    nb = normalize(pb.p - pb.centre);
                    if (dot(na + nb, flat) < 0) {
                        na = na * -1.0;
                        nb = nb * -1.0;
                    }
                }
                const V3 n3a = frame.u * na.x + frame.v * na.y, n3b = frame.u * nb.x + frame.v * nb.y;
                const double ua = along / tile, ub = (along + length(d)) / tile;
                walls.quad(MeshVertex{place(pa.p), n3a, ua, 0}, MeshVertex{place(pb.p), n3b, ub, 0},
                           MeshVertex{place(pb.p) + frame.depth, n3b, ub, depth / tile},
                           MeshVertex{place(pa.p) + frame.depth, n3a, ua, depth / tile});
                along += length(d);
                a = b;
            } while (a != first && !done[a]);
        }
}

} // namespace content
