// Opens the engine, draws one lit frame of a sphere and checks that the
// light reached it: exit code 0 when it did.
#include <qel.h>

#include <cstdio>

using namespace QELEngine;

int main()
{
    Engine* engine = Engine::create();
    Renderer* renderer = Renderer::create();
    ObjectMesh* ball = new ObjectMesh("sphere.qmdl");
    ball->setMaterial("app.qmtr", "*");
    ball->setTransform(translationMatrix(Vec3(0, 0, 20)));
    renderer->objects.push_back(ball);
    LightOmni* light = new LightOmni();
    light->position = Vec3(0, 10, 5);
    renderer->lights.push_back(light);
    renderer->ambientColor = Vec3(0.1f, 0.1f, 0.1f);

    engine->frame();
    // The middle of the window shows the sphere's lit side.
    const WindowSystem* window = engine->windowSystem;
    unsigned char pixel[3] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(window->width / 2, window->height / 2 + 20, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    const bool lit = pixel[0] > 60 && glGetError() == GL_NO_ERROR;
    std::printf("centre pixel %d %d %d: %s\n", pixel[0], pixel[1], pixel[2], lit ? "lit" : "not lit");

    engine->destroy();
    delete engine;
    return lit ? 0 : 1;
}
