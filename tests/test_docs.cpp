// The content guide's examples. Every fenced block of docs/*.md whose info
// string names a file after the language ("```qmtr data/materials/x.qmtr")
// is that file: it is written into a scratch data/ tree beside the engine's
// own content and loaded through the engine's loaders, so an example that
// the engine would refuse, or that no longer fits the formats, fails here
// with the guide file and the line of its block.
#include "core/config.h"
#include "core/engine.h"
#include "core/text.h"
#include "gl/shader.h"
#include "render/renderer.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/object.h"
#include "scene/resource_manager.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

using namespace QELEngine;
namespace fs = std::filesystem;

namespace {

struct Block {
    std::string guide; // e.g. "docs/content-guide.md"
    int line = 0;      // of the opening fence
    std::string path;  // relative to the working directory
    std::string text;
};

std::string where(const Block& block)
{
    return block.guide + " line " + std::to_string(block.line) + " (" + block.path + ")";
}

// The file-naming blocks of every guide; `problems` gets what is wrong with
// the guides' fences themselves.
std::vector<Block> readBlocks(std::vector<std::string>& problems)
{
    std::vector<Block> blocks;
    std::vector<fs::path> guides;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(QEL_SOURCE_DIR) / "docs"))
        if (entry.path().extension() == ".md")
            guides.push_back(entry.path());
    std::sort(guides.begin(), guides.end());
    for (const fs::path& file : guides) {
        const std::string guide = "docs/" + file.filename().string();
        std::ifstream in(file);
        std::string line;
        int number = 0;
        Block* open = nullptr; // the file block being read
        bool inFence = false;  // inside any fenced block
        int fenceLine = 0;
        while (std::getline(in, line)) {
            ++number;
            if (line.compare(0, 3, "```") != 0) {
                if (open)
                    open->text += line + "\n";
                continue;
            }
            if (inFence) {
                inFence = false;
                open = nullptr;
                continue;
            }
            inFence = true;
            fenceLine = number;
            std::istringstream info(line.substr(3));
            std::string language, path;
            info >> language >> path;
            if (path.empty())
                continue;
            blocks.push_back({guide, number, path, ""});
            open = &blocks.back();
        }
        if (inFence)
            problems.push_back(guide + " line " + std::to_string(fenceLine) + ": the fenced block is never closed");
    }
    return blocks;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Where a guide's file may go: its own file beside the engine's, never into
// the linked folders (which are the repository's) nor over a file that is there.
std::string placementProblem(const Block& block)
{
    const fs::path path(block.path);
    const std::string parent = path.parent_path().generic_string();
    const std::string name = path.filename().string();
    const bool placed = (parent == "data/meshes" && (endsWith(name, ".qmdl") || endsWith(name, ".qmtrlst"))) ||
                        (parent == "data/materials" && endsWith(name, ".qmtr")) ||
                        (parent == "data/shaders" && endsWith(name, ".glsl")) || block.path == "qel_conf.txt";
    if (!placed)
        return "names no file the guide's formats have a place for (data/meshes/*.qmdl or *.qmtrlst, "
               "data/materials/*.qmtr, data/shaders/*.glsl, qel_conf.txt)";
    if (block.path != "qel_conf.txt" && fs::exists(fs::path(QEL_SOURCE_DIR) / block.path))
        return "has the name of a file the engine ships; give the example a name of its own";
    return "";
}

// The scratch tree: the guide's files in real folders, the engine's own
// content linked in file by file.
void prepareData(const std::vector<Block>& blocks)
{
    const fs::path data = fs::path(QEL_SOURCE_DIR) / "data";
    std::error_code error;
    for (const char* dir : {"data/meshes", "data/materials", "data/shaders"})
        fs::create_directories(dir);
    QELTest::linkPath(data / "textures", "data/textures", error);
    ASSERT_FALSE(error) << error.message();
    QELTest::linkPath(data / "materials" / "engine_materials", "data/materials/engine_materials", error);
    ASSERT_FALSE(error) << error.message();
    QELTest::linkPath(data / "meshes" / "sphere.qmdl", "data/meshes/sphere.qmdl", error);
    ASSERT_FALSE(error) << error.message();
    for (const fs::directory_entry& entry : fs::directory_iterator(data / "shaders")) {
        QELTest::linkPath(entry.path(), fs::path("data/shaders") / entry.path().filename(), error);
        ASSERT_FALSE(error) << error.message();
    }
    for (const Block& block : blocks)
        std::ofstream(block.path, std::ios::binary) << block.text;
}

const char* const kRendererPasses[] = {"Ambient",          "LightOmni",        "LightSpot",         "LightDirect",
                                       "AmbientLightOmni", "AmbientLightSpot", "AmbientLightDirect"};

class ContentGuide : public testing::Test {
protected:
    void SetUp() override
    {
        blocks = readBlocks(problems);
        for (const std::string& problem : problems)
            ADD_FAILURE() << problem;
    }

    std::vector<const Block*> ofKind(const std::string& suffix) const
    {
        std::vector<const Block*> found;
        for (const Block& block : blocks)
            if (endsWith(block.path, suffix))
                found.push_back(&block);
        return found;
    }

    std::vector<std::string> problems;
    std::vector<Block> blocks;
};

} // namespace

