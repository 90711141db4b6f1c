#pragma once
// Solids made of quads for the content tools. Each one is closed, with its
// normals pointing out, and its texture coordinates in world units divided
// by a tile size so that a texture keeps one density on every surface.
// Vertices are split wherever the surface bends sharply, and shared (with
// the exact normal) where it is smooth.
#include "content/mesh.h"

#include <functional>
#include <vector>

namespace content {

// A (rows + 1) x (cols + 1) grid of shared vertices made by `at(i, j)`,
// i along rows, joined by quads.
void grid(MeshSubset& subset, int rows, int cols, const std::function<MeshVertex(int i, int j)>& at);

// An axis-aligned box. Its top face (+y) goes to `top`, the other five to
// `sides`. Texture coordinates: the two world axes across each face / tile.
void box(MeshSubset& top, MeshSubset& sides, V3 min, V3 max, double tile);
inline void box(MeshSubset& subset, V3 min, V3 max, double tile) { box(subset, subset, min, max, tile); }

// A point of a profile in (radius or offset, height); `smooth` joins the
// two segments that meet there with one normal, otherwise the edge is sharp.
struct ProfilePoint {
    double r, y;
    bool smooth = false;
};

// A solid of revolution around the vertical line through `base`: the
// profile runs from a point on the axis (r = 0) up and out and back to the
// axis, so the solid is closed. `sides` segments around; the texture wraps
// `wraps` times around (one count for the whole solid, so that smooth
// parts show no seam between bands) and runs along the profile by `tile`.
void lathe(MeshSubset& subset, V3 base, const std::vector<ProfilePoint>& profile, int sides, int wraps, double tile);

// A closed profile (counter-clockwise in (r, y): r across the path to its
// left, y up) swept along a horizontal path of points in (x, z). A closed
// path joins its ends with mitres; an open one gets flat end caps, which
// need a profile that is star-shaped around its first point's average with
// the others (convex profiles are).
void sweep(MeshSubset& subset, const std::vector<ProfilePoint>& profile, const std::vector<V2>& path, bool closed,
           double tile);

// A flat region in a plane: triangles over points, the points on curved
// edges marked with the centre of their circle (for the normal of the edge
// wall an extrusion builds there).
struct RegionPoint {
    V2 p;
    bool curved = false;
    V2 centre;
};
struct Region {
    std::vector<RegionPoint> points;
    std::vector<std::array<unsigned, 3>> triangles; // any winding

    unsigned add(V2 p) { return add(RegionPoint{p, false, {}}); }
    unsigned add(const RegionPoint& point);
    // The strip between an inner and an outer boundary given as point
    // lists of equal length, point k of one facing point k of the other.
    void strip(const std::vector<unsigned>& inner, const std::vector<unsigned>& outer);
};

// The band between an arc and a rectangle around it: a round arch cut into
// a rectangular block [x0, x1] x [yCentre, yTop] (region coordinates). The
// arc of `radius` around (cx, yCentre) runs from angle 0 to pi; `segments`
// steps, plus the angles at which the rectangle's upper corners are seen.
void archBand(Region& region, double cx, double yCentre, double radius, double x0, double x1, double yTop,
              int segments);
// A full arched opening (rectangle [cx - radius, cx + radius] x [ySill,
// yCentre] below a half disc) cut out of the rectangle [x0, x1] x [y0, y1].
void wallWithArchedOpening(Region& region, double cx, double ySill, double yCentre, double radius, double x0,
                           double x1, double y0, double y1, int segments);
// The arched opening's own shape, filled (a door).
void archedOpening(Region& region, double cx, double ySill, double yCentre, double radius, int segments);

// A frame that places region coordinates in the world: point (a, b) at
// origin + a * u + b * v; the region is extruded from there along `depth`.
struct Frame {
    V3 origin, u, v, depth;
};

// The region as a slab: its face at the frame (to `front`), the same face
// moved by `depth` (to `back`), and a wall along every boundary edge
// (smooth on curved edges, to `walls`).
void extrude(MeshSubset& front, MeshSubset& back, MeshSubset& walls, const Region& region, const Frame& frame,
             double tile);
inline void extrude(MeshSubset& subset, const Region& region, const Frame& frame, double tile)
{
    extrude(subset, subset, subset, region, frame, tile);
}

} // namespace content
