// The GUI's cost per frame: text (one vertex array per string) and the demo's
// settings window with all its widgets, each drawn to completion
// (glFinish) so that the software rasteriser's work is counted. Needs an X
// display (run under xvfb-run).
#include "core/engine.h"
#include "gl/gl.h"
#include "gl/il_system.h"
#include "gui/gui_system.h"
#include "gui/widget.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace QELEngine;

namespace {

GUISystem* startGui()
{
    static GUISystem* gui = nullptr;
    if (gui)
        return gui;
    char pattern[] = "/tmp/qel_bench_XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0 || symlink(QEL_SOURCE_DIR "/data", "data") != 0)
        return nullptr;
    std::ofstream("qel_conf.txt") << "window_width = 1024\nwindow_height = 768\nwindow_bpp = 32\n"
                                     "window_zdepth = 24\nwindow_fullscreen = 0\n";
    Engine::create();
    ILSystem::create();
    gui = GUISystem::create("data/textures/gui");
    gui->alpha = 0.8f;
    return gui;
}

// Draws the GUI's widgets once per iteration, each frame finished by the
// driver, then takes them away. The first frame compiles the rasteriser's
// shader variants; that is start-up cost, not a frame's.
void renderFrames(benchmark::State& state, GUISystem* gui)
{
    gui->render();
    glFinish();
    for (auto _ : state) {
        gui->render();
        glFinish();
    }
    gui->widgets.clear();
}

void BM_DrawText(benchmark::State& state)
{
    GUISystem* gui = startGui();
    const std::string text(static_cast<std::size_t>(state.range(0)), 'W');
    drawText(gui->font, 20, 40, 15, text, Vec3(1, 1, 1), gui->alpha);
    glFinish();
    for (auto _ : state) {
        drawText(gui->font, 20, 40, 15, text, Vec3(1, 1, 1), gui->alpha);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawText)->Arg(8)->Arg(64);

// The demo's GUI: the FPS label and the settings window with its title,
// four radio options, three check boxes and the Exit button.
void BM_SettingsWindow(benchmark::State& state)
{
    GUISystem* gui = startGui();
    WidgetLabel fps("FPS: 60");
    fps.setVisible(true);
    fps.setPosition(20, 40);
    WidgetWindow window;
    window.setVisible(true);
    window.setPosition(500, 300);
    WidgetLabel title("Settings");
    WidgetRadioGroup group;
    WidgetCheckBox options[4] = {WidgetCheckBox("no shadows"), WidgetCheckBox("sm shadows"),
                                 WidgetCheckBox("sm shadows with PCF 2x2"), WidgetCheckBox("sm shadows with PCF 3x3")};
    WidgetCheckBox specular("specular"), hdr("HDR bloom"), wireframe("wireframe");
    WidgetButton exitButton("Exit");
    window.addChild(&title);
    title.setPosition(10, 10);
    window.addChild(&group);
    group.setPosition(10, 10);
    for (int i = 0; i < 4; ++i) {
        group.addOption(&options[i]);
        options[i].setPosition(10, 30 + 30 * i);
    }
    WidgetCheckBox* boxes[] = {&specular, &hdr, &wireframe};
    for (int i = 0; i < 3; ++i) {
        window.addChild(boxes[i]);
        boxes[i]->setPosition(10, 180 + 30 * i);
    }
    window.addChild(&exitButton);
    exitButton.setPosition(300, 250);
    gui->widgets = {&fps, &window};
    renderFrames(state, gui);
}
BENCHMARK(BM_SettingsWindow);

// The settings window's frame alone: one blended, textured quad over the
// same pixels. Its time is what filling those pixels costs on this driver,
// whatever draws them; the whole window's time above it is its widgets'.
void BM_WindowFrameOnly(benchmark::State& state)
{
    GUISystem* gui = startGui();
    WidgetWindow window;
    window.setVisible(true);
    window.setPosition(500, 300);
    gui->widgets = {&window};
    renderFrames(state, gui);
}
BENCHMARK(BM_WindowFrameOnly);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_gui needs an X display: run it under xvfb-run\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
