#pragma once
// Content files for small scenes, written into data/ under the current
// directory: plain-coloured materials on the engine's standard lit shaders,
// flat floors, and links to the engine's own data in the repository.
// Shared by the renderer's tests and benchmarks (no test framework here).
#include <string>

namespace QELTest {

// Links data/shaders, data/materials/engine_materials and the body models
// (data/meshes/sphere.qmdl, cube.qmdl, torus.qmdl) to the repository's.
// False when a link cannot be made.
bool linkEngineData(const std::string& sourceDir);

// Writes an image with ImageMagick's convert: `arguments` come before the
// output name (e.g. "-size 4x4 xc:red"), `path` may carry a format prefix
// ("PNG24:..."). False when convert fails.
bool convertImage(const std::string& arguments, const std::string& path);

// data/materials/<name>.qmtr on the standard lit shaders with a plain
// `colour` (an ImageMagick colour) and a flat normal map; the Ambient pass
// blends by alpha when `blended`, and is left out when `ambient` is false.
// An opaque material with an Ambient pass also gets the combined passes
// ("AmbientLightOmni" and so on), as the repository's materials have.
bool writeLitMaterial(const std::string& name, const std::string& colour, bool blended = false,
                      bool ambient = true, const std::string& specular = "0.3 0.3 0.3");

// data/meshes/<name>: a square of side `size` in the plane y = 0, facing
// up, cut into cells x cells quads (two triangles each).
// Its vertices are moved by `offsetX` along x, away from the model's origin.
bool writeFloorModel(const std::string& name, float size, int cells, float offsetX = 0);

} // namespace QELTest
