/*
 * Binds a cached model to one material per subset and, optionally, to a rigid body. The
 * constructor fixes the length of the material table to the model's subset count, and the code
 * here keeps it, so one index check guards both. Material lists are parsed completely before the
 * first assignment is applied. Bodies are built from model-space vertices and then placed with the
 * stored matrix; from then on the placement is written to and read from the body.
 */
#include "scene/object.h"

#include "audio/al_sound.h"
#include "core/file.h"
#include "core/log.h"
#include "core/text.h"
#include "physics/phys_body.h"
#include "scene/model.h"
#include "scene/resource_manager.h"


namespace QELEngine {

namespace {

// The bound getters return references, so an index out of range needs an object that outlives the
// call; a local would dangle.
const Vec3 kNoBound;

} // namespace

std::vector<MaterialAssignment> readMaterialList(FILE* file, const std::string& fileName)
{
    std::vector<MaterialAssignment> list;
    // feof() turns true only after a read has met the end, so even an empty file passes through
    // the loop once and is then caught by the empty-list check below.
    for (int lineNumber = 1; !std::feof(file); ++lineNumber) {
        const std::string line = readLine(file);
        // A material name cut at a NUL byte would open another file than
        // the cache key names, loading it again for every different tail.
        if (line.find('\0') != std::string::npos)
            fatalError("ObjectMesh::setMaterialList() error: material list file '" + fileName + "' line " +
                       intToString(lineNumber) + " holds a NUL byte");
        // Every text file ends with a line break, which leaves an empty
        // last line; blank lines assign nothing.
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        // "hull = steel.mat" gives subset "hull" and material "steel.mat". With only two words,
        // "hull steel.mat", the third word is empty and the line is fatal.
        MaterialAssignment assignment{getWord(line, 1), getWord(line, 3), lineNumber};
        if (assignment.material.empty())
            fatalError("ObjectMesh::setMaterialList() error: material list file '" + fileName + "' line " +
                       intToString(lineNumber) + " names no material for subset " +
                       quoteForMessage(assignment.subset));
        list.push_back(std::move(assignment));
    }
    // An empty list leaves the whole model without materials: nothing of it
    // would be drawn, and nothing would say why.
    if (list.empty())
        fatalError("ObjectMesh::setMaterialList() error: material list file '" + fileName + "' holds no assignment");
    return list;
}

ObjectMesh::ObjectMesh(const std::string& name)
{
    // The model is shared through the cache, so whatever differs between objects, such as
    // materials and placement, is kept here and not in the model.
    model = ResourceManager::create()->getModel("data/meshes/" + name);
    materials.assign(model->subsets.size(), nullptr);
}

bool ObjectMesh::validSubset(int index) const
{
    return index >= 0 && index < static_cast<int>(model->subsets.size());
}

void ObjectMesh::setMaterial(const std::string& materialName, const std::string& subsetName)
{
    // Fetched before the check for subsets, so the material is requested from the cache even when
    // the model has nothing to assign it to.
    Material* material = ResourceManager::create()->getMaterial(materialName);
    if (materials.empty())
        return; // a model without subsets has nothing to assign to
    // There is no return after filling the table: the line below then writes the same material
    // once more, to subset 0 or to a subset really named "*", which changes nothing.
    if (subsetName == "*")
        materials.assign(materials.size(), material);
    // findSubset gives 0 for an unknown name, which is a valid index only because an empty table
    // has already returned.
    materials[model->findSubset(subsetName)] = material;
}

void ObjectMesh::setMaterialList(const std::string& fileName)
{
    const std::string path = "data/meshes/" + fileName;
    FilePtr file(openForReading(path, "r"));
    if (!file)
        fatalError("ObjectMesh::setMaterialList() error: material list file '" + path + "' " + whyUnreadable(path));
    // Assignments apply in file order and later ones win: "* = a" followed by "hull = b" leaves b
    // on hull and a elsewhere, while the reverse order puts a on everything.
    const std::vector<MaterialAssignment> list = readMaterialList(file.get(), path);
    file.reset();
    for (const MaterialAssignment& assignment : list) {
        // Subset 0 still gets the material, as setMaterial does for any
        // unknown name; a list is written by hand, so its typos are worth a line.
        if (assignment.subset != "*" && !hasSubset(assignment.subset))
            logMessage("ObjectMesh::setMaterialList() warning: material list file '" + path + "' line " +
                       intToString(assignment.line) + ": the model has no subset " +
                       quoteForMessage(assignment.subset) + "; subset 0 gets " +
                       quoteForMessage(assignment.material));
        setMaterial(assignment.material, assignment.subset);
    }
}

// Tells a real match from findSubset's 0, which can mean either the first subset or none. The
// comparison is exact, and since stored names hold at most 31 characters, a longer one never
// matches.
bool ObjectMesh::hasSubset(const std::string& subsetName) const
{
    for (const ModelSubset& subset : model->subsets)
        if (subset.name == subsetName)
            return true;
    return false;
}

void ObjectMesh::setBody(PhysBody* newBody)
{
    body = newBody;
    // Now that body is set, this moves the body to the stored matrix. With a null newBody it
    // assigns the matrix to itself, and the object is placed by it again.
    setTransform(transform);
}

// All subsets go into one hull, so gaps between them and hollows in the shape become solid. The
// first pass only counts, so that the points are allocated once.
void ObjectMesh::createConvexBody(float mass)
{
    size_t count = 0;
    for (const ModelSubset& subset : model->subsets)
        count += subset.vertices.size();
    std::vector<Vec3> points;
    points.reserve(count);
    for (const ModelSubset& subset : model->subsets)
        for (const ModelVertex& vertex : subset.vertices)
            points.push_back(vertex.position);
    body = PhysBody::createConvexHull(points.data(), static_cast<int>(points.size()), mass);
    setTransform(transform);
}

void ObjectMesh::createStaticBody()
{
    size_t count = 0;
    // Rounds down to whole triangles, matching the loop below: 7 indices count as 6, and the
    // seventh is left out.
    for (const ModelSubset& subset : model->subsets)
        count += subset.indices.size() / 3 * 3;
    std::vector<Vec3> corners;
    corners.reserve(count);
    // Unrolls the indices into three consecutive corners per triangle, repeating shared vertices.
    // Writing i + 2 < size() also avoids the unsigned wrap that size() - 2 would give for an empty
    // subset.
    for (const ModelSubset& subset : model->subsets)
        for (size_t i = 0; i + 2 < subset.indices.size(); i += 3)
            for (int k = 0; k < 3; ++k)
                corners.push_back(subset.vertices[subset.indices[i + k]].position);
    body = PhysBody::createTree(corners.data(), static_cast<int>(corners.size()));
    setTransform(transform);
}

void ObjectMesh::setImpactSound(const std::string& name)
{
    // Stored even when there is no body, but only the source made below ties the sound to one;
    // attaching a body later does not make that source.
    impactSound = ResourceManager::create()->getSound("data/sounds/" + name);
    if (!body) {
        logMessage("ObjectMesh::setImpactSound() error: sound '" + name +
                   "' needs a body to play from; create or attach the body first");
        return;
    }
    body->impactSource = createSource(impactSound);
}

void ObjectMesh::drawSubset(int index)
{
    if (validSubset(index))
        model->drawSubset(index);
}

bool ObjectMesh::drawSubsetNearFirst(int index, const Vec3& eye, const SphereSelection* selection)
{
    // The index check comes first and short-circuits, so the model never sees a bad index. The
    // count of drawn clusters becomes true when at least one was drawn.
    return validSubset(index) && model->drawSubsetNearFirst(index, eye, selection) > 0;
}

float ObjectMesh::getSubsetDistance(int index, const Vec3& eye) const
{
    return validSubset(index) ? model->subsetDistance(index, eye) : 0;
}

int ObjectMesh::getNumSubsets() const
{
    return static_cast<int>(model->subsets.size());
}

const Vec3& ObjectMesh::getSubsetMax(int index) const
{
    return validSubset(index) ? model->subsets[index].max : kNoBound;
}

const Vec3& ObjectMesh::getMax() const
{
    return model->max;
}

const Vec3& ObjectMesh::getSubsetMin(int index) const
{
    return validSubset(index) ? model->subsets[index].min : kNoBound;
}

const Vec3& ObjectMesh::getMin() const
{
    return model->min;
}

const Vec3& ObjectMesh::getSubsetCenter(int index) const
{
    return validSubset(index) ? model->subsets[index].center : kNoBound;
}

const Vec3& ObjectMesh::getCenter() const
{
    return model->center;
}

float ObjectMesh::getSubsetRadius(int index) const
{
    return validSubset(index) ? model->subsets[index].radius : 0.0f;
}

float ObjectMesh::getRadius() const
{
    return model->radius;
}

Material* ObjectMesh::getSubsetMaterial(int index) const
{
    // The check is against the model's subsets, yet it also holds for materials because both have
    // the same length.
    return validSubset(index) ? materials[index] : nullptr;
}

// Writes to one place only: while a body exists, transform keeps the last matrix set without one
// and does not follow the simulation.
void ObjectMesh::setTransform(const Mat4& m)
{
    if (body)
        NewtonBodySetMatrix(body->newtonBody, m.data());
    else
        transform = m;
}

Mat4 ObjectMesh::getTransform() const
{
    if (!body)
        return transform;
    Mat4 m;
    body->getMatrix(m);
    return m;
}

} // namespace QELEngine
