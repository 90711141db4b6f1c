// The ".qmtrlst" material list reader, then every assignment it reads applied
// to a mesh object of two subsets, "floor" and "box_top": the names reach the
// resource cache as material names and file names. Needs a display (run
// under Xvfb): the engine starts once, in a scratch directory holding the
// model and the two materials the seeds name.
#include "core/engine.h"
#include "scene/object.h"
#include "support/fuzz_support.h"

#include <cstdlib>
#include <unistd.h>

using namespace QELEngine;

namespace {

ObjectMesh* g_object = nullptr;

void writeContent()
{
    QELFuzz::writeFile("qel_conf.txt", "window_width = 64\nwindow_height = 64\nwindow_bpp = 32\n"
                                       "window_zdepth = 24\n");
    symlink("/dev/null", "qel_log.txt");
    QELFuzz::writeFile("data/meshes/two.qmdl", "m num_subsets 2\n"
                                               "subset floor num_vertices 3\n"
                                               "0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\nnum_faces 1\n0 2 1\n"
                                               "subset box_top num_vertices 3\n"
                                               "0 1 0 0 1 0 0 0\n1 1 0 0 1 0 1 0\n0 1 1 0 1 0 0 1\nnum_faces 1\n0 2 1\n");
    QELFuzz::writeFile("data/shaders/flat.glsl", "[GLSL_FRAGMENT_SHADER]\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    for (const char* name : {"grid.qmtr", "stone.qmtr"})
        QELFuzz::writeFile(std::string("data/materials/") + name, "pass Ambient\n{\nshader = flat.glsl\n}\n");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("ALSOFT_DRIVERS", "null", 0); // no sound card where fuzzers run
    QELFuzz::enterScratchDirectory("fuzz_material_list");
    writeContent();
    Engine::create(); // window, GL context and cache; fatal without a display
    g_object = new ObjectMesh("two.qmdl");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QELFuzz::InputStream input(data, size);
    std::vector<MaterialAssignment> list;
    if (!QELFuzz::survivesFatalErrors([&] { list = readMaterialList(input.get(), "fuzz.qmtrlst"); }))
        return 0;
    for (const MaterialAssignment& assignment : list)
        if (!QELFuzz::survivesFatalErrors([&] { g_object->setMaterial(assignment.material, assignment.subset); }))
            break;
    return 0;
}