TEST_F(ContentGuide, NamesEachFileOnceInItsPlaceAndShowsEveryFormat)
{
    std::map<std::string, const Block*> seen;
    for (const Block& block : blocks) {
        const std::string problem = placementProblem(block);
        EXPECT_EQ(problem, "") << where(block);
        const auto [other, fresh] = seen.emplace(block.path, &block);
        EXPECT_TRUE(fresh) << where(block) << " names the file of " << where(*other->second) << " again";
        EXPECT_FALSE(block.text.empty()) << where(block) << " is empty";
    }
    // A fence whose info string lost its file name would drop the example
    // from the checks below without a word.
    for (const char* kind : {".qmdl", ".qmtr", ".glsl", ".qmtrlst", "qel_conf.txt"})
        EXPECT_FALSE(ofKind(kind).empty()) << "no guide under docs/ shows a " << kind << " file as a file block";
}

TEST_F(ContentGuide, ExamplesLoadThroughTheEngine)
{
    QEL_REQUIRE_DISPLAY();
    for (const Block& block : blocks)
        if (!placementProblem(block).empty())
            GTEST_SKIP() << where(block) << " is misplaced (see the other case); nothing is written";
    QELTest::TempDir dir;
    prepareData(blocks);
    if (HasFatalFailure())
        return;

    // The guide's configuration starts the engine and the renderer, which
    // check every value they read.
    const std::vector<const Block*> configs = ofKind("qel_conf.txt");
    const std::string configWhere = configs.empty() ? "qel_conf.txt" : where(*configs.front());
    if (configs.empty())
        std::ofstream("qel_conf.txt") << QELTest::windowConfig() << "light_shadowsize = 256\n";
    {
        FILE* file = std::fopen("qel_conf.txt", "r");
        ASSERT_NE(file, nullptr);
        std::vector<Config::SkippedLine> skipped;
        Config::readEntries(file, &skipped);
        std::fclose(file);
        for (const Config::SkippedLine& line : skipped)
            ADD_FAILURE() << configWhere << ": line " << line.number << " is not a setting: '" << line.text << "'";
    }
    std::string fatal = QELTest::fatalErrorOf([] { Engine::create(); });
    ASSERT_EQ(fatal, "") << configWhere;
    fatal = QELTest::fatalErrorOf([] { Renderer::create(); });
    ASSERT_EQ(fatal, "") << configWhere;
    Config* config = Config::get();

    // Shaders compile and link with every prelude the settings can make.
    for (const Block* block : ofKind(".glsl"))
        for (int specular = 0; specular <= 1; ++specular)
            for (int shadowType = 0; shadowType <= 3; ++shadowType) {
                config->setInt("light_specular", specular);
                config->setInt("light_shadowtype", shadowType);
                const std::string prelude = ResourceManager::buildShaderDefines();
                fatal = QELTest::fatalErrorOf([&] { GLShader::create(block->path, prelude)->release(); });
                EXPECT_EQ(fatal, "") << where(*block) << " with the prelude '" << prelude << "'";
            }
    for (const ConfigEntry& entry : config->entries())
        if (entry.key == "light_specular" || entry.key == "light_shadowtype")
            config->setInt(entry.key, std::atoi(entry.value.c_str()));

    for (const Block* block : ofKind(".qmdl")) {
        const Model* model = nullptr;
        fatal = QELTest::fatalErrorOf([&] { model = ResourceManager::create()->getModel(block->path); });
        EXPECT_EQ(fatal, "") << where(*block);
        if (model)
            EXPECT_FALSE(model->subsets.empty()) << where(*block) << " loads as a model without subsets";
    }

    // Materials with their shaders and images; a pass the renderer never
    // asks for is a misspelt name.
    for (const Block* block : ofKind(".qmtr")) {
        const Material* material = nullptr;
        const std::string name = fs::path(block->path).filename().string();
        fatal = QELTest::fatalErrorOf([&] { material = ResourceManager::create()->getMaterial(name); });
        EXPECT_EQ(fatal, "") << where(*block);
        if (!material)
            continue;
        for (const MaterialPass& pass : material->passes) {
            EXPECT_NE(std::find(std::begin(kRendererPasses), std::end(kRendererPasses), pass.name),
                      std::end(kRendererPasses))
                << where(*block) << ": the renderer never draws a pass named '" << pass.name << "'";
            EXPECT_NE(pass.shader, nullptr) << where(*block) << ": pass '" << pass.name << "' names no shader";
        }
    }

    // Lists on the model of the same name, every line naming a subset it has.
    for (const Block* block : ofKind(".qmtrlst")) {
        const fs::path listPath(block->path);
        const std::string modelName = listPath.stem().string() + ".qmdl";
        if (!fs::exists(fs::path("data/meshes") / modelName)) {
            ADD_FAILURE() << where(*block) << ": the guide shows no model " << modelName << " to apply it to";
            continue;
        }
        std::unique_ptr<ObjectMesh> object;
        fatal = QELTest::fatalErrorOf([&] {
            object = std::make_unique<ObjectMesh>(modelName);
            object->setMaterialList(listPath.filename().string());
        });
        EXPECT_EQ(fatal, "") << where(*block);
        if (!object)
            continue;
        FILE* file = std::fopen(block->path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        std::vector<MaterialAssignment> list;
        fatal = QELTest::fatalErrorOf([&] { list = readMaterialList(file, block->path); });
        std::fclose(file);
        for (const MaterialAssignment& assignment : list) {
            bool known = assignment.subset == "*";
            for (const ModelSubset& subset : object->model->subsets)
                known = known || assignment.subset == subset.name;
            EXPECT_TRUE(known) << where(*block) << ": line " << assignment.line << " names subset '"
                               << assignment.subset << "', which " << modelName << " does not have";
        }
        for (int i = 0; i < object->getNumSubsets(); ++i)
            EXPECT_NE(object->getSubsetMaterial(i), nullptr)
                << where(*block) << " leaves subset '" << object->model->subsets[i].name << "' without a material";
    }
}
