#pragma once
/// @file
/// Drawable things in the scene. Object is what the renderer sees: subsets
/// with object-space bounds and a material each, placed by a matrix.
/// ObjectMesh draws a shared Model and takes its placement from its own
/// matrix or, once it has a rigid body, from the simulation.
#include "math/geometry.h"
#include "math/matrix.h"
#include "math/vector.h"

#include <cstdio>
#include <string>
#include <vector>

namespace QELEngine {

class ALSound;
class Material;
class Model;
class PhysBody;

/// Something the renderer draws: subsets, each with bounds and a material,
/// placed by a matrix. The application owns its objects and lists them in
/// Renderer::objects. The virtual operations are in their fixed slot order;
/// every bound is in object space. An index outside 0..getNumSubsets()-1
/// draws nothing and reads as zero bounds and no material.
class Object {
public:
    /// Draws subset `index` under the current matrices and material pass.
    virtual void drawSubset(int index) = 0;
    /// How many subsets there are; the renderer draws each with its own material.
    virtual int getNumSubsets() const = 0;
    ///@{
    /// Bounding boxes (corners and middle) of one subset or of the whole object.
    virtual const Vec3& getSubsetMax(int index) const = 0;
    virtual const Vec3& getMax() const = 0;
    virtual const Vec3& getSubsetMin(int index) const = 0;
    virtual const Vec3& getMin() const = 0;
    virtual const Vec3& getSubsetCenter(int index) const = 0;
    virtual const Vec3& getCenter() const = 0;
    ///@}
    ///@{
    /// Radius of the sphere around the matching centre holding every
    /// vertex; the renderer culls and reaches lights with it.
    virtual float getSubsetRadius(int index) const = 0;
    virtual float getRadius() const = 0;
    ///@}
    /// The material subset `index` is drawn with; null draws nothing (nor
    /// casts a shadow).
    virtual Material* getSubsetMaterial(int index) const = 0;
    /// Places the object: object to world coordinates.
    virtual void setTransform(const Mat4& m) = 0;
    /// The placement the renderer draws with this frame.
    virtual Mat4 getTransform() const = 0;
    /// The rigid body that moves the object, or null; the renderer gives it
    /// gravity and buoyancy.
    virtual PhysBody* getBody() const = 0;
    /// False keeps the object out of every pass.
    virtual bool isDrawable() const = 0;
    virtual ~Object() = default;
    /// Draws subset `index` as drawSubset does, its parts nearest to `eye`
    /// (object coordinates) first where it can tell them apart, so that the
    /// depth test spares the shading of what they hide; with a `selection`
    /// (object coordinates), only the parts it picks. Returns whether it
    /// drew anything. Here the whole subset is one part.
    virtual bool drawSubsetNearFirst(int index, const Vec3& eye, const SphereSelection* selection = nullptr)
    {
        (void)eye;
        if (selection && !selection->picks(getSubsetCenter(index), getSubsetRadius(index)))
            return false;
        drawSubset(index);
        return true;
    }
    /// How far `eye` (object coordinates) is from the nearest part of subset
    /// `index`, negative inside it; here, from its bounding sphere.
    virtual float getSubsetDistance(int index, const Vec3& eye) const
    {
        return length(eye - getSubsetCenter(index)) - getSubsetRadius(index);
    }
};

/// One line of a material list: `material` for the subset named `subset`
/// ("*" for every subset).
struct MaterialAssignment {
    std::string subset;   ///< the first word of the line
    std::string material; ///< the third word: a file under "data/materials/"
    int line = 0; ///< where it stands in the list, for messages
};

/// Reads a material list: one assignment per line, "SUBSET sep MATERIAL"
/// (word 2 is never examined). Lines that are empty or hold only blanks are
/// skipped; a line that names a subset but no material is fatal, naming
/// `fileName` and the line, and so is a list without any assignment.
std::vector<MaterialAssignment> readMaterialList(FILE* file, const std::string& fileName);

/// An Object drawing a cached Model with one material per subset. The
/// application creates, lists and deletes it; the model, materials and
/// sound stay the cache's and the body the physics world's.
class ObjectMesh : public Object {
public:
    /// `name` is the model file relative to "data/meshes/"; a missing file
    /// is fatal. The object starts with no materials and the identity matrix.
    explicit ObjectMesh(const std::string& name);

    /// Assigns a cached material to the subset named `subsetName`, or to all
    /// with "*". A name the model does not have replaces subset 0's material.
    void setMaterial(const std::string& materialName, const std::string& subsetName);
    /// Applies "data/meshes/" + fileName line by line; a missing file is fatal.
    void setMaterialList(const std::string& fileName);

    /// Attaches a body made elsewhere; it starts where the object stands.
    void setBody(PhysBody* newBody);
    /// A convex hull of every vertex of the model, with `mass`.
    void createConvexBody(float mass);
    /// A static triangle mesh of every triangle of the model.
    void createStaticBody();
    /// The cached sound "data/sounds/" + name, played by hard impacts of the
    /// body through a source of its own. Needs a body.
    void setImpactSound(const std::string& name);

    void drawSubset(int index) override;
    /// Nearest clusters of the model's subset first (Model::drawSubsetNearFirst).
    bool drawSubsetNearFirst(int index, const Vec3& eye, const SphereSelection* selection = nullptr) override;
    /// From the nearest cluster of the model's subset (Model::subsetDistance).
    float getSubsetDistance(int index, const Vec3& eye) const override;
    int getNumSubsets() const override;
    const Vec3& getSubsetMax(int index) const override;
    const Vec3& getMax() const override;
    const Vec3& getSubsetMin(int index) const override;
    const Vec3& getMin() const override;
    const Vec3& getSubsetCenter(int index) const override;
    const Vec3& getCenter() const override;
    float getSubsetRadius(int index) const override;
    float getRadius() const override;
    Material* getSubsetMaterial(int index) const override;
    /// With a body: moves the body; without: sets `transform`.
    void setTransform(const Mat4& m) override;
    /// With a body: the simulated placement; without: `transform`.
    Mat4 getTransform() const override;
    PhysBody* getBody() const override { return body; }
    bool isDrawable() const override { return true; }

    /// None of these is owned: model, materials and sound belong to the
    /// resource cache, the body to the physics world.
    Model* model = nullptr;
    PhysBody* body = nullptr;        ///< null until a create...Body or setBody
    ALSound* impactSound = nullptr;  ///< null until setImpactSound
    std::vector<Material*> materials; ///< one per model subset, null until assigned
    Mat4 transform = identityMatrix(); ///< the placement while there is no body

private:
    bool validSubset(int index) const;
    bool hasSubset(const std::string& subsetName) const;
};

} // namespace QELEngine
